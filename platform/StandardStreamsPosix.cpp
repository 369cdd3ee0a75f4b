#include "platform/StandardStreams.h"

namespace platform {

void useBinaryStandardOutput() {}

}  // namespace platform

// What a patch file's syntax fault means to the person who wrote it: the TOML reader's own words
// turned into what is wrong and what to write instead.
#pragma once

#include <string>
#include <string_view>

namespace modhost {

// The sentence for a fault the TOML reader describes as `description`.
std::string syntaxFaultText(std::string_view description);

// Why `text` is no UTF-8 text a patch can be read from (it is UTF-16, by its byte-order mark or
// its zero bytes), or empty.
std::string encodingFault(std::string_view text);

}  // namespace modhost

/*
 * Keeps one shared table alive by counting its users. The count rises even when allocation fails,
 * so every acquire needs its own release.
 */
#include "tapedeck/PitchTable.h"

#include <cmath>
#include <new>

namespace tapedeck {

float*  PitchTable::pitchTable = nullptr;
int32_t PitchTable::openInstances = 0;

void PitchTable::acquire()
{
    ++openInstances;
    if (pitchTable)
        return;
    pitchTable = new (std::nothrow) float[entryCount];
    if (!pitchTable)
        return;
    for (int32_t i = 0; i < entryCount; ++i)
        pitchTable[i] = static_cast<float>(std::pow(2.0, (i * (1.0 / 256.0) - 1.0) * 10.0 - 5.0));
}

void PitchTable::release()
{
    // A surplus release is ignored, which keeps the count from going negative.
    if (openInstances <= 0)
        return;
    if (--openInstances > 0)
        return;
    delete[] pitchTable;
    pitchTable = nullptr;
}

}  // namespace tapedeck

// The listing driver's output for an object file, before the tidy step, kept
// in a store. Internal to the object decoder; declared here for its tests.
#pragma once

#include "common/VOTypes.h"
#include "objects/ListingStore.h"

#include <cstdint>

namespace vo {

// Below this many bytes of handler code to list, a second thread costs more
// than it saves.
inline constexpr std::int64_t ListInTwoHalvesFrom = 24 * 1024;

// Lists an object file of the given variant (0 base, other e). From
// TwoHalvesFrom bytes of handler code on, the characters are listed in two
// halves at once; the lines are the same either way.
ListingStore ListObjectFile(const VOByteArray& Data, std::uint8_t Variant,
                            std::int64_t TwoHalvesFrom = ListInTwoHalvesFrom);

} // namespace vo

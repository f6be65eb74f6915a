// Object files: the compiled game, decompiled into a listing.
#pragma once

#include "common/VOTypes.h"

namespace vo {

// Decompiles an object file of the given variant (0 base, other e).
// With Tidy set, the listing is rebuilt into blocks and laid out.
// Accepts any bytes.
Listing Decompile(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

} // namespace vo

// Object files: the compiled game, decompiled into a listing.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <string>

namespace vo {

// Decompiles an object file of the given variant (0 base, other e).
// With Tidy set, the listing is rebuilt into blocks and laid out.
// Accepts any bytes.
Listing Decompile(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

// The same listing as one text, every line ended by a line feed.
std::string DecompileText(const VOByteArray& Data, std::uint8_t Variant, bool Tidy);

struct TidyReport;

// The tidied listing, with what the tidy step did.
Listing DecompileTidied(const VOByteArray& Data, std::uint8_t Variant, TidyReport& Report);

} // namespace vo

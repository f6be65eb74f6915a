// Token files: the game source with keywords stored as one-byte tokens.
#pragma once

#include "common/VOTypes.h"

namespace vo {

// Turns the bytes of a token file into its listing. Accepts any bytes.
Listing Detokenise(const VOByteArray& Data);

// Writes a listing (at least one line) as the bytes of a token file.
// Output is emptied first.
void Tokenise(VOByteArray& Output, const Listing& Lines);

} // namespace vo

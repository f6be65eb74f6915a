// A small sample game, compiled as the kit compiles it, for either variant.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>

namespace vo::tools {

// The object file of a small game: several characters with ACTION and HITS
// handlers, one with only a HITS handler, one with none, type and user
// flags, and every kind of statement, with IF blocks, an else-part and a
// loop back. Both variants come from one description of the game: the
// variant decides the load base, and so the handler and jump addresses, and
// the addresses of the kit's routines.
VOByteArray MakeSampleGame(std::uint8_t Variant);

} // namespace vo::tools

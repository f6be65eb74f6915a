// Random games in the kit's language, compiled as the kit compiles them.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>

namespace vo::tools {

// The object file of a random game: up to 32 characters with ACTION and HITS
// handlers that follow one another, each made of statements, IF blocks (IF c
// and IF NOT c) with and without ELSE parts nested up to three deep, hit
// tests (also directly after blocks and else-parts), nested blocks that end
// together (two conditions with one target), jumps forward out of blocks,
// and, with Loops, loops back by a conditional and by a plain jump. Every
// handler ends with END or with a call in its jump form. With Length, each
// handler holds that many blocks and statements one after another, and jumps
// back to a loop's top far away are plain jumps. The same Seed gives the same
// bytes.
VOByteArray MakeCompiledGame(std::uint8_t Variant, std::uint32_t Seed, bool Loops = true,
                             int Length = 0);

} // namespace vo::tools

// An object file whose code the decompiler can barely read.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>

namespace vo::tools {

// An object file of exactly Size bytes (at least 241): the code random
// bytes, which list as a line for nearly every byte, with jumps and branches
// anywhere, and the ACTION handlers of the first Handlers characters (1 to
// 32) spread evenly over it, character 0's at its first byte. The same Seed
// gives the same bytes.
VOByteArray MakeDamagedObject(std::size_t Size, std::uint8_t Variant, std::uint32_t Seed = 1,
                              int Handlers = 1);

} // namespace vo::tools

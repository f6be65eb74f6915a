// An object file whose code the decompiler can barely read.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>

namespace vo::tools {

// An object file of exactly Size bytes (at least 241): character 0's ACTION
// handler at the first byte of the code, and the code random bytes, which
// list as a line for nearly every byte, with jumps and branches anywhere.
// The same Seed gives the same bytes.
VOByteArray MakeDamagedObject(std::size_t Size, std::uint8_t Variant, std::uint32_t Seed = 1);

} // namespace vo::tools

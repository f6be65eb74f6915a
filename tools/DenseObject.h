// Generated object files for benchmarks and stress tests.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>

namespace vo::tools {

// An object file of exactly Size bytes (at least 240) whose code area is all
// statements: conditions with short forward branches, jumps forward and back
// to statement starts, calls of the kit's routines, and an END closing each
// of the 32 characters' handlers. The same Seed gives the same bytes.
VOByteArray MakeDenseObject(std::size_t Size, std::uint8_t Variant, std::uint32_t Seed = 1);

} // namespace vo::tools

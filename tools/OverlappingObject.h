// An object file whose handlers overlap as far as they can.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>

namespace vo::tools {

// Every one of the 32 characters has only a HITS address, all at the first
// byte of the code, and the code is CodeSize END statements: each handler
// lists the code from there to the end of the file, so the listing walks
// 32 times the code.
VOByteArray MakeSharedHitsObject(std::size_t CodeSize, std::uint8_t Variant);

} // namespace vo::tools

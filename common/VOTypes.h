// Shared value types of the decoder library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vo {

// The bytes of a whole file, indexed from 0.
using VOByteArray = std::vector<std::uint8_t>;

// A listing: ordered 8-bit text lines, indexed from 0.
using Listing = std::vector<std::string>;

// Both kinds of file begin with a 16-byte author field.
inline constexpr std::size_t AuthorFieldSize = 16;

// Machine variants, as the decoders receive them.
inline constexpr std::uint8_t BaseVariant = 0;
inline constexpr std::uint8_t EVariant = 1;

} // namespace vo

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

// The two machine variants.
enum class Variant : std::uint8_t { Base = 0, E = 1 };

// The variants as numbers, as Decompile and Convert (and the generators in
// tools/) take them: 0 the base variant, any other number the e variant.
// Everything else takes a Variant.
inline constexpr std::uint8_t BaseVariant = 0;
inline constexpr std::uint8_t EVariant = 1;

constexpr std::uint8_t VariantNumber(Variant V) {
    return static_cast<std::uint8_t>(V);
}
constexpr Variant VariantOfNumber(std::uint8_t Number) {
    return Number == 0 ? Variant::Base : Variant::E;
}

// The variant the other side of a conversion belongs to.
constexpr Variant OtherVariant(Variant V) {
    return V == Variant::Base ? Variant::E : Variant::Base;
}

} // namespace vo

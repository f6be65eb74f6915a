// Byte patterns as the kit's tables write them: a text of two-character
// items, one for each byte. Two upper-case hexadecimal digits are a byte the
// code must hold; any other pair ("xx", "##") stands for a byte of any value.
// The statement patterns and the variant pattern pairs are both written so,
// and compiled here when the program is built.
#pragma once

#include "common/Text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vo {

struct BytePattern {
    static constexpr std::size_t MostBytes = 13;
    std::size_t Length = 0;
    std::array<std::uint8_t, MostBytes> Value{}; // 0 where any byte goes
    std::array<bool, MostBytes> Fixed{};

    // Whether Bytes, at least Length of them, match.
    constexpr bool Matches(const std::uint8_t* Bytes) const {
        for (std::size_t k = 0; k < Length; ++k)
            if (Fixed[k] && Bytes[k] != Value[k])
                return false;
        return true;
    }
};

// Whether a pattern item stands for a fixed byte: two upper-case hexadecimal
// digits.
constexpr bool IsFixedItem(char First, char Second) {
    return HexDigitValue(First) >= 0 && HexDigitValue(Second) >= 0;
}

// Compiles a pattern text. A fault in the text stops the build: a throw is
// not a constant.
constexpr BytePattern CompileBytePattern(std::string_view Text) {
    if (Text.size() % 2 != 0 || Text.empty() || Text.size() / 2 > BytePattern::MostBytes)
        throw "a byte pattern is one to thirteen pairs of characters";
    BytePattern Pattern;
    Pattern.Length = Text.size() / 2;
    for (std::size_t k = 0; k < Pattern.Length; ++k) {
        const char First = Text[2 * k];
        const char Second = Text[2 * k + 1];
        Pattern.Fixed[k] = IsFixedItem(First, Second);
        if (Pattern.Fixed[k])
            Pattern.Value[k] =
                static_cast<std::uint8_t>(HexDigitValue(First) * 16 + HexDigitValue(Second));
    }
    return Pattern;
}

} // namespace vo

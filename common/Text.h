// Character rules that every part of the library shares: hexadecimal
// digits and numbers, and ASCII letter case. Listings, kit files and disc
// catalogues are 8-bit text; nothing here follows the user's locale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vo {

inline constexpr std::string_view HexDigits = "0123456789ABCDEF";

// Every byte as two upper-case hexadecimal digits, byte b at 2b.
inline constexpr std::array<char, 512> HexPairs = [] {
    std::array<char, 512> Pairs{};
    for (std::size_t b = 0; b < 256; ++b) {
        Pairs[2 * b] = HexDigits[b >> 4];
        Pairs[2 * b + 1] = HexDigits[b & 0xF];
    }
    return Pairs;
}();

// A byte as two upper-case hexadecimal digits, in a text that stays for the
// whole run.
constexpr std::string_view HexPair(std::uint8_t Byte) {
    return {HexPairs.data() + 2 * std::size_t{Byte}, 2};
}

// The value of an upper-case hexadecimal digit, or with AnyCase of a
// lower-case one too; -1 for any other character.
constexpr int HexDigitValue(char C, bool AnyCase = false) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (AnyCase && C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// The number that one to MostDigits hexadecimal digits write (upper case,
// or with AnyCase either); nothing for any other text.
std::optional<std::uint64_t> ParseHex(std::string_view Digits, std::size_t MostDigits,
                                      bool AnyCase = false);

// Value in upper-case hexadecimal with at least MinDigits digits.
std::string HexText(std::uint64_t Value, std::size_t MinDigits);

// A listing line without the blanks that indent it.
constexpr std::string_view WithoutLeadingBlanks(std::string_view Line) {
    const std::size_t First = Line.find_first_not_of(' ');
    return First == std::string_view::npos ? std::string_view() : Line.substr(First);
}

// Whether Text begins with Word, a literal: compared in one piece of the
// word's known length, which the compiler does without a call.
template <std::size_t N> constexpr bool BeginsWith(std::string_view Text, const char (&Word)[N]) {
    return Text.size() >= N - 1 && std::char_traits<char>::compare(Text.data(), Word, N - 1) == 0;
}

// Whether Text is Word, a literal, compared in the same way.
template <std::size_t N> constexpr bool IsText(std::string_view Text, const char (&Word)[N]) {
    return Text.size() == N - 1 && BeginsWith(Text, Word);
}

// An ASCII letter in lower case; any other byte as it is.
constexpr char LowerAscii(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string LowerAscii(std::string_view Text);

// The text with its ASCII letters in upper case.
std::string UpperAscii(std::string_view Text);

// Whether two texts are the same but for the letter case of ASCII letters.
constexpr bool EqualFolded(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t k = 0; k < A.size(); ++k)
        if (LowerAscii(A[k]) != LowerAscii(B[k]))
            return false;
    return true;
}

// Whether What stands in Text, letter case aside.
constexpr bool ContainsFolded(std::string_view Text, std::string_view What) {
    for (std::size_t i = 0; i + What.size() <= Text.size(); ++i)
        if (EqualFolded(Text.substr(i, What.size()), What))
            return true;
    return false;
}

} // namespace vo

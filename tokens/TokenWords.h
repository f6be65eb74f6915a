// The token file's keyword table and the codes of its body bytes, shared by
// the detokeniser and the tokeniser.
#pragma once

#include "common/VOTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vo {

// Keyword texts by token code: TokenWords[i] is stored as token_code::FirstToken + i.
inline constexpr std::array<std::string_view, 44> TokenWords{
    "NAME",    "HITBY",   "LOOK(",  "DEFINE",     "CREATE(", "IF",      "MOVING", "ELSE",
    "ENDIF",   "GOTO",    "NOT",    "KILLVARDEK", "CHANGE(", "END",     "SCORE(", "SOUND(",
    "FLIP",    "EFFECT(", "FLASH(", "CHANCE(",    "KEY",     "One",     "Two",    "Four",
    "TYPE",    "ACTION",  "HITS",   "MOVE(",      "STATE(",  "LABEL",   "EVENT(", "CONTENTS",
    "Animate", "RED",     "GREEN",  "YELLOW",     "BLUE",    "MAGENTA", "CYAN",   "WHITE",
    "WESTOF",  "SOUTHOF", "EASTOF", "NORTHOF",
};

namespace token_code {
inline constexpr std::uint8_t LineEnd = 13;
inline constexpr std::uint8_t FirstChar = 32;
inline constexpr std::uint8_t LastChar = 126;
inline constexpr std::uint8_t FirstToken = 128;
inline constexpr std::uint8_t LastToken = FirstToken + TokenWords.size() - 1;
inline constexpr std::uint8_t SpaceRun = 200; // plus the number of blanks
inline constexpr std::uint8_t LongestSpaceRun = 253;
inline constexpr std::uint8_t SectionEnd = 254;

// What a body byte stands for.
constexpr bool IsCharacter(std::uint8_t Byte) {
    return Byte >= FirstChar && Byte <= LastChar;
}
constexpr bool IsToken(std::uint8_t Byte) {
    return Byte >= FirstToken && Byte <= LastToken;
}
constexpr bool IsSpaceRun(std::uint8_t Byte) {
    return Byte >= SpaceRun && Byte <= LongestSpaceRun;
}

// The printable characters in code order, and the blanks of the longest run.
inline constexpr auto Characters = [] {
    std::array<char, LastChar - FirstChar + 1> Text{};
    for (std::size_t i = 0; i < Text.size(); ++i)
        Text[i] = static_cast<char>(FirstChar + i);
    return Text;
}();
inline constexpr auto Blanks = [] {
    std::array<char, LongestSpaceRun - SpaceRun> Text{};
    Text.fill(' ');
    return Text;
}();

// The listing text a body byte stands for: a character itself, a keyword or
// a run of blanks; nothing for a line end, a section end or a byte that is
// ignored.
constexpr std::string_view CodeText(std::uint8_t Byte) {
    if (IsCharacter(Byte))
        return {&Characters[Byte - FirstChar], 1};
    if (IsToken(Byte))
        return TokenWords[Byte - FirstToken];
    if (IsSpaceRun(Byte))
        return {Blanks.data(), static_cast<std::size_t>(Byte - SpaceRun)};
    return {};
}
} // namespace token_code

// Layout of a token file around its body.
inline constexpr std::size_t MaxSections = 32;
inline constexpr std::size_t TrailerPairs = 16;

// Listing form: the author line's lead-in and the section separator.
inline constexpr std::string_view AuthorLead = "Author: ";
inline constexpr std::string_view SeparatorLine = "----------------------------------------";
static_assert(SeparatorLine.size() == 40);

} // namespace vo

// A handler written with its jumps explicit: its statements in order, a
// conditional jump as one line in the sense of the code (IF c GOTO LabelXXXX
// jumps when c holds), GOTO LabelXXXX, and LABEL LabelXXXX before each
// statement that a jump targets. What the tidy step writes for a handler
// whose blocks would not tell the truth about the code.
#pragma once

#include "objects/RawLine.h"
#include "objects/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::tidy {

// The value of an upper-case hexadecimal digit; -1 for any other character.
constexpr int HexDigitValue(char C) {
    return C >= '0' && C <= '9' ? C - '0' : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
}

// An offset's digits as a number: upper-case hexadecimal digits, at most
// sixteen; nothing for any other text.
std::optional<std::uint64_t> OffsetValue(std::string_view Digits);

// A set of offsets as numbers, sealed once before it is asked: a bitmap of
// those below a megabyte's worth (every offset of a file the kit makes), and
// a sorted list of the rest.
class NumberSet {
  public:
    void Add(std::uint64_t Offset);
    void Seal();
    bool Contains(std::uint64_t Offset) const;

  private:
    static constexpr std::uint64_t MostInBitmap = std::uint64_t{1} << 20;
    std::vector<std::uint64_t> Numbers;
    std::vector<std::uint64_t> Bits; // bit n stands for offset n
};

// A set of offsets as their digits are written, sorted once for binary
// searches. Digits are kept as numbers where they are a number of at most
// four digits or without a leading zero, which is how the listing writes
// every offset, and as text otherwise.
class OffsetSet {
  public:
    void Add(std::string_view Offset);
    void Seal();
    bool Contains(std::string_view Offset) const;

  private:
    static std::optional<std::uint64_t> KeyOf(std::string_view Offset);
    NumberSet Numbers;
    std::vector<std::string_view> Texts;
};

// Appends the explicit lines of a handler, laid out as the tidy step lays out
// a listing (statements indented by two, label lines at the margin after an
// empty line), to Out, each ended by a line feed. Lines are the handler's
// raw statement lines; a label line goes before the first line of each
// offset in Named. UNKNOWN COMMAND lines go, as in any tidied listing.
void WriteExplicitHandler(std::span<const std::string_view> Lines, const OffsetSet& Named,
                          TextLines& Out);

} // namespace vo::tidy

#include "objects/ListingPlaces.h"

#include <string>

namespace vo {

namespace {

constexpr std::size_t MinimumDigits = 4;
constexpr std::size_t MaximumDigits = 8;

int HexValue(char c, bool UpperOnly) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (!UpperOnly && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of Digits, all hex and from one to eight of them.
std::optional<std::uint32_t> HexNumber(std::string_view Digits, bool UpperOnly) {
    if (Digits.empty() || Digits.size() > MaximumDigits)
        return std::nullopt;
    std::uint32_t Value = 0;
    for (const char c : Digits) {
        const int Digit = HexValue(c, UpperOnly);
        if (Digit < 0)
            return std::nullopt;
        Value = Value * 16 + static_cast<std::uint32_t>(Digit);
    }
    return Value;
}

std::string_view Trimmed(std::string_view Text) {
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

// The label text of an offset: its hex digits, at least four, as jumps and
// statement lines write them.
std::string LabelText(std::uint32_t Offset) {
    std::string Digits;
    do {
        Digits.insert(Digits.begin(), "0123456789ABCDEF"[Offset % 16]);
        Offset /= 16;
    } while (Offset != 0);
    if (Digits.size() < MinimumDigits)
        Digits.insert(0, MinimumDigits - Digits.size(), '0');
    return Digits;
}

std::optional<std::size_t> LabelLine(const Listing& Lines, std::uint32_t Offset) {
    const std::string Wanted = "LABEL Label" + LabelText(Offset);
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Trimmed(Lines[i]) == Wanted)
            return i;
    return std::nullopt;
}

// The statement line at Offset, or else the one whose bytes hold it: a
// statement line followed by one that starts past Offset.
std::optional<std::size_t> StatementLine(const Listing& Lines, std::uint32_t Offset) {
    std::optional<std::size_t> Holding;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const std::optional<std::uint32_t> At = StatementOffset(Lines[i]);
        if (!At || *At > Offset)
            continue;
        if (*At == Offset)
            return i;
        if (Holding || i + 1 == Lines.size())
            continue;
        const std::optional<std::uint32_t> Next = StatementOffset(Lines[i + 1]);
        if (Next && *Next > Offset)
            Holding = i;
    }
    return Holding;
}

} // namespace

std::optional<std::uint32_t> StatementOffset(std::string_view Line) {
    const std::size_t Colon = Line.find(": ");
    if (Colon == std::string_view::npos || Colon < MinimumDigits)
        return std::nullopt;
    return HexNumber(Line.substr(0, Colon), true);
}

std::optional<std::uint32_t> PlaceOffset(std::string_view Target) {
    std::string_view Text = Trimmed(Target);
    for (const std::string_view Lead : {"Label", "0x", "0X", "&", "$"}) {
        if (Text.starts_with(Lead)) {
            Text.remove_prefix(Lead.size());
            break;
        }
    }
    return HexNumber(Text, false);
}

std::optional<std::size_t> FindPlace(const Listing& Lines, std::string_view Target) {
    const std::optional<std::uint32_t> Offset = PlaceOffset(Target);
    if (!Offset)
        return std::nullopt;
    if (const std::optional<std::size_t> Label = LabelLine(Lines, *Offset))
        return Label;
    return StatementLine(Lines, *Offset);
}

} // namespace vo

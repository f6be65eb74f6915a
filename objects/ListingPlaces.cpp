/*
 * Turns a go-to target into a file offset, and the offset into a line index of a listing.
 * FindPlace parses the target with PlaceOffset, looks for the label line of that offset, and falls
 * back to statement lines only when no label matches. MachinePlaceOffset reads the same targets
 * but subtracts a load base from addresses written with a dollar sign. Nothing is kept between
 * calls.
 */
#include "objects/ListingPlaces.h"

#include "common/ListingGrammar.h"
#include "common/Text.h"

#include <string>

namespace vo {

namespace {

constexpr std::size_t MinimumDigits = 4;
constexpr std::size_t MaximumDigits = 8;

// The value of Digits, all hex and from one to eight of them.
std::optional<std::uint32_t> HexNumber(std::string_view Digits, bool UpperOnly) {
    const std::optional<std::uint64_t> Value = ParseHex(Digits, MaximumDigits, !UpperOnly);
    if (!Value)
        return std::nullopt;
    // Eight hex digits fill at most 32 bits, so the cast loses nothing.
    return static_cast<std::uint32_t>(*Value);
}

std::string_view Trimmed(std::string_view Text) {
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

std::optional<std::size_t> LabelLine(const Listing& Lines, std::uint32_t Offset) {
    const std::string Wanted = "LABEL Label" + HexText(Offset, MinimumDigits);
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
        // The first holding line is kept, but the loop runs on because an exact match further down
        // still wins. With adjacent statements at 0010 and 0014, offset 0012 gives the first.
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
    return RawStatementOffset(Line);
}

std::optional<std::uint32_t> PlaceOffset(std::string_view Target) {
    std::string_view Text = Trimmed(Target);
    for (const std::string_view Lead : {"label", "0x", "&", "$"}) {
        if (EqualFolded(Text.substr(0, Lead.size()), Lead)) {
            Text.remove_prefix(Lead.size());
            // At most one lead is dropped: "0x$12" leaves "$12", which is not hex.
            break;
        }
    }
    return HexNumber(Text, false);
}

std::optional<std::uint32_t> MachinePlaceOffset(std::string_view Target, std::uint16_t LoadBase) {
    const std::string_view Text = Trimmed(Target);
    // The dollar form is caught here, since PlaceOffset would drop the sign and take the address
    // for an offset. With LoadBase 5B00, $5BB0 gives 00B0.
    if (!Text.starts_with('$'))
        return PlaceOffset(Text);
    const std::optional<std::uint32_t> Address = HexNumber(Text.substr(1), false);
    if (!Address || *Address < LoadBase)
        return std::nullopt;
    return *Address - LoadBase;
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

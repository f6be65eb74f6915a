#include "objects/ExplicitJumps.h"

#include <string>

namespace vo::tidy {

std::optional<std::uint64_t> OffsetValue(std::string_view Digits) {
    if (Digits.empty() || Digits.size() > 16)
        return std::nullopt;
    std::uint64_t Value = 0;
    for (const char C : Digits) {
        const int Digit = HexDigitValue(C);
        if (Digit < 0)
            return std::nullopt;
        Value = Value * 16 + static_cast<std::uint64_t>(Digit);
    }
    return Value;
}

// Two texts of one number differ only in leading zeros; the listing writes
// at least four digits and no more leading zeros than that, so a number's
// text is its key only when it is written that way.
std::optional<std::uint64_t> OffsetSet::KeyOf(std::string_view Offset) {
    const std::optional<std::uint64_t> Value = OffsetValue(Offset);
    if (!Value || (Offset.size() > 4 && Offset[0] == '0') || Offset.size() < 4)
        return std::nullopt;
    return Value;
}

// Small offsets go to the bitmap as they come; the sorted list keeps the
// rest.
void NumberSet::Add(std::uint64_t Offset) {
    if (Offset >= MostInBitmap) {
        Numbers.push_back(Offset);
        return;
    }
    const auto Word = static_cast<std::size_t>(Offset / 64);
    if (Word >= Bits.size())
        Bits.resize(Word + 1, 0);
    Bits[Word] |= std::uint64_t{1} << (Offset % 64);
}

void NumberSet::Seal() {
    Bits.shrink_to_fit();
    std::sort(Numbers.begin(), Numbers.end());
    Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
    Numbers.shrink_to_fit();
}

bool NumberSet::Contains(std::uint64_t Offset) const {
    if (Offset < MostInBitmap)
        return Offset / 64 < Bits.size() &&
               (Bits[static_cast<std::size_t>(Offset / 64)] >> (Offset % 64) & 1) != 0;
    return std::binary_search(Numbers.begin(), Numbers.end(), Offset);
}

void OffsetSet::Add(std::string_view Offset) {
    if (const std::optional<std::uint64_t> Key = KeyOf(Offset))
        Numbers.Add(*Key);
    else
        Texts.push_back(Offset);
}

void OffsetSet::Seal() {
    Numbers.Seal();
    std::sort(Texts.begin(), Texts.end());
    Texts.erase(std::unique(Texts.begin(), Texts.end()), Texts.end());
}

bool OffsetSet::Contains(std::string_view Offset) const {
    if (const std::optional<std::uint64_t> Key = KeyOf(Offset))
        return Numbers.Contains(*Key);
    return std::binary_search(Texts.begin(), Texts.end(), Offset);
}

void WriteExplicitHandler(std::span<const std::string_view> Lines, const OffsetSet& Named,
                          TextLines& Out) {
    // The offsets labelled so far; they mostly rise from line to line.
    std::vector<std::string_view> Labelled;
    const auto FirstTime = [&Labelled](std::string_view Offset) {
        if (Labelled.empty() || Labelled.back() < Offset) {
            Labelled.push_back(Offset);
            return true;
        }
        const auto At = std::lower_bound(Labelled.begin(), Labelled.end(), Offset);
        if (*At == Offset)
            return false;
        Labelled.insert(At, Offset);
        return true;
    };
    for (const std::string_view Raw : Lines) {
        const RawLine Read = ReadRawLine(Raw);
        if (!Read.Offset.empty() && Named.Contains(Read.Offset) && FirstTime(Read.Offset)) {
            Out.Put("");
            Out.Text.append("LABEL Label").append(Read.Offset);
            Out.EndLine();
        }
        if (Read.What == RawLine::Kind::Skipped)
            continue;
        Out.Text.append("  ");
        if (Read.Target.empty())
            Out.Text.append(Read.Text);
        else // the jump keeps its place in the line; its target becomes a name
            Out.Text.append(Read.BeforeTarget()).append("Label").append(Read.Target);
        Out.EndLine();
    }
}

} // namespace vo::tidy

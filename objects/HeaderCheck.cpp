/*
 * Checks the handler addresses in an object file's header against the code area of each machine
 * variant. The non-zero addresses of both tables go into one list, and a variant is singled out
 * only when the whole list fits it and does not fit the other. CheckHeader records the results as
 * HeaderFindings, and DescribeFindings turns those into sentences for the user. Nothing is kept
 * between calls.
 */
#include "objects/HeaderCheck.h"

#include "common/Text.h"

#include <cstdio>

namespace vo {

namespace {

constexpr HandlerTable Tables[] = {HandlerTable::Action, HandlerTable::Hits};

// An address of zero means the character has no handler in that table. CheckHeader calls this for
// files shorter than the header too, so it relies on HandlerAddress to cope with them.
std::vector<HandlerEntry> HandlerEntries(std::span<const std::uint8_t> Data) {
    std::vector<HandlerEntry> Entries;
    for (const HandlerTable Table : Tables)
        for (int c = 0; c < CharacterCount; ++c)
            if (const std::uint16_t Address = HandlerAddress(Data, Table, c); Address != 0)
                Entries.push_back({c, Table, Address});
    return Entries;
}

bool AllFit(const std::vector<HandlerEntry>& Entries, std::size_t Size, Variant V) {
    for (const HandlerEntry& Entry : Entries)
        if (!HandlerFits(Entry.Address, Size, V))
            return false;
    return true;
}

std::optional<Variant> OnlyFitting(const std::vector<HandlerEntry>& Entries, std::size_t Size) {
    if (Entries.empty())
        return std::nullopt;
    const bool Base = AllFit(Entries, Size, Variant::Base);
    const bool E = AllFit(Entries, Size, Variant::E);
    // Equal answers mean both variants fit or neither does, which decides nothing. Past this line
    // exactly one is true, so Base alone picks the result.
    if (Base == E)
        return std::nullopt;
    return Base ? Variant::Base : Variant::E;
}

std::string Hex(unsigned Value) {
    return "0x" + HexText(Value, 4);
}

std::string_view VariantName(Variant V) {
    return V == Variant::Base ? "base variant" : "e variant";
}

std::string Plural(std::size_t Count, std::string_view One, std::string_view Many) {
    return std::to_string(Count) + " " + std::string(Count == 1 ? One : Many);
}

std::string ShowEntry(const HandlerEntry& Entry, Variant V) {
    const std::int64_t Offset = FileOffset(Entry.Address, LoadBase(V));
    return "character " + std::to_string(Entry.Character) +
           (Entry.Table == HandlerTable::Action ? " ACTION " : " HITS ") + Hex(Entry.Address) +
           " (offset " + Hex(static_cast<unsigned>(Offset)) + ")";
}

// With five addresses past the end the text shows three and adds "and 2 more"; with three or fewer
// it has no such tail.
std::string PastEndSentence(const HeaderFindings& F) {
    constexpr std::size_t Shown = 3;
    std::string Text =
        Plural(F.PastEnd.size(), "handler address points", "handler addresses point") +
        " past the end of the file (" + Plural(F.Size, "byte", "bytes") + "): ";
    for (std::size_t i = 0; i < F.PastEnd.size() && i < Shown; ++i)
        Text += (i > 0 ? ", " : "") + ShowEntry(F.PastEnd[i], F.ReadAs);
    if (F.PastEnd.size() > Shown)
        Text += " and " + std::to_string(F.PastEnd.size() - Shown) + " more";
    return Text + "; the code there is not listed";
}

} // namespace

// An offset equal to Size is already past the last byte, hence the strict comparison.
bool HandlerFits(std::uint16_t Address, std::size_t Size, Variant V) {
    return Address >= CodeStartAddress(V) &&
           FileOffset(Address, LoadBase(V)) < static_cast<std::int64_t>(Size);
}

std::optional<Variant> VariantFromHandlers(std::span<const std::uint8_t> Data) {
    return OnlyFitting(HandlerEntries(Data), Data.size());
}

std::optional<FileKind> ObjectKindFromHandlers(std::span<const std::uint8_t> Data) {
    // VariantFromHandlers does not test the size, and a table cut short could leave out the very
    // handler that rules a variant out.
    if (Data.size() < ObjectHeaderSize)
        return std::nullopt;
    const std::optional<Variant> Fits = VariantFromHandlers(Data);
    return Fits ? std::optional<FileKind>(ObjectKindOf(*Fits)) : std::nullopt;
}

HeaderFindings CheckHeader(std::span<const std::uint8_t> Data, Variant ReadAs) {
    HeaderFindings F;
    F.Size = Data.size();
    F.ReadAs = ReadAs;
    F.Short = Data.size() < ObjectHeaderSize;
    const std::vector<HandlerEntry> Entries = HandlerEntries(Data);
    F.Handlers = static_cast<int>(Entries.size());
    F.FitsOnly = OnlyFitting(Entries, Data.size());
    const std::uint16_t CodeStart = CodeStartAddress(ReadAs);
    // An address below the code start fails HandlerFits as well, so it is sifted out first; what
    // remains can only fail by lying past the end.
    for (const HandlerEntry& Entry : Entries)
        if (Entry.Address >= CodeStart && !HandlerFits(Entry.Address, Data.size(), ReadAs))
            F.PastEnd.push_back(Entry);
    return F;
}

std::vector<HeaderWarning> DescribeFindings(const HeaderFindings& F) {
    std::vector<HeaderWarning> Sentences;
    if (F.Short)
        Sentences.push_back(
            {HeaderFault::Short, "only " + Plural(F.Size, "byte", "bytes") +
                                     ", shorter than the 240-byte header of an object file"});
    // When FitsOnly equals ReadAs, every handler fits and PastEnd is empty, so neither of the two
    // sentences below is written.
    const bool OtherFits = F.FitsOnly && *F.FitsOnly != F.ReadAs;
    if (OtherFits)
        Sentences.push_back(
            {HeaderFault::OtherVariant,
             "its handler addresses fit the " + std::string(VariantName(*F.FitsOnly)) +
                 ", not the " + std::string(VariantName(F.ReadAs)) + " it is read as: " +
                 (F.Handlers == 1 ? std::string("its one handler points")
                                  : "all " + std::to_string(F.Handlers) + " handlers point") +
                 " into its code only when it is loaded at " + Hex(LoadBase(*F.FitsOnly))});
    else if (!F.PastEnd.empty())
        Sentences.push_back({HeaderFault::PastEnd, PastEndSentence(F)});
    return Sentences;
}

} // namespace vo

#include "check/CompileBack.h"

#include "common/ListingGrammar.h"
#include "common/Text.h"
#include "compile/Compile.h"
#include "objects/Decompile.h"
#include "objects/MatchStatement.h"
#include "objects/ObjectFile.h"

#include <algorithm>
#include <optional>

namespace vo::check {

namespace {

std::string At(std::size_t Offset) {
    return "0x" + HexText(Offset, 4);
}

struct Listed {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    std::string Text;
};

// The statements of the raw listing, in listing order.
std::vector<Listed> Statements(const VOByteArray& Data, Variant Of) {
    std::vector<Listed> Found;
    const std::uint16_t Load = LoadBase(Of);
    std::string Line;
    for (const std::string& Text : Decompile(Data, VariantNumber(Of), false)) {
        const ListingLine L = ReadListingLine(Text);
        if (!L.Offset)
            continue;
        // The listing gives a statement's offset but not its length, so the bytes are matched
        // again to measure it. A length of 0, no match, counts as 1, so the statement still holds
        // its own byte.
        std::size_t Length = MatchFirstStatement(Data, Load, *L.Offset, Line);
        Found.push_back({*L.Offset, Length == 0 ? 1 : Length, std::string(L.Text)});
    }
    return Found;
}

std::string HeaderField(std::size_t Offset) {
    if (Offset < AuthorFieldSize)
        return "the author field";
    struct Table {
        std::size_t From;
        const char* Name;
    };
    constexpr Table Tables[] = {
        {ActionLowTable, "ACTION address"}, {ActionHighTable, "ACTION address"},
        {HitsLowTable, "HITS address"},     {HitsHighTable, "HITS address"},
        {FirstTypeFlagTable, "type flags"}, {SecondTypeFlagTable, "type flags"},
        {UserFlagTable, "user flags"}};
    // Each table has one byte per character, so the distance from its start is the character:
    // ActionLowTable + 5 is character 5.
    for (const Table& T : Tables)
        if (Offset >= T.From && Offset < T.From + CharacterCount)
            return std::string("the ") + T.Name + " of character " +
                   std::to_string(Offset - T.From);
    return "the header";
}

std::string WhyUntold(std::size_t Offset, const std::vector<Listed>& Listing, bool Tidied) {
    if (Offset < ObjectHeaderSize)
        return HeaderField(Offset) +
               " differs: the handlers do not follow one another from offset 240 in character "
               "order, as the kit lays them out";
    const Listed* Holder = nullptr;
    std::size_t Times = 0;
    for (const Listed& S : Listing)
        if (S.Offset <= Offset && Offset < S.Offset + S.Length) {
            Holder = Holder ? Holder : &S;
            ++Times;
        }
    if (Holder == nullptr)
        return "no handler's code in the listing holds this byte: it lies before the first "
               "handler, between two, or after the last";
    const std::string Statement =
        "the statement at " + At(Holder->Offset) + " (" + Holder->Text + ")";
    if (Times > 1)
        return Statement + " is listed in two handlers that overlap, and is laid out twice";
    if (Tidied && Holder->Text == "UNKNOWN COMMAND")
        return Statement + " is left out of the tidied listing, and nothing there brings it back";
    return Statement + " comes back otherwise: the code before it is laid out at other places "
                       "than the file has it";
}

} // namespace

bool KitLaidOut(const VOByteArray& Data, Variant Of) {
    // The code must fit below the top of the machine's addresses.
    if (Data.size() <= ObjectHeaderSize || Data.size() + LoadBase(Of) > 0x10000 ||
        ListingWalk(Data, Of) != Data.size() - ObjectHeaderSize ||
        !HandlersOutOfOrder(Data, Of).empty())
        return false;
    const std::vector<Listed> Listing = Statements(Data, Of);
    std::size_t Next = ObjectHeaderSize;
    std::vector<bool> Starts(Data.size() + 1, false);
    // After a statement of 3 bytes at 240, Next is 243; one listed at 242 would overlap and one at
    // 244 would leave a gap, and either ends the walk.
    for (const Listed& S : Listing) {
        if (S.Offset != Next)
            return false;
        Starts[S.Offset] = true;
        Next = S.Offset + S.Length;
    }
    if (Next != Data.size())
        return false;
    // Each address at a statement, and none before the one ahead of it in
    // character order, ACTION before HITS: a handler that begins before its
    // character's code lists under no character.
    const std::uint16_t Load = LoadBase(Of);
    std::int64_t Previous = 0;
    for (int c = 0; c < CharacterCount; ++c)
        for (const HandlerTable Table : {HandlerTable::Action, HandlerTable::Hits}) {
            const std::uint16_t Address = HandlerAddress(Data, Table, c);
            if (Address == 0)
                continue;
            const std::int64_t Offset = FileOffset(Address, Load);
            // The range tests come before Starts is indexed, so an address outside the code is
            // turned down first. Two handlers may share an offset, since only a step backwards
            // fails.
            if (Offset < static_cast<std::int64_t>(ObjectHeaderSize) ||
                Offset >= static_cast<std::int64_t>(Data.size()) ||
                !Starts[static_cast<std::size_t>(Offset)] || Offset < Previous)
                return false;
            Previous = Offset;
        }
    return true;
}

CompileBackVerdict CheckCompileBack(const VOByteArray& Data, Variant Of) {
    CompileBackVerdict Verdict;
    Verdict.Tidied = !TidyRefused(Data, Of).has_value();
    const Listing Lines = Decompile(Data, VariantNumber(Of), Verdict.Tidied);
    const CompileResult Result = CompileListing(Lines, Of, CompileBase{Data, Of});
    if (!Result.Ok()) {
        // Here Same stays false and CompiledSize 0, and the findings share the cap MaxUntold with
        // the places.
        for (const CompileFinding& F : Result.Findings) {
            if (Verdict.Findings.size() == MaxUntold)
                break;
            Verdict.Findings.push_back("line " + std::to_string(F.Line) + ": " + F.Text);
        }
        return Verdict;
    }
    Verdict.CompiledSize = Result.Bytes.size();
    Verdict.Same = Result.Bytes == Data;
    if (Verdict.Same)
        return Verdict;
    // The raw statements serve even when the tidied listing was compiled, so that a statement the
    // tidy step left out can still be found and named.
    const std::vector<Listed> Listing = Statements(Data, Of);
    const std::size_t Common = std::min(Data.size(), Result.Bytes.size());
    for (std::size_t i = 0; i < Common && Verdict.Places.size() < MaxUntold; ++i) {
        if (Data[i] == Result.Bytes[i])
            continue;
        Verdict.Places.push_back({i, WhyUntold(i, Listing, Verdict.Tidied)});
        // On past the statement or header field that holds it.
        std::size_t Next = i + 1;
        // Where statements overlap, the furthest end counts. A difference at 300 in a 3-byte
        // statement at 299 makes Next 302; i becomes 301 and the loop's own step brings it to 302.
        // One statement thus gives one place, not one per byte.
        for (const Listed& S : Listing)
            if (S.Offset <= i && i < S.Offset + S.Length)
                Next = std::max(Next, S.Offset + S.Length);
        i = Next - 1;
    }
    // No place found means the common bytes agree, so only the sizes differ. With a file of 300
    // bytes and 310 compiled, Common is 300 and the listing lays out more.
    if (Verdict.Places.empty())
        Verdict.Places.push_back(
            {Common, Data.size() > Common ? "the listing ends its code before the file does"
                                          : "the listing lays out more code than the file has"});
    return Verdict;
}

} // namespace vo::check

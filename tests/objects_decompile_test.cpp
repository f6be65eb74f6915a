// The object file header and the listing driver, on small hand-built files.
#include "common/ListingGrammar.h"
#include "objects/Decompile.h"
#include "objects/MatchStatement.h"
#include "objects/ObjectFile.h"
#include "tidy/Tidy.h"
#include "tools/DenseObject.h"
#include "tools/OverlappingObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace vo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string Separator(40, '-');

// Builds an object file: a zero header, then code appended from offset 240.
class ObjectBuilder {
  public:
    explicit ObjectBuilder(std::uint8_t Variant = BaseVariant)
        : Base(LoadBase(VariantOfNumber(Variant))), Data(ObjectHeaderSize, 0) {}

    ObjectBuilder& Author(std::string_view Name) {
        for (std::size_t i = 0; i < Name.size(); ++i)
            Data[i] = static_cast<std::uint8_t>(Name[i]);
        return *this;
    }
    // Handler addresses, given as file offsets of this file's variant.
    ObjectBuilder& Action(int c, std::size_t Offset) {
        return Address(HandlerTable::Action, c, static_cast<std::uint16_t>(Base + Offset));
    }
    ObjectBuilder& Hits(int c, std::size_t Offset) {
        return Address(HandlerTable::Hits, c, static_cast<std::uint16_t>(Base + Offset));
    }
    ObjectBuilder& Address(HandlerTable Table, int c, std::uint16_t Value) {
        SetHandlerAddress(Data, Table, c, Value);
        return *this;
    }
    ObjectBuilder& Flags(int c, std::uint8_t First, std::uint8_t Second, std::uint8_t User) {
        Data[FirstTypeFlagTable + c] = First;
        Data[SecondTypeFlagTable + c] = Second;
        Data[UserFlagTable + c] = User;
        return *this;
    }
    ObjectBuilder& Code(std::initializer_list<std::uint8_t> Bytes) {
        Data.insert(Data.end(), Bytes);
        return *this;
    }
    VOByteArray Bytes() const { return Data; }

  private:
    std::uint16_t Base;
    VOByteArray Data;
};

// Character c's lines after its name: from "DEFINE TYPE" up to the next
// separator line.
Listing Block(const Listing& Lines, int c) {
    const std::string Name = "NAME Character" + std::to_string(c);
    Listing Result;
    bool Inside = false;
    for (const std::string& Line : Lines) {
        if (Inside && Line == Separator)
            break;
        if (Inside)
            Result.push_back(Line);
        Inside = Inside || Line == Name;
    }
    return Result;
}

TEST(ObjectFile, ReadsTheAuthorName) {
    const struct {
        std::vector<std::uint8_t> Bytes;
        std::string Name;
    } Cases[] = {
        {{'A', 'B', 'C', 13, 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'}, "ABC"},
        {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g'},
         "0123456789abcdef"},
        {{'A', 9, 'B', 13, 'C'}, "AB"},
        {{'A', 0x7F, 0x80, ' ', '~'}, "A ~"},
        {{'X', 'Y'}, "XY"},
        {{}, ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(AuthorName(Case.Bytes), Case.Name);
}

TEST(ObjectFile, SplitsAddressesAcrossTablesAndReadsZeroPastTheEnd) {
    VOByteArray Data(240, 0);
    Data[16 + 3] = 0xB0;
    Data[48 + 3] = 0x5B;
    Data[80 + 31] = 0x34;
    Data[112 + 31] = 0x12;
    EXPECT_EQ(HandlerAddress(Data, HandlerTable::Action, 3), 0x5BB0);
    EXPECT_EQ(HandlerAddress(Data, HandlerTable::Hits, 31), 0x1234);
    EXPECT_EQ(FileOffset(0x5BB0, LoadBase(Variant::Base)), 240);
    EXPECT_EQ(FileOffset(0x5BB0, LoadBase(Variant::E)), 240 + 4400);
    EXPECT_EQ(CodeStartAddress(Variant::Base), 0x5BB0);
    EXPECT_EQ(CodeStartAddress(Variant::E), 0x4A80);
    // Only the low byte exists: the high byte reads as 0.
    const VOByteArray Short(Data.begin(), Data.begin() + 40);
    EXPECT_EQ(HandlerAddress(Short, HandlerTable::Action, 3), 0x00B0);
    EXPECT_EQ(HandlerAddress(Short, HandlerTable::Hits, 31), 0);
}

TEST(Decompile, ListsHeaderLinesOnlyWhenNoCharacterHasAHandler) {
    VOByteArray Header(ObjectHeaderSize, 0);
    Header.resize(300, 0x60);
    for (const VOByteArray& Data : {Header, VOByteArray()}) {
        const Listing Lines = Decompile(Data, BaseVariant, false);
        ASSERT_EQ(Lines.size(), 1u + 32 * 3);
        EXPECT_EQ(Lines[0], "Author: ");
        for (int c = 0; c < 32; ++c) {
            EXPECT_EQ(Lines[1 + 3 * c], Separator);
            EXPECT_EQ(Lines[2 + 3 * c], "NAME Character" + std::to_string(c));
            EXPECT_EQ(Lines[3 + 3 * c], "DEFINE TYPE");
        }
    }
}

TEST(Decompile, InterleavesFlagLinesByBitNumber) {
    const auto Data = ObjectBuilder()
                          .Author("Someone\r")
                          .Flags(0, 0x04, 0x80, 0x01)
                          .Flags(1, 0x01, 0x01, 0x01)
                          .Flags(2, 0x44, 0x00, 0x81)
                          .Flags(31, 0xA0, 0x7E, 0x00)
                          .Bytes();
    const Listing Lines = Decompile(Data, BaseVariant, false);
    EXPECT_EQ(Lines[0], "Author: Someone");
    EXPECT_THAT(Block(Lines, 0), ElementsAre("DEFINE TYPE", "UserFlag0", "One", "Solid"));
    EXPECT_THAT(Block(Lines, 1), ElementsAre("DEFINE TYPE", "invalid0", "Transport", "UserFlag0"));
    EXPECT_THAT(Block(Lines, 2),
                ElementsAre("DEFINE TYPE", "UserFlag0", "One", "Vardek", "UserFlag7"));
    EXPECT_THAT(Block(Lines, 31), ElementsAre("DEFINE TYPE", "Squash", "Cycle", "Under", "VPush",
                                              "invalid5", "HPush", "Deadly", "Animate"));
}

TEST(Decompile, PlacesTheHitsHeadingAtTheHitsCode) {
    // SCORE(5), END; then the HITS code: KILLVARDEK, END, an unmatched byte.
    const auto Data = ObjectBuilder()
                          .Action(0, 240)
                          .Hits(0, 246)
                          .Code({0xA9, 0x05, 0x20, 0x37, 0x1B, 0x60, 0xE6, 0x10, 0x60, 0x02})
                          .Bytes();
    EXPECT_THAT(Block(Decompile(Data, BaseVariant, false), 0),
                ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F0: SCORE(5)", "00F5: END",
                            "DEFINE HITS", "00F6: KILLVARDEK", "00F8: END", "00F9: 02"));
}

TEST(Decompile, ChoosesTheHandlerHeadings) {
    const std::initializer_list<std::uint8_t> Code{0xA9, 0x05, 0x20, 0x37, 0x1B, 0x60};
    const struct {
        const char* What;
        VOByteArray Data;
        std::uint8_t Variant;
        Listing Expected;
    } Cases[] = {
        {"equal addresses",
         ObjectBuilder().Action(0, 240).Hits(0, 240).Code(Code).Bytes(),
         BaseVariant,
         {"DEFINE TYPE", "DEFINE ACTION", "DEFINE HITS", "00F0: SCORE(5)", "00F5: END"}},
        {"HITS inside a statement",
         ObjectBuilder().Action(0, 240).Hits(0, 242).Code(Code).Bytes(),
         BaseVariant,
         {"DEFINE TYPE", "DEFINE ACTION", "00F0: SCORE(5)", "00F5: END"}},
        {"only HITS",
         ObjectBuilder().Hits(0, 240).Code(Code).Bytes(),
         BaseVariant,
         {"DEFINE TYPE", "DEFINE HITS", "00F0: SCORE(5)", "00F5: END"}},
        {"ACTION below the code start",
         ObjectBuilder().Address(HandlerTable::Action, 0, 0x5BAF).Hits(0, 240).Code(Code).Bytes(),
         BaseVariant,
         {"DEFINE TYPE", "DEFINE HITS", "00F0: SCORE(5)", "00F5: END"}},
        {"both below the code start",
         ObjectBuilder()
             .Address(HandlerTable::Action, 0, 0x5BAF)
             .Address(HandlerTable::Hits, 0, 0x0001)
             .Code(Code)
             .Bytes(),
         BaseVariant,
         {"DEFINE TYPE"}},
        {"e variant code start",
         ObjectBuilder(EVariant).Address(HandlerTable::Action, 0, 0x4A80).Code(Code).Bytes(),
         EVariant,
         {"DEFINE TYPE", "DEFINE ACTION", "00F0: SCORE(5)", "00F5: END"}},
        {"base address read as e variant",
         ObjectBuilder().Action(0, 240).Code(Code).Bytes(),
         7,
         {"DEFINE TYPE", "DEFINE ACTION"}},
    };
    for (const auto& Case : Cases)
        EXPECT_THAT(Block(Decompile(Case.Data, Case.Variant, false), 0),
                    ElementsAreArray(Case.Expected))
            << Case.What;
}

TEST(Decompile, EndsEachRangeAtTheNextCharactersCode) {
    // 0: ACTION 240..245; 2: ACTION 246 with its HITS at 248; 3: only HITS at
    // 250, which cuts 2's range; 5: ACTION from 252 to the end of the file.
    const auto Data = ObjectBuilder()
                          .Action(0, 240)
                          .Action(2, 246)
                          .Hits(2, 248)
                          .Hits(3, 250)
                          .Action(5, 252)
                          .Code({0xA9, 0x01, 0x20, 0x1D, 0x1C, 0x60}) // 240
                          .Code({0xE6, 0x10, 0xE6, 0x10, 0x20, 0xEA}) // 246
                          .Code({0x17, 0x60, 0x02})                   // 252
                          .Bytes();
    const Listing Lines = Decompile(Data, BaseVariant, false);
    EXPECT_THAT(Block(Lines, 0),
                ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F0: SOUND(1)", "00F5: END"));
    EXPECT_THAT(Block(Lines, 1), ElementsAre("DEFINE TYPE"));
    EXPECT_THAT(Block(Lines, 2), ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F6: KILLVARDEK",
                                             "DEFINE HITS", "00F8: KILLVARDEK"));
    // A statement may run past the range end; its bytes then show twice.
    EXPECT_THAT(Block(Lines, 3), ElementsAre("DEFINE TYPE", "DEFINE HITS", "00FA: LOOK(F)"));
    EXPECT_THAT(Block(Lines, 5),
                ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00FC: 17", "00FD: END", "00FE: 02"));
}

TEST(Decompile, CutsTheLastCharactersRangeToo) {
    const auto Data =
        ObjectBuilder().Action(30, 240).Hits(31, 242).Code({0xE6, 0x10, 0x60, 0x60}).Bytes();
    const Listing Lines = Decompile(Data, BaseVariant, false);
    EXPECT_THAT(Block(Lines, 30), ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F0: KILLVARDEK"));
    EXPECT_THAT(Block(Lines, 31),
                ElementsAre("DEFINE TYPE", "DEFINE HITS", "00F2: END", "00F3: END"));
}

TEST(Decompile, KeepsTheRangeWhenOtherHitsCodeStartsAtItsEdge) {
    // 1's HITS at 0's first byte: the search stops there, so 2's HITS inside
    // the range is never looked at. 4's HITS at the last byte changes nothing.
    const auto Data = ObjectBuilder()
                          .Action(0, 240)
                          .Hits(1, 240)
                          .Hits(2, 241)
                          .Action(3, 244)
                          .Hits(4, 246)
                          .Action(5, 247)
                          .Code({0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60})
                          .Bytes();
    const Listing Lines = Decompile(Data, BaseVariant, false);
    EXPECT_THAT(Block(Lines, 0), ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F0: END",
                                             "00F1: END", "00F2: END", "00F3: END"));
    EXPECT_THAT(Block(Lines, 3),
                ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F4: END", "00F5: END", "00F6: END"));
}

TEST(Decompile, ListsNoStatementsWhenTheNextCharacterStartsEarlier) {
    const auto Data =
        ObjectBuilder().Action(0, 242).Action(1, 240).Code({0x60, 0x60, 0x60}).Bytes();
    const Listing Lines = Decompile(Data, BaseVariant, false);
    EXPECT_THAT(Block(Lines, 0), ElementsAre("DEFINE TYPE", "DEFINE ACTION"));
    EXPECT_THAT(Block(Lines, 1),
                ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F0: END", "00F1: END", "00F2: END"));
}

TEST(Decompile, StopsAtTheEndOfAShortOrCutFile) {
    // The header ends inside the HITS tables: the high bytes of 0's ACTION
    // exist, its flags do not.
    VOByteArray Short(60, 0);
    Short[0] = 'A';
    Short[1] = 'B';
    Short[16] = 0xB0;
    Short[48] = 0x5B;
    EXPECT_THAT(Block(Decompile(Short, BaseVariant, false), 0),
                ElementsAre("DEFINE TYPE", "DEFINE ACTION"));
    EXPECT_EQ(Decompile(Short, BaseVariant, false)[0], "Author: AB");

    // 0's range runs up to 1's ACTION code beyond the end; 2's code lies
    // wholly past the end.
    const auto Cut = ObjectBuilder()
                         .Action(0, 240)
                         .Action(1, 400)
                         .Action(2, 0x2000)
                         .Code({0xA9, 0x05, 0x20, 0x37, 0x1B, 0xA9, 0x05, 0x20, 0x37})
                         .Bytes();
    const Listing Lines = Decompile(Cut, BaseVariant, false);
    EXPECT_THAT(Block(Lines, 0), ElementsAre("DEFINE TYPE", "DEFINE ACTION", "00F0: SCORE(5)",
                                             "00F5: A9", "00F6: 05", "00F7: 20", "00F8: 37"));
    EXPECT_THAT(Block(Lines, 1), ElementsAre("DEFINE TYPE", "DEFINE ACTION"));
    EXPECT_THAT(Block(Lines, 2), ElementsAre("DEFINE TYPE", "DEFINE ACTION"));
}

TEST(Decompile, WritesOffsetsAbove0xFFFFWithMoreDigits) {
    // An e-variant HITS handler at the top of memory, in a file longer than
    // 64 KiB: offsets go on past 0xFFFF.
    VOByteArray Data = ObjectBuilder(EVariant).Address(HandlerTable::Hits, 0, 0xFFFF).Bytes();
    Data.resize(0x10002, 0x60);
    Data[0x10000] = 0x4C; // a jump that would need one byte more
    const Listing Lines = Block(Decompile(Data, EVariant, false), 0);
    ASSERT_EQ(Lines.size(), 2 + 0x10002 - 0xB66Fu);
    EXPECT_EQ(Lines[2], "B66F: END");
    EXPECT_EQ(Lines[Lines.size() - 3], "FFFF: END");
    EXPECT_EQ(Lines[Lines.size() - 2], "10000: 4C");
    EXPECT_EQ(Lines.back(), "10001: END");
}

TEST(Decompile, HandsTheRawListingToTheTidyStep) {
    const auto Data = ObjectBuilder()
                          .Action(0, 240)
                          .Code({0x20, 0xCB, 0x18, 0xD0, 0x02, 0xE6, 0x10, 0x60})
                          .Bytes();
    Listing Expected = Decompile(Data, BaseVariant, false);
    tidy::TidyListing(Expected);
    EXPECT_EQ(Decompile(Data, BaseVariant, true), Expected);
}

TEST(Decompile, WritesTheSameListingAPieceAtATime) {
    // An author name with a line feed in it stays one line of the listing.
    const VOByteArray Files[] = {
        {},
        ObjectBuilder()
            .Author("A\nB")
            .Action(0, 240)
            .Code({0x20, 0xCB, 0x18, 0xD0, 0x01, 0x60, 0x60})
            .Bytes(),
        tools::MakeDenseObject(16 * 1024, BaseVariant),
    };
    for (const VOByteArray& Data : Files) {
        for (const bool Tidy : {false, true}) {
            std::string Joined;
            for (const std::string& Line : Decompile(Data, BaseVariant, Tidy))
                Joined += Line + "\n";
            std::string Written;
            DecodeObject(Data, Variant::Base, {.Tidy = Tidy, .Offsets = false},
                         [&](std::string_view Piece) { Written += Piece; });
            EXPECT_EQ(Written, Joined);
        }
        // The raw listing handed on a character at a time.
        int Pieces = 0;
        DecodeObject(Data, Variant::Base, {.Tidy = false}, [&](std::string_view) { ++Pieces; });
        EXPECT_EQ(Pieces, 32);
    }
}

// The raw statements as records are the raw listing's statement lines: in
// its order, under the same character and heading, a byte line where no row
// matches, each as long as the gap to the next in its handler.
TEST(Decompile, HandsTheRawStatementsAsTheRawListingListsThem) {
    const VOByteArray Files[] = {
        ObjectBuilder()
            .Action(0, 240)
            .Hits(0, 243)
            .Action(1, 245)
            .Code({0xA9, 0x09, 0x85, 0x69, 0x02, 0x60, 0xC9, 0x03, 0xF0, 0xFE, 0x60})
            .Bytes(),
        tools::MakeDenseObject(4096, BaseVariant),
        tools::MakeDenseObject(4096, EVariant),
        tools::MakeSharedHitsObject(64, BaseVariant),
    };
    for (const VOByteArray& Data : Files) {
        const Variant Of = Data == Files[2] ? Variant::E : Variant::Base;
        struct Line {
            std::size_t Offset;
            int Character;
            bool Hits, Byte;
        };
        std::vector<Line> Listed;
        int Character = -1;
        bool Hits = false;
        for (const std::string& Text : Decompile(Data, VariantNumber(Of), false)) {
            if (Text == Separator) {
                ++Character;
                Hits = false;
            } else if (Text == "DEFINE ACTION" || Text == "DEFINE HITS") {
                Hits = Text == "DEFINE HITS";
            } else if (const std::optional<std::uint32_t> At = RawStatementOffset(Text)) {
                Listed.push_back({*At, Character, Hits, Text.size() == 8});
            }
        }
        const std::vector<RawStatement> Records = RawStatements(Data, Of);
        ASSERT_EQ(Records.size(), Listed.size());
        for (std::size_t k = 0; k < Records.size(); ++k) {
            const RawStatement& R = Records[k];
            EXPECT_EQ(R.Offset, Listed[k].Offset) << k;
            EXPECT_EQ(R.Character, Listed[k].Character) << k;
            EXPECT_EQ(R.Hits, Listed[k].Hits) << k;
            EXPECT_EQ(R.Row == NoRow, Listed[k].Byte) << k;
            if (k + 1 < Records.size() && Records[k + 1].Character == R.Character &&
                Records[k + 1].Hits == R.Hits) {
                EXPECT_EQ(R.Offset + R.Length, Records[k + 1].Offset) << k;
            }
        }
    }
    const VOByteArray Past = tools::MakeSharedHitsObject(2 * 1024 * 1024 + 1, BaseVariant);
    EXPECT_TRUE(RawStatements(Past, Variant::Base).empty());
}

// Every line knows the offset of the statement it came from, tidied or raw;
// the offset column shows it.
TEST(Decompile, KeepsTheOffsetOfEveryLine) {
    // IF NOT KEY GOTO +2 (an IF block), KILLVARDEK, END; a hit test at 0100.
    const auto Data = ObjectBuilder()
                          .Action(0, 240)
                          .Code({0x20, 0xCB, 0x18, 0xD0, 0x02, 0xE6, 0x10, 0x60})
                          .Bytes();
    const ObjectListing Tidied = DecodeObject(Data, Variant::Base, {.Tidy = true});
    ASSERT_EQ(Tidied.Lines.size(), Tidied.Offsets.size());
    const auto OffsetOf = [](const ObjectListing& L, std::string_view Line) {
        const auto At = std::find(L.Lines.begin(), L.Lines.end(), Line);
        return At == L.Lines.end() ? -2 : L.Offsets[static_cast<std::size_t>(At - L.Lines.begin())];
    };
    EXPECT_EQ(OffsetOf(Tidied, "  IF KEY"), 0xF0);
    EXPECT_EQ(OffsetOf(Tidied, "    KILLVARDEK"), 0xF5);
    EXPECT_EQ(OffsetOf(Tidied, "  ENDIF"), NoOffset);
    EXPECT_EQ(OffsetOf(Tidied, "  END"), 0xF7);
    EXPECT_EQ(OffsetOf(Tidied, "DEFINE ACTION"), NoOffset);
    const ObjectListing Raw = DecodeObject(Data, Variant::Base, {.Tidy = false});
    EXPECT_EQ(OffsetOf(Raw, "00F0: IF NOT KEY GOTO 0x00F7"), 0xF0);
    EXPECT_EQ(OffsetOf(Raw, "NAME Character0"), NoOffset);

    std::string Written;
    DecodeObject(Data, Variant::Base, {.Tidy = true, .Offsets = true},
                 [&](std::string_view Piece) { Written += Piece; });
    EXPECT_NE(Written.find("\n00F0   IF KEY\n00F5     KILLVARDEK\n       ENDIF\n00F7   END\n"),
              std::string::npos)
        << Written;
    EXPECT_NE(Written.find("\n     DEFINE ACTION\n"), std::string::npos);
}

// A file up to 64 KiB is tidied however far its handlers overlap; a larger
// one only while its handlers walk no more code than such a file can.
TEST(Decompile, TidiesEveryFileTheMachineCanAddress) {
    const VOByteArray Dense = tools::MakeDenseObject(16 * 1024, BaseVariant);
    EXPECT_LE(ListingWalk(Dense, Variant::Base), Dense.size() - 240);
    EXPECT_EQ(TidyRefused(Dense, Variant::Base), std::nullopt);

    // Handlers that share code walk it once for each.
    const VOByteArray Far = tools::MakeSharedHitsObject(4000, BaseVariant);
    EXPECT_EQ(ListingWalk(Far, Variant::Base), 32u * 4000);
    EXPECT_EQ(TidyRefused(Far, Variant::Base), std::nullopt);
    const Listing Tidied = Decompile(Far, BaseVariant, true);
    EXPECT_EQ(std::count(Tidied.begin(), Tidied.end(), "DEFINE HITS"), 32);
    EXPECT_EQ(std::count(Tidied.begin(), Tidied.end(), "  END"), 32 * 4000);

    // Past 64 KiB, a handler of more than 64 KiB of code is too much.
    const VOByteArray Big = tools::MakeSharedHitsObject(70 * 1024, BaseVariant);
    const std::optional<std::string> Why = TidyRefused(Big, Variant::Base);
    ASSERT_TRUE(Why);
    EXPECT_THAT(*Why, ::testing::HasSubstr("64 KiB in one handler and 2 MiB in all"));
    EXPECT_THAT(*Why, ::testing::HasSubstr("--raw"));
    const ObjectListing Refused = DecodeObject(Big, Variant::Base, {.Tidy = true});
    EXPECT_EQ(Refused.Refused, *Why);
    EXPECT_TRUE(Refused.Lines.empty());
}

// The raw listing walks each byte of the file once, or 64 MiB of code,
// whichever is more; past that it is refused before anything is written.
TEST(Decompile, RawListingWalksAtMostItsBound) {
    // 32 handlers over 2 MiB of code each: 64 MiB, listed.
    const VOByteArray AtBound = tools::MakeSharedHitsObject(2 * 1024 * 1024, BaseVariant);
    EXPECT_EQ(ListingWalk(AtBound, Variant::Base), RawWalkAtLeast);
    EXPECT_EQ(RawRefused(AtBound, Variant::Base), std::nullopt);
    EXPECT_THAT(*TidyRefused(AtBound, Variant::Base), ::testing::HasSubstr("--raw lists it"));

    // One byte more in each: refused, and nothing written.
    const VOByteArray Past = tools::MakeSharedHitsObject(2 * 1024 * 1024 + 1, BaseVariant);
    const std::optional<std::string> Why = RawRefused(Past, Variant::Base);
    ASSERT_TRUE(Why);
    EXPECT_THAT(*Why, ::testing::HasSubstr("walk 67108896 bytes of code, where a listing walks "
                                           "at most 67108864"));
    EXPECT_THAT(*TidyRefused(Past, Variant::Base), ::testing::Not(::testing::HasSubstr("--raw")));
    std::size_t Written = 0;
    const ObjectListing Refused =
        DecodeObject(Past, Variant::Base, {.Tidy = false},
                     [&](std::string_view Piece) { Written += Piece.size(); });
    EXPECT_EQ(Refused.Refused, *Why);
    EXPECT_EQ(Written, 0u);
    EXPECT_EQ(DecodeObject(Past, Variant::Base, {.Tidy = false}).Refused, *Why);
}

// Characters whose ACTION addresses do not rise: the code of one is listed
// under another, and the listing says so.
TEST(Decompile, NamesHandlersListedUnderAnotherCharacter) {
    const auto Data = ObjectBuilder()
                          .Action(0, 240)
                          .Action(1, 246)
                          .Action(2, 243)
                          .Code({0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60})
                          .Bytes();
    // Character0 lists up to Character1's code, Character2's start among it;
    // Character1 lists nothing, since Character2 begins before it.
    const std::vector<ListingWarning> Warnings = HandlersOutOfOrder(Data, Variant::Base);
    ASSERT_EQ(Warnings.size(), 2u);
    EXPECT_EQ(Warnings[0].What, ListingWarning::Kind::HandlerOutOfOrder);
    EXPECT_EQ(Warnings[0].Offset, 246);
    EXPECT_EQ(Warnings[0].Text,
              "the code of Character1, from 0x00F6, is listed under Character2, not under "
              "Character1: the ACTION addresses do not rise in character order");
    EXPECT_EQ(Warnings[1].Text, "the code of Character2, from 0x00F3, is listed under Character0 "
                                "as well as under Character2");
    EXPECT_EQ(DecodeObject(Data, Variant::Base, {.Tidy = true}).Warnings.size(), 2u);
    EXPECT_TRUE(
        HandlersOutOfOrder(tools::MakeDenseObject(4096, BaseVariant), Variant::Base).empty());
}

} // namespace
} // namespace vo

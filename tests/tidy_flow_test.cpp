// The tidied listing keeps the control flow of the code: on games laid out
// as the kit compiles them, the blocks alone do it; on any other bytes, the
// handlers the blocks would misstate are written with explicit jumps; and
// where the passes alone keep the flow, their lines are the listing.
#include "objects/Decompile.h"
#include "objects/ObjectFile.h"
#include "tests/RawListingGen.h"
#include "tests/TidyOracle.h"
#include "tidy/Tidy.h"
#include "tools/CompiledGame.h"
#include "tools/DenseObject.h"
#include "tools/SampleGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vo {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

const std::string Separator(40, '-');

std::string FirstParting(const tidy::FlowVerdict& Verdict) {
    return Verdict.Kept() ? "" : tidy::Describe(Verdict.Partings[0]);
}

Listing OneHandler(const std::string& Author, const Listing& Code) {
    Listing Lines{"Author: " + Author, Separator, "NAME Character0", "DEFINE TYPE",
                  "DEFINE ACTION"};
    Lines.insert(Lines.end(), Code.begin(), Code.end());
    return Lines;
}

// The author's name is no code: one that reads like a jump names no label
// and is shown as it is written.
TEST(TidyFlow, AnAuthorNameIsNoJump) {
    for (const std::string Author : {"CGOTO 0x0201", "C GOTO 0X0200", "Label0200"}) {
        Listing Tidied = OneHandler(Author, {"0200: FLIP", "0201: END"});
        tidy::TidyListing(Tidied);
        EXPECT_EQ(Tidied[0], "Author: " + Author);
        EXPECT_EQ(std::count_if(Tidied.begin(), Tidied.end(),
                                [](const std::string& Line) { return Line.starts_with("LABEL"); }),
                  0)
            << Author;
    }
}

// A jump whose target no line holds gets no label line: its GOTO names a
// place outside the listing, and the step says which jumps do and where
// they go.
TEST(TidyFlow, AJumpToAPlaceNoLineHoldsGetsNoLabelLine) {
    Listing Tidied = OneHandler("X", {"0100: GOTO 0x0105", "0103: FLIP", "0109: GOTO 0xFFFFEFC0",
                                      "010C: IF NOT KEY GOTO 0x0180", "0111: END"});
    const tidy::TidyReport Report = tidy::TidyListing(Tidied);
    EXPECT_THAT(Tidied,
                ElementsAre("Author: X", Separator, "NAME Character0", "", "DEFINE TYPE", "",
                            "DEFINE ACTION", "  GOTO Label0105", "  FLIP", "  GOTO LabelFFFFEFC0",
                            "  IF NOT KEY GOTO Label0180", "  END"));
    ASSERT_EQ(Report.Outside.size(), 3u);
    EXPECT_EQ(Report.Outside[0].Offset, 0x100);
    EXPECT_EQ(Report.Outside[0].Target, 0x105);
    EXPECT_EQ(Report.Outside[0].Inside, 0x103); // FLIP runs from 0103 to 0108
    EXPECT_EQ(Report.Outside[1].Inside, tidy::NoOffset);
    EXPECT_EQ(Report.Outside[2].Target, 0x180);

    // The object decoder names why: inside a statement, in the header,
    // outside the file.
    VOByteArray Data(ObjectHeaderSize, 0);
    SetHandlerAddress(Data, HandlerTable::Action, 0,
                      static_cast<std::uint16_t>(LoadBase(Variant::Base) + 240));
    // GOTO 0x00F5 (inside the next call), a call into the header, GOTO past
    // the end, END.
    for (const std::uint8_t Byte : {0x4C, 0xB5, 0x5B, 0x20, 0x10, 0x5B, 0x4C, 0x00, 0x70, 0x60})
        Data.push_back(Byte);
    const ObjectListing Listed = DecodeObject(Data, Variant::Base, {.Tidy = true});
    std::vector<std::string> Texts;
    for (const ListingWarning& W : Listed.Warnings)
        Texts.push_back(W.Text);
    EXPECT_THAT(Texts, ElementsAre("the jump at 0x00F0 goes to 0x00F5, inside the statement at "
                                   "0x00F3: no line of the listing stands there",
                                   "the jump at 0x00F3 goes to 0x0050, in the header: no line of "
                                   "the listing stands there",
                                   "the jump at 0x00F6 goes to 0x1540, outside the file: no line "
                                   "of the listing stands there"));
}

TEST(TidyFlow, CompiledGamesKeepTheirFlowWithoutExplicitJumps) {
    for (std::uint32_t Seed = 1; Seed <= 1000; ++Seed) {
        for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
            const VOByteArray Game = tools::MakeCompiledGame(Variant, Seed, Seed % 3 != 0);
            const Listing Raw = Decompile(Game, Variant, false);
            Listing Tidied = Raw;
            const tidy::TidyReport Report = tidy::TidyListing(Tidied);
            ASSERT_TRUE(Report.Explicit.empty())
                << "seed " << Seed << ": " << tidy::Describe(Report.Explicit[0]);
            ASSERT_TRUE(Report.Outside.empty()) << "seed " << Seed;
            const tidy::FlowVerdict Verdict = tidy::CheckControlFlow(Raw, Tidied);
            ASSERT_TRUE(Verdict.Kept()) << "seed " << Seed << ": " << FirstParting(Verdict);
        }
    }
}

// An object file of random code: handlers at random offsets, which may
// overlap, branch into the middle of statements and run into each other.
VOByteArray RandomObject(gen::Dice& Roll) {
    const std::size_t Size = ObjectHeaderSize + 1 + Roll.Below(1500);
    VOByteArray Data(Size);
    for (std::uint8_t& Byte : Data)
        Byte = static_cast<std::uint8_t>(Roll.Next());
    // Common statement bytes now and then, so that the code holds jumps,
    // tests and ENDs.
    constexpr std::uint8_t Common[] = {0x60, 0x4C, 0xD0, 0xF0, 0x20, 0xA5, 0x49, 0xC9, 0xB1, 0x58};
    for (std::size_t k = ObjectHeaderSize; k < Size; ++k)
        if (Roll.OneIn(3))
            Data[k] = Common[Roll.Below(sizeof Common)];
    const std::uint8_t Variant = static_cast<std::uint8_t>(Roll.Below(2));
    for (int c = 0; c < CharacterCount; ++c) {
        for (const HandlerTable Table : {HandlerTable::Action, HandlerTable::Hits}) {
            const std::size_t Offset = ObjectHeaderSize + Roll.Below(Size - ObjectHeaderSize);
            SetHandlerAddress(Data, Table, c,
                              Roll.OneIn(3) ? 0
                                            : static_cast<std::uint16_t>(
                                                  LoadBase(VariantOfNumber(Variant)) + Offset));
        }
    }
    Data.push_back(Variant); // the variant rides along at the end
    return Data;
}

TEST(TidyFlow, AnyObjectFileKeepsItsFlowWithExplicitJumps) {
    gen::Dice Roll(77);
    for (int k = 0; k < 300; ++k) {
        VOByteArray Data = RandomObject(Roll);
        const std::uint8_t Variant = Data.back();
        Data.pop_back();
        const Listing Raw = Decompile(Data, Variant, false);
        const Listing Tidied = Decompile(Data, Variant, true);
        const tidy::FlowVerdict Verdict = tidy::CheckControlFlow(Raw, Tidied);
        ASSERT_TRUE(Verdict.Kept()) << "file " << k << ": " << FirstParting(Verdict);
        ASSERT_TRUE(CheckObjectFlow(Data, VariantOfNumber(Variant)).Verdict.Kept()) << "file " << k;
    }
    for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
        const VOByteArray Dense = tools::MakeDenseObject(16 * 1024, Variant, 5);
        Listing Tidied = Decompile(Dense, Variant, false);
        const tidy::TidyReport Report = tidy::TidyListing(Tidied);
        EXPECT_FALSE(Report.Explicit.empty()); // dense code crosses its blocks
        EXPECT_TRUE(tidy::CheckControlFlow(Decompile(Dense, Variant, false), Tidied).Kept());
    }
}

// The decompiler's listing is tidied a handler at a time, each handler
// handed on once it is checked; a listing read from text, all at once.
// Where handlers overlap, a handler written with explicit jumps may list an
// offset that only a later handler's block names, and so has a label line
// there only if that handler is written with explicit jumps too (the files
// of seeds 98, 233 and 242 have such handlers): both ways give the same
// lines.
TEST(TidyFlow, AHandlerAtATimeTidiesAsTheWholeListing) {
    std::vector<std::uint64_t> Seeds{98, 233, 242};
    for (std::uint64_t Seed = 0; Seed < 60; ++Seed)
        Seeds.push_back(Seed);
    for (const std::uint64_t Seed : Seeds) {
        gen::Dice Roll(Seed);
        VOByteArray Data = RandomObject(Roll);
        const std::uint8_t Variant = Data.back();
        Data.pop_back();
        Listing Whole = Decompile(Data, Variant, false);
        const tidy::TidyReport Report = tidy::TidyListing(Whole);
        const ObjectListing ByHandler =
            DecodeObject(Data, VariantOfNumber(Variant), {.Tidy = true});
        ASSERT_EQ(ByHandler.Lines, Whole) << "seed " << Seed;
        ASSERT_EQ(ByHandler.Explicit.size(), Report.Explicit.size()) << "seed " << Seed;
        for (std::size_t k = 0; k < Report.Explicit.size(); ++k)
            EXPECT_EQ(tidy::Describe(ByHandler.Explicit[k]), tidy::Describe(Report.Explicit[k]));
    }
}

// Where the passes alone keep the control flow, their lines are the tidied
// listing, line for line.
TEST(TidyFlow, ThePassesLinesStandWhereTheyKeepTheFlow) {
    int Kept = 0;
    const auto Compare = [&Kept](const Listing& Raw, const char* What, std::uint64_t Seed) {
        Listing Plain = Raw;
        oracle::TidyListing(Plain);
        if (!tidy::CheckControlFlow(Raw, Plain).Kept())
            return;
        ++Kept;
        Listing Tidied = Raw;
        const tidy::TidyReport Report = tidy::TidyListing(Tidied);
        EXPECT_TRUE(Report.Explicit.empty()) << What << " " << Seed;
        EXPECT_EQ(Tidied, Plain) << What << " " << Seed;
    };
    for (std::uint32_t Seed = 1; Seed <= 600; ++Seed) {
        const std::uint8_t Variant = Seed % 2 == 0 ? BaseVariant : EVariant;
        Compare(Decompile(tools::MakeCompiledGame(Variant, Seed, Seed % 4 == 0), Variant, false),
                "compiled game", Seed);
        gen::Dice Roll(Seed * 5 + 1);
        gen::ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(30);
        Shape.Characters = 1 + Roll.Below(3);
        Shape.Odd = false;
        Compare(gen::MakeRawListing(Roll, Shape), "raw listing", Seed);
    }
    // Enough listings met the condition for the comparison to mean something.
    EXPECT_GT(Kept, 100);
}

// A handler that another jumps into at a place it does not show, the
// comparison half of a joined hit test, is written with explicit jumps, so
// that the place has a label line.
TEST(TidyFlow, AJumpIntoAJoinedHitTestMakesItsHandlerExplicit) {
    const Listing Raw = gen::JumpIntoAHitTest("0106");
    Listing Tidied = Raw;
    const tidy::TidyReport Report = tidy::TidyListing(Tidied);
    ASSERT_EQ(Report.Explicit.size(), 1u);
    EXPECT_EQ(Report.Explicit[0].Name, "Character1 ACTION");
    EXPECT_THAT(Tidied, Contains("  IF NOT CONTENTS Character5 GOTO Label010B"));
    const auto Label = std::find(Tidied.begin(), Tidied.end(), "LABEL Label0106");
    ASSERT_NE(Label, Tidied.end());
    EXPECT_EQ(*(Label + 1), "  IF NOT CONTENTS Character5 GOTO Label010B");
    EXPECT_TRUE(tidy::CheckControlFlow(Raw, Tidied).Kept())
        << FirstParting(tidy::CheckControlFlow(Raw, Tidied));
}

TEST(TidyFlow, TheSampleGameKeepsItsLoops) {
    for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
        const VOByteArray Game = tools::MakeSampleGame(Variant);
        Listing Tidied = Decompile(Game, Variant, false);
        EXPECT_TRUE(tidy::TidyListing(Tidied).Explicit.empty());
        EXPECT_THAT(Tidied, Contains("  IF CHANCE(12.5%) GOTO Label00F0"));
        EXPECT_THAT(Tidied, Contains("LABEL Label00F0"));
        EXPECT_TRUE(tidy::CheckControlFlow(Decompile(Game, Variant, false), Tidied).Kept());
    }
}

} // namespace
} // namespace vo

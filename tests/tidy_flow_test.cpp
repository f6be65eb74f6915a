// The tidied listing keeps the control flow of the code: on games laid out
// as the kit compiles them, the blocks alone do it; on any other bytes, the
// handlers the blocks would misstate are written with explicit jumps; and
// where the passes as they first were already kept the flow, their lines
// stand unchanged.
#include "check/ControlFlow.h"
#include "objects/Decompile.h"
#include "objects/ObjectFile.h"
#include "objects/TidyListing.h"
#include "tests/RawListingGen.h"
#include "tests/TidyOracle.h"
#include "tools/CompiledGame.h"
#include "tools/DenseObject.h"
#include "tools/SampleGame.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace vo {
namespace {

using ::testing::Contains;

std::string FirstParting(const check::FlowVerdict& Verdict) {
    return Verdict.Kept() ? "" : check::Describe(Verdict.Partings[0]);
}

// A label line stays while any line holds its name, also a line that is no
// jump, such as an author name that reads like one; handlers written apart
// from the passes (here one with no jump) do not take it away.
TEST(TidyFlow, ALabelNamedByALineThatIsNoJumpStays) {
    const std::string Separator(40, '-');
    const Listing Raw = {"Author: CGOTO 0xled", Separator,    "NAME Character0", "DEFINE TYPE",
                         "DEFINE ACTION",       "0200: FLIP", "0201: END",       Separator};
    Listing Tidied = Raw;
    TidyListing(Tidied);
    Listing Literal = Raw;
    oracle::TidyListing(Literal);
    EXPECT_EQ(Tidied, Literal);
    EXPECT_THAT(Tidied, Contains("LABEL Labelled"));
}

// An author name that reads like a jump names a label as a jump does: at
// the statement it names, in a handler written as it is (jump-free here), or
// at the end for a name that no line begins with.
TEST(TidyFlow, AnAuthorNameThatReadsLikeAJumpKeepsItsLabelLine) {
    const std::string Separator(40, '-');
    for (const std::string Author : {"CGOTO 0x0201", "C GOTO 0X0200", "C GOTO 0x    "}) {
        const Listing Raw = {"Author: " + Author, Separator,    "NAME Character0", "DEFINE TYPE",
                             "DEFINE ACTION",     "0200: FLIP", "0201: END",       Separator};
        Listing Tidied = Raw;
        TidyListing(Tidied);
        Listing Literal = Raw;
        oracle::TidyListing(Literal);
        EXPECT_EQ(Tidied, Literal) << Author;
        EXPECT_EQ(std::count_if(Tidied.begin(), Tidied.end(),
                                [](const std::string& Line) { return Line.starts_with("LABEL "); }),
                  1)
            << Author;
    }
}

TEST(TidyFlow, CompiledGamesKeepTheirFlowWithoutExplicitJumps) {
    for (std::uint32_t Seed = 1; Seed <= 1000; ++Seed) {
        for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
            const VOByteArray Game = tools::MakeCompiledGame(Variant, Seed, Seed % 3 != 0);
            const Listing Raw = Decompile(Game, Variant, false);
            Listing Tidied = Raw;
            const TidyReport Report = TidyListing(Tidied);
            ASSERT_TRUE(Report.Explicit.empty())
                << "seed " << Seed << ": " << check::Describe(Report.Explicit[0]);
            const check::FlowVerdict Verdict = check::CheckControlFlow(Raw, Tidied);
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
            SetHandlerAddress(
                Data, Table, c,
                Roll.OneIn(3) ? 0 : static_cast<std::uint16_t>(LoadBase(Variant) + Offset));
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
        const check::FlowVerdict Verdict = check::CheckControlFlow(Raw, Tidied);
        ASSERT_TRUE(Verdict.Kept()) << "file " << k << ": " << FirstParting(Verdict);
    }
    for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
        const VOByteArray Dense = tools::MakeDenseObject(16 * 1024, Variant, 5);
        Listing Tidied = Decompile(Dense, Variant, false);
        const TidyReport Report = TidyListing(Tidied);
        EXPECT_FALSE(Report.Explicit.empty()); // dense code crosses its blocks
        EXPECT_TRUE(check::CheckControlFlow(Decompile(Dense, Variant, false), Tidied).Kept());
    }
}

// Where the passes as they first were keep the control flow, their lines are
// the tidied listing, line for line.
TEST(TidyFlow, OriginalLinesStandWhereTheyKeepTheFlow) {
    int Kept = 0;
    const auto Compare = [&Kept](const Listing& Raw, const char* What, std::uint64_t Seed) {
        Listing Original = Raw;
        oracle::TidyListing(Original);
        if (!check::CheckControlFlow(Raw, Original).Kept())
            return;
        ++Kept;
        Listing Tidied = Raw;
        const TidyReport Report = TidyListing(Tidied);
        EXPECT_TRUE(Report.Original) << What << " " << Seed;
        EXPECT_EQ(Tidied, Original) << What << " " << Seed;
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

TEST(TidyFlow, TheSampleGameKeepsItsLoops) {
    for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
        const VOByteArray Game = tools::MakeSampleGame(Variant);
        Listing Tidied = Decompile(Game, Variant, false);
        EXPECT_TRUE(TidyListing(Tidied).Explicit.empty());
        EXPECT_THAT(Tidied, Contains("  IF CHANCE(12.5%) GOTO Label00F0"));
        EXPECT_THAT(Tidied, Contains("LABEL Label00F0"));
        EXPECT_TRUE(check::CheckControlFlow(Decompile(Game, Variant, false), Tidied).Kept());
    }
}

} // namespace
} // namespace vo

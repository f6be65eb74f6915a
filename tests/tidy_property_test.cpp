// The indexed tidy passes against the plain reading of the passes on
// generated raw listings, in both readings: both must give the same lines
// after the first three passes and after all eight. And where the mended
// passes note no change of course, they give the original passes' lines.
#include "check/ControlFlow.h"
#include "objects/Decompile.h"
#include "objects/TidyListing.h"
#include "tests/RawListingGen.h"
#include "tests/TidyOracle.h"
#include "tools/CompiledGame.h"
#include "tools/DenseObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vo {
namespace {

using gen::Dice;
using gen::ListingShape;

std::string Show(const Listing& Lines) {
    std::string Out;
    for (const std::string& Line : Lines)
        Out += "  [" + Line + "]\n";
    return Out;
}

// Reports the first line where the two differ, with the raw listing.
void ExpectSame(const Listing& Raw, const Listing& Fast, const Listing& Plain) {
    if (Fast == Plain)
        return;
    std::size_t At = 0;
    while (At < Fast.size() && At < Plain.size() && Fast[At] == Plain[At])
        ++At;
    ADD_FAILURE() << "first difference at line " << At << ": fast ["
                  << (At < Fast.size() ? Fast[At] : "<none>") << "] plain ["
                  << (At < Plain.size() ? Plain[At] : "<none>") << "]\nraw listing:\n"
                  << Show(Raw);
}

void CheckReading(const Listing& Raw, tidy::Rules Reading) {
    const bool Mended = Reading == tidy::Rules::Mended;
    Listing Fast = Raw;
    Listing Plain = Raw;
    RebuildBlocks(Fast, Reading);
    Mended ? oracle::mended::RebuildBlocks(Plain) : oracle::RebuildBlocks(Plain);
    ExpectSame(Raw, Fast, Plain);
    LayOutListing(Fast, Reading);
    Mended ? oracle::mended::LayOutListing(Plain) : oracle::LayOutListing(Plain);
    ExpectSame(Raw, Fast, Plain);
    Listing Whole = Raw;
    RunTidyPasses(Whole, Reading);
    EXPECT_EQ(Whole, Fast);
}

// The handlers that the mended passes note as made alike hold the original
// passes' lines; with no note at all, so does the whole listing.
void CheckNotes(const Listing& Raw) {
    Listing Mended = Raw;
    const tidy::PassNotes Notes = RunTidyPasses(Mended, tidy::Rules::Mended);
    Listing Original = Raw;
    RunTidyPasses(Original, tidy::Rules::Original);
    if (!Notes.Deviated) {
        ExpectSame(Raw, Mended, Original);
        return;
    }
    const auto Handlers =
        check::FindHandlers(std::vector<std::string_view>(Mended.begin(), Mended.end()));
    const auto Others =
        check::FindHandlers(std::vector<std::string_view>(Original.begin(), Original.end()));
    if (Notes.DeviatedElsewhere)
        return;
    ASSERT_EQ(Handlers.size(), Others.size()) << Show(Raw);
    for (std::size_t h = 0; h < Handlers.size(); ++h) {
        if (!Notes.SameAsOriginal(h))
            continue;
        const Listing A(Mended.begin() + static_cast<long>(Handlers[h].Begin),
                        Mended.begin() + static_cast<long>(Handlers[h].End));
        const Listing B(Original.begin() + static_cast<long>(Others[h].Begin),
                        Original.begin() + static_cast<long>(Others[h].End));
        EXPECT_EQ(A, B) << "handler " << h << " noted as made alike\nraw listing:\n" << Show(Raw);
    }
}

void CheckBoth(const Listing& Raw) {
    CheckReading(Raw, tidy::Rules::Original);
    CheckReading(Raw, tidy::Rules::Mended);
    CheckNotes(Raw);
}

TEST(TidyProperty, DecompiledShapesMatchThePlainReading) {
    for (std::uint64_t Seed = 1; Seed <= 1500; ++Seed) {
        Dice Roll(Seed);
        ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(60);
        Shape.Characters = 1 + Roll.Below(3);
        Shape.Odd = false;
        CheckBoth(gen::MakeRawListing(Roll, Shape));
        if (HasFailure())
            return;
    }
}

TEST(TidyProperty, OddLinesMatchThePlainReading) {
    for (std::uint64_t Seed = 1; Seed <= 3000; ++Seed) {
        Dice Roll(Seed * 7 + 3);
        ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(40);
        Shape.Characters = 1 + Roll.Below(3);
        Shape.Odd = true;
        CheckBoth(gen::MakeRawListing(Roll, Shape));
        if (HasFailure())
            return;
    }
}

Listing Replaced(Listing Lines, char From, char To) {
    for (std::string& Line : Lines)
        std::replace(Line.begin(), Line.end(), From, To);
    return Lines;
}

// A line feed inside a line is a character like any other: every step of
// the tidy keeps it inside its line.
TEST(TidyProperty, LineFeedsInsideLinesStayInside) {
    for (std::uint64_t Seed = 1; Seed <= 500; ++Seed) {
        Dice Roll(Seed * 11 + 7);
        ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(30);
        Shape.Characters = 1 + Roll.Below(2);
        Shape.Odd = Roll.OneIn(2);
        Listing Marked = gen::MakeRawListing(Roll, Shape);
        for (std::string& Line : Marked)
            if (Roll.OneIn(4))
                Line.insert(Roll.Below(Line.size() + 1), 1, '\x01');
        const Listing Raw = Replaced(Marked, '\x01', '\n');
        CheckBoth(Raw);
        Listing Tidied = Raw;
        TidyListing(Tidied);
        TidyListing(Marked);
        EXPECT_EQ(Tidied, Replaced(Marked, '\x01', '\n')) << Show(Raw);
        if (HasFailure())
            return;
    }
}

// Listings made of nothing but glued fragments: prefixes, jumps, labels and
// the words the passes test, in any order and in both cases.
TEST(TidyProperty, FragmentSoupMatchesThePlainReading) {
    for (std::uint64_t Seed = 1; Seed <= 3000; ++Seed) {
        Dice Roll(Seed * 13 + 5);
        Listing Raw(Roll.Below(30));
        for (std::string& Line : Raw)
            Line = gen::OddLine(Roll);
        CheckBoth(Raw);
        if (HasFailure())
            return;
    }
}

TEST(TidyProperty, LongListingsMatchThePlainReading) {
    for (std::uint64_t Seed = 1; Seed <= 4; ++Seed) {
        Dice Roll(Seed * 31);
        ListingShape Shape;
        Shape.Statements = 1500;
        Shape.Characters = 32;
        Shape.Odd = Seed % 2 == 0;
        CheckBoth(gen::MakeRawListing(Roll, Shape));
    }
}

// Runs of byte lines go through the passes as one line each and are written
// out again line by line: at the end of a listing whose last line the passes
// drop, around a line that is a separator once its offset goes, beside a
// line that becomes a label line, and at offsets that jumps name, in a line
// that the first pass reads without its NOT.
TEST(TidyProperty, RunsOfByteLinesLayOutAsEachLineWould) {
    const Listing Head{"Author: X", std::string(40, '-'), "NAME Character0", "DEFINE TYPE",
                       "DEFINE ACTION"};
    const std::vector<Listing> Bodies = {
        {"0100: IF HITBY", "0101: IF HITBY", "0106: 5C", "0107: 5D", "0108: 7E",
         "0112: UNKNOWN COMMAND"},
        {"0100: IF KEY GOTO 0x0120", "0105: 5C", "0106: 5D", "0107: -", "0108: 5C", "0109: 5D",
         "0110: 7E", "0120: END"},
        {"0100: IF NOT KEY GOTO 0x0110", "0105: LABEL : 5D", "0106: 5C", "0107: 5D", "0108: 7E",
         "0109: 7F", "0110: END"},
        {"0100: IF NOT KEY GOTO 0x01 NOT07", "0105: 5C", "0106: 5D", "0107: 7E", "0108: 7F",
         "0109: 80", "010A: 81", "010C: END"},
    };
    for (const Listing& Body : Bodies) {
        Listing Raw = Head;
        Raw.insert(Raw.end(), Body.begin(), Body.end());
        CheckBoth(Raw);
    }
}

// Many blocks that close at one target and many jumps to one label pile
// their lines up in one place of the list.
TEST(TidyProperty, CrowdedTargetsMatchThePlainReading) {
    Listing Raw{"Author: X", std::string(40, '-'), "NAME Character0", "DEFINE TYPE",
                "DEFINE ACTION"};
    for (int k = 0; k < 400; ++k) {
        Raw.push_back(gen::Hex(0x100 + static_cast<std::uint32_t>(k)) +
                      (k % 3 == 0 ? ": IF KEY GOTO 0x0900" : ": IF NOT MOVING GOTO 0x0900"));
        if (k % 5 == 0)
            Raw.push_back(gen::Hex(0x100 + static_cast<std::uint32_t>(k)) + ": GOTO 0x0900");
    }
    Raw.push_back("0900: END");
    Raw.push_back("0901: GOTO 0x0100");
    CheckBoth(Raw);
}

// Raw listings of compiled games, laid out as the kit lays out its code.
TEST(TidyProperty, CompiledGamesMatchThePlainReading) {
    for (std::uint32_t Seed = 1; Seed <= 300; ++Seed) {
        const std::uint8_t Variant = Seed % 2 == 0 ? BaseVariant : EVariant;
        CheckBoth(Decompile(tools::MakeCompiledGame(Variant, Seed, Seed % 3 != 0), Variant, false));
        if (HasFailure())
            return;
    }
}

// Raw listings of dense object files of both variants, as the decompiler
// hands them to the tidy step.
TEST(TidyProperty, DecompiledDenseFilesMatchThePlainReading) {
    for (const std::uint8_t Variant : {BaseVariant, EVariant}) {
        SCOPED_TRACE(static_cast<int>(Variant));
        const Listing Raw =
            Decompile(tools::MakeDenseObject(16 * 1024, Variant, 3), Variant, false);
        CheckBoth(Raw);
    }
}

} // namespace
} // namespace vo

// The tidy step's passes against the plain reading of the passes on
// generated raw listings: both must give the same lines after the first
// three passes and after all eight.
#include "objects/Decompile.h"
#include "tests/RawListingGen.h"
#include "tests/TidyOracle.h"
#include "tidy/Tidy.h"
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

void CheckPasses(const Listing& Raw) {
    Listing Plain = Raw;
    oracle::RebuildBlocks(Plain);
    ExpectSame(Raw, tidy::RebuildBlocksText(Raw), Plain);
    oracle::LayOutListing(Plain);
    Listing Passed = Raw;
    tidy::RunPasses(Passed);
    ExpectSame(Raw, Passed, Plain);
}

// The author's name may read like anything: the passes leave it alone.
TEST(TidyProperty, AnyAuthorNameMatchesThePlainReading) {
    for (std::uint64_t Seed = 1; Seed <= 1000; ++Seed) {
        Dice Roll(Seed * 13 + 5);
        ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(20);
        Shape.Characters = 1;
        Shape.Odd = false;
        Listing Raw = gen::MakeRawListing(Roll, Shape);
        std::string Author = "Author: ";
        for (std::size_t k = Roll.Below(6); k > 0; --k)
            Author += gen::Fragments[Roll.Below(gen::Fragments.size())];
        Raw[0] = Author;
        CheckPasses(Raw);
        if (HasFailure())
            return;
    }
}

TEST(TidyProperty, DecompiledShapesMatchThePlainReading) {
    for (std::uint64_t Seed = 1; Seed <= 1500; ++Seed) {
        Dice Roll(Seed);
        ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(60);
        Shape.Characters = 1 + Roll.Below(3);
        Shape.Odd = false;
        CheckPasses(gen::MakeRawListing(Roll, Shape));
        if (HasFailure())
            return;
    }
}
Listing Replaced(Listing Lines, char From, char To) {
    for (std::string& Line : Lines)
        std::replace(Line.begin(), Line.end(), From, To);
    return Lines;
}

// A line feed inside a line is a character like any other: it stays inside
// its line.
TEST(TidyProperty, LineFeedsInsideLinesStayInside) {
    for (std::uint64_t Seed = 1; Seed <= 500; ++Seed) {
        Dice Roll(Seed * 11 + 7);
        ListingShape Shape;
        Shape.Statements = 1 + Roll.Below(30);
        Shape.Characters = 1 + Roll.Below(2);
        Shape.Odd = false;
        Listing Marked = gen::MakeRawListing(Roll, Shape);
        for (std::string& Line : Marked)
            if (Roll.OneIn(4))
                Line.insert(Roll.Below(Line.size() + 1), 1, '\x01');
        const Listing Raw = Replaced(Marked, '\x01', '\n');
        Listing Tidied = Raw;
        tidy::TidyListing(Tidied);
        tidy::TidyListing(Marked);
        EXPECT_EQ(Tidied, Replaced(Marked, '\x01', '\n')) << Show(Raw);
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
        Shape.Odd = false;
        CheckPasses(gen::MakeRawListing(Roll, Shape));
    }
}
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
    CheckPasses(Raw);
}

// Raw listings of compiled games, laid out as the kit lays out its code.
TEST(TidyProperty, CompiledGamesMatchThePlainReading) {
    for (std::uint32_t Seed = 1; Seed <= 300; ++Seed) {
        const std::uint8_t Variant = Seed % 2 == 0 ? BaseVariant : EVariant;
        CheckPasses(
            Decompile(tools::MakeCompiledGame(Variant, Seed, Seed % 3 != 0), Variant, false));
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
        CheckPasses(Raw);
    }
}

} // namespace
} // namespace vo

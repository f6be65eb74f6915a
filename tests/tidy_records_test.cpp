// The decompiler hands the tidy step its lines as records, read from the
// bytes; the same lines read back from the raw listing's text must give the
// same tidied listing, the same handlers written with explicit jumps (their
// reasons quote raw lines) and the same jumps to places no line holds.
#include "objects/Decompile.h"
#include "tidy/Passes.h"
#include "tidy/Tidy.h"
#include "tools/CompiledGame.h"
#include "tools/DamagedObject.h"
#include "tools/DenseObject.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace vo {
namespace {

struct Input {
    std::string Name;
    VOByteArray Bytes;
    std::uint8_t Variant;
};

std::vector<Input> Inputs() {
    std::vector<Input> Out;
    for (std::uint32_t Seed = 1; Seed <= 6; ++Seed) {
        const std::uint8_t Variant = Seed % 2 == 0 ? BaseVariant : EVariant;
        Out.push_back({"compiled game " + std::to_string(Seed),
                       tools::MakeCompiledGame(Variant, Seed, Seed % 3 != 0), Variant});
        Out.push_back({"dense file " + std::to_string(Seed),
                       tools::MakeDenseObject(3000 + 500 * Seed, Variant, Seed), Variant});
        // Random code: every row of the patterns with any operands, branches
        // before the file and jumps below the load base.
        Out.push_back({"damaged code " + std::to_string(Seed),
                       tools::MakeDamagedObject(6000, Variant, Seed), Variant});
    }
    return Out;
}

std::vector<std::string> Described(const std::vector<tidy::FlowParting>& Partings) {
    std::vector<std::string> Out;
    for (const tidy::FlowParting& P : Partings)
        Out.push_back(tidy::Describe(P));
    return Out;
}

TEST(TidyRecords, RecordsFromTheBytesTidyAsTheRawListingsText) {
    for (const Input& In : Inputs()) {
        SCOPED_TRACE(In.Name);
        Listing FromText = Decompile(In.Bytes, In.Variant, false);
        const tidy::TidyReport Report = tidy::TidyListing(FromText);
        const ObjectListing FromRecords =
            DecodeObject(In.Bytes, VariantOfNumber(In.Variant), {.Tidy = true});
        EXPECT_EQ(FromRecords.Lines, FromText);
        EXPECT_EQ(Described(FromRecords.Explicit), Described(Report.Explicit));
        std::vector<std::int64_t> Outside;
        for (const tidy::OutsideJump& Jump : Report.Outside)
            Outside.push_back(Jump.Offset);
        std::vector<std::int64_t> Warned;
        for (const ListingWarning& W : FromRecords.Warnings)
            if (W.What == ListingWarning::Kind::JumpOutside)
                Warned.push_back(W.Offset);
        EXPECT_EQ(Warned, Outside);
    }
}

// A tidied listing goes out a handler's lines at a time, each piece handed
// on before the next handler is laid out: no piece holds more than one
// handler, and a handler's lines begin a piece.
TEST(TidyRecords, TheLinesGoOutAHandlerAtATime) {
    const VOByteArray Data = tools::MakeDamagedObject(6000, BaseVariant, 3, 8);
    const tidy::RawListing Raw(Decompile(Data, BaseVariant, false));
    std::size_t Pieces = 0;
    std::size_t Handlers = 0;
    Listing Joined;
    tidy::TidyListing(Raw, [&](std::span<const tidy::Line> Lines) {
        ++Pieces;
        for (std::size_t k = 0; k < Lines.size(); ++k) {
            if (Lines[k].Text == "DEFINE ACTION" || Lines[k].Text == "DEFINE HITS") {
                ++Handlers;
                EXPECT_EQ(k, 0u) << "piece " << Pieces;
            }
        }
        tidy::AppendLinesOf(Lines, Joined);
    });
    EXPECT_EQ(Handlers, 8u);
    EXPECT_GE(Pieces, 8u);
    Listing Whole = Decompile(Data, BaseVariant, false);
    tidy::TidyListing(Whole);
    EXPECT_EQ(Joined, Whole);
}

// Lines added one by one, with no room given for them beforehand, are all
// kept and read: offsets, targets and lengths up to the next statement.
TEST(TidyRecords, LinesAddedOneByOneAreAllKept) {
    constexpr int Jumps = 1000;
    const auto OffsetOf = [](int k) { return std::int64_t{0x0100 + 3 * k}; };
    Listing Lines{"DEFINE ACTION"};
    for (int k = 0; k < Jumps; ++k)
        Lines.push_back(tidy::OffsetText(OffsetOf(k)) + ": GOTO 0x" +
                        tidy::OffsetText(OffsetOf((k + 7) % Jumps)));
    Lines.push_back(tidy::OffsetText(OffsetOf(Jumps)) + ": END");
    tidy::RawListing Raw;
    for (const std::string& Line : Lines)
        Raw.Add(Line);
    Raw.ReadAll();
    ASSERT_EQ(Raw.size(), Lines.size());
    for (int k = 0; k < Jumps; ++k) {
        const tidy::RawLine& Line = Raw[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(Raw.Whole(static_cast<std::size_t>(k) + 1),
                  Lines[static_cast<std::size_t>(k) + 1]);
        EXPECT_EQ(Line.Offset, OffsetOf(k));
        EXPECT_EQ(Line.Target, OffsetOf((k + 7) % Jumps));
        EXPECT_EQ(Line.Length, 3u);
    }
    EXPECT_EQ(Raw[Lines.size() - 1].Length, 0u); // END, the last: no statement after it
}

// The index of offsets holds every offset of eight digits, the highest
// too, and nothing past them: a target of nine digits is no place of the
// listing, whatever its low digits.
TEST(TidyRecords, TheOffsetIndexHoldsEveryOffsetOfEightDigitsAndNoneBeyond) {
    const tidy::RawListing Raw(
        Listing{"DEFINE ACTION", "FFFFFFF0: GOTO 0xFFFFFFF4", "FFFFFFF4: END"});
    const tidy::OffsetIndex Index(Raw);
    constexpr std::size_t None = tidy::OffsetIndex::Missing;
    struct Case {
        std::int64_t Offset;
        std::size_t Line;   // the line at it, or None
        std::size_t Around; // the line whose statement holds it, or None
    };
    const Case Cases[] = {
        {0xFFFFFFF0, 1, 1},        {0xFFFFFFF2, None, 1},     {0xFFFFFFF4, 2, None},
        {0x1FFFFFFF0, None, None}, {0x1FFFFFFF4, None, None}, {tidy::NoOffset, None, None},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Offset);
        EXPECT_EQ(Index.Holds(C.Offset), C.Line != None);
        EXPECT_EQ(Index.Find(C.Offset, 0, Raw.size()), C.Line == None ? Raw.size() : C.Line);
        EXPECT_EQ(Index.Around(Raw, C.Offset), C.Around);
    }
}

// A laid-out line keeps its offset and its jump's target in eight digits,
// the highest too, apart from none: the jumps whose targets no line holds
// tell them as they were read.
TEST(TidyRecords, LaidOutLinesKeepOffsetsOfEightDigitsApartFromNone) {
    Listing Lines{"DEFINE ACTION", "FFFFFFF0: GOTO 0xFFFFFFFF", "FFFFFFF3: GOTO 0x12345678",
                  "FFFFFFF6: IF KEY GOTO 0xABCDEFGH", "FFFFFFFE: END"};
    const tidy::TidyReport Report = tidy::TidyListing(Lines);
    struct Jump {
        std::int64_t Offset;
        std::int64_t Target;
    };
    const Jump Expected[] = {
        {0xFFFFFFF0, 0xFFFFFFFF}, {0xFFFFFFF3, 0x12345678}, {0xFFFFFFF6, tidy::NoOffset}};
    ASSERT_EQ(Report.Outside.size(), std::size(Expected));
    for (std::size_t k = 0; k < std::size(Expected); ++k) {
        EXPECT_EQ(Report.Outside[k].Offset, Expected[k].Offset);
        EXPECT_EQ(Report.Outside[k].Target, Expected[k].Target);
    }
}

} // namespace
} // namespace vo

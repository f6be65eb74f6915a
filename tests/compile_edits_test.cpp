// Edited listings compiled against the file they came from: the edit
// changes its own place only, and the file written lists as the edit.
#include "common/ListingText.h"
#include "compile/Compile.h"
#include "objects/Decompile.h"
#include "tests/ListingLabels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vo {
namespace {

VOByteArray Sample() {
    std::ifstream In(std::string(VO_SOURCE_DIR) + "/samples/O.GAME", std::ios::binary);
    return VOByteArray(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

VOByteArray CompileOk(const Listing& Lines, Variant Of, std::optional<CompileBase> Base) {
    const CompileResult Result = CompileListing(Lines, Of, Base);
    std::string Why;
    for (const CompileFinding& F : Result.Findings)
        Why += std::to_string(F.Line) + ": " + F.Text + "\n";
    EXPECT_TRUE(Result.Ok()) << Why;
    return Result.Bytes;
}

std::size_t LineOf(const Listing& Lines, std::string_view Text) {
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i] == Text)
            return i;
    ADD_FAILURE() << "no line " << Text;
    return 0;
}

TEST(CompileEdits, AChangedValueChangesItsByteAlone) {
    const VOByteArray File = Sample();
    Listing Lines = Decompile(File, BaseVariant, true);
    Lines[LineOf(Lines, "    SCORE(10)")] = "    SCORE(25)";
    const VOByteArray Out = CompileOk(Lines, Variant::Base, CompileBase{File, Variant::Base});
    ASSERT_EQ(Out.size(), File.size());
    for (std::size_t i = 0; i < File.size(); ++i)
        EXPECT_EQ(Out[i], i == 0x10E ? 25 : File[i]) << "offset " << i;
    EXPECT_EQ(Decompile(Out, BaseVariant, true), Lines);
}

// A statement added inside a block moves the code after it; the handler
// addresses and jumps follow, and the file lists as the edited listing.
TEST(CompileEdits, AStatementAddedToABlockMovesWhatFollows) {
    const VOByteArray File = Sample();
    Listing Lines = Decompile(File, BaseVariant, true);
    const std::size_t At = LineOf(Lines, "    SCORE(10)");
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(At) + 1, "    FLIP");
    const VOByteArray Out = CompileOk(Lines, Variant::Base, CompileBase{File, Variant::Base});
    ASSERT_EQ(Out.size(), File.size() + 6);
    // The code before the block's end is the same, but for its branch over
    // the block, which now reaches 6 bytes further.
    for (std::size_t i = 240; i < 0x10D; ++i)
        EXPECT_EQ(Out[i], File[i] + (i == 0x10C ? 6 : 0)) << "offset " << i;
    EXPECT_EQ(test::WithLabelsNumbered(Decompile(Out, BaseVariant, true)),
              test::WithLabelsNumbered(Lines));
}

TEST(CompileEdits, AnElsePartRemoved) {
    const VOByteArray File = Sample();
    Listing Lines = Decompile(File, BaseVariant, true);
    const std::size_t Else = LineOf(Lines, "  ELSE");
    ASSERT_EQ(Lines[Else + 1], "    LOOK(S)");
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(Else),
                Lines.begin() + static_cast<std::ptrdiff_t>(Else) + 2);
    const VOByteArray Out = CompileOk(Lines, Variant::Base, CompileBase{File, Variant::Base});
    EXPECT_EQ(Out.size(), File.size() - 6); // the jump over the else-part and LOOK(S)
    EXPECT_EQ(test::WithLabelsNumbered(Decompile(Out, BaseVariant, true)),
              test::WithLabelsNumbered(Lines));
}

// A block longer than a branch reaches: the test jumps the other way over
// a JMP to the block's end, and the code keeps the block's flow.
TEST(CompileEdits, ABlockPastABranchsReachBecomesATestOverAJump) {
    std::string Text = "Author: LONG\n----------------------------------------\nNAME Character0\n"
                       "DEFINE TYPE\nDEFINE ACTION\n  IF KEY\n";
    for (int i = 0; i < 30; ++i)
        Text += "    FLIP\n";
    Text += "  ENDIF\n  END\n";
    for (std::uint8_t Variant : {BaseVariant, EVariant}) {
        const VOByteArray Out =
            CompileOk(ReadListingText(Text), VariantOfNumber(Variant), std::nullopt);
        const std::uint16_t Load = Variant == BaseVariant ? 0x5AC0 : 0x4990;
        const std::size_t EndAt = 240 + 5 + 3 + 30 * 6; // the END after the block
        const std::uint16_t Address = static_cast<std::uint16_t>(Load + EndAt);
        const std::vector<std::uint8_t> Head(Out.begin() + 240, Out.begin() + 248);
        // JSR KEY; BEQ +3 (into the block); JMP past it.
        EXPECT_EQ(Head, (std::vector<std::uint8_t>{0x20, 0xCB, 0x18, 0xF0, 0x03, 0x4C,
                                                   static_cast<std::uint8_t>(Address & 0xFF),
                                                   static_cast<std::uint8_t>(Address >> 8)}));
        ASSERT_EQ(Out.size(), EndAt + 1);
        EXPECT_EQ(Out[EndAt], 0x60);
        // Its raw listing compiles back to the same bytes.
        EXPECT_EQ(CompileOk(Decompile(Out, Variant, false), VariantOfNumber(Variant), std::nullopt),
                  Out);
    }
}

// A label renamed, and jumped to from another handler.
TEST(CompileEdits, ALabelRenamed) {
    const VOByteArray File = Sample();
    Listing Lines = Decompile(File, BaseVariant, true);
    for (std::string& Line : Lines)
        for (std::size_t At = Line.find("Label00F0"); At != std::string::npos;
             At = Line.find("Label00F0"))
            Line.replace(At, 9, "Patrol");
    EXPECT_EQ(CompileOk(Lines, Variant::Base, CompileBase{File, Variant::Base}), File);
    EXPECT_EQ(CompileOk(Lines, Variant::Base, std::nullopt).size(), File.size());
    // A label is named in any letter case.
    for (std::string& Line : Lines)
        if (const std::size_t At = Line.find("GOTO Patrol"); At != std::string::npos)
            Line.replace(At + 5, 6, "pATROL");
    EXPECT_EQ(CompileOk(Lines, Variant::Base, CompileBase{File, Variant::Base}), File);
}

} // namespace
} // namespace vo

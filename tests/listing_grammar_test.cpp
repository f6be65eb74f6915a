// The one reading of a listing line.
#include "common/ListingGrammar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vo {
namespace {

// One line and the reading expected of it. Word holds the name, the condition or the text of the
// statement, Target is filled only for lines that jump, and Offset stays empty unless the line
// starts with a prefix such as "0102: ".
struct LineCase {
    std::string Line;
    LineKind Kind;
    std::string Word;
    std::string Target;
    std::optional<std::uint32_t> Offset;
};

TEST(ListingGrammar, EachKindOfLine) {
    // Several rows sit on either side of a border. Forty dashes make a separator and 39 a
    // statement. "IF HITBY" alone is a HitLoad, but with an operand it is an If. In "IF KEY GOTO X
    // GOTO 0x0100" the last GOTO splits the line, so the condition keeps "KEY GOTO X".
    const std::vector<LineCase> Cases = {
        {"", LineKind::Empty, "", "", {}},
        {"    ", LineKind::Empty, "", "", {}},
        {"Author: Sample Author", LineKind::Author, "Sample Author", "", {}},
        {"Author: ", LineKind::Author, "", "", {}},
        {std::string(40, '-'), LineKind::Separator, std::string(40, '-'), "", {}},
        {std::string(39, '-'), LineKind::Statement, std::string(39, '-'), "", {}},
        {"NAME Character0", LineKind::Name, "Character0", "", {}},
        {"DEFINE TYPE", LineKind::DefineType, "TYPE", "", {}},
        {"DEFINE ACTION", LineKind::DefineAction, "ACTION", "", {}},
        {"DEFINE HITS  ", LineKind::DefineHits, "HITS", "", {}},
        {"DEFINE SOUND", LineKind::Define, "SOUND", "", {}},
        {"LABEL Patrol", LineKind::Label, "Patrol", "", {}},
        {"  IF KEY", LineKind::If, "KEY", "", {}},
        {"  IF NOT CHANCE(12.5%)", LineKind::If, "NOT CHANCE(12.5%)", "", {}},
        {"  IF HITBY Character5", LineKind::If, "HITBY Character5", "", {}},
        {"  IF CHANCE(12.5%) GOTO Label00F0", LineKind::IfGoto, "CHANCE(12.5%)", "Label00F0", {}},
        {"00F0: IF NOT EASTOF GOTO 0x00FA", LineKind::IfGoto, "NOT EASTOF", "0x00FA", 0xF0},
        {"IF KEY GOTO X GOTO 0x0100", LineKind::IfGoto, "KEY GOTO X", "0x0100", {}},
        {"  ELSE", LineKind::Else, "ELSE", "", {}},
        {"  ENDIF", LineKind::EndIf, "ENDIF", "", {}},
        {"  GOTO Patrol", LineKind::Goto, "GOTO Patrol", "Patrol", {}},
        {"0102: GOTO 0x0108", LineKind::Goto, "GOTO 0x0108", "0x0108", 0x102},
        {"  IF HITBY", LineKind::HitLoad, "IF HITBY", "", {}},
        {"0139: IF HITBY", LineKind::HitLoad, "IF HITBY", "", 0x139},
        {"  END", LineKind::End, "END", "", {}},
        {"  FLIP", LineKind::Statement, "FLIP", "", {}},
        {"  Solid", LineKind::Statement, "Solid", "", {}},
        {"0108: 42", LineKind::Statement, "42", "", 0x108},
        {"12345: END", LineKind::End, "END", "", 0x12345},
        // Not an offset prefix: too few digits, lower case.
        {"F0: END", LineKind::Statement, "F0: END", "", {}},
        {"00f0: END", LineKind::Statement, "00f0: END", "", {}},
        {"IFKEY", LineKind::Statement, "IFKEY", "", {}},
        {"GOTO", LineKind::Statement, "GOTO", "", {}},
    };
    for (const LineCase& Case : Cases) {
        const ListingLine Read = ReadListingLine(Case.Line);
        EXPECT_EQ(Read.Kind, Case.Kind) << Case.Line;
        EXPECT_EQ(Read.Word, Case.Word) << Case.Line;
        EXPECT_EQ(Read.Target, Case.Target) << Case.Line;
        EXPECT_EQ(Read.Offset, Case.Offset) << Case.Line;
    }
    EXPECT_EQ(ReadListingLine("    IF KEY").Indent, 4u);
    // The indent is counted after the offset prefix, and one space belongs to that prefix: of the
    // three spaces in "0100:   FLIP" two are left.
    EXPECT_EQ(ReadListingLine("0100:   FLIP").Indent, 2u);
}

// The column is four digits and a space, or five blanks on a line without an offset. What follows
// is handed back with its own indent, so "00F0   IF EASTOF" gives "  IF EASTOF".
TEST(ListingGrammar, TheOffsetColumn) {
    EXPECT_TRUE(HasOffsetColumn("     Author: Sample Author"));
    EXPECT_FALSE(HasOffsetColumn("Author: Sample Author"));
    const OffsetColumn Statement = SplitOffsetColumn("00F0   IF EASTOF");
    EXPECT_EQ(Statement.Offset, 0xF0u);
    EXPECT_EQ(Statement.Rest, "  IF EASTOF");
    // Only the column is taken off. The line's own "00F0: " prefix stays in Rest, as it is part of
    // the raw line.
    const OffsetColumn Raw = SplitOffsetColumn("00F0 00F0: IF NOT EASTOF GOTO 0x00FA");
    EXPECT_EQ(Raw.Offset, 0xF0u);
    EXPECT_EQ(Raw.Rest, "00F0: IF NOT EASTOF GOTO 0x00FA");
    const OffsetColumn None = SplitOffsetColumn("       ENDIF");
    EXPECT_FALSE(None.Offset);
    EXPECT_EQ(None.Rest, "  ENDIF");
    // A line typed in without the column is all text.
    EXPECT_EQ(SplitOffsetColumn("  FLIP").Rest, "  FLIP");
    // A colon after the digits, where the column would have a space, marks a raw line's prefix, so
    // nothing is split off.
    EXPECT_EQ(SplitOffsetColumn("0100: FLIP").Rest, "0100: FLIP");
}

// A line whose kind its first characters tell reads so in full, with the
// whole line as its text.
TEST(ListingGrammar, ABareLineIsToldByItsFirstCharacters) {
    using K = LineKind;
    // An empty kind means that the first characters do not settle the line and it needs the full
    // reading. Lines with a space at either end are among these, even "END ", as are those that
    // carry a name, condition, target or offset.
    const std::vector<std::pair<std::string, std::optional<LineKind>>> Cases = {
        {"D5", K::Statement},
        {"-", K::Statement},
        {"X", K::Statement},
        {"E0", K::Statement},
        {"FLIP", K::Statement},
        {"LOOK(F)", K::Statement},
        {"KILLVARDEK", K::Statement},
        {"CREATE(Character3)", K::Statement},
        {"ENDING", K::Statement},
        {"IFKEY", K::Statement},
        {"GOTOX", K::Statement},
        {"NAMES", K::Statement},
        {"DEFINES", K::Statement},
        {"LABELS", K::Statement},
        {"Authority", K::Statement},
        {"F0: END", K::Statement},
        {"00f0: END", K::Statement},
        {"ABC: X", K::Statement},
        {"END", K::End},
        {"ENDIF", K::EndIf},
        {"ELSE", K::Else},
        {"", {}},
        {" ", {}},
        {" D5", {}},
        {"D5 ", {}},
        {"END ", {}},
        {"IF KEY", {}},
        {"IF HITBY", {}},
        {"GOTO Label0100", {}},
        {"LABEL Label0100", {}},
        {"NAME Character0", {}},
        {"DEFINE HITS", {}},
        {"Author: X", {}},
        {"0100: FLIP", {}},
        {"ABCD: FLIP", {}},
        {std::string(40, '-'), {}},
    };
    for (const auto& [Line, Kind] : Cases) {
        EXPECT_EQ(BareLineKind(Line), Kind) << Line;
        const ListingLine Read = ReadListingLine(Line);
        // BareLineKind makes no claim when it returns nothing, so the two readings are compared
        // only where it names a kind.
        if (Kind) {
            EXPECT_EQ(Read.Kind, *Kind) << Line;
            EXPECT_EQ(Read.Text, Line);
        }
    }
    // Every short line of the characters that matter.
    const std::string Alphabet = " -0AEIGDLN:FSOT";
    std::vector<std::string> Lines{""};
    // Each pass adds one character to the lines of the length before. With 15 characters and
    // lengths 0 to 5 this makes 1 + 15 + 225 + 3375 + 50625 + 759375 = 813616 lines.
    for (std::size_t Length = 1; Length <= 5; ++Length) {
        // The count is taken before the inner loop because push_back makes Lines longer. Without
        // it the loop would also visit the lines it has just added.
        const std::size_t Shorter = Lines.size();
        for (std::size_t k = 0; k < Shorter; ++k)
            if (Lines[k].size() == Length - 1)
                for (const char C : Alphabet)
                    Lines.push_back(Lines[k] + C);
    }
    for (const std::string& Line : Lines) {
        const std::optional<LineKind> Kind = BareLineKind(Line);
        if (!Kind)
            continue;
        const ListingLine Read = ReadListingLine(Line);
        // ASSERT ends the test at the first line that differs, where EXPECT could report many
        // thousands of them.
        ASSERT_EQ(Read.Kind, *Kind) << Line;
        ASSERT_EQ(Read.Text, Line);
        // A bare line starts at its first column and has no offset prefix, so a caller that skips
        // the full reading can take both as given.
        ASSERT_EQ(Read.Indent, 0u);
        ASSERT_FALSE(Read.Offset);
    }
}

TEST(ListingGrammar, TheJoinedHitTest) {
    // The joined form has a space between HITBY and the character, with or without a leading NOT.
    // The form with parentheses is not one.
    EXPECT_TRUE(IsJoinedHitTest("HITBY Character5"));
    EXPECT_TRUE(IsJoinedHitTest("NOT HITBY Character5"));
    EXPECT_FALSE(IsJoinedHitTest("HITBY(Character0)"));
    EXPECT_FALSE(IsJoinedHitTest("CONTENTS Character5"));
}

// A block's IF line and the raw test that jumps past the block: each is
// the other's opposite.
TEST(ListingGrammar, TheOppositeOfATest) {
    // The views point at string literals, which last for the whole program, so keeping them in the
    // table is sound.
    struct Case {
        std::string_view Condition, Word;
        bool Negated;
        std::string_view Opposite;
    };
    for (const Case& C : {
             Case{"KEY", "KEY", false, "IF NOT KEY"},
             Case{"NOT KEY", "KEY", true, "IF KEY"},
             Case{"NOT HITBY Character5", "HITBY Character5", true, "IF HITBY Character5"},
             Case{"NOTHING", "NOTHING", false, "IF NOT NOTHING"},
             Case{"NOT NOT KEY", "NOT KEY", true, "IF NOT KEY"},
         }) {
        // Just one leading NOT is taken off, and only as a whole word: "NOT NOT KEY" leaves the
        // word "NOT KEY" with Negated set, and "NOTHING" stays whole.
        const TestCondition Read = ReadCondition(C.Condition);
        EXPECT_EQ(Read.Word, C.Word) << C.Condition;
        EXPECT_EQ(Read.Negated, C.Negated) << C.Condition;
        // The string starts with text of its own to show that the call appends and does not
        // overwrite. The call writes its own IF, so for KEY the result is "IF IF NOT KEY", which
        // is why the expected value below also gets an extra "IF ".
        std::string Opposite = "IF ";
        AppendOppositeTest(Opposite, Read.Word, Read.Negated);
        EXPECT_EQ(Opposite, "IF " + std::string(C.Opposite)) << C.Condition;
    }
}

} // namespace
} // namespace vo

// One small example for each rule of the tidy passes, named by the rule it
// shows: the rule changed, in the passes or in their plain reading, and the
// example of that rule fails. The whole step (with the control-flow check)
// keeps each of these listings as the passes lay it out.
#include "tests/TidyOracle.h"
#include "tidy/Tidy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vo {
namespace {

// Raw, Tidied and the header test share this one line of 40 dashes, so an expected listing can't
// differ from its input in the separator. The passes must hand it through as it stands.
const std::string Separator(40, '-');

// Both listings are written by hand, so an example is evidence apart from either implementation.
// In the first one the jump at 0100 goes to 0108 when KEY holds, so LOOK(F) at 0105 runs only when
// it doesn't. The tidied form therefore reads IF NOT KEY, LOOK(F), ENDIF, and END, which held the
// target 0108, follows the block.
struct Rule {
    // Shown in the trace and in the failure messages, so it has to tell on its own what the
    // example proves.
    const char* Name; // the rule
    // A statement starts with its offset in hex and a colon, and the offsets rise through the
    // listing, since jumps find their targets by them. A DEFINE HITS line in between starts a
    // second handler, which the examples of jumps between handlers need.
    Listing Handler;  // raw lines after one character's DEFINE ACTION line
    // Compared character for character, so indents, label lines and empty lines are spelt out. An
    // example whose first statement is a jump target therefore begins with an empty string, the
    // line before its LABEL.
    Listing Laid;     // the same lines tidied
};

// Puts the handler into a block for one character, since the passes read whole listings. The
// result has no empty lines and no indents: those must come from the passes.
Listing Raw(const Listing& Handler) {
    Listing Lines{"Author: SAMPLE", Separator, "NAME Character0",
                  "DEFINE TYPE",    "Solid",   "DEFINE ACTION"};
    Lines.insert(Lines.end(), Handler.begin(), Handler.end());
    return Lines;
}

// Must stay in step with Raw: the six header lines there become eight here, because both DEFINE
// lines gain an empty line before them, and Solid moves two in. Changing one header without the
// other fails every example.
Listing Tidied(const Listing& Handler) {
    Listing Lines{"Author: SAMPLE", Separator, "NAME Character0", "", "DEFINE TYPE",
                  "  Solid",        "",        "DEFINE ACTION"};
    // The handler's lines go in unchanged, so nothing here can make up for a wrong indent in an
    // example.
    Lines.insert(Lines.end(), Handler.begin(), Handler.end());
    return Lines;
}

// clang-format off
const Rule Rules[] = {
    // Passes 1 to 3.
    {"a conditional jump ahead in its handler becomes a block with its condition inverted",
     {"0100: IF KEY GOTO 0x0108", "0105: LOOK(F)", "0108: END"},
     {"  IF NOT KEY", "    LOOK(F)", "  ENDIF", "  END"}},
    {"a conditional jump into the next handler keeps its jump",
     {"0100: IF NOT KEY GOTO 0x0106", "0105: END", "DEFINE HITS", "0106: FLIP", "010C: END"},
     {"  IF NOT KEY GOTO Label0106", "  END", "", "DEFINE HITS", "", "LABEL Label0106", "  FLIP",
      "  END"}},
    {"a conditional jump back keeps its jump",
     {"0100: FLIP", "0106: IF NOT KEY GOTO 0x0100", "010B: END"},
     {"", "LABEL Label0100", "  FLIP", "  IF NOT KEY GOTO Label0100", "  END"}},
    {"blocks that end at one target close innermost first",
     {"0100: IF NOT KEY GOTO 0x010B", "0105: IF NOT MOVING GOTO 0x010B", "0109: KILLVARDEK",
      "010B: END"},
     {"  IF KEY", "    IF MOVING", "      KILLVARDEK", "    ENDIF", "  ENDIF", "  END"}},
    {"IF HITBY and the IF NOT CONTENTS after it join into one condition",
     {"0100: IF HITBY", "0102: IF NOT CONTENTS Character5 GOTO 0x0108", "0106: KILLVARDEK",
      "0108: END"},
     {"  IF HITBY Character5", "    KILLVARDEK", "  ENDIF", "  END"}},
    {"a jump to a joined hit test finds its label before the joined condition",
     {"0100: GOTO 0x0103", "0103: IF HITBY", "0105: IF NOT CONTENTS Character5 GOTO 0x010B",
      "0109: KILLVARDEK", "010B: END"},
     {"  GOTO Label0103", "", "LABEL Label0103", "  IF HITBY Character5", "    KILLVARDEK",
      "  ENDIF", "  END"}},
    {"a jump names its target as a label, and one label line stands before the target",
     {"0100: GOTO 0x0109", "0103: FLIP", "0109: GOTO 0x0109", "010C: END"},
     {"  GOTO Label0109", "  FLIP", "", "LABEL Label0109", "  GOTO Label0109", "  END"}},
    {"a jump to a place that no line holds gets no label line",
     {"0100: GOTO 0x0105", "0103: FLIP", "0109: END"},
     {"  GOTO Label0105", "  FLIP", "  END"}},
    {"a jump that ends a block before its label ahead becomes ELSE",
     {"0100: IF KEY GOTO 0x010E", "0105: FLIP", "010B: GOTO 0x0111", "010E: LOOK(F)",
      "0111: KILLVARDEK", "0113: END"},
     {"  IF NOT KEY", "    FLIP", "  ELSE", "    LOOK(F)", "  ENDIF", "  KILLVARDEK", "  END"}},
    {"a jump back at the end of a block stays a jump",
     {"0100: LOOK(F)", "0103: IF NORTHOF GOTO 0x010B", "0108: GOTO 0x0100", "010B: END"},
     {"", "LABEL Label0100", "  LOOK(F)", "  IF NOT NORTHOF", "    GOTO Label0100", "  ENDIF",
      "  END"}},
    {"a jump into the next handler at the end of a block stays a jump",
     {"0100: IF KEY GOTO 0x0108", "0105: GOTO 0x0109", "0108: END", "DEFINE HITS", "0109: FLIP",
      "010F: END"},
     {"  IF NOT KEY", "    GOTO Label0109", "  ENDIF", "  END", "", "DEFINE HITS", "",
      "LABEL Label0109", "  FLIP", "  END"}},

    // Passes 4 to 8.
    {"pass 4: the offset prefix goes, however many digits it has",
     {"12345: FLIP", "1234B: END"},
     {"  FLIP", "  END"}},
    {"pass 5: a label that no jump names any more goes",
     {"0100: IF KEY GOTO 0x010E", "0105: FLIP", "010B: GOTO 0x0111", "010E: LOOK(F)",
      "0111: END"},
     {"  IF NOT KEY", "    FLIP", "  ELSE", "    LOOK(F)", "  ENDIF", "  END"}},
    {"pass 5: a label that a jump of another handler names stays",
     {"0100: FLIP", "0106: END", "DEFINE HITS", "0107: GOTO 0x0100", "010A: END"},
     {"", "LABEL Label0100", "  FLIP", "  END", "", "DEFINE HITS", "  GOTO Label0100",
      "  END"}},
    {"pass 5: UNKNOWN COMMAND lines go",
     {"0100: UNKNOWN COMMAND", "0102: FLIP", "0108: END"},
     {"  FLIP", "  END"}},
    {"pass 6: empty lines go: the joined hit test's first half, the jump over an else-part",
     {"0100: IF HITBY", "0102: IF NOT CONTENTS Character5 GOTO 0x010A", "0106: 42",
      "0107: GOTO 0x010D", "010A: LOOK(F)", "010D: END"},
     {"  IF HITBY Character5", "    42", "  ELSE", "    LOOK(F)", "  ENDIF", "  END"}},
    {"pass 7: a label line closes no block: a block ending at a label closes before it",
     {"0100: IF NOT KEY GOTO 0x010B", "0105: FLIP", "010B: LOOK(F)", "010E: GOTO 0x010B"},
     {"  IF KEY", "    FLIP", "  ENDIF", "", "LABEL Label010B", "  LOOK(F)",
      "  GOTO Label010B"}},
    {"pass 7 and 8: a label line closes no block and leaves the indent alone: a label inside a block",
     {"0100: IF NOT KEY GOTO 0x0111", "0105: LOOK(F)", "0108: FLIP", "010E: GOTO 0x0105",
      "0111: END"},
     {"  IF KEY", "", "LABEL Label0105", "    LOOK(F)", "    FLIP", "    GOTO Label0105",
      "  ENDIF", "  END"}},
    {"pass 7: a conditional that keeps its jump opens no block",
     {"0100: IF KEY GOTO 0x0107", "0105: FLIP", "010B: END"},
     {"  IF KEY GOTO Label0107", "  FLIP", "  END"}},
    {"pass 7: a bare IF HITBY opens no block",
     {"0100: IF HITBY", "0102: FLIP", "0108: END"},
     {"  IF HITBY", "  FLIP", "  END"}},
    {"pass 8: statements stand two in, two more for each block around them",
     {"0100: IF NOT KEY GOTO 0x0110", "0105: IF NOT MOVING GOTO 0x010F", "0109: FLIP",
      "010F: KILLVARDEK", "0110: END"},
     {"  IF KEY", "    IF MOVING", "      FLIP", "    ENDIF", "    KILLVARDEK", "  ENDIF",
      "  END"}},
    {"pass 8: ELSE and ENDIF stand with the line that opened their block",
     {"0100: IF NOT KEY GOTO 0x0115", "0105: IF MOVING GOTO 0x010F", "0109: FLIP",
      "010C: GOTO 0x0112", "010F: LOOK(F)", "0112: LOOK(R)", "0115: END"},
     {"  IF KEY", "    IF NOT MOVING", "      FLIP", "    ELSE", "      LOOK(F)", "    ENDIF",
      "    LOOK(R)", "  ENDIF", "  END"}},
    {"pass 8: a label line stands at the margin after an empty line",
     {"0100: LOOK(F)", "0103: GOTO 0x0100"},
     {"", "LABEL Label0100", "  LOOK(F)", "  GOTO Label0100"}},
};
// clang-format on

TEST(TidyRules, EachRuleShowsInItsExample) {
    // The checks are EXPECT and not ASSERT, so the loop goes on after a broken rule and one run
    // names each rule that a change affects.
    for (const Rule& R : Rules) {
        SCOPED_TRACE(R.Name);
        const Listing Expected = Tidied(R.Laid);

        // Each of the three runs starts from a new raw listing, because the calls rewrite their
        // argument in place.
        Listing Passed = Raw(R.Handler);
        tidy::RunPasses(Passed);
        EXPECT_EQ(Passed, Expected) << "the passes break the rule: " << R.Name;

        Listing Plain = Raw(R.Handler);
        // The oracle is held to the handwritten lines too, not just to the passes. A mistake that
        // both made alike would pass a comparison of the two, but not this one.
        oracle::TidyListing(Plain);
        EXPECT_EQ(Plain, Expected) << "the plain reading breaks the rule: " << R.Name;

        Listing Whole = Raw(R.Handler);
        const tidy::TidyReport Report = tidy::TidyListing(Whole);
        // Explicit lists the handlers written with explicit jumps instead of blocks, so it must be
        // empty when the layout is kept. Report.Outside goes unchecked because it need not be
        // empty: one example has GOTO 0x0105 while its lines stand at 0103 and 0109.
        EXPECT_TRUE(Report.Explicit.empty()) << R.Name;
        EXPECT_EQ(Whole, Expected) << "the tidy step breaks the rule: " << R.Name;
    }
}

// The header of a character block: the author, separator and NAME lines at
// the margin without an empty line, each DEFINE line at the margin after an
// empty line, flag lines two in; a separator closes the blocks before it
// and the next block begins at the margin.
TEST(TidyRules, HeaderLinesStandAtTheMargin) {
    // Raw and Tidied build a single character, so a separator between two character blocks is
    // tried only here.
    Listing Lines{
        "Author: SAMPLE", Separator,     "NAME Character0", "DEFINE TYPE",
        "Solid",          "UserFlag3",   "DEFINE ACTION",   "0100: IF NOT KEY GOTO 0x0106",
        "0105: END",      "0106: END",   Separator,         "NAME Character1",
        "DEFINE TYPE",    "DEFINE HITS", "0107: FLIP",      "010D: END"};
    // Sixteen lines become 21: four DEFINE lines each gain an empty line, and the block gains its
    // ENDIF. The END at 0105 lies inside the block and stands four in; the one at 0106 is the
    // jump's target and stands two in. The second DEFINE TYPE has no flags, yet DEFINE HITS still
    // gets its empty line.
    const Listing Expected{"Author: SAMPLE", Separator,  "NAME Character0", "",
                           "DEFINE TYPE",    "  Solid",  "  UserFlag3",     "",
                           "DEFINE ACTION",  "  IF KEY", "    END",         "  ENDIF",
                           "  END",          Separator,  "NAME Character1", "",
                           "DEFINE TYPE",    "",         "DEFINE HITS",     "  FLIP",
                           "  END"};
    // The oracle works on a copy and goes first, because RunPasses below overwrites Lines itself
    // and would leave it tidied text to read.
    Listing Plain = Lines;
    oracle::TidyListing(Plain);
    EXPECT_EQ(Plain, Expected);
    tidy::RunPasses(Lines);
    EXPECT_EQ(Lines, Expected);
}

} // namespace
} // namespace vo

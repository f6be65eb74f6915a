// The tidy passes on small raw listings whose tidied form is known line for
// line. Each case runs through the tidy step's passes and through the plain
// reading of the passes, so the reading is held to the same answers; the
// whole tidy step gives the same lines where no handler needs explicit
// jumps.
#include "tests/TidyOracle.h"
#include "tidy/Tidy.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vo {
namespace {

// A raw listing and the tidied form it must give. The two are matched line for line, so blank
// lines, indentation and an offset left on an emptied line all count.
struct Case {
    // Shown with a failed comparison so that the case can be found in its table; it takes no part
    // in the comparison.
    const char* Name;
    // Handler lines lead with four hex digits and a colon, and a jump names its target by the same
    // digits: GOTO 0x010B goes to the line that starts with 010B. Headings carry no offset.
    Listing Raw;
    Listing Expected;
};

// The parentheses matter: braces would pick the initializer-list constructor and give the two
// characters "(-", since 40 is the ASCII code of the opening parenthesis.
const std::string Separator(40, '-');

// One character's heading, as the raw listing has it and as it is laid out.
Listing RawHeader() {
    // The heading ends on DEFINE ACTION, so lines joined to it are read as that handler's code.
    return {"Author: SAMPLE", Separator, "NAME Character0",
            "DEFINE TYPE",    "Solid",   "DEFINE ACTION"};
}
Listing TidyHeader() {
    // A blank line goes before each DEFINE heading and the type flag moves in by two spaces, while
    // the separator and NAME lines stay as they are: six raw lines become eight.
    return {"Author: SAMPLE", Separator, "NAME Character0", "", "DEFINE TYPE",
            "  Solid",        "",        "DEFINE ACTION"};
}
Listing Join(Listing Head, const Listing& Tail) {
    // Head is the function's own copy, so the same heading can start one case after another.
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
}

// Handler lines after the first three passes, which leave the offsets on.
std::vector<Case> BlockCases() {
    return {
        {"plain IF",
         {"0100: IF NOT KEY GOTO 0x010B", "0105: FLIP", "010B: END"},
         {"0100: IF KEY", "0105: FLIP", "010B: ENDIF", "010B: END"}},
        {"IF with an else-part",
         {"0100: IF KEY GOTO 0x010E", "0105: FLIP", "010B: GOTO 0x0111", "010E: LOOK(F)",
          "0111: KILLVARDEK", "0113: END"},
         {"0100: IF NOT KEY", "0105: FLIP", "", "010E: ELSE", "010E: LOOK(F)", "ENDIF",
          "LABEL Label0111", "0111: KILLVARDEK", "0113: END"}},
        {"hit test",
         {"0100: IF HITBY", "0102: IF NOT CONTENTS Character5 GOTO 0x010B", "0106: KILLVARDEK",
          "0108: 42", "0109: UNKNOWN COMMAND", "010B: END"},
         {"0100:", "0102: IF HITBY Character5", "0106: KILLVARDEK", "0108: 42",
          "0109: UNKNOWN COMMAND", "010B: ENDIF", "010B: END"}},
        {"two conditional lines with one target",
         {"0100: IF NOT KEY GOTO 0x010B", "0105: IF NOT MOVING GOTO 0x010B", "0109: KILLVARDEK",
          "010B: END"},
         {"0100: IF KEY", "0105: IF MOVING", "0109: KILLVARDEK", "010B: ENDIF", "010B: ENDIF",
          "010B: END"}},
        {"loop",
         {"0100: LOOK(F)", "0103: FLIP", "0109: GOTO 0x0100", "010C: END"},
         {"LABEL Label0100", "0100: LOOK(F)", "0103: FLIP", "0109: GOTO Label0100", "010C: END"}},
        {"two jumps to one target",
         {"0100: GOTO 0x0109", "0103: FLIP", "0109: GOTO 0x0109", "010C: END"},
         {"0100: GOTO Label0109", "0103: FLIP", "LABEL Label0109", "0109: GOTO Label0109",
          "010C: END"}},
        {"jump into the middle of a statement: no line holds its label",
         {"0100: GOTO 0x0105", "0103: FLIP", "0109: END"},
         {"0100: GOTO Label0105", "0103: FLIP", "0109: END"}},
        {"conditional jump out of the handler",
         {"0100: IF NOT KEY GOTO 0x0180", "0105: END", "DEFINE HITS", "0106: FLIP", "010C: END"},
         {"0100: IF NOT KEY GOTO Label0180", "0105: END", "DEFINE HITS", "0106: FLIP",
          "010C: END"}},
        {"IF HITBY without a comparison",
         {"0100: IF HITBY", "0102: FLIP", "0108: END"},
         {"0100: IF HITBY", "0102: FLIP", "0108: END"}},
        {"conditional jump back",
         {"0100: FLIP", "0106: IF NOT KEY GOTO 0x0100", "010B: END"},
         {"LABEL Label0100", "0100: FLIP", "0106: IF NOT KEY GOTO Label0100", "010B: END"}},
        {"conditional jump into the middle of a statement",
         {"0100: IF KEY GOTO 0x0107", "0105: FLIP", "010B: END"},
         {"0100: IF KEY GOTO Label0107", "0105: FLIP", "010B: END"}},
        {"jump to a joined hit test after an else-part",
         {"00F7: IF HITBY(Character0) GOTO 0x0101", "00FB: LOOK(F)", "00FE: GOTO 0x0104",
          "0101: LOOK(F)", "0104: IF HITBY", "0106: IF NOT CONTENTS Character40 GOTO 0x010D",
          "010A: LOOK(R)", "010D: MOVE(W)", "0112: END"},
         {"00F7: IF NOT HITBY(Character0)", "00FB: LOOK(F)", "", "0101: ELSE", "0101: LOOK(F)",
          "ENDIF", "LABEL Label0104", "0104:", "0106: IF HITBY Character40", "010A: LOOK(R)",
          "010D: ENDIF", "010D: MOVE(W)", "0112: END"}},
        {"jump out of the handler at the end of a block",
         {"0100: IF KEY GOTO 0x0108", "0105: GOTO 0x0180", "0108: END"},
         {"0100: IF NOT KEY", "0105: GOTO Label0180", "0108: ENDIF", "0108: END"}},
        {"jump on the last line",
         {"0100: FLIP", "0106: GOTO 0x0100"},
         {"LABEL Label0100", "0100: FLIP", "0106: GOTO Label0100"}},
        {"jump back at the end of a block stays in it",
         {"0100: LOOK(F)", "0103: IF NORTHOF GOTO 0x010B", "0108: GOTO 0x0100", "010B: END"},
         {"LABEL Label0100", "0100: LOOK(F)", "0103: IF NOT NORTHOF", "0108: GOTO Label0100",
          "010B: ENDIF", "010B: END"}},
        {"IF CONTENTS after IF HITBY is not joined",
         {"0100: IF HITBY", "0102: IF CONTENTS Character5 GOTO 0x010B", "0106: KILLVARDEK",
          "010B: END"},
         {"0100: IF HITBY", "0102: IF NOT CONTENTS Character5", "0106: KILLVARDEK", "010B: ENDIF",
          "010B: END"}},
        {"no jumps", {"0100: FLIP", "0106: END"}, {"0100: FLIP", "0106: END"}},
        {"empty listing", {}, {}},
    };
}

// Whole listings after all eight passes.
std::vector<Case> LayoutCases() {
    // Both headings are built once and passed to Join by value, so the cases can't affect each
    // other.
    const Listing Raw = RawHeader();
    const Listing Tidy = TidyHeader();
    // By now the offsets are gone, handler code is indented by two spaces, and each open block
    // adds two more: KILLVARDEK under two IFs gets six. Emptied lines and UNKNOWN COMMAND are
    // dropped, but the unmatched byte 42 stays. A label line survives only where a GOTO still
    // names it, so Label0111 goes in the first else-part case and stays in the second, where 0113
    // jumps to it. Labels stand at the left margin after a blank line, even inside a block.
    return {
        {"character heading", Join(Raw, {"0100: END"}), Join(Tidy, {"  END"})},
        {"plain IF", Join(Raw, {"0100: IF NOT KEY GOTO 0x010B", "0105: FLIP", "010B: END"}),
         Join(Tidy, {"  IF KEY", "    FLIP", "  ENDIF", "  END"})},
        {"IF with an else-part",
         Join(Raw, {"0100: IF KEY GOTO 0x010E", "0105: FLIP", "010B: GOTO 0x0111", "010E: LOOK(F)",
                    "0111: KILLVARDEK", "0113: END"}),
         Join(Tidy, {"  IF NOT KEY", "    FLIP", "  ELSE", "    LOOK(F)", "  ENDIF", "  KILLVARDEK",
                     "  END"})},
        {"else-part target named by a second jump",
         Join(Raw, {"0100: IF KEY GOTO 0x010E", "0105: FLIP", "010B: GOTO 0x0111", "010E: LOOK(F)",
                    "0111: KILLVARDEK", "0113: GOTO 0x0111", "0116: END"}),
         Join(Tidy, {"  IF NOT KEY", "    FLIP", "  ELSE", "    LOOK(F)", "  ENDIF", "",
                     "LABEL Label0111", "  KILLVARDEK", "  GOTO Label0111", "  END"})},
        {"hit test, unmatched byte and UNKNOWN COMMAND",
         Join(Raw, {"0100: IF HITBY", "0102: IF NOT CONTENTS Character5 GOTO 0x010B",
                    "0106: KILLVARDEK", "0108: 42", "0109: UNKNOWN COMMAND", "010B: END"}),
         Join(Tidy, {"  IF HITBY Character5", "    KILLVARDEK", "    42", "  ENDIF", "  END"})},
        {"two conditional lines with one target",
         Join(Raw, {"0100: IF NOT KEY GOTO 0x010B", "0105: IF NOT MOVING GOTO 0x010B",
                    "0109: KILLVARDEK", "010B: END"}),
         Join(Tidy,
              {"  IF KEY", "    IF MOVING", "      KILLVARDEK", "    ENDIF", "  ENDIF", "  END"})},
        {"loop", Join(Raw, {"0100: LOOK(F)", "0103: FLIP", "0109: GOTO 0x0100", "010C: END"}),
         Join(Tidy, {"", "LABEL Label0100", "  LOOK(F)", "  FLIP", "  GOTO Label0100", "  END"})},
        {"jump into the middle of a statement",
         Join(Raw, {"0100: GOTO 0x0105", "0103: FLIP", "0109: END"}),
         Join(Tidy, {"  GOTO Label0105", "  FLIP", "  END"})},
        {"block open at the next heading",
         Join(Raw, {"0100: IF NOT KEY GOTO 0x0180", "0105: END", "DEFINE HITS", "0106: FLIP",
                    "010C: END"}),
         Join(Tidy,
              {"  IF NOT KEY GOTO Label0180", "  END", "", "DEFINE HITS", "  FLIP", "  END"})},
        {"block open at the next character",
         Join(Raw, {"0100: IF NOT KEY GOTO 0x0180", "0105: END", Separator, "NAME Character1",
                    "DEFINE TYPE", "DEFINE ACTION", "0106: FLIP", "010C: END"}),
         Join(Tidy, {"  IF NOT KEY GOTO Label0180", "  END", Separator, "NAME Character1", "",
                     "DEFINE TYPE", "", "DEFINE ACTION", "  FLIP", "  END"})},
        {"block open at the end of the listing",
         Join(Raw, {"0100: IF HITBY", "0102: FLIP", "0108: END"}),
         Join(Tidy, {"  IF HITBY", "  FLIP", "  END"})},
        {"loop back by a conditional jump",
         Join(Raw, {"0100: LOOK(F)", "0103: IF CHANCE(12.5%) GOTO 0x0100", "0110: END"}),
         Join(Tidy,
              {"", "LABEL Label0100", "  LOOK(F)", "  IF CHANCE(12.5%) GOTO Label0100", "  END"})},
        {"loop top inside an IF block",
         Join(Raw, {"0100: IF NOT KEY GOTO 0x0111", "0105: LOOK(F)", "0108: FLIP",
                    "010E: GOTO 0x0105", "0111: END"}),
         Join(Tidy, {"  IF KEY", "", "LABEL Label0105", "    LOOK(F)", "    FLIP",
                     "    GOTO Label0105", "  ENDIF", "  END"})},
        {"IF CONTENTS after IF HITBY is not joined",
         Join(Raw, {"0100: IF HITBY", "0102: IF CONTENTS Character5 GOTO 0x010B",
                    "0106: KILLVARDEK", "010B: END"}),
         Join(Tidy, {"  IF HITBY", "  IF NOT CONTENTS Character5", "    KILLVARDEK", "  ENDIF",
                     "  END"})},
        {"character without handlers",
         {"Author: ", Separator, "NAME Character0", "DEFINE TYPE", "UserFlag3"},
         {"Author: ", Separator, "NAME Character0", "", "DEFINE TYPE", "  UserFlag3"}},
    };
}

// A conditional jump becomes a block only if its target is a later line of the same handler. Jumps
// back, out of the handler or into the middle of a statement keep their GOTO with a label name,
// and a label line is added only where a line starts at the target.
TEST(TidyExamples, FirstThreePassesRebuildBlocks) {
    for (const Case& C : BlockCases()) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(tidy::RebuildBlocksText(C.Raw), C.Expected);
        // The oracle works in place, so it gets a copy and C.Raw stays as the tables give it.
        Listing Plain = C.Raw;
        oracle::RebuildBlocks(Plain);
        EXPECT_EQ(Plain, C.Expected);
    }
}

// Three runs start from the same raw lines and must agree: the passes, their plain reading, and
// the whole step, which may also rewrite handlers with explicit jumps.
TEST(TidyExamples, AllPassesLayOutTheListing) {
    for (const Case& C : LayoutCases()) {
        SCOPED_TRACE(C.Name);
        // RunPasses gives the passes' own lines, before any handler could be rewritten, so a
        // failure here points to a pass and not to the flow check.
        Listing Passed = C.Raw;
        tidy::RunPasses(Passed);
        EXPECT_EQ(Passed, C.Expected);
        Listing Plain = C.Raw;
        oracle::TidyListing(Plain);
        EXPECT_EQ(Plain, C.Expected);

        // The whole step keeps these lines; they need no explicit jumps.
        Listing Whole = C.Raw;
        // Explicit lists the handlers rewritten with explicit jumps. A new case whose blocks would
        // misstate the flow fails here even if the passes give its expected lines.
        EXPECT_TRUE(tidy::TidyListing(Whole).Explicit.empty());
        EXPECT_EQ(Whole, C.Expected);
    }
}

} // namespace
} // namespace vo

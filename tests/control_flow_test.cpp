// The control-flow check of a tidied listing against the raw listing: small
// handlers whose two forms keep or break the flow in one known way each.
#include "tests/RawListingGen.h"
#include "tidy/ControlFlow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vo::tidy {
namespace {

using ::testing::HasSubstr;

// A line that begins with a hyphen ends a handler, so this also serves to close the last handler
// of one character before the next NAME line.
const std::string Separator(40, '-');

// Puts the handler's lines last, under DEFINE ACTION, so that the handler runs to the end of the
// listing. Raw and tidied lines get the same header, which leaves the handler's own lines as the
// one thing in which the two listings differ.
Listing WithHeader(const Listing& Handler) {
    Listing Lines{"Author: X", Separator, "NAME Character0", "DEFINE TYPE", "DEFINE ACTION"};
    Lines.insert(Lines.end(), Handler.begin(), Handler.end());
    return Lines;
}

// One handler in both forms: Raw has an offset before each statement and jumps to offsets, Tidied
// has indented blocks and label lines instead.
struct Case {
    const char* Name;
    Listing Raw;
    Listing Tidied;
    // Counts from zero over the raw handler's statements, leaving out plain GOTO lines. In IfElse,
    // FLIP is 1, LOOK(F) is 2 and KILLVARDEK is 3, because the GOTO at 010B has no number. The
    // value is compared only when the parting found carries a line; otherwise it just marks the
    // case as one that parts.
    std::optional<std::size_t> Statement = {}; // where they part; none when the flow is kept
    // A piece of the expected reason, not the whole of it. Left empty it would match any reason,
    // so a case that parts should give enough text to tell its reason from the others.
    const char* Why = "";
};

// clang-format off
const Listing IfElse{"0100: IF KEY GOTO 0x010E", "0105: FLIP", "010B: GOTO 0x0111",
                     "010E: LOOK(F)", "0111: KILLVARDEK", "0113: END"};

// A raw test jumps past its block when it holds, so the tidied IF that keeps the flow has the
// opposite condition. Take the else-part that swallows what follows: after FLIP the code's GOTO
// reaches 0111, statement 3, while the tidied ELSE sends the flow to the ENDIF, which is now the
// end of the handler, so the two part at statement 1. IfElse is copied in here during
// initialization, which runs in the order of the file, so it has to be defined above this table.
const Case Cases[] = {
    {"a block with its condition inverted",
     {"0100: IF NOT KEY GOTO 0x010B", "0105: FLIP", "010B: END"},
     {"  IF KEY", "    FLIP", "  ENDIF", "  END"}},
    {"an else-part, the jump over it gone",
     IfElse, {"  IF NOT KEY", "    FLIP", "  ELSE", "    LOOK(F)", "  ENDIF", "  KILLVARDEK", "  END"}},
    {"the two parts swapped",
     IfElse, {"  IF KEY", "    FLIP", "  ELSE", "    LOOK(F)", "  ENDIF", "  KILLVARDEK", "  END"},
     0, "when the condition holds"},
    {"an else-part that swallows what follows it",
     IfElse, {"  IF NOT KEY", "    FLIP", "  ELSE", "    LOOK(F)", "    KILLVARDEK", "    END",
              "  ENDIF"},
     1, "after it the code goes on at statement 3 (0111: KILLVARDEK), the tidied listing at the "
        "end of the handler"},
    {"a joined hit test",
     {"0100: IF HITBY", "0102: IF NOT CONTENTS Character5 GOTO 0x010B", "0106: KILLVARDEK",
      "0109: UNKNOWN COMMAND", "010B: END"},
     {"  IF HITBY Character5", "    KILLVARDEK", "  ENDIF", "  END"}},
    {"a hit test left in two lines",
     {"0100: IF HITBY", "0102: IF CONTENTS Character5 GOTO 0x010B", "0106: KILLVARDEK",
      "010B: END"},
     {"  IF HITBY", "  IF NOT CONTENTS Character5", "    KILLVARDEK", "  ENDIF", "  END"}},
    {"a loop by a conditional jump",
     {"0100: LOOK(F)", "0103: IF CHANCE(12.5%) GOTO 0x0100", "0110: END"},
     {"", "LABEL Label0100", "  LOOK(F)", "  IF CHANCE(12.5%) GOTO Label0100", "  END"}},
    {"a loop lost: the block runs off the handler",
     {"0100: LOOK(F)", "0103: IF CHANCE(12.5%) GOTO 0x0100", "0110: END"},
     {"  LOOK(F)", "  IF NOT CHANCE(12.5%)", "    END", "  ENDIF"},
     1, "the end of the handler"},
    {"a label that names the wrong statement",
     {"0100: LOOK(F)", "0103: FLIP", "0109: GOTO 0x0100", "010C: END"},
     {"  LOOK(F)", "", "LABEL Label0100", "  FLIP", "  GOTO Label0100", "  END"},
     1, "after it the code goes on at statement 0"},
    {"a label line that stands apart from its offset",
     {"0100: LOOK(F)", "0103: FLIP", "0109: END"},
     {"  LOOK(F)", "", "LABEL Label0100", "  FLIP", "  END"},
     1, "LABEL Label0100 stands before statement 1"},
    {"a jump out of the handler, named alike",
     {"0100: IF NOT KEY GOTO 0x0180", "0105: END"},
     {"  IF NOT KEY GOTO Label0180", "  END"}},
    {"a jump out of the handler that the block turns into running off it",
     {"0100: IF NOT KEY GOTO 0x0180", "0105: END"},
     {"  IF KEY", "    END", "  ENDIF"},
     0, "0x0180, outside the handler"},
    {"a jump into the middle of a statement, with no label line",
     {"0100: GOTO 0x0105", "0103: FLIP", "0109: END"},
     {"  GOTO Label0105", "  FLIP", "  END"}},
    {"a label line for an offset that no line holds",
     {"0100: GOTO 0x0105", "0103: FLIP", "0109: END"},
     {"  GOTO Label0105", "  FLIP", "  END", "", "LABEL Label0105"},
     3, "LABEL Label0105 stands before the end of the handler, but 0x0105 is no statement of it"},
    {"a label at the end for an offset that is a statement",
     {"0100: GOTO 0x0103", "0103: FLIP", "0109: END"},
     {"  GOTO Label0103", "  FLIP", "  END", "", "LABEL Label0103"},
     0, "the code starts at statement 0 (0103: FLIP), the tidied listing at the end"},
    {"dead code checked too",
     {"0100: GOTO 0x010C", "0103: LOOK(F)", "0106: FLIP", "010C: END"},
     {"  GOTO Label010C", "  LOOK(F)", "  GOTO Label010C", "  FLIP", "", "LABEL Label010C", "  END"},
     0, "after it the code goes on at statement 1 (0106: FLIP), the tidied listing at statement 2"},
    {"a statement lost",
     {"0100: FLIP", "0106: KILLVARDEK", "0108: END"},
     {"  FLIP", "  END"},
     1, "the tidied listing has \"END\" here"},
    {"an unmatched byte shown as another",
     {"0100: 42", "0101: D5", "0102: END"},
     {"  42", "  D6", "  END"},
     1, "the tidied listing has \"D6\" here"},
    {"a byte changed past a line that is no statement",
     {"0100: 01", "0101: 02", "0102: 03", "0103: 04", "0104: 05", "0105: END"},
     {"  01", "  02", "", "  03", "  04", "  06", "  END"},
     4, "the tidied listing has \"06\" here"},
    {"a jump that loops on itself",
     {"0100: FLIP", "0106: GOTO 0x0106"},
     {"  FLIP", "", "LABEL Label0106", "  GOTO Label0106"}},
    {"ENDIF with no IF open",
     {"0100: FLIP", "0106: END"},
     {"  FLIP", "  ENDIF", "  END"},
     0, "ENDIF with no IF open"},
    {"two ELSE lines in one IF",
     {"0100: IF NOT KEY GOTO 0x010B", "0105: FLIP", "010B: END"},
     {"  IF KEY", "    FLIP", "  ELSE", "  ELSE", "  ENDIF", "  END"},
     0, "a second ELSE in one IF"},
    {"an IF whose ELSE part is never closed, told by its opener",
     {"0100: IF NOT KEY GOTO 0x010B", "0105: FLIP", "010B: END"},
     {"  IF KEY", "    FLIP", "  ELSE", "  END"},
     0, "IF with no ENDIF in its handler:   IF KEY"},
    {"a statement line with blanks after it, read as its text",
     {"0100: FLIP", "0106: END"},
     {"  FLIP  ", "  END"}},
    {"a statement line with blanks after it, another statement",
     {"0100: FLIP", "0106: END"},
     {"  FLOP  ", "  END"},
     0, "the tidied listing has \"FLOP\" here"},
};
// clang-format on

TEST(ControlFlow, KeepsOrPartsWhereExpected) {
    for (const Case& C : Cases) {
        // The cases share one test, so this name is what tells in a failure message which of them
        // failed.
        SCOPED_TRACE(C.Name);
        const FlowVerdict Verdict = CheckControlFlow(WithHeader(C.Raw), WithHeader(C.Tidied));
        // The header's DEFINE TYPE section is not counted as a handler, only DEFINE ACTION is.
        EXPECT_EQ(Verdict.Handlers, 1u);
        if (!C.Statement) {
            // The message is built only when the expectation fails, so at(0) is not reached on the
            // empty list of a verdict that was kept.
            EXPECT_TRUE(Verdict.Kept()) << Describe(Verdict.Partings.at(0));
            // Nothing below applies to a kept case, and Statement holds no value to read there.
            continue;
        }
        // One parting is expected for a handler even where more than one way differs: with the two
        // parts swapped, the test goes elsewhere both when it holds and when it fails. The
        // assertion guards the index below, and a failure here ends the test without running the
        // later cases.
        ASSERT_EQ(Verdict.Partings.size(), 1u);
        const FlowParting& P = Verdict.Partings[0];
        // The name is put together from the NAME line and the word after DEFINE.
        EXPECT_EQ(P.Name, "Character0 ACTION");
        EXPECT_THAT(P.Why, HasSubstr(C.Why)) << Describe(P);
        // A parting about the listing's form may point at no statement, and then its number means
        // nothing.
        if (!P.Line.empty()) {
            EXPECT_EQ(P.Statement, *C.Statement) << Describe(P);
        }
    }
}

// A handler's lines run from its DEFINE line to the next DEFINE line or line
// that begins with a hyphen, however short; lines of code that begin with
// the same letters end nothing.
TEST(ControlFlow, TheTidiedHandlersEndAtTheNextDefineOrHyphen) {
    // D6 stands after the hyphen and before the next DEFINE line, so it belongs to no handler. N,
    // NAMES and DE are there as code lines that share their first letters with NAME and DEFINE.
    const std::vector<std::string> Texts{
        "NAME Character0", "DEFINE ACTION", "D5", "N",       "NAMES", "-", "D6",
        "NAME Sprite",     "DEFINE HITS",   "DE", "DEFINES", "FLIP"};
    // Only the text is filled in, so the handlers have to be found from that alone.
    std::vector<ShownLine> Lines(Texts.size());
    for (std::size_t k = 0; k < Texts.size(); ++k)
        Lines[k].Text = Texts[k];
    const std::vector<TidiedHandler> Found = FindTidiedHandlers(Lines);
    ASSERT_EQ(Found.size(), 2u);
    EXPECT_EQ(Found[0].Name, "Character0 ACTION");
    EXPECT_EQ(Found[0].Begin, 2u);
    EXPECT_EQ(Found[0].End, 5u);
    EXPECT_EQ(Found[1].Name, "Sprite HITS");
    EXPECT_EQ(Found[1].Begin, 9u);
    EXPECT_EQ(Found[1].End, 10u); // DEFINES begins with DEFINE
}

// Each handler is checked on its own and reported by name; a handler count
// that differs parts at the first handler without a counterpart.
TEST(ControlFlow, ReportsEachHandlerThatParts) {
    const Listing Raw{"Author: X",   Separator,       "NAME Character0",
                      "DEFINE TYPE", "DEFINE ACTION", "0100: FLIP",
                      "0106: END",   "DEFINE HITS",   "0107: FLIP",
                      "010D: END",   Separator,       "NAME Character1",
                      "DEFINE TYPE", "DEFINE HITS",   "0200: IF NOT KEY GOTO 0x0206",
                      "0205: END",   "0206: END"};
    // The ACTION handler matches the raw one. The HITS handler of Character0 has its FLIP and END
    // in the wrong order, and that of Character1 keeps the NOT that a block should have dropped.
    Listing Tidied{
        "Author: X",     Separator,      "NAME Character0", "",        "DEFINE TYPE", "",
        "DEFINE ACTION", "  FLIP",       "  END",           "",        "DEFINE HITS", "  END",
        "  FLIP",        Separator,      "NAME Character1", "",        "DEFINE TYPE", "",
        "DEFINE HITS",   "  IF NOT KEY", "    END",         "  ENDIF", "  END"};
    FlowVerdict Verdict = CheckControlFlow(Raw, Tidied);
    EXPECT_EQ(Verdict.Handlers, 3u);
    ASSERT_EQ(Verdict.Partings.size(), 2u);
    EXPECT_EQ(Verdict.Partings[0].Name, "Character0 HITS");
    EXPECT_EQ(Verdict.Partings[1].Name, "Character1 HITS");
    // The condition is named without its NOT, so here it holds when KEY does. The raw test then
    // doesn't jump and falls to 0205, while the tidied IF NOT KEY skips its block and goes on
    // after the ENDIF, at 0206.
    EXPECT_EQ(
        Describe(Verdict.Partings[1]),
        "Character1 HITS: at statement 0 (0200: IF NOT KEY GOTO 0x0206): when the condition "
        "holds the code goes on at statement 1 (0205: END), the tidied listing at statement 2 "
        "(0206: END)");

    Tidied.resize(13);
    Verdict = CheckControlFlow(Raw, Tidied);
    // Has to stop the test on failure, since back() on an empty list is undefined.
    ASSERT_FALSE(Verdict.Kept());
    // The HITS handler of Character0 still parts as before, so the missing handler is looked for
    // in the last parting.
    EXPECT_EQ(Verdict.Partings.back().Why, "the tidied listing has 2 handlers, the code 3");
}

// A jump that leaves its handler for a statement of another lands at that
// statement's label line, which the other handler's check holds in place;
// without one, the jump names no place of the listing.
TEST(ControlFlow, AJumpIntoAnotherHandlerFindsItsLabel) {
    const auto Raw = [](const std::string& Target) { return gen::JumpIntoAHitTest(Target); };
    // Character0 does nothing but jump to the label, and Second is the whole ACTION handler of
    // Character1. The same Target text goes into the raw listing and the label's name, so that
    // both mean one offset.
    const auto Tidied = [](const std::string& Target, const Listing& Second) {
        Listing Lines{"Author: X",   Separator, "NAME Character0", "",
                      "DEFINE TYPE", "",        "DEFINE ACTION",   "  GOTO Label" + Target,
                      "  END",       Separator, "NAME Character1", "",
                      "DEFINE TYPE", "",        "DEFINE ACTION"};
        Lines.insert(Lines.end(), Second.begin(), Second.end());
        return Lines;
    };
    EXPECT_TRUE(CheckControlFlow(Raw("0108"),
                                 Tidied("0108", {"  IF HITBY Character5", "", "LABEL Label0108",
                                                 "    FLIP", "  ENDIF", "  END"}))
                    .Kept());
    const FlowVerdict NoLabel = CheckControlFlow(
        Raw("0108"), Tidied("0108", {"  IF HITBY Character5", "    FLIP", "  ENDIF", "  END"}));
    // The parting is told of Character0, whose jump has nowhere to land, although the label is
    // missing from Character1.
    ASSERT_EQ(NoLabel.Partings.size(), 1u);
    EXPECT_EQ(Describe(NoLabel.Partings[0]),
              "Character0 ACTION: \"GOTO Label0108\" jumps to 0x0108, a statement of Character1 "
              "ACTION, where no label line stands");
    // The comparison half of a joined hit test has no line of its own: a
    // label line before the joined line names the hit test's first half.
    const FlowVerdict Joined = CheckControlFlow(
        Raw("0106"), Tidied("0106", {"", "LABEL Label0106", "  IF HITBY Character5", "    FLIP",
                                     "  ENDIF", "  END"}));
    ASSERT_EQ(Joined.Partings.size(), 1u);
    // Here the label line exists but stands in the wrong place, so the parting goes to the handler
    // that holds it and not to the one that jumps.
    EXPECT_EQ(Joined.Partings[0].Name, "Character1 ACTION");
    EXPECT_THAT(Joined.Partings[0].Why, HasSubstr("LABEL Label0106 stands before statement 0"));
}

// A handler of many blocks, more than a handler of a compiled game keeps
// records for at once, is checked whole: kept as tidied, and parted where
// one statement deep in it is shown as another.
TEST(ControlFlow, AHandlerOfManyBlocksIsCheckedWhole) {
    constexpr int Blocks = 2000;
    Listing Raw;
    Listing Tidied;
    for (int k = 0; k < Blocks; ++k) {
        // Blocks lie 8 apart, with the test at the start and FLIP 5 after it. Each test jumps to
        // the start of the next block: the first is at 0x1000 and goes to 0x1008.
        const std::int64_t At = 0x1000 + 8 * std::int64_t{k};
        Raw.push_back(OffsetText(At) + ": IF NOT KEY GOTO 0x" + OffsetText(At + 8));
        Raw.push_back(OffsetText(At + 5) + ": FLIP");
        Tidied.insert(Tidied.end(), {"  IF KEY", "    FLIP", "  ENDIF"});
    }
    // This has to stand exactly where the last block's test jumps: block 1999 starts at 0x4E78 and
    // goes to 0x4E80, which is 0x1000 + 8 * 2000.
    Raw.push_back(OffsetText(0x1000 + 8 * Blocks) + ": END");
    Tidied.push_back("  END");
    EXPECT_TRUE(CheckControlFlow(WithHeader(Raw), WithHeader(Tidied)).Kept());

    // Each block takes three tidied lines, so block 1500 starts at index 4500 and its FLIP is at
    // 4501. The index holds because the header is added only afterwards, by WithHeader.
    Tidied[3 * 1500 + 1] = "    FLOP";
    const FlowVerdict Verdict = CheckControlFlow(WithHeader(Raw), WithHeader(Tidied));
    ASSERT_EQ(Verdict.Partings.size(), 1u);
    EXPECT_EQ(Verdict.Partings[0].Statement, 2u * 1500 + 1);
    EXPECT_THAT(Verdict.Partings[0].Why, HasSubstr("the tidied listing has \"FLOP\" here"));
}

} // namespace
} // namespace vo::tidy

// The byte forms the compile step chooses for a statement without a base
// file, and the findings that stop a listing.
#include "common/ListingText.h"
#include "compile/Compile.h"
#include "compile/StatementForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vo {
namespace {

using compile::ChooseForm;
using compile::Shape;

// Gives the bytes ChooseForm picks for a text. A text without a form is reported here with its
// Problem, and the test goes on, so one bad row does not hide the rows after it.
std::vector<std::uint8_t> FormBytes(std::string_view Text, Variant Of, Shape Wanted) {
    const compile::FormChoice Choice = ChooseForm(Text, Of, Wanted);
    EXPECT_TRUE(Choice.Found) << Text << ": " << Choice.Problem;
    const std::span<const std::uint8_t> Code = Choice.Form.Code();
    // Copied into a vector because Code() gives a span, which owns nothing, and Choice ends with
    // this function.
    return {Code.begin(), Code.end()};
}

// One statement text and the bytes expected for it in both variants. The same text may stand in
// several rows with different shapes, as SCORE(10) does.
struct FormCase {
    std::string_view Text;
    // The shape changes how the code ends: SCORE(10) for the base variant is A9 0A 20 37 1B when
    // Plain and A9 0A 4C 37 1B as a TailCall, where the closing call becomes a jump. Branch adds a
    // conditional branch after the test.
    Shape Wanted;
    std::vector<std::uint8_t> Base; // a branch's displacement left 0
    std::vector<std::uint8_t> E;
};

// The rows fix the choice where several byte forms could serve one text. EVENT(n) masks bits 0 to
// n, so EVENT(0) uses 0x01 and EVENT(3) uses 0x0F. A chance is its high byte over 0x80: 0x04 is
// 3.125%, written 3.12%, and 0x0C is 9.375%, written 9.38%, while 200% is held at 0xFFFF.
TEST(CompileForms, EachTextHasItsStatedCanonicalForm) {
    const std::vector<FormCase> Cases = {
        // The kit's form of a colour has bit 3 set.
        {"FLASH(RED)", Shape::Plain, {0xA9, 0x09, 0x85, 0x69}, {0xA9, 0x09, 0x85, 0x69}},
        {"FLASH(WHITE)", Shape::Plain, {0xA9, 0x0F, 0x85, 0x69}, {0xA9, 0x0F, 0x85, 0x69}},
        {"MOVE(W)", Shape::Plain, {0xA9, 0x02, 0x20, 0xAE, 0x19}, {0xA9, 0x02, 0x20, 0xCA, 0x19}},
        {"MOVE(L)", Shape::Plain, {0xA9, 0x07, 0x20, 0xAE, 0x19}, {0xA9, 0x07, 0x20, 0xCA, 0x19}},
        {"SCORE(10)", Shape::Plain, {0xA9, 0x0A, 0x20, 0x37, 0x1B}, {0xA9, 0x0A, 0x20, 0x51, 0x1B}},
        {"SCORE(10)",
         Shape::TailCall,
         {0xA9, 0x0A, 0x4C, 0x37, 0x1B},
         {0xA9, 0x0A, 0x4C, 0x51, 0x1B}},
        {"SOUND(255)",
         Shape::Plain,
         {0xA9, 0xFF, 0x20, 0x1D, 0x1C},
         {0xA9, 0xFF, 0x20, 0x2C, 0x1C}},
        {"EFFECT(0)", Shape::Plain, {0xA9, 0x00, 0x20, 0x13, 0x1C}, {0xA9, 0x00, 0x20, 0x22, 0x1C}},
        // The first CREATE routine and, for the e variant, its counterpart.
        {"CREATE(Character5)",
         Shape::Plain,
         {0xA0, 0x42, 0xA9, 0x05, 0x20, 0xEB, 0x19},
         {0xA0, 0x42, 0xA9, 0x05, 0x20, 0x07, 0x1A}},
        {"CREATE(Character5,W)",
         Shape::Plain,
         {0xA0, 0x41, 0xA9, 0x05, 0x20, 0xEB, 0x19},
         {0xA0, 0x41, 0xA9, 0x05, 0x20, 0x07, 0x1A}},
        {"CREATE(Character31,SE)",
         Shape::Plain,
         {0xA0, 0x63, 0xA9, 0x1F, 0x20, 0xEB, 0x19},
         {0xA0, 0x63, 0xA9, 0x1F, 0x20, 0x07, 0x1A}},
        {"CREATE(CONTENTS,NE)",
         Shape::TailCall,
         {0xA0, 0x23, 0xA5, 0x1D, 0x4C, 0xEB, 0x19},
         {0xA0, 0x23, 0xA5, 0x1D, 0x4C, 0x07, 0x1A}},
        {"CHANGE(Character1,Character2)",
         Shape::Plain,
         {0xA2, 0x01, 0xA0, 0x02, 0x20, 0x82, 0x19},
         {0xA2, 0x01, 0xA0, 0x02, 0x20, 0x9E, 0x19}},
        {"LOOK(NE)", Shape::Plain, {0x20, 0x18, 0x18}, {0x20, 0xB3, 0x18}},
        // LOOK has no jump form: its call stays a call.
        {"LOOK(F)", Shape::TailCall, {0x20, 0xEA, 0x17}, {0x20, 0x85, 0x18}},
        {"FLIP",
         Shape::Plain,
         {0xB1, 0x58, 0x49, 0x40, 0x91, 0x58},
         {0xB1, 0x58, 0x49, 0x40, 0x91, 0x58}},
        {"KILLVARDEK", Shape::Plain, {0xE6, 0x10}, {0xE6, 0x10}},
        {"END", Shape::Plain, {0x60}, {0x60}},
        {"IF HITBY", Shape::Plain, {0xA5, 0x49}, {0xA5, 0x49}},
        // The load of the contents, not LDY #0x42.
        {"UNKNOWN COMMAND", Shape::Plain, {0xA5, 0x1D}, {0xA5, 0x1D}},
        {"IF NOT KEY", Shape::Branch, {0x20, 0xCB, 0x18, 0xD0, 0}, {0x20, 0xCB, 0x18, 0xD0, 0}},
        {"IF NOT EASTOF", Shape::Branch, {0x20, 0xA5, 0x18, 0x90, 0}, {0x20, 0x3F, 0x19, 0x90, 0}},
        // The short test of bit 7, not the mask 0x80.
        {"IF UserFlag7", Shape::Branch, {0xA5, 0x64, 0x30, 0}, {0xA5, 0x64, 0x30, 0}},
        {"IF UserFlag2",
         Shape::Branch,
         {0xA5, 0x64, 0x29, 0x04, 0xD0, 0},
         {0xA5, 0x64, 0x29, 0x04, 0xD0, 0}},
        {"IF NOT UserFlag0",
         Shape::Branch,
         {0xA5, 0x64, 0x29, 0x01, 0xF0, 0},
         {0xA5, 0x64, 0x29, 0x01, 0xF0, 0}},
        {"IF NOT EVENT(3)",
         Shape::Branch,
         {0xA5, 0x0E, 0x29, 0x0F, 0xD0, 0},
         {0xA5, 0x0E, 0x29, 0x0F, 0xD0, 0}},
        {"IF EVENT(0)",
         Shape::Branch,
         {0xA5, 0x0E, 0x29, 0x01, 0xF0, 0},
         {0xA5, 0x0E, 0x29, 0x01, 0xF0, 0}},
        // The hit value loaded from 0x49, not the constant.
        {"IF NOT HITBY(Character0)", Shape::Branch, {0xA5, 0x49, 0xD0, 0}, {0xA5, 0x49, 0xD0, 0}},
        {"IF NOT CONTENTS Character5", Shape::Branch, {0xC9, 0x05, 0xD0, 0}, {0xC9, 0x05, 0xD0, 0}},
        {"IF NOT MOVING", Shape::Branch, {0xB1, 0x58, 0x10, 0}, {0xB1, 0x58, 0x10, 0}},
        // A percentage is the binary fraction it rounds from.
        {"IF NOT CHANCE(12.5%)",
         Shape::Branch,
         {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x10, 0x85, 0x34, 0x20, 0x43, 0x1D, 0xB0, 0},
         {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x10, 0x85, 0x34, 0x20, 0xE0, 0x1C, 0xB0, 0}},
        {"IF CHANCE(3.12%)",
         Shape::Branch,
         {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x04, 0x85, 0x34, 0x20, 0x43, 0x1D, 0x90, 0},
         {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x04, 0x85, 0x34, 0x20, 0xE0, 0x1C, 0x90, 0}},
        {"IF CHANCE(9.38%)",
         Shape::Branch,
         {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x0C, 0x85, 0x34, 0x20, 0x43, 0x1D, 0x90, 0},
         {0xA9, 0x00, 0x85, 0x33, 0xA9, 0x0C, 0x85, 0x34, 0x20, 0xE0, 0x1C, 0x90, 0}},
        {"IF CHANCE(200%)",
         Shape::Branch,
         {0xA9, 0xFF, 0x85, 0x33, 0xA9, 0xFF, 0x85, 0x34, 0x20, 0x43, 0x1D, 0x90, 0},
         {0xA9, 0xFF, 0x85, 0x33, 0xA9, 0xFF, 0x85, 0x34, 0x20, 0xE0, 0x1C, 0x90, 0}},
    };
    // Both variants are tried with the same text and shape. Where a statement calls a routine the
    // address differs between them, so a mix-up shows; rows without a call, such as FLIP, expect
    // equal bytes.
    for (const FormCase& Case : Cases) {
        EXPECT_EQ(FormBytes(Case.Text, Variant::Base, Case.Wanted), Case.Base) << Case.Text;
        EXPECT_EQ(FormBytes(Case.Text, Variant::E, Case.Wanted), Case.E) << Case.Text;
    }
}

// A text that fits no row must come back with Found false and a Problem that helps the writer: the
// range when a number is too large, or the nearest spelling when the word or operand is wrong.
TEST(CompileForms, TextsNoRowWritesSayWhy) {
    const std::vector<std::pair<std::string_view, std::string_view>> Cases = {
        {"SCORE(300)", "300 is out of range: a value is 0 to 255"},
        {"CHANGE(Character32,Character1)", "Character32 is out of range: characters are 0 to 31"},
        {"CREATE(Character40)", "Character40 is out of range"},
        {"SCROE(10)", "no statement is written so; the nearest is SCORE(n)"},
        {"FLASH(PINK)", "the nearest is FLASH(colour)"},
        // Numbers as the matcher writes them, and nothing else.
        {"SCORE(010)", "no statement is written so"},
        {"CREATE(Character5,curr)", "no statement is written so"},
    };
    for (const auto& [Text, Why] : Cases) {
        const compile::FormChoice Choice = ChooseForm(Text, Variant::Base, Shape::Plain);
        EXPECT_FALSE(Choice.Found) << Text;
        // Searched for as a part of Problem, since several rows give just the piece that matters,
        // such as "the nearest is FLASH(colour)".
        EXPECT_NE(Choice.Problem.find(Why), std::string::npos) << Text << ": " << Choice.Problem;
    }
    // Tests are asked for in the Branch shape, apart from the Plain statements above. Bit 8 is the
    // first value past the range, and the whole message must match.
    const compile::FormChoice Bit = ChooseForm("IF NOT EVENT(8)", Variant::Base, Shape::Branch);
    EXPECT_FALSE(Bit.Found);
    EXPECT_EQ(Bit.Problem, "8 is out of range: a bit is 0 to 7");
    // 250% is above the 200% limit, so the answer names the range of a chance and not a nearest
    // spelling.
    const compile::FormChoice Chance = ChooseForm("IF CHANCE(250%)", Variant::Base, Shape::Branch);
    EXPECT_EQ(Chance.Problem, "a chance is 0% to 200%");
    // 12.5% is found in the table of forms above, but the same value with a trailing zero is not:
    // a number must be spelled exactly as the listing writes it, as with SCORE(010).
    const compile::FormChoice Rounded =
        ChooseForm("IF CHANCE(12.50%)", Variant::Base, Shape::Branch);
    EXPECT_FALSE(Rounded.Found);
}

// One character's ACTION handler with the given lines.
Listing Game(std::string_view Handler) {
    return ReadListingText("Author: TEST\n----------------------------------------\n"
                           "NAME Character0\nDEFINE TYPE\n  Solid\nDEFINE ACTION\n" +
                           std::string(Handler));
}

// A handler body that must not compile, with the place and the reason the first finding must give.
struct FindingCase {
    std::string Handler;
    // Counted from 1 over the whole listing, not within the handler.
    std::size_t Line; // of the first finding
    std::string_view Says;
};

TEST(CompileFindings, EachNamesItsLineAndReason) {
    const std::vector<FindingCase> Cases = {
        {"  SCROE(10)\n  END\n", 7,
         "SCROE(10): no statement is written so; the nearest is SCORE(n)"},
        {"  IF KEY\n    FLIP\n  END\n", 7, "IF with no ENDIF in its handler"},
        // A block's test is named as the line writes it.
        {"  IF KEYS\n    FLIP\n  ENDIF\n  END\n", 7,
         "IF KEYS: no test is written so; the nearest is IF KEY"},
        {"  IF NOT EASTOFF\n    FLIP\n  ENDIF\n  END\n", 7,
         "IF NOT EASTOFF: no test is written so; the nearest is IF NOT EASTOF"},
        {"LABEL Here\n  IF MOVNG GOTO Here\n  END\n", 8,
         "IF MOVNG: no statement is written so; the nearest is IF MOVING"},
        {"  FLIP\n  ELSE\n  END\n", 8, "ELSE with no IF open"},
        {"  FLIP\n  ENDIF\n  END\n", 8, "ENDIF with no IF open"},
        {"  IF KEY\n  ELSE\n  ELSE\n  ENDIF\n  END\n", 9, "a second ELSE in one IF"},
        {"LABEL Patrol\n  FLIP\nLABEL patrol\n  GOTO Patrol\n", 9,
         "label patrol is defined twice (first on line 7)"},
        {"  GOTO Nowhere\n", 7, "label Nowhere is named but never defined"},
        {"  IF KEY GOTO Label0200\n  END\n", 7, "label Label0200 is named but never defined"},
        {"  CHANGE(Character32,Character1)\n  END\n", 7,
         "Character32 is out of range: characters are 0 to 31"},
        {"  SCORE(300)\n  END\n", 7, "300 is out of range: a value is 0 to 255"},
        {"  IF UserFlag!xx\n    FLIP\n  ENDIF\n  END\n", 7,
         "the listing left an operand unrendered"},
        {"  CREATE(Character5,@yy)\n  END\n", 7, "the listing left an operand unrendered"},
        {"  FLIP\n", 7, "the handler ends here without END or a jump"},
        {"", 6, "DEFINE ACTION with no statements: a handler holds at least END"},
        {"  END\nDEFINE HITS\n", 8, "DEFINE HITS with no statements"},
        {"  IF KEY\n    END\n  ENDIF\n", 9, "a place after the handler's last statement"},
    };
    for (const FindingCase& Case : Cases) {
        // Compiled without a base file, so the findings come from the listing alone.
        const CompileResult Result = CompileListing(Game(Case.Handler), Variant::Base);
        // Findings[0] is read below, so a listing that compiles unexpectedly has to end the test
        // here.
        ASSERT_FALSE(Result.Ok()) << Case.Handler;
        // A refused listing gives no bytes at all, not the part compiled before the fault.
        EXPECT_TRUE(Result.Bytes.empty());
        // The first finding is the one compared; a listing may have more after it without failing
        // the test.
        EXPECT_EQ(Result.Findings[0].Line, Case.Line) << Case.Handler;
        EXPECT_NE(Result.Findings[0].Text.find(Case.Says), std::string::npos)
            << Case.Handler << "gives: " << Result.Findings[0].Text;
    }
}

TEST(CompileFindings, MoreThan32CharactersAreRefused) {
    std::string Text = "Author: TEST\n";
    // Counts to 32 inclusive, which makes 33 characters, one more than allowed. They have no
    // handlers, so nothing else in the listing should be at fault.
    for (int c = 0; c <= 32; ++c)
        Text += "----------------------------------------\nNAME Character" + std::to_string(c) +
                "\nDEFINE TYPE\n";
    const CompileResult Result = CompileListing(ReadListingText(Text), Variant::Base);
    // Exactly one finding: the character past the limit must not also be reported for its number,
    // Character32.
    ASSERT_EQ(Result.Findings.size(), 1u);
    EXPECT_EQ(Result.Findings[0].Line, 2u + 32 * 3);
    EXPECT_EQ(Result.Findings[0].Text, "more than 32 characters: a game has characters 0 to 31");
}

// A handler of 7100 FLIPs runs past the top of the base variant's addresses
// (0x5AC0 + 240 + 42600 > 0xFFFF) but fits below the e variant's.
TEST(CompileFindings, CodePastTheTopOfTheAddressesIsRefused) {
    std::string Handler;
    for (int i = 0; i < 7100; ++i)
        Handler += "  FLIP\n";
    // Closes the handler properly, so the missing END cannot be the reason for the refusal.
    Handler += "  END\n";
    const CompileResult Base = CompileListing(Game(Handler), Variant::Base);
    ASSERT_FALSE(Base.Ok());
    EXPECT_EQ(Base.Findings[0].Line, 7u + (0x10000 - 0x5AC0 - 240) / 6);
    EXPECT_NE(Base.Findings[0].Text.find("runs past 0xFFFF, the top of the base variant's"),
              std::string::npos)
        << Base.Findings[0].Text;
    // From 0x4990 the same code ends at 18832 + 240 + 42600 + 1 = 61673, below 65536. The limit
    // therefore depends on the variant's load address and not on a fixed size of file.
    EXPECT_TRUE(CompileListing(Game(Handler), Variant::E).Ok());
}

} // namespace
} // namespace vo

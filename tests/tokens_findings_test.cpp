// What tokenising a listing would lose, found line by line: each finding on
// a small listing, and none on the listings the kit's own files give.
#include "common/ListingText.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"
#include "tokens/TokeniseFindings.h"
#include "tools/CompiledGame.h"
#include "tools/SampleGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace vo;
using Kind = TokeniseFindingKind;
using testing::HasSubstr;

const std::string Sep(SeparatorLine);

// A listing of Sections sections of one short character each, as text; the
// first section's lines are First when given.
std::string Game(std::size_t Sections, const std::string& First = "") {
    const std::string Body = "NAME Thing\n  IF KEY\n    MOVE(N)\n  ENDIF\n  END\n";
    std::string Text = "Author: JO\n" + Sep + "\n";
    for (std::size_t i = 0; i < Sections; ++i)
        Text += (i == 0 && !First.empty() ? First : Body) + Sep + "\n";
    return Text;
}

std::string Describe(const std::vector<TokeniseFinding>& Found) {
    std::string Text;
    for (const TokeniseFinding& F : Found)
        Text += std::to_string(F.Line) + ": " + F.Text + "\n";
    return Text;
}

TEST(TokeniseFindings, EachLossIsFoundAtItsLine) {
    const struct {
        const char* Case;
        std::string Text;
        std::size_t Line;
        Kind Expected;
        const char* Says;
    } Cases[] = {
        {"byte-order mark", std::string(ByteOrderMark) + Game(32), 1, Kind::ByteOrderMark,
         "byte-order mark"},
        {"no author line", "Vardek\n" + Sep + "\n" + Game(32).substr(11 + 41), 1, Kind::AuthorName,
         "does not begin \"Author\""},
        {"long author", "Author: ABCDEFGHIJKLMNOPQ\n" + Game(32).substr(11), 1, Kind::AuthorName,
         "\"ABCDEFGHIJKLMNOP\""},
        {"header line", "Author: JO\nNAME Lost\n" + Game(32).substr(11 + 41), 2, Kind::HeaderLine,
         "not written"},
        {"tab", Game(32, "NAME A\n\tIF KEY\n  END\n"), 4, Kind::Character, "a tab is left out"},
        {"letters outside ASCII", Game(32, "NAME Vard\xC3\xA9k\n"), 3, Kind::Character,
         "\xC3\xA9 (U+00E9) is left out"},
        {"misspelt keyword", Game(32, "NAME A\n  SCROE(10)\n"), 4, Kind::MisspeltKeyword,
         "SCROE( looks like the keyword SCORE( misspelt: it is stored as plain text"},
        {"keyword without its parenthesis", Game(32, "NAME A\n  SOUND 3\n"), 4,
         Kind::MisspeltKeyword,
         "SOUND looks like the keyword SOUND( without its opening parenthesis"},
        {"keyword in small letters", Game(32, "NAME A\n  goto Label1\n"), 4, Kind::MisspeltKeyword,
         "goto looks like the keyword GOTO in another letter case"},
        {"after the 32nd section", Game(32) + "NAME Extra\n\n", 2 + 32 * 6 + 1,
         Kind::AfterLastSection, "this line and the 1 line after it follow the 32nd"},
        {"few sections", Game(5), 2 + 5 * 6, Kind::FewSections,
         "has 5 of a game's 32 section ends (separator lines): every token file ends with 16 "
         "empty sections, so this one reads back with 21 sections, and 16 empty ones at the "
         "end; the other 11 are missing"},
        {"a last section without its separator line, as a decompiled listing ends",
         Game(31) + "NAME Last\n", 2 + 31 * 6 + 1, Kind::LastSectionOpen,
         "the last character has no separator line after it: an empty line will be added at "
         "the end of the last character"},
        {"30 sections and a last one without its separator line", Game(30) + "NAME Last\n",
         2 + 30 * 6 + 1, Kind::FewSections,
         "reads back with 32 sections, the lines after the last separator line making section "
         "31 with an empty line added, and an empty one at the end"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        const std::vector<TokeniseFinding> Found = FindTokeniseLosses(C.Text);
        ASSERT_EQ(Found.size(), 1u) << Describe(Found);
        EXPECT_EQ(Found[0].Line, C.Line);
        EXPECT_EQ(Found[0].Kind, C.Expected);
        EXPECT_THAT(Found[0].Text, HasSubstr(C.Says));
        // Only the empty line a last open section gets lets the save go on unasked.
        EXPECT_EQ(StopsTheSave(Found[0]), C.Expected != Kind::LastSectionOpen);
        // The lines of a listing give the same findings as its text.
        const std::vector<TokeniseFinding> FromLines = FindTokeniseLosses(ReadListingText(C.Text));
        EXPECT_EQ(Describe(FromLines), Describe(Found));
    }
}

// One edit from a keyword is a letter added, left out or changed, or two
// neighbours swapped, at either end or inside; two edits, or a length two
// apart, is another word.
TEST(TokeniseFindings, AMisspeltKeywordIsOneEditFromIt) {
    const struct {
        const char* Word;    // as written in the line
        const char* Keyword; // nullptr: no finding
    } Cases[] = {
        {"SCROE(1)", "SCORE("},      {"CSORE(1)", "SCORE("},  {"SCORR(1)", "SCORE("},
        {"XCORE(1)", "SCORE("},      {"SCOREE(1)", "SCORE("}, {"SCOR(1)", "SCORE("},
        {"CORE(1)", "SCORE("},       {"SSCORE(1)", "SCORE("}, {"ENDFI", "ENDIF"},
        {"KILLVARDE", "KILLVARDEK"}, {"SCRO(1)", nullptr},    {"SCOREXY(1)", nullptr},
        {"SORCE(1)", nullptr},       {"SCORE 1", "SCORE("}, // without its parenthesis, not misspelt
        {"ENDIFXX", nullptr},        {"XENDIFX", nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Word);
        const std::vector<TokeniseFinding> Found =
            FindTokeniseLosses(Game(32, std::string("NAME A\n  ") + C.Word + "\n"));
        if (C.Keyword == nullptr) {
            EXPECT_EQ(Describe(Found), "");
            continue;
        }
        ASSERT_EQ(Found.size(), 1u) << Describe(Found);
        EXPECT_THAT(Found[0].Text, HasSubstr(std::string(" looks like the keyword ") + C.Keyword));
    }
}

// Characters a token file cannot hold are named, the first three told apart
// in order, the rest counted once each however often they come.
TEST(TokeniseFindings, CharactersLeftOutAreToldApartOnce) {
    const std::string Line =
        "  \xC3\xA9\x01\xC3\xA9\xFF\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\xC2\xA3\x01";
    const std::vector<TokeniseFinding> Found =
        FindTokeniseLosses(Game(32, "NAME A\n" + Line + "\n"));
    ASSERT_EQ(Found.size(), 1u) << Describe(Found);
    EXPECT_THAT(Found[0].Text,
                testing::StartsWith("\xC3\xA9 (U+00E9), the control byte 0x01, the byte 0xFF (not "
                                    "UTF-8 text) and 2 other characters are left out"));
}

TEST(TokeniseFindings, AByteOrderMarkKeepsTheAuthorName) {
    VOByteArray Plain, Marked;
    Tokenise(Plain, ReadListingText(Game(32)));
    Tokenise(Marked, ReadListingText(std::string(ByteOrderMark) + Game(32)));
    EXPECT_EQ(Marked, Plain);
}

TEST(TokeniseFindings, WordsNearKeywordsThatAreNoneAreLeftAlone) {
    // Keywords inside words, names, labels, keywords with a parenthesis they
    // do not need, and words far from any keyword.
    const std::string Body = "NAME SCROE\n  FIRED and Animate\n  HITBY(Character3)\n  KEY(\n"
                             "  GOTO Label00F0\n  UNKNOWN COMMAND\n  IF NOT CHANCE(12.5%)\n"
                             "  IF HITBY Character2\n  CREATE(Character1,NORTHOF)\n  Two Four\n";
    EXPECT_EQ(Describe(FindTokeniseLosses(Game(32, Body))), "");
}

// Listings the kit's files give: the sample listing, token files read back,
// and tidied listings of compiled games, which are the listings a user edits
// and saves as token files.
TEST(TokeniseFindings, ListingsOfTheKitsFilesHaveNone) {
    std::ifstream In(std::string(VO_SOURCE_DIR) + "/samples/T.GAME.txt", std::ios::binary);
    const std::string Sample{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(Sample.empty());
    EXPECT_EQ(Describe(FindTokeniseLosses(Sample)), "");
    VOByteArray Token;
    Tokenise(Token, ReadListingText(Sample));
    EXPECT_EQ(Describe(FindTokeniseLosses(Detokenise(Token))), "");

    for (std::uint32_t Seed = 1; Seed <= 40; ++Seed) {
        SCOPED_TRACE(Seed);
        const std::uint8_t Variant = Seed % 2 == 0 ? BaseVariant : EVariant;
        const VOByteArray Object =
            Seed == 1 ? tools::MakeSampleGame(Variant) : tools::MakeCompiledGame(Variant, Seed);
        std::string Text;
        DecodeObject(Object, VariantOfNumber(Variant), {},
                     [&Text](std::string_view Piece) { Text += Piece; });
        for (const TokeniseFinding& F : FindTokeniseLosses(Text)) {
            // The pound sign that marks a colour is outside ASCII, and the
            // last character's section has no separator line after it.
            if ((F.Kind == Kind::Character &&
                 F.Text.starts_with("\xC2\xA3 (U+00A3) is left out")) ||
                F.Kind == Kind::LastSectionOpen)
                continue;
            ADD_FAILURE() << F.Line << ": " << F.Text;
        }
        // Written back and read again, the listing has nothing to lose.
        Tokenise(Token, ReadListingText(Text));
        for (const TokeniseFinding& F : FindTokeniseLosses(Detokenise(Token)))
            ADD_FAILURE() << "read back, " << F.Line << ": " << F.Text;
    }
}

} // namespace

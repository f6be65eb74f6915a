// Reading token files: the keyword table, the author field and the body codes.
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vo {
namespace {

const std::string Sep(SeparatorLine);

// Builds the fixed field that a token file begins with. Name must not be longer than the field,
// since the copy has no bound of its own.
VOByteArray Author(std::string_view Name) {
    VOByteArray Field(AuthorFieldSize, 0);
    std::copy(Name.begin(), Name.end(), Field.begin());
    // A shorter name ends with 13, and the zeros after it are not read as part of it. A name of 16
    // characters fills the field and gets no 13, which would land past the end.
    if (Name.size() < AuthorFieldSize)
        Field[Name.size()] = 13;
    return Field;
}

VOByteArray Concat(VOByteArray Head, const VOByteArray& Tail) {
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
}

TEST(TokenWordsTest, TableMatchesTheFormat) {
    // An ASSERT, because the lines below index up to 171 - 128 = 43, the last of 44 entries.
    ASSERT_EQ(TokenWords.size(), 44u);
    EXPECT_EQ(TokenWords[128 - 128], "NAME");
    EXPECT_EQ(TokenWords[130 - 128], "LOOK(");
    EXPECT_EQ(TokenWords[136 - 128], "ENDIF");
    EXPECT_EQ(TokenWords[139 - 128], "KILLVARDEK");
    EXPECT_EQ(TokenWords[141 - 128], "END");
    EXPECT_EQ(TokenWords[149 - 128], "One");
    EXPECT_EQ(TokenWords[160 - 128], "Animate");
    EXPECT_EQ(TokenWords[171 - 128], "NORTHOF");
    // The only keyword that is a prefix of another is END of ENDIF, and
    // ENDIF has the lower code, so the first match is the longest.
    for (std::size_t a = 0; a < TokenWords.size(); ++a)
        for (std::size_t b = 0; b < TokenWords.size(); ++b)
            if (a != b && TokenWords[b].starts_with(TokenWords[a])) {
                // END is entry 13 and ENDIF entry 8, so a search from the lowest code meets ENDIF
                // first. A repeated or empty keyword would fail here as well, being a prefix of
                // another entry.
                EXPECT_TRUE(TokenWords[a] == "END" && TokenWords[b] == "ENDIF" && b < a);
            }
}

struct DetokeniseCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* Name;
    VOByteArray Data;
    Listing Expected;
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of its raw
// contents.
void PrintTo(const DetokeniseCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Instantiated cases run under Files/DetokeniseTest, so the plain TEST cases of the same name
// below form a suite of their own.
class DetokeniseTest : public ::testing::TestWithParam<DetokeniseCase> {};

TEST_P(DetokeniseTest, GivesTheListing) {
    EXPECT_EQ(Detokenise(GetParam().Data), GetParam().Expected);
}

// The default name matches Author("JO"), which most cases put before their body.
Listing Lines(std::initializer_list<std::string> Body, std::string Name = "JO") {
    Listing Result{"Author: " + Name, Sep};
    Result.insert(Result.end(), Body);
    return Result;
}

// Codes from 200 to 253 stand for Code - 200 spaces: 203 gives three, 200 none, and 253 with 201
// gives 53 + 1 = 54. Code 254 puts out a separator at once, while unfinished text waits for the
// next 13, so abc, 254, def reads as the separator and then abcdef. The case with the Q bytes is
// exactly 16 bytes long, so they are all in the author field and no body follows.
INSTANTIATE_TEST_SUITE_P(
    Files, DetokeniseTest,
    ::testing::Values(
        DetokeniseCase{"Empty", {}, {"Author: ", Sep}},
        DetokeniseCase{"ShortAuthorOnly", {'A', 'B'}, {"Author: AB", Sep}},
        DetokeniseCase{"ExactlyTheAuthorField", Author("JO"), {"Author: JO", Sep}},
        DetokeniseCase{"KeywordLine", Concat(Author("JO"), {128, 32, 'X', 13}), Lines({"NAME X"})},
        DetokeniseCase{"SixteenCharacterNameThenBody",
                       Concat(Author("ABCDEFGHIJKLMNOP"), {'Z', 13}),
                       Lines({"Z"}, "ABCDEFGHIJKLMNOP")},
        DetokeniseCase{
            "NameSkipsUnprintableAndStopsAt13",
            {'A', 0, 'B', 13, 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q'},
            {"Author: AB", Sep}},
        DetokeniseCase{"IgnoredBytesAddNothing",
                       Concat(Author("JO"), {'A', 0, 12, 14, 31, 127, 172, 199, 255, 'B', 13}),
                       Lines({"AB"})},
        DetokeniseCase{"SpaceRunsAnywhereInALine",
                       Concat(Author("JO"), {'A', 203, 'B', 200, 'C', 13, 253, 201, 13}),
                       Lines({"A   BC", std::string(54, ' ')})},
        DetokeniseCase{"TextBeforeASectionEndMovesIntoTheNextLine",
                       Concat(Author("JO"), {'a', 'b', 'c', 254, 'd', 'e', 'f', 13}),
                       Lines({Sep, "abcdef"})},
        DetokeniseCase{"TextWithoutALineEndIsNotShown", Concat(Author("JO"), {'x', 'y', 'z'}),
                       Lines({})},
        DetokeniseCase{"EmptyLines", Concat(Author("JO"), {13, 13}), Lines({"", ""})},
        DetokeniseCase{"EveryTokenCode",
                       Concat(Author("JO"), {128, 136, 141, 13, 160, 149, 171, 13}),
                       Lines({"NAMEENDIFEND", "AnimateOneNORTHOF"})}),
    [](const auto& Info) { return Info.param.Name; });

TEST(DetokeniseTest, StopsAtTheThirtySecondSectionEnd) {
    VOByteArray Data = Author("JO");
    // One round more than the limit: the 33rd a and the q after the loop are complete lines, so
    // only the stop at the 32nd 254 can keep them out.
    for (int i = 0; i < 33; ++i) {
        Data.push_back('a');
        Data.push_back(13);
        Data.push_back(254);
    }
    Data.push_back('q');
    Data.push_back(13);
    Listing Expected = Lines({});
    for (int i = 0; i < 32; ++i) {
        Expected.push_back("a");
        Expected.push_back(Sep);
    }
    EXPECT_EQ(Detokenise(Data), Expected);
}

TEST(DetokeniseTest, EachCodeReadsAsItsKeyword) {
    VOByteArray Data = Author("");
    // A 13 after each code puts every keyword on its own line, which ties a wrong entry to its
    // code.
    for (int Code = 128; Code <= 171; ++Code) {
        Data.push_back(static_cast<std::uint8_t>(Code));
        Data.push_back(13);
    }
    const Listing Result = Detokenise(Data);
    // Two header lines come before the 44 keywords. The loop below indexes by that count, so a
    // shorter result has to stop the test here.
    ASSERT_EQ(Result.size(), 2 + TokenWords.size());
    for (std::size_t i = 0; i < TokenWords.size(); ++i)
        EXPECT_EQ(Result[2 + i], TokenWords[i]);
}

} // namespace
} // namespace vo

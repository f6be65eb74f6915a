// Writing token files: the author field, keywords, indentation and the trailer.
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vo {
namespace {

// Checks the exact bytes Tokenise writes, where a round trip could hide an error made alike in
// writing and reading. A file is a 16-byte author field, the body lines as codes, and a fixed
// 32-byte trailer. Small helpers build the first and last parts, so that a case need only spell
// out the bytes it is about; the body cases cut both parts off before they compare.
const std::string Sep(SeparatorLine);

VOByteArray Trailer() {
    VOByteArray Bytes;
    for (int i = 0; i < 16; ++i) {
        Bytes.push_back(13);
        Bytes.push_back(254);
    }
    return Bytes;
}

// The name is closed by 13 and the rest stays zero; a name of 16 characters fills the field and
// has no 13. Name must not be longer than 16, as the copy does not check.
VOByteArray Field(std::string_view Name) {
    VOByteArray Bytes(16, 0);
    std::copy(Name.begin(), Name.end(), Bytes.begin());
    if (Name.size() < 16)
        Bytes[Name.size()] = 13;
    return Bytes;
}

VOByteArray Cat(std::initializer_list<VOByteArray> Parts) {
    VOByteArray Bytes;
    for (const VOByteArray& Part : Parts)
        Bytes.insert(Bytes.end(), Part.begin(), Part.end());
    return Bytes;
}

VOByteArray Tokenised(const Listing& Lines) {
    // The output starts with stale bytes, so a Tokenise that added to it instead of replacing it
    // would fail each comparison.
    VOByteArray Output{1, 2, 3};
    Tokenise(Output, Lines);
    return Output;
}

// The bytes written for one body line, between the author field and the trailer.
VOByteArray BodyOf(const std::string& Line) {
    const VOByteArray Output = Tokenised({"Author: JO", Sep, Line});
    return {Output.begin() + 16, Output.end() - 32};
}

TEST(TokeniseTest, ExampleListingGivesItsFileByteForByte) {
    const Listing Lines{"Author: JO", Sep, "NAME X", "DEFINE ACTION", "  GOTO 1", Sep};
    // A leading run of n blanks is stored as 200 + n, so the two before GOTO give 202. Text lines
    // end in 13, while a separator line is the single byte 254.
    const VOByteArray Body{128, 32, 'X', 13, 131, 32, 153, 13, 202, 137, 32, '1', 13, 254};
    EXPECT_EQ(Tokenised(Lines), Cat({Field("JO"), Body, Trailer()}));
}

TEST(TokeniseTest, OneLineGivesTheAuthorFieldAndTheTrailer) {
    EXPECT_EQ(Tokenised({"Author: JO"}), Cat({Field("JO"), Trailer()}));
}

struct AuthorCase {
    std::string Line0;
    VOByteArray Field;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing case would be shown as raw bytes.
void PrintTo(const AuthorCase& Case, std::ostream* Out) {
    *Out << ::testing::PrintToString(Case.Line0);
}

class AuthorFieldTest : public ::testing::TestWithParam<AuthorCase> {};

TEST_P(AuthorFieldTest, IsTakenFromLineZero) {
    const VOByteArray Output = Tokenised({GetParam().Line0});
    EXPECT_EQ(VOByteArray(Output.begin(), Output.begin() + 16), GetParam().Field);
}

// The name is read from index 8 when the line begins with "Author" in that very case, whatever the
// two characters between are: "AuthorXYJO" gives JO. It is cut after 16 characters, and a tab in
// it is kept, unlike one in a body line.
INSTANTIATE_TEST_SUITE_P(
    Names, AuthorFieldTest,
    ::testing::Values(AuthorCase{"Author: JO", Field("JO")},
                      AuthorCase{"Author: X", Field("X")}, // a one-character name is kept
                      AuthorCase{"Author: ", Field("")}, AuthorCase{"Author", Field("")},
                      AuthorCase{"author: JO", Field("")}, AuthorCase{"AuthorXYJO", Field("JO")},
                      AuthorCase{"Author: ABCDEFGHIJKLMNOPQRST", Field("ABCDEFGHIJKLMNOP")},
                      AuthorCase{"Author: A\tB", Field("A\tB")}));

struct LineCase {
    std::string Line;
    VOByteArray Bytes;
};

void PrintTo(const LineCase& Case, std::ostream* Out) {
    *Out << ::testing::PrintToString(Case.Line);
}

class BodyLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(BodyLineTest, IsWrittenAsCodes) {
    EXPECT_EQ(BodyOf(GetParam().Line), GetParam().Bytes);
}

// The longer keyword wins: ENDIFEND is 136, 141, not END followed by IF. Only a line that is
// exactly the separator becomes 254; one more dash or blank makes it plain text.
INSTANTIATE_TEST_SUITE_P(
    Lines, BodyLineTest,
    ::testing::Values(LineCase{"   IF KEY GOTO 3", {203, 133, 32, 148, 32, 137, 32, '3', 13}},
                      LineCase{"ENDIF", {136, 13}}, LineCase{"END", {141, 13}},
                      LineCase{"ENDIFEND", {136, 141, 13}},
                      LineCase{"FIRED", {'F', 'I', 161, 13}}, // keywords are found inside words
                      LineCase{"If goto", {'I', 'f', 32, 'g', 'o', 't', 'o', 13}},
                      LineCase{"\tIF", {133, 13}}, // a tab is dropped, not indentation
                      LineCase{"\xC2\xA3"
                               "5",
                               {'5', 13}}, // both bytes of the pound sign dropped
                      LineCase{"A  B", {'A', 32, 32, 'B', 13}}, // only leading blanks are packed
                      LineCase{"     ", {205, 13}}, LineCase{"", {13}}, LineCase{Sep, {254}},
                      LineCase{Sep + "-", Cat({VOByteArray(41, '-'), {13}})},
                      LineCase{Sep + " ", Cat({VOByteArray(40, '-'), {32, 13}})},
                      LineCase{std::string(53, ' ') + "X", {253, 'X', 13}},
                      // Beyond what one space-run code holds, the rest are plain blanks.
                      LineCase{std::string(60, ' ') + "X",
                               Cat({{253}, VOByteArray(7, 32), {'X', 13}})},
                      LineCase{std::string(54, ' '), {253, 32, 13}}));

// Whatever stands at index 1 is dropped, even a NAME line, so both listings must give the same
// bytes.
TEST(TokeniseTest, LineOneIsNotWritten) {
    const VOByteArray WithSeparator = Tokenised({"Author: JO", Sep, "NAME Y"});
    EXPECT_EQ(Tokenised({"Author: JO", "NAME X", "NAME Y"}), WithSeparator);
}

} // namespace
} // namespace vo

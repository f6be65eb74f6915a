// The sample game: the committed files match their generator, and their raw
// listings match the stored golden listing.
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "tools/SampleGame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vo {
namespace {

// VO_SOURCE_DIR has to expand to a string literal; the paths below add their own leading slash.
const std::string SourceDir = VO_SOURCE_DIR;

VOByteArray ReadBytes(const std::string& Path) {
    // Binary mode keeps newline translation from altering bytes. A file that can't be opened gives
    // an empty array, not an error.
    std::ifstream In(Path, std::ios::binary);
    // istreambuf_iterator takes the characters as they are; istream_iterator would skip bytes such
    // as 0x20 as whitespace.
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

Listing ReadLines(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    Listing Lines;
    // getline drops only the newline, so a carriage return would stay in the line and count as a
    // difference. A newline at the end of the file adds no empty line.
    for (std::string Line; std::getline(In, Line);)
        Lines.push_back(Line);
    return Lines;
}

// Compares whole listings and reports the first line that differs.
void ExpectSameListing(const Listing& Actual, const Listing& Expected) {
    for (std::size_t i = 0; i < Actual.size() && i < Expected.size(); ++i) {
        if (Actual[i] != Expected[i]) {
            // One mismatch often shifts the lines after it, so only the first is reported, counted
            // from 1 as editors do.
            ADD_FAILURE() << "first difference at line " << i + 1
                          << ":\n  expected: " << Expected[i] << "\n  actual:   " << Actual[i];
            return;
        }
    }
    // Reached only when the shorter listing is a prefix of the longer, which the loop can't
    // notice.
    EXPECT_EQ(Actual.size(), Expected.size()) << "listings differ in length";
}

TEST(SampleGame, CommittedFilesMatchTheGenerator) {
    EXPECT_EQ(ReadBytes(SourceDir + "/samples/O.GAME"), tools::MakeSampleGame(BaseVariant));
    EXPECT_EQ(ReadBytes(SourceDir + "/samples/eO.GAME"), tools::MakeSampleGame(EVariant));
}

TEST(SampleGame, RawListingMatchesTheGoldenListing) {
    const Listing Golden = ReadLines(SourceDir + "/tests/golden/O.GAME.raw.txt");
    // A missing golden file reads as an empty listing; stopping here keeps it from matching an
    // empty result.
    ASSERT_FALSE(Golden.empty());
    ExpectSameListing(Decompile(ReadBytes(SourceDir + "/samples/O.GAME"), BaseVariant, false),
                      Golden);
}

TEST(SampleGame, EVariantFileGivesTheSameStatements) {
    const Listing Golden = ReadLines(SourceDir + "/tests/golden/O.GAME.raw.txt");
    ASSERT_FALSE(Golden.empty());
    // The golden listing is the base variant's, so the offsets and jump targets shown must agree
    // too.
    ExpectSameListing(Decompile(ReadBytes(SourceDir + "/samples/eO.GAME"), EVariant, false),
                      Golden);
}

TEST(SampleGame, TidiedListingMatchesTheGoldenListing) {
    const Listing Golden = ReadLines(SourceDir + "/tests/golden/O.GAME.txt");
    ASSERT_FALSE(Golden.empty());
    ExpectSameListing(Decompile(ReadBytes(SourceDir + "/samples/O.GAME"), BaseVariant, true),
                      Golden);
    ExpectSameListing(Decompile(ReadBytes(SourceDir + "/samples/eO.GAME"), EVariant, true), Golden);
}

// The two sample files are one game compiled for each variant, so converting
// either gives exactly the other.
TEST(SampleGame, ConvertsToTheOtherVariantAndBack) {
    const VOByteArray Base = ReadBytes(SourceDir + "/samples/O.GAME");
    const VOByteArray E = ReadBytes(SourceDir + "/samples/eO.GAME");
    VOByteArray Output;
    Convert(Output, Base, 0);
    EXPECT_EQ(Output, E);
    // Output still holds the first result, so this also needs Convert to replace old contents
    // rather than append.
    Convert(Output, E, 1);
    EXPECT_EQ(Output, Base);
}

} // namespace
} // namespace vo

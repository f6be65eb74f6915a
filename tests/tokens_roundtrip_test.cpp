// A listing written as a token file and read back.
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vo {
namespace {

// Writes listings with Tokenise, reads the bytes back with Detokenise and compares the result with
// the listing expected. The cases share one made-up game of regular sections and some alter a few
// of its lines by index, so those indexes depend on how the game is laid out. With 32 sections of
// writable characters the listing comes back as it was; with fewer, empty sections from the
// trailer show at its end, and with more, the surplus is lost.
const std::string Sep(SeparatorLine);

Listing ReadBack(const Listing& Lines) {
    VOByteArray File;
    Tokenise(File, Lines);
    return Detokenise(File);
}

// A game listing whose body ends each of its Sections with a separator line.
Listing GameListing(std::string Author, int Sections) {
    // Each section takes 25 lines, its separator included, so section c has its NAME line at index
    // 2 + 25 * c. The tests that write to Lines[2] to Lines[6] change section 0.
    Listing Lines{"Author: " + Author, Sep};
    for (int c = 0; c < Sections; ++c) {
        const std::string N = std::to_string(c);
        for (const std::string& Line : Listing{"NAME Character" + N,
                                               std::string(),
                                               "DEFINE TYPE",
                                               "  Solid",
                                               "  UserFlag" + N,
                                               std::string(),
                                               "DEFINE ACTION",
                                               "  IF KEY",
                                               "    MOVE(N)",
                                               "  ELSE",
                                               "    CREATE(Character" + N + ",EASTOF)",
                                               "  ENDIF",
                                               "  IF NOT CHANCE(fp1Afp00)",
                                               "    GOTO Label" + N,
                                               "  ENDIF",
                                               "  FIRED and Animate",
                                               std::string(),
                                               "LABEL Label" + N,
                                               "  SCORE(10)",
                                               "  END",
                                               std::string(),
                                               "DEFINE HITS",
                                               "  KILLVARDEK",
                                               "  END"})
            Lines.push_back(Line);
        Lines.push_back(Sep);
    }
    return Lines;
}

TEST(TokenRoundTripTest, ThirtyTwoSectionsReadBackUnchanged) {
    const Listing Lines = GameListing("SAMPLE", 32);
    EXPECT_EQ(ReadBack(Lines), Lines);
}

TEST(TokenRoundTripTest, OneCharacterAuthorAndDeepIndentReadBackUnchanged) {
    Listing Lines = GameListing("Z", 32);
    // 53 blanks are the most that one space-run code holds; 54 need the code and one plain blank,
    // and 300 the code and 247 plain blanks.
    Lines[3] = std::string(53, ' ') + "X";
    Lines[4] = std::string(54, ' ') + "Y";
    Lines[5] = std::string(300, ' ') + "END";
    // A line of blanks alone must keep its length too.
    Lines[6] = std::string(70, ' ');
    EXPECT_EQ(ReadBack(Lines), Lines);
}

TEST(TokenRoundTripTest, FewerSectionsGainTrailerPairs) {
    for (const int Sections : {0, 1, 16, 20, 31}) {
        SCOPED_TRACE(Sections);
        Listing Expected = GameListing("JO", Sections);
        // The trailer holds 16 pairs of an empty line and a separator, but reading ends at the
        // 32nd section: 16 sections gain all 16 pairs, 20 gain 12 and 31 gain one.
        for (int i = 0; i < std::min(16, 32 - Sections); ++i) {
            Expected.push_back("");
            Expected.push_back(Sep);
        }
        EXPECT_EQ(ReadBack(GameListing("JO", Sections)), Expected);
    }
}

TEST(TokenRoundTripTest, LinesAfterTheThirtySecondSectionEndAreLost) {
    Listing Lines = GameListing("JO", 32);
    const Listing Expected = Lines;
    Lines.push_back("NAME Extra");
    Lines.push_back(Sep);
    Lines.push_back("END");
    EXPECT_EQ(ReadBack(Lines), Expected);
}

TEST(TokenRoundTripTest, UnwritableBytesAreDroppedAndTheRestKept) {
    Listing Lines = GameListing("J\x01O\xC2\xA3", 32);
    // The pound sign is two bytes in UTF-8, and both must go, as must the tab and 0x7F.
    Lines[2] = "NAME \xC2\xA3Gold\tBar\x7F";
    Listing Expected = GameListing("JO", 32);
    Expected[2] = "NAME GoldBar";
    EXPECT_EQ(ReadBack(Lines), Expected);
}

} // namespace
} // namespace vo

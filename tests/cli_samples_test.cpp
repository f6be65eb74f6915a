// The sample game: its token files list as its listing, and the listing
// tokenises to the token file, byte for byte.
#include "cli/VoCli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace vo::cli {
namespace {

const std::string Samples = std::string(VO_SOURCE_DIR) + "/samples/";

std::string Contents(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    EXPECT_TRUE(In) << Path;
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string RunToStdout(const std::vector<std::string>& Args) {
    std::istringstream In;
    std::ostringstream Out, Err;
    EXPECT_EQ(RunVo(Args, In, Out, Err), 0) << Err.str();
    return Out.str();
}

TEST(SampleGameTest, TokenFilesListAsTheListing) {
    const std::string Listing = Contents(Samples + "T.GAME.txt");
    EXPECT_EQ(RunToStdout({"list", Samples + "T.GAME"}), Listing);
    EXPECT_EQ(RunToStdout({"list", Samples + "eT.GAME"}), Listing);
}

TEST(SampleGameTest, ListingTokenisesToTheTokenFile) {
    EXPECT_EQ(RunToStdout({"tokenise", Samples + "T.GAME.txt", "-o", "-"}),
              Contents(Samples + "T.GAME"));
}

} // namespace
} // namespace vo::cli

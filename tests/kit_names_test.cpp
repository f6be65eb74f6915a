// Names the window works with beside the kit's prefixes: listings saved as
// text, disc names as host file names, and proposals for files whose kind
// the user gave.
#include "common/KitFiles.h"

#include <gtest/gtest.h>

namespace vo {
namespace {

TEST(KitNamesTest, ListingNames) {
    for (const char* Listing : {"T.GAME.txt", "a/b/README.TXT", "x.Txt", ".txt", "O.GAME.txt"})
        EXPECT_TRUE(IsListingName(Listing)) << Listing;
    for (const char* Other : {"T.GAME", "GAME.txt/", "txt", "a.txt/T.GAME", "GAME.text", ""})
        EXPECT_FALSE(IsListingName(Other)) << Other;

    EXPECT_EQ(ListingSourceName("T.GAME.txt"), "T.GAME");
    EXPECT_EQ(ListingSourceName("O.GAME.TXT"), "O.GAME");
    EXPECT_EQ(ListingSourceName("README.md"), "README.md");
    EXPECT_EQ(ListingSourceName(".txt"), "");
    // A listing of an object file is saved as the token file of that name.
    EXPECT_EQ(ProposedTokenName(ListingSourceName("eO.GAME.txt")), "eT.GAME");
}

TEST(KitNamesTest, DiscNamesAsHostNames) {
    EXPECT_EQ(HostFileName("T.GAME"), "T.GAME");
    EXPECT_EQ(HostFileName("T.LEVEL/1"), "T.LEVEL_1");
    EXPECT_EQ(HostFileName("$.a\\b"), "$.a_b");
    EXPECT_EQ(HostFileName("T.\x1b[2J"), "T._[2J");
    EXPECT_EQ(HostFileName(""), "_");
}

TEST(KitNamesTest, ConvertedNameForAGivenVariant) {
    EXPECT_EQ(ProposedConvertedName("O.GAME", Variant::Base), "eO.GAME");
    EXPECT_EQ(ProposedConvertedName("eO.GAME", Variant::E), "O.GAME");
    EXPECT_EQ(ProposedConvertedName("GAME", Variant::Base), "eO.GAME");
    EXPECT_EQ(ProposedConvertedName("o.GAME", Variant::E), "O.o.GAME");
    EXPECT_EQ(Describe(Variant::Base), "base variant");
    EXPECT_EQ(Describe(Variant::E), "e variant");
}

// A converted file's name must not tell the other variant or a token file;
// a name that tells no kind is the user's to choose.
TEST(KitNamesTest, ConvertedNameMismatch) {
    EXPECT_EQ(ConvertedNameMismatch(KindFromName("dir/O.LOOPS"), FileKind::EObject),
              "its name tells an object file (base variant), but the converted file is an "
              "object file (e variant); name it with \"eO.\"");
    EXPECT_EQ(ConvertedNameMismatch(FileKind::Token, FileKind::Object),
              "its name tells a token file, but the converted file is an object file (base "
              "variant); name it with \"O.\"");
    for (const char* Fine : {"eO.LOOPS", "a/O.x/eO.GAME", "LOOPS", "o.LOOPS"})
        EXPECT_EQ(ConvertedNameMismatch(KindFromName(Fine), FileKind::EObject), std::nullopt)
            << Fine;
}

// A token file must not be written under a name that tells an object file,
// nor an object file under one that tells a token file; either token prefix
// suits a token file.
TEST(KitNamesTest, WrittenNameMismatch) {
    EXPECT_EQ(WrittenNameMismatch(KindFromFileName("O.GAME"), FileKind::Token, "the token file"),
              "its name tells an object file (base variant), but the token file is a token "
              "file; name it with \"T.\"");
    EXPECT_EQ(WrittenNameMismatch(FileKind::EToken, FileKind::EObject, "the extracted file"),
              "its name tells a token file (e variant), but the extracted file is an object "
              "file (e variant); name it with \"eO.\"");
    for (const char* Fine : {"T.X", "eT.X", "X", "GAME.txt"})
        EXPECT_EQ(WrittenNameMismatch(KindFromName(Fine), FileKind::Token, "it"), std::nullopt)
            << Fine;
}

// A listing is text: a name that tells a kit file would put it in a game's
// place, unless it is a listing's own name.
TEST(KitNamesTest, ListingNameMismatch) {
    const struct {
        const char* Path;
        const char* Says; // nullptr: the name suits a listing
    } Cases[] = {
        {"O.GAME", "its name tells an object file (base variant), but the listing is text; name "
                   "it \"O.GAME.txt\""},
        {"disc/eO.GAME", "its name tells an object file (e variant), but the listing is text; "
                         "name it \"eO.GAME.txt\""},
        {"T.GAME", "its name tells a token file, but the listing is text; name it "
                   "\"T.GAME.txt\""},
        {"a.txt/eT.X", "its name tells a token file (e variant), but the listing is text; name "
                       "it \"eT.X.txt\""},
        {"O.GAME.txt", nullptr},
        {"dir/T.GAME.TXT", nullptr},
        {"GAME", nullptr},
        {"o.GAME", nullptr},
        {"O.x/GAME", nullptr},
        {"g.ssd:O.GAME", nullptr},
    };
    for (const auto& C : Cases) {
        const std::optional<std::string> Why = ListingNameMismatch(C.Path);
        if (C.Says)
            EXPECT_EQ(Why, std::string(C.Says)) << C.Path;
        else
            EXPECT_EQ(Why, std::nullopt) << C.Path;
    }
}

} // namespace
} // namespace vo

// File kinds by name and --as, and listing text read into lines.
#include "cli/FileKind.h"
#include "cli/ListingText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vo::cli {
namespace {

TEST(FileKindTest, TakesThePrefixOfTheFileNamePart) {
    const struct {
        const char* Path;
        std::optional<FileKind> Kind;
    } Cases[] = {
        {"T.GAME", FileKind::Token},
        {"eT.GAME", FileKind::EToken},
        {"O.GAME", FileKind::Object},
        {"eO.GAME", FileKind::EObject},
        {"/home/u/O.DIR/T.GAME", FileKind::Token},
        {"C:\\games\\T.DIR\\eO.GAME", FileKind::EObject},
        {"T.DIR/GAME", std::nullopt},
        {"a\\b/O.X", FileKind::Object},
        {"t.GAME", std::nullopt},
        {"o.GAME", std::nullopt},
        {"ET.GAME", std::nullopt},
        {"TGAME", std::nullopt},
        {"T", std::nullopt},
        {"", std::nullopt},
        {"T.GAME/", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(KindFromName(Case.Path), Case.Kind) << Case.Path;
}

TEST(FileKindTest, AsNamesAndVariants) {
    EXPECT_EQ(KindFromAsName("T"), FileKind::Token);
    EXPECT_EQ(KindFromAsName("eT"), FileKind::EToken);
    EXPECT_EQ(KindFromAsName("O"), FileKind::Object);
    EXPECT_EQ(KindFromAsName("eO"), FileKind::EObject);
    for (const char* Bad : {"", "t", "o", "T.", "EO", "eo", "object"})
        EXPECT_EQ(KindFromAsName(Bad), std::nullopt) << Bad;

    EXPECT_EQ(VariantOf(FileKind::Object), 0);
    EXPECT_EQ(VariantOf(FileKind::EObject), 1);
    EXPECT_TRUE(IsTokenFile(FileKind::Token));
    EXPECT_TRUE(IsTokenFile(FileKind::EToken));
    EXPECT_FALSE(IsTokenFile(FileKind::Object));
    EXPECT_FALSE(IsTokenFile(FileKind::EObject));
}

TEST(ListingTextTest, SplitsAtLineFeeds) {
    const struct {
        std::string_view Text;
        Listing Lines;
    } Cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r", {"a\r"}},
        {std::string_view("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ReadListingText(Case.Text), Case.Lines) << ::testing::PrintToString(Case.Text);
}

TEST(ListingTextTest, WritesEachLineWithOneLineFeed) {
    EXPECT_EQ(WriteListingText({}), "");
    EXPECT_EQ(WriteListingText({"", "a b", "\xC2\xA3"}), "\na b\n\xC2\xA3\n");
    const Listing Lines{"Author: X", "", "  END"};
    EXPECT_EQ(ReadListingText(WriteListingText(Lines)), Lines);
}

} // namespace
} // namespace vo::cli

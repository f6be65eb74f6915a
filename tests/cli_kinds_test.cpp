// The kit's file-name rules, disc image names, and listing text read into
// lines.
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "common/ReadLimit.h"
#include "disk/ImageRef.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vo {
namespace cli {

namespace {

// The prefix counts only at the start of what follows the last slash or backslash, so T.DIR/GAME
// has no kind although its folder starts with T. and a path ending in a slash leaves an empty
// name, also without a kind. Case matters and the dot is required: ET.GAME and TGAME both give
// nullopt.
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

// Unlike KindFromName, KindFromAsName matches the whole word: the dot that a file name needs makes
// "T." fail here.
TEST(FileKindTest, AsNamesAndVariants) {
    EXPECT_EQ(KindFromAsName("T"), FileKind::Token);
    EXPECT_EQ(KindFromAsName("eT"), FileKind::EToken);
    EXPECT_EQ(KindFromAsName("O"), FileKind::Object);
    EXPECT_EQ(KindFromAsName("eO"), FileKind::EObject);
    for (const char* Bad : {"", "t", "o", "T.", "EO", "eo", "object"})
        EXPECT_EQ(KindFromAsName(Bad), std::nullopt) << Bad;

    EXPECT_EQ(VariantOf(FileKind::Object), Variant::Base);
    EXPECT_EQ(VariantOf(FileKind::EObject), Variant::E);
    EXPECT_EQ(VariantNumber(VariantOf(FileKind::EToken)), 1);
    EXPECT_TRUE(IsTokenFile(FileKind::Token));
    EXPECT_TRUE(IsTokenFile(FileKind::EToken));
    EXPECT_FALSE(IsTokenFile(FileKind::Object));
    EXPECT_FALSE(IsTokenFile(FileKind::EObject));
}

// Proposed names change only the prefix. The token name keeps the variant, so eO.GAME gives
// eT.GAME, while the converted name switches it, so eO.GAME gives O.GAME.
TEST(FileKindTest, ProposedNames) {
    EXPECT_EQ(ProposedTextName("O.GAME"), "O.GAME.txt");
    EXPECT_EQ(ProposedTextName(""), ".txt");
    const struct {
        const char* Loaded;
        const char* Token;
        // Only object files have a converted name; token files and names that tell no kind give
        // nullopt, though ProposedTokenName hands those same names back unchanged.
        std::optional<std::string> Converted;
    } Cases[] = {
        {"O.GAME", "T.GAME", "eO.GAME"},    {"eO.GAME", "eT.GAME", "O.GAME"},
        {"T.GAME", "T.GAME", std::nullopt}, {"eT.GAME", "eT.GAME", std::nullopt},
        {"GAME", "GAME", std::nullopt},     {"", "", std::nullopt},
        {"o.GAME", "o.GAME", std::nullopt},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(ProposedTokenName(Case.Loaded), Case.Token) << Case.Loaded;
        EXPECT_EQ(ProposedConvertedName(Case.Loaded), Case.Converted) << Case.Loaded;
    }
    // The separator stays on the folder, so a file name can be appended directly; a bare name
    // gives an empty folder, not a dot.
    EXPECT_EQ(FolderPart("/home/u/O.GAME"), "/home/u/");
    EXPECT_EQ(FolderPart("C:\\g\\O.GAME"), "C:\\g\\");
    EXPECT_EQ(FolderPart("O.GAME"), "");
}

// An image name is recognised by its ending in any case, and only at the end of the text.
TEST(ImageRefTest, SplitsAfterTheLastImageName) {
    using disk::ImageLayout;
    EXPECT_EQ(disk::ImageLayoutOf("a/GAMES.SSD"), ImageLayout::SingleSided);
    EXPECT_EQ(disk::ImageLayoutOf("x.dsd"), ImageLayout::DoubleSided);
    EXPECT_EQ(disk::ImageLayoutOf("x.ssd.txt"), std::nullopt);
    EXPECT_EQ(disk::ImageLayoutOf("ssd"), std::nullopt);
    const auto Ref = disk::ParseImageRef("d/G.dsd:1:T.GAME");
    ASSERT_TRUE(Ref);
    EXPECT_EQ(Ref->Image, "d/G.dsd");
    EXPECT_EQ(Ref->Side, 1);
    EXPECT_EQ(Ref->Name, "T.GAME");
    // The .ssd of the folder is followed by a slash, so the split comes at b.SSD. Whatever follows
    // the colon is the name, slash included, and Side is -1 when the reference gives none.
    const auto Slashed = disk::ParseImageRef("a.ssd/b.SSD:T.LEVEL/1");
    ASSERT_TRUE(Slashed);
    EXPECT_EQ(Slashed->Image, "a.ssd/b.SSD");
    EXPECT_EQ(Slashed->Side, -1);
    EXPECT_EQ(Slashed->Name, "T.LEVEL/1");
    EXPECT_EQ(disk::ParseImageRef("T.GAME"), std::nullopt);
}

// A line feed, a carriage return or the pair CR LF each ends one line, and an ending at the very
// end starts no further line. So "a\r\r\n" is two lines: the first CR ends "a", then CR LF ends an
// empty one. In "a\n\rb" the order is reversed, so the two bytes are two endings.
TEST(ListingTextTest, SplitsAtLineFeeds) {
    const struct {
        // A view carries its own length, which lets the case with a zero byte reach the reader
        // whole; a plain C string would stop after "x".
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
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"a\rb\n", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r", {"a"}},
        {"\r\r", {"", ""}},
        {std::string_view("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ReadListingText(Case.Text), Case.Lines) << ::testing::PrintToString(Case.Text);
}

// A size is a positive whole number with at most one suffix letter, counted in powers of 1024.
// Twenty nines overflow 64 bits on their own, while 8589934592G overflows through its suffix: 2^33
// times 2^30 is 2^63, one more than a signed 64-bit value holds.
TEST(ReadLimitTest, SizesAndTheVariable) {
    const struct {
        const char* Text;
        std::optional<std::uint64_t> Bytes;
    } Cases[] = {
        {"16M", 16u << 20},
        {"300k", 300u << 10},
        {"2G", std::uint64_t{2} << 30},
        {"1048576", 1u << 20},
        {"1", 1},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"5MB", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"8589934592G", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParseByteSize(Case.Text), Case.Bytes) << Case.Text;
    // A null pointer and text that does not parse both fall back to the default instead of
    // failing.
    EXPECT_EQ(ReadLimitFrom(nullptr), DefaultReadLimit);
    EXPECT_EQ(ReadLimitFrom("junk"), DefaultReadLimit);
    EXPECT_EQ(ReadLimitFrom("64M"), 64u << 20);
    // A size that is no whole number of MiB is shown in exact bytes, not rounded.
    EXPECT_EQ(ShowByteSize(16u << 20), "16 MiB");
    EXPECT_EQ(ShowByteSize(1536), "1536 bytes");
    EXPECT_EQ(ShowByteSize(1), "1 byte");
}

TEST(ListingTextTest, TellsTextFromBinary) {
    // The view's length decides how many bytes are copied, so a case with a zero byte must pass
    // its length explicitly.
    const auto Bytes = [](std::string_view Text) { return VOByteArray(Text.begin(), Text.end()); };
    EXPECT_TRUE(LooksLikeText(Bytes("")));
    EXPECT_TRUE(LooksLikeText(Bytes("Author: X\r\n\tFLASH(\xC2\xA3)\f")));
    EXPECT_FALSE(LooksLikeText(Bytes(std::string_view("NAME\0", 5))));
    // 0x80 can only continue a UTF-8 sequence, so it is invalid as a first byte.
    EXPECT_FALSE(LooksLikeText(Bytes("\x80 X\x0D\xFE"))); // a token file's body
    // 0xCA opens a two-byte UTF-8 sequence, but 0x56 is no continuation byte.
    EXPECT_FALSE(LooksLikeText(Bytes("\xCA\x56")));       // a run of blanks, then V
    EXPECT_FALSE(LooksLikeText(Bytes("\xC2")));           // cut short
}

TEST(ListingTextTest, FindsAControlOrHighByteAnywhereInALongRun) {
    // Runs shorter than the long steps, and long enough for several; the
    // plain bytes around the odd one at each end of the printable range.
    for (const std::size_t Size : {19, 75})
        for (const std::uint8_t Plain : {'A', ' ', '~', '\n'})
            for (const std::uint8_t Odd :
                 {0x00, 0x1F, 0x7F, 0x80, 0x8A, 0xFF, 0x20, 0x7E, 0x09, 0x0A, 0x0B, 0x0D})
                for (std::size_t At = 0; At < Size; ++At) {
                    VOByteArray Text(Size, Plain);
                    // High bytes stand alone among ASCII here, so none can form valid UTF-8. 0x8A
                    // is a line feed with its top bit set, which a check that dropped that bit
                    // would accept.
                    Text[At] = Odd;
                    const bool Printable =
                        Odd == 0x20 || Odd == 0x7E || Odd == 0x09 || Odd == 0x0A || Odd == 0x0D;
                    EXPECT_EQ(LooksLikeText(Text), Printable)
                        << int(Odd) << " at " << At << " of " << Size;
                }
}

TEST(ListingTextTest, LineViewsSplitAsTheLinesAreRead) {
    for (const std::string_view Text :
         {"", "a\nb\n", "a\r\nb\rc\n\nd", "\n\n", "a\r\r\nb", "one line"}) {
        const std::vector<std::string_view> Views = ListingLineViews(Text);
        // The views are copied into a Listing so that both sides compare as the same type.
        EXPECT_EQ(Listing(Views.begin(), Views.end()), ReadListingText(Text)) << Text;
    }
    // A fixed count guards against both functions splitting wrongly in the same way; CR LF counts
    // once.
    EXPECT_EQ(ListingLineViews("a\r\nb\rc").size(), 3u);
}

TEST(ListingTextTest, SplitsAtLineFeedsAnywhereInALongText) {
    // Two line feeds at every pair of places of texts shorter than, as long
    // as and longer than the long steps: the lines between them, the last
    // one only when something follows the last feed.
    for (const std::size_t Size : std::initializer_list<std::size_t>{15, 16, 33, 48, 65})
        for (std::size_t First = 0; First < Size; ++First)
            for (std::size_t Second = First + 1; Second < Size; ++Second) {
                std::string Text(Size, 'x');
                // Varied letters make a line that starts or ends one place off compare unequal,
                // which a run of one letter could hide.
                for (std::size_t k = 0; k < Size; ++k)
                    Text[k] = static_cast<char>('a' + k % 26);
                Text[First] = Text[Second] = '\n';
                // Adjacent feeds give an empty middle line. With Size 15, First 3 and Second 14,
                // the lines have 3 and 10 characters and no third follows.
                Listing Expected{Text.substr(0, First), Text.substr(First + 1, Second - First - 1)};
                if (Second + 1 < Size)
                    Expected.push_back(Text.substr(Second + 1));
                // The views point into Text, so it must stay alive and unchanged until they are
                // compared.
                const std::vector<std::string_view> Views = ListingLineViews(Text);
                EXPECT_EQ(Listing(Views.begin(), Views.end()), Expected)
                    << First << " and " << Second << " of " << Size;
            }
}

TEST(ListingTextTest, WritesEachLineWithOneLineFeed) {
    // No lines give no bytes at all, whereas one empty line gives a lone line feed.
    EXPECT_EQ(WriteListingText({}), "");
    EXPECT_EQ(WriteListingText({"", "a b", "\xC2\xA3"}), "\na b\n\xC2\xA3\n");
    const Listing Lines{"Author: X", "", "  END"};
    // The round trip holds because no line contains a CR or line feed of its own; the empty line
    // and the leading blanks survive.
    EXPECT_EQ(ReadListingText(WriteListingText(Lines)), Lines);
}

} // namespace
} // namespace cli
} // namespace vo

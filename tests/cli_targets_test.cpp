// Writes that respect their target: sidecars written as safely as the data
// beside them, names that clash refused, a listing kept out of disc images,
// and sidecar fields that do not parse named.
#include "CliTestSupport.h"
#include "disk/Catalogue.h"
#include "disk/InfFile.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class Targets : public ScratchFolderTest {
  protected:
    std::string Token() const { return Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"); }
    std::string Image(const std::string& Name, const std::vector<tools::DiscFile>& Files) const {
        return Put(
            Name,
            tools::MakeDiscImage(
                Files, {.DoubleSided = false, .TracksPerSide = 40, .Title = "T", .Trim = false}));
    }
};

// The sidecar of -o FILE replaces a link planted under its name; the file
// the link named stays as it was.
TEST_F(Targets, AnExtractedSidecarReplacesALinkNotWhatItNames) {
    const std::string Data = Token();
    const std::string Disc =
        Image("GAMES.ssd", {{'T', "GAME", 0x1900, 0x1900, VOByteArray(Data.begin(), Data.end())}});
    fs::create_directory(PathOf("out"));
    const std::string Victim = Put("victim", "keep me");
    fs::create_symlink(Victim, PathOf("out/T.GAME.inf"));

    const RunResult R = Run({"extract", Disc + ":T.GAME", "-o", PathOf("out/T.GAME")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(Contents(Victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(PathOf("out/T.GAME.inf")));
    EXPECT_THAT(Contents(PathOf("out/T.GAME.inf")),
                testing::MatchesRegex("T\\.GAME 001900 001900 000[0-9A-F]{3}\n"));
    EXPECT_EQ(Contents(PathOf("out/T.GAME")), Data);
}

// A catalogue holding $.x and $.x.inf: in either order, the file whose name
// is the other's sidecar is not written over it, and the run says so.
TEST_F(Targets, AFileNamedAsAnothersSidecarIsReportedNotWrittenOver) {
    const tools::DiscFile Plain{'$', "x", 0x1000, 0x1000, {1, 2, 3}};
    const tools::DiscFile Named{'$', "x.inf", 0x2000, 0x2000, {'o', 'o', 'p', 's'}};
    for (const auto& Files :
         {std::vector<tools::DiscFile>{Plain, Named}, std::vector<tools::DiscFile>{Named, Plain}}) {
        const std::string Disc = Image("CLASH.ssd", Files);
        const std::string Out = PathOf("out" + std::to_string(Files[0].Load));
        const RunResult R = Run({"extract", Disc, "--out-dir", Out});
        EXPECT_EQ(R.Code, 1);
        EXPECT_THAT(R.Err, HasSubstr("was already written, by another file of the image or its "
                                     "sidecar"));
        // What is there is one file's data or sidecar, whole, never a mix:
        // x.inf is the sidecar of x, or x is not there.
        const std::string Sidecar = Contents(Out + "/x.inf");
        if (fs::exists(Out + "/x"))
            EXPECT_EQ(Sidecar, "$.x 001000 001000 000003\n");
        else
            EXPECT_EQ(Sidecar, "oops");
    }
}

// A listing is text, which no disc image holds: -o IMAGE:NAME is refused
// with the reason, and no host file of that name is made.
TEST_F(Targets, AListingIsNotWrittenAsAFileOfAnImage) {
    const std::string Disc = Image("g.ssd", {});
    const std::string Before = Contents(Disc);
    Put("T.GAME", Token());
    const RunResult R = Run({"list", PathOf("T.GAME"), "-o", Disc + ":T.LIST"});
    EXPECT_EQ(R.Code, 2);
    EXPECT_THAT(R.Err, HasSubstr(Disc + ":T.LIST: names a file of a disc image, but a listing is "
                                        "text"));
    EXPECT_FALSE(fs::exists(Disc + ":T.LIST"));
    EXPECT_EQ(Contents(Disc), Before);
}

// Sidecar fields that do not parse are an error naming the field; the image
// stays as it was.
TEST_F(Targets, SidecarFieldsThatDoNotParseAreNamed) {
    const struct {
        const char* Line;
        const char* Says;
    } Cases[] = {
        {"T.LEVEL 1900 zz", "its exec address \"zz\" is not a hexadecimal number"},
        {"T.LEVEL FFFFFFFF 1900", "its load address \"FFFFFFFF\" does not fit a catalogue entry"},
        {"T.LEVEL 1900 1900 100 LOCKED junk",
         "its field \"junk\" after the numbers is neither the lock flag"},
    };
    const std::string Disc = Image("GAMES.ssd", {});
    const std::string Before = Contents(Disc);
    Put("LEVEL", Token());
    for (const auto& C : Cases) {
        Put("LEVEL.inf", std::string(C.Line) + "\n");
        const RunResult R = Run({"put", Disc, PathOf("LEVEL")});
        EXPECT_EQ(R.Code, 1) << C.Line;
        EXPECT_THAT(R.Err, testing::StartsWith("vo: " + PathOf("LEVEL.inf") + ": " + C.Says))
            << C.Line;
        EXPECT_EQ(Contents(Disc), Before) << C.Line;
    }
    // What does parse is taken: the lock flag in any case, KEY=VALUE passed
    // over, FFxxxx kept as the filing system keeps it.
    Put("LEVEL.inf", "T.LEVEL FF1900 FF1900 100 LOCKED CRC=1234\n");
    const RunResult R = Run({"put", Disc, PathOf("LEVEL")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const std::string After = Contents(Disc);
    const disk::Catalogue Cat = disk::ReadCatalogue(VOByteArray(After.begin(), After.end()),
                                                    disk::ImageLayout::SingleSided);
    const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, "T.LEVEL", -1);
    ASSERT_NE(Entry, nullptr);
    EXPECT_TRUE(Entry->Locked);
    EXPECT_EQ(Entry->Load, 0x31900u);
}

// A kit file is not written under a name that tells another kind, unless
// --force: neither over a compiled game in an image nor as a new host file.
TEST_F(Targets, NoKitFileIsWrittenUnderANameOfAnotherKind) {
    const std::string Data = Token();
    const std::string Disc =
        Image("GAMES.ssd", {{'T', "GAME", 0x1900, 0x1900, VOByteArray(Data.begin(), Data.end())},
                            {'$', "O.GAME", 0x5AC0, 0x5AC0, VOByteArray(300, 0x60)}});
    const std::string Before = Contents(Disc);
    const std::string TokenPath = Put("T.GAME", Data);
    const std::string Listing = PathOf("T.GAME.txt");
    ASSERT_EQ(Run({"list", TokenPath, "-o", Listing}).Code, 0);
    const struct {
        std::vector<std::string> Args;
        std::string Target; // must not be made, or is the image, unchanged
        std::string Says;
    } Cases[] = {
        {{"tokenise", Listing, "-o", Disc + ":O.GAME"},
         Disc,
         ":O.GAME: its name tells an object file (base variant), but the token file is a token "
         "file; name it with \"T.\", or give --force"},
        {{"tokenise", Listing, "-o", PathOf("O.X")},
         PathOf("O.X"),
         "O.X: its name tells an object file (base variant), but the token file is a token file"},
        {{"put", Disc, TokenPath, "--as", "O.GAME"},
         Disc,
         "O.GAME: its name tells an object file (base variant), but " + TokenPath +
             " is a token file"},
        {{"extract", Disc + ":T.GAME", "-o", PathOf("eO.GAME")},
         PathOf("eO.GAME"),
         "eO.GAME: its name tells an object file (e variant), but " + Disc +
             ":T.GAME is a token file"},
    };
    for (const auto& C : Cases) {
        const RunResult R = Run(C.Args);
        EXPECT_EQ(R.Code, 2) << C.Args[0];
        EXPECT_THAT(R.Err, HasSubstr(C.Says)) << C.Args[0];
        if (C.Target == Disc)
            EXPECT_EQ(Contents(Disc), Before) << C.Args[0];
        else
            EXPECT_FALSE(fs::exists(C.Target)) << C.Args[0];
    }
    // A name of the same kind, of either token prefix, is written, and so is
    // any name with --force.
    EXPECT_EQ(Run({"tokenise", Listing, "-o", PathOf("eT.X")}).Code, 0);
    for (const auto& C : Cases) {
        std::vector<std::string> Forced = C.Args;
        Forced.push_back("--force");
        const RunResult R = Run(Forced);
        EXPECT_EQ(R.Code, 0) << C.Args[0] << ": " << R.Err;
    }
    EXPECT_EQ(Contents(PathOf("O.X")), Contents(PathOf("eT.X")));
}

// A listing is text: under a name that tells a kit file it would replace a
// game, so it is refused unless --force, and the file stays byte for byte.
TEST_F(Targets, NoListingIsWrittenOverAKitFile) {
    const std::string Samples = std::string(VO_SOURCE_DIR) + "/samples/";
    const std::string Game = Put("O.GAME", Contents(Samples + "O.GAME"));
    const std::string Source = Put("eT.GAME", Token());
    const RunResult Printed = Run({"list", Game});
    ASSERT_EQ(Printed.Code, 0) << Printed.Err;
    const struct {
        std::string Target;
        std::string Says;
    } Cases[] = {
        {Game, "O.GAME: its name tells an object file (base variant), but the listing is text; "
               "name it \"O.GAME.txt\", or give --force to write it under this name"},
        {Source, "eT.GAME: its name tells a token file (e variant), but the listing is text; "
                 "name it \"eT.GAME.txt\", or give --force"},
        {PathOf("eO.NEW"), "eO.NEW: its name tells an object file (e variant)"},
    };
    for (const auto& C : Cases) {
        const bool Existed = fs::exists(C.Target);
        const std::string Before = Existed ? Contents(C.Target) : "";
        const RunResult R = Run({"list", Game, "-o", C.Target});
        EXPECT_EQ(R.Code, 2) << C.Target;
        EXPECT_THAT(R.Err, HasSubstr(C.Says)) << C.Target;
        EXPECT_EQ(R.Out, "") << C.Target;
        if (Existed)
            EXPECT_EQ(Contents(C.Target), Before) << C.Target;
        else
            EXPECT_FALSE(fs::exists(C.Target)) << C.Target;

        const RunResult Forced = Run({"list", Game, "-o", C.Target, "--force"});
        EXPECT_EQ(Forced.Code, 0) << C.Target << ": " << Forced.Err;
        EXPECT_EQ(Contents(C.Target), Printed.Out) << C.Target;
        Put("O.GAME", Contents(Samples + "O.GAME"));
    }
    // A listing's own name, any name that tells no kind, and standard output
    // are written as before.
    for (const std::string Fine : {"O.GAME.txt", "GAME.TXT", "listing"}) {
        const RunResult R = Run({"list", Game, "-o", PathOf(Fine)});
        EXPECT_EQ(R.Code, 0) << Fine << ": " << R.Err;
        EXPECT_EQ(Contents(PathOf(Fine)), Printed.Out) << Fine;
    }
    EXPECT_EQ(Run({"list", Game, "-o", "-"}).Out, Printed.Out);
}

// The name tells the kind, whatever the bytes: a token file that happens to
// be text is listed, with a warning; a listing's own name still refuses.
TEST_F(Targets, ANameThatTellsAKitKindIsReadAsThatKind) {
    Put("T.X", "Y#1");
    const RunResult R = Run({"list", PathOf("T.X")});
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(R.Err, "vo: " + PathOf("T.X") +
                         ": warning: its bytes look like a listing (text), but its name tells a "
                         "token file, and it is listed as one\n");
    EXPECT_THAT(R.Out, testing::StartsWith("Author: Y#1\n"));

    Put("T.X.txt", "Author: \n");
    EXPECT_EQ(Run({"list", PathOf("T.X.txt")}).Code, 2);

    // A folder holds many files: --out-dir lists them.
    fs::create_directory(PathOf("games"));
    const RunResult Folder = Run({"list", PathOf("games")});
    EXPECT_EQ(Folder.Code, 2);
    EXPECT_THAT(Folder.Err, testing::StartsWith("vo: " + PathOf("games") +
                                                ": a folder, whose files each have a listing: vo "
                                                "list --out-dir DIR " +
                                                PathOf("games") + " writes them all into DIR\n"));
}

// Without -o, tokenise and convert write to standard output unless it is a
// terminal, where they ask for -o.
TEST_F(Targets, KitFilesGoToStandardOutputWhenItIsNoTerminal) {
    const std::string Listing = Put("GAME.txt", "Author: ME\n" + std::string(40, '-') + "\n");
    const std::string Object =
        Put("O.GAME", Contents(std::string(VO_SOURCE_DIR) + "/samples/O.GAME"));
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"tokenise", Listing},
                                                 std::vector<std::string>{"convert", Object}}) {
        const RunResult Piped = Run(Args);
        EXPECT_EQ(Piped.Code, 0) << Piped.Err;
        std::vector<std::string> Dashed = Args;
        Dashed.insert(Dashed.end(), {"-o", "-"});
        EXPECT_EQ(Piped.Out, Run(Dashed).Out) << Args[0];
        EXPECT_FALSE(Piped.Out.empty());

        std::istringstream In;
        std::ostringstream Out, Err;
        EXPECT_EQ(RunVo(Args, In, Out, Err, true), 2);
        EXPECT_EQ(Out.str(), "");
        EXPECT_THAT(Err.str(), testing::StartsWith("vo: missing option -o (or --out-dir DIR); "
                                                   "-o - writes the bytes to standard output"));
    }
}

} // namespace
} // namespace vo::cli

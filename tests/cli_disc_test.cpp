// Editing a game on its disc with vo: files put into images and extracted
// with their sidecars, kit files written into images with -o IMAGE:NAME,
// refusals that leave the image as it was, and tokenise's findings.
#include "CliTestSupport.h"
#include "disk/Catalogue.h"
#include "disk/InfFile.h"
#include "disk/Mmb.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <numeric>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;

// The values wrap at 256, as From is a std::uint8_t: Counting(300, 1) runs 1 to 255, then 0, then
// 1 to 44. Two blocks of one size with different From differ in every byte, so a test can tell
// which of them it reads back.
VOByteArray Counting(std::size_t Size, std::uint8_t From) {
    VOByteArray Bytes(Size);
    std::iota(Bytes.begin(), Bytes.end(), From);
    return Bytes;
}

// Text from Contents or from a run's output is turned into the bytes the disk functions take; the
// length comes from the string, so zero bytes inside it are kept.
VOByteArray Bytes(const std::string& Text) {
    return {Text.begin(), Text.end()};
}

// The fixture for tests that change images. Each test works in its scratch folder: Sample brings
// an image there, EntryOf reads back what a command wrote without going through vo, and
// Temporaries shows whether a command left a working file behind.
class Disc : public ScratchFolderTest {
  protected:
    // Copies the sample into the scratch folder and returns the copy's path. The commands under
    // test write images in place, so they must be given this copy and not the file in the source
    // tree.
    std::string Sample(const std::string& Name) const {
        return Put(Name, Contents(std::string(VO_SOURCE_DIR) + "/samples/" + Name));
    }
    // The catalogue entry of Name in the image at Path.
    static disk::CatalogueEntry EntryOf(const std::string& Path, std::string_view Name,
                                        int Side = -1) {
        // The image is read afresh on each call, so the entry is the one on the disc after the
        // last command. A catalogue problem fails the test but reading goes on; a missing entry
        // throws, since there is nothing to return and gtest's ASSERT macros need a function
        // returning void.
        const VOByteArray Image = Bytes(Contents(Path));
        // The layout comes from the end of the path alone, in lower case: anything but ".dsd" is
        // read as single-sided, so name double-sided test images accordingly.
        const auto Cat =
            disk::ReadCatalogue(Image, Path.ends_with(".dsd") ? disk::ImageLayout::DoubleSided
                                                              : disk::ImageLayout::SingleSided);
        for (const auto& Problem : Cat.Problems)
            ADD_FAILURE() << Problem.Text;
        // With Side left at -1 the search is not tied to side 0: the tests below find eO.GAME on
        // side 1 of GAMES.dsd that way. Pass a side where the test must prove which one was
        // written.
        const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, Name, Side);
        if (!Entry)
            throw std::runtime_error("no " + std::string(Name) + " in " + Path);
        // Copied out, because the catalogue it was found in ends with this call.
        return *Entry;
    }
    // Names starting with ".vo-" are taken as vo's own working files. An empty result after a
    // refused or failed command shows that it cleaned up after itself; if vo's prefix changes,
    // this must change too, or the checks pass without testing anything.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> Names;
        for (const std::string& Name : Entries())
            if (Name.starts_with(".vo-"))
                Names.push_back(Name);
        return Names;
    }
};

// Goes round in a circle: host files into the image, out again with their sidecars, and back in
// from those. The host name LEVEL differs from the sidecar's T.LEVEL on purpose, to show that the
// sidecar names the disc file.
TEST_F(Disc, PutThenExtractGivesTheSameBytesAndSidecar) {
    const std::string Image = Sample("GAMES.ssd");
    const std::string Data = Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME");
    fs::create_directory(PathOf("mine"));
    Put("mine/LEVEL", Data);
    Put("mine/LEVEL.inf", "T.LEVEL FF1A00 1A03 4C0 L\n");
    Put("mine/eO.NEW", Contents(std::string(VO_SOURCE_DIR) + "/samples/eO.GAME"));
    RunResult R = Run({"put", Image, PathOf("mine/LEVEL"), PathOf("mine/eO.NEW")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(R.Out, "");

    // The sidecar's addresses and lock; for eO.NEW, without one, the load
    // address of an e-variant object file.
    const disk::CatalogueEntry Level = EntryOf(Image, "T.LEVEL");
    // The catalogue keeps 18 bits of an address, so the sidecar's FF1A00 becomes 31A00: the low
    // two bits of FF are kept above 1A00. The extracted sidecar below therefore reads 031A00 and
    // not FF1A00.
    EXPECT_EQ(Level.Load, 0x31A00u);
    EXPECT_EQ(Level.Exec, 0x1A03u);
    EXPECT_TRUE(Level.Locked);
    // The name has two characters before its dot, so "eO" is no directory letter: the file goes
    // into the root directory $ under the whole name eO.NEW.
    EXPECT_EQ(EntryOf(Image, "$.eO.NEW").Load, 0x4990u);
    EXPECT_EQ(EntryOf(Image, "$.eO.NEW").Exec, 0x4990u);

    R = Run({"extract", Image + ":T.LEVEL", Image + ":eO.NEW", "--out-dir", PathOf("out")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(Contents(PathOf("out/T.LEVEL")), Data);
    // Sidecars are written in one form whatever was read: six hexadecimal digits for each number
    // and the full name with its directory. The length 4C0 given above comes back as 0004C0.
    EXPECT_EQ(Contents(PathOf("out/T.LEVEL.inf")), "T.LEVEL 031A00 001A03 0004C0 L\n");
    EXPECT_EQ(Contents(PathOf("out/eO.NEW")), Contents(PathOf("mine/eO.NEW")));
    EXPECT_EQ(Contents(PathOf("out/eO.NEW.inf")), "$.eO.NEW 004990 004990 000251\n");

    // Put back from the extracted file and its sidecar, the image is the same
    // but for its cycle number.
    const std::string Before = Contents(Image);
    // T.LEVEL is locked by now, from the L in its sidecar, so replacing it takes --force.
    R = Run({"put", Image, PathOf("out/T.LEVEL"), "--force"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    std::string After = Contents(Image);
    ASSERT_EQ(After.size(), Before.size());
    // Offset 260 is byte 4 of the second catalogue sector, the cycle number, which changes when
    // the catalogue is written. Copying the old value over lets the whole images be compared with
    // this one byte left out.
    After[256 + 4] = Before[256 + 4];
    EXPECT_EQ(After, Before);

    // -o writes one file and its sidecar; -o - the file alone.
    R = Run({"extract", Image + ":eO.NEW", "-o", PathOf("one")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    // The sidecar takes its file name from the host file, one, but still holds the name on the
    // disc, so the file can be put back under it.
    EXPECT_EQ(Contents(PathOf("one.inf")), "$.eO.NEW 004990 004990 000251\n");
    R = Run({"extract", Image + ":eO.NEW", "-o", "-"});
    EXPECT_EQ(R.Out, Contents(PathOf("mine/eO.NEW")));
}

TEST_F(Disc, AWholeImageIsExtractedASideToAFolder) {
    const std::string Image = Sample("GAMES.dsd");
    const RunResult R = Run({"extract", Image, "--out-dir", PathOf("out")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    // Folders are collected as well as files, which is why "0" and "1" stand in the expected set:
    // each side gets its own folder, straight below out, with no folder named for the image.
    std::set<std::string> Found;
    for (const auto& Entry : fs::recursive_directory_iterator(PathOf("out")))
        Found.insert(fs::relative(Entry.path(), PathOf("out")).string());
    EXPECT_EQ(Found, (std::set<std::string>{"0", "0/O.GAME", "0/O.GAME.inf", "0/T.GAME",
                                            "0/T.GAME.inf", "1", "1/eO.GAME", "1/eO.GAME.inf",
                                            "1/eT.GAME", "1/eT.GAME.inf"}));
    EXPECT_EQ(Contents(PathOf("out/1/eO.GAME")),
              Contents(std::string(VO_SOURCE_DIR) + "/samples/eO.GAME"));
}

// Follows output names of the form IMAGE:NAME and IMAGE:SIDE:NAME through tokenise and convert: a
// new file, a replaced one, and one refused because of its name.
TEST_F(Disc, KitFilesAreWrittenIntoImagesWithOutputNames) {
    const std::string Image = Sample("GAMES.dsd");
    const std::string Listing =
        Put("l.txt", Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME.txt"));
    // A new token file on side 1, with a token file's load address.
    RunResult R = Run({"tokenise", Listing, "-o", Image + ":1:T.NEW"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    // The side is given here as well: a T.NEW written to side 0 by mistake would otherwise be
    // found too.
    EXPECT_EQ(EntryOf(Image, "T.NEW", 1).Load, 0x1900u);
    EXPECT_EQ(Run({"extract", Image + ":1:T.NEW", "-o", "-"}).Out,
              Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"));

    // Read from an image and written into it: the e-variant file on side 1
    // is replaced where it is and keeps its addresses.
    R = Run({"convert", Image + ":O.GAME", "-o", Image + ":eO.GAME"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const disk::CatalogueEntry Converted = EntryOf(Image, "eO.GAME");
    // The output named no side. The entry already on side 1 is the one replaced; a second eO.GAME
    // on side 0 would be wrong.
    EXPECT_EQ(Converted.Side, 1);
    EXPECT_EQ(Converted.Load, 0x4990u);
    // convert turns each variant into the other, so converting the replaced file once more must
    // give the base sample byte for byte.
    EXPECT_EQ(Run({"convert", Image + ":eO.GAME", "-o", "-"}).Out,
              Contents(std::string(VO_SOURCE_DIR) + "/samples/O.GAME"));

    // The kind the disc name tells is checked as a host name's is.
    R = Run({"convert", Image + ":O.GAME", "-o", Image + ":O.COPY"});
    // Converting O.GAME gives the e variant, while O.COPY names the base variant, so the command
    // is refused with code 2.
    EXPECT_EQ(R.Code, 2);
    EXPECT_THAT(R.Err, HasSubstr("its name tells an object file (base variant)"));
}

// Builds a side that is at two limits at once, the number of files and the free sectors, and has
// one locked file, then checks that each refusal, and a dry run, leaves the bytes alone.
TEST_F(Disc, RefusalsLeaveTheImageAsItWas) {
    std::vector<tools::DiscFile> Files;
    // F0 to F30 make 31 files, the most a side's catalogue holds. F3 is the locked one.
    for (int i = 0; i < 31; ++i)
        Files.push_back({'$', std::string("F").append(std::to_string(i)), 0, 0, {1}, 0, i == 3});
    // Seven tracks of ten sectors make 70. The catalogue takes 2, thirty one-byte files take 30
    // and F30 takes 36, which is 68.
    Files[30].Data = Counting(36 * 256, 0); // with the others, 2 sectors are left free
    const std::string Many =
        Put("MANY.ssd", tools::MakeDiscImage(Files, {.TracksPerSide = 7, .Title = "MANY"}));
    const std::string Before = Contents(Many);
    Put("T.BIG", Counting(600, 1));
    Put("T.TOOLONGNAME", Counting(10, 1));
    // Four sectors, one more than F0 could have: replacing it frees its own single sector, which
    // with the 2 left makes the 3 that the message counts.
    Put("F0", Counting(4 * 256, 1));
    // The cases that replace a file by name, F0, F1 and F3, need no new catalogue entry, so they
    // get past the limit of 31 files and reach the check they are for. Code 1 is for what the
    // image does not allow, code 2 for a command that could not work on such an image at all.
    const struct {
        const char* Case;
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } Cases[] = {
        {"31 files",
         {"put", Many, PathOf("T.BIG")},
         1,
         "side 0 holds 31 files, the most its catalogue can hold"},
        {"side full",
         {"put", Many, PathOf("F0")},
         1,
         "side 0 is full: \"$.F0\" needs 4 sectors, and 3 are free"},
        {"locked",
         {"put", Many, PathOf("T.BIG"), "--as", "F3"},
         1,
         "\"$.F3\" is locked: give --force to replace it; the image is unchanged"},
        {"name too long",
         {"put", Many, PathOf("T.TOOLONGNAME")},
         2,
         "at most 7 characters after its directory, this one 11"},
        {"side 1 of a .ssd", {"tokenise", "-", "-o", Many + ":1:T.X"}, 2, "only side 0"},
        {"dry run", {"put", Many, PathOf("T.BIG"), "--as", "F1", "--dry-run"}, 0, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        // Every case gets a listing on standard input, though only the tokenise case reads it.
        const RunResult R = Run(C.Args, "Author: X\n");
        EXPECT_EQ(R.Code, C.Code) << R.Err;
        EXPECT_THAT(R.Err, HasSubstr(C.Says));
        EXPECT_EQ(Contents(Many), Before);
        EXPECT_THAT(Temporaries(), IsEmpty());
    }
    // T.BIG's 600 bytes need 3 sectors, the 2 free ones and the one F1 gives up. These lie
    // together only once the other files have moved down, leaving sectors 67 to 69 at the end; the
    // sector is printed in hexadecimal, so 67 shows as 043.
    EXPECT_EQ(Run({"put", Many, PathOf("T.BIG"), "--as", "F1", "--dry-run"}).Out,
              Many + ":$.F1: would replace the file there with 600 bytes at sector 043, after "
                     "moving the side's files together to make room, load 000000 exec 000000\n");
}

// Runs build/vo with Args in a process whose files may grow to Limit bytes
// at most: the write of a larger file fails part way. Returns the exit code.
int RunWithFileSizeLimit(const std::vector<std::string>& Args, rlim_t Limit) {
    // The steps in the lambda are made in the new process, so the limit and the closed-off
    // standard error do not touch the test program. SIGXFSZ has to be ignored, as by default it
    // kills the process at the limit; ignored, it lets the write fail with an error that vo can
    // handle.
    const pid_t Child = test::StartVoProcess(Args, [Limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit Files{Limit, Limit};
        ::setrlimit(RLIMIT_FSIZE, &Files);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
    });
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // A process ended by a signal gives -1, which no exit code equals, so a crash cannot pass for
    // the expected 1.
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST_F(Disc, AWriteThatFailsPartWayLeavesTheOldImage) {
    // A whole 400-sector image, so that writing it takes more than the limit.
    const std::string Image =
        Put("GAMES.ssd",
            tools::MakeDiscImage({{'T', "GAME", 0x1900, 0x1900, Counting(700, 1), 0, false}},
                                 {.Title = "GAMES", .Trim = false}));
    const std::string Before = Contents(Image);
    Put("T.NEW", Counting(3000, 5));
    // The image is 400 sectors of 256 bytes, 102400 in all, so writing it stops at 16384. Had the
    // command written over the old file directly, its start would already be changed or its end
    // lost; the comparison that follows rules this out.
    EXPECT_EQ(RunWithFileSizeLimit({"put", Image, PathOf("T.NEW")}, 16 * 1024), 1);
    EXPECT_EQ(Contents(Image), Before);
    EXPECT_THAT(Temporaries(), IsEmpty());
    // Without the limit the same command writes it.
    EXPECT_EQ(RunWithFileSizeLimit({"put", Image, PathOf("T.NEW")}, RLIM_INFINITY), 0);
    EXPECT_EQ(EntryOf(Image, "T.NEW").Length, 3000u);
}

// One broken entry must not cost the user the others: the whole-image commands report it, go on
// with T.GAME and end with code 1, while naming the broken file directly reads nothing.
TEST_F(Disc, AnEntryOutsideTheImageIsReportedAndWrittenNowhere) {
    VOByteArray Image =
        tools::MakeDiscImage({{'T', "GAME", 0x1900, 0x1900, Counting(700, 1), 0, false},
                              {'O', "GAME", 0x5AC0, 0x5AC0, Counting(300, 1), 0, false}},
                             {.Title = "CUT"});
    // The byte is the high half of the first entry's length: entries in the second catalogue
    // sector start at its byte 8, and the length is at bytes 4 and 5 of each. 300 is 012C, which
    // becomes 402C, or 16428 bytes in 65 sectors. T.GAME fills sectors 2 to 4, so the data would
    // run from 5 to 69, as the message says.
    Image[256 + 8 + 5] = 0x40; // O.GAME, first in the catalogue, now 16 KiB long
    const std::string Path = Put("CUT.ssd", Image);
    RunResult R = Run({"list", "--out-dir", PathOf("out"), Path});
    EXPECT_EQ(R.Code, 1);
    EXPECT_THAT(R.Err, HasSubstr("\"O.GAME\": data (sectors 5 to 69) runs past the image end"));
    EXPECT_TRUE(fs::exists(PathOf("out/CUT.ssd/T.GAME.txt")));
    EXPECT_FALSE(fs::exists(PathOf("out/CUT.ssd/O.GAME.txt")));
    R = Run({"extract", Path, "--out-dir", PathOf("x")});
    EXPECT_EQ(R.Code, 1);
    EXPECT_TRUE(fs::exists(PathOf("x/T.GAME")));
    EXPECT_FALSE(fs::exists(PathOf("x/O.GAME")));
    R = Run({"list", Path + ":O.GAME"});
    EXPECT_EQ(R.Code, 1);
    EXPECT_THAT(R.Err, HasSubstr("not read: its catalogue entry places its data outside"));
}

// Each listing has exactly one thing to warn of, and the test holds both tokenise and check to the
// same line number and words.
TEST_F(Disc, TokeniseNamesEachFindingWithItsLine) {
    const std::string Sep(40, '-');
    std::string Sections;
    // Three lines a section, 93 in all, with 31 section ends. A case adds one more end to reach
    // the 32 a game has; otherwise the warning about too few would join the one it is for.
    for (int i = 0; i < 31; ++i)
        Sections += "NAME Thing\n  END\n" + Sep + "\n";
    const struct {
        const char* Case;
        std::string Listing;
        const char* Warning;
    } Cases[] = {
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "Author: JO\n" +
             Sep + "\n" + Sections + Sep + "\n",
         "l.txt:1: warning: a byte-order mark"},
        {"tab", "Author: JO\n" + Sep + "\nNAME A\n\tEND\n" + Sep + "\n" + Sections,
         "l.txt:4: warning: a tab is left out"},
        {"letters outside ASCII",
         "Author: JO\n" + Sep + "\nNAME Vard\xC3\xA9k\n" + Sep + "\n" + Sections,
         "l.txt:3: warning: \xC3\xA9 (U+00E9) is left out"},
        {"misspelt keyword",
         "Author: JO\n" + Sep + "\nNAME A\n  SCROE(10)\n" + Sep + "\n" + Sections,
         "l.txt:4: warning: SCROE( looks like the keyword SCORE( misspelt"},
        {"after the 32nd section", "Author: JO\n" + Sep + "\n" + Sections + Sep + "\nNAME X\n",
         "l.txt:97: warning: this line follows the 32nd section end"},
        {"fewer than 32 sections", "Author: JO\n" + Sep + "\n" + Sections,
         "l.txt:95: warning: the listing has 31 of a game's 32 section ends"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        const std::string Listing = Put("l.txt", C.Listing);
        RunResult R = Run({"tokenise", Listing, "-o", PathOf("T.OUT")});
        // A warning does not stop tokenise, which still succeeds; check ends with 1 for the same
        // listing.
        EXPECT_EQ(R.Code, 0);
        // The slash in front makes the match start at the file name, whatever folder the path has
        // before it.
        EXPECT_THAT(R.Err, HasSubstr(std::string(1, '/').append(C.Warning)));
        // One line on standard error means that the expected warning is the only one.
        EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
        // vo check names the same finding.
        const std::string Warning(C.Warning);
        R = Run({"check", Listing});
        EXPECT_EQ(R.Code, 1);
        EXPECT_THAT(R.Out, HasSubstr("  line " + Warning.substr(6, Warning.find(':', 6) - 6) +
                                     ": " + Warning.substr(Warning.find("warning: ") + 9)));
    }
    // vo list of a listing says what it is.
    const RunResult R = Run({"list", PathOf("l.txt")});
    // l.txt still holds the last case's listing. It is refused by its contents, with the command
    // to use instead, and nothing goes to standard output.
    EXPECT_EQ(R.Code, 2);
    EXPECT_THAT(R.Err, HasSubstr("l.txt: a listing (text), not a token or object file: vo "
                                 "tokenise"));
    EXPECT_EQ(R.Out, "");
}

// The output keeps the operand's own name and the path below it: an image becomes a folder with
// one folder for each side, and games/sub stays as it is.
TEST_F(Disc, ConvertAndTokeniseMirrorFoldersAndImagesIntoAnOutputFolder) {
    Sample("GAMES.dsd");
    fs::create_directories(PathOf("games/sub"));
    Put("games/sub/T.GAME.txt", Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME.txt"));
    RunResult R = Run({"convert", "--out-dir", PathOf("out"), PathOf("GAMES.dsd")});
    EXPECT_EQ(R.Code, 0) << R.Err;
    // Each file stays on its side while its name follows its new variant: O.GAME on side 0 becomes
    // 0/eO.GAME, and eO.GAME on side 1 becomes 1/O.GAME.
    EXPECT_EQ(Contents(PathOf("out/GAMES.dsd/0/eO.GAME")),
              Contents(std::string(VO_SOURCE_DIR) + "/samples/eO.GAME"));
    EXPECT_EQ(Contents(PathOf("out/GAMES.dsd/1/O.GAME")),
              Contents(std::string(VO_SOURCE_DIR) + "/samples/O.GAME"));
    R = Run({"tokenise", "--out-dir", PathOf("out"), PathOf("games")});
    EXPECT_EQ(R.Code, 0) << R.Err;
    // The file name loses its .txt when the listing becomes a token file.
    EXPECT_EQ(Contents(PathOf("out/games/sub/T.GAME")),
              Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"));
}

// A catalogue that names T.GAME twice: reading says so, and no write
// reports success with the old bytes left to be read back.
TEST_F(Disc, ANameHeldTwiceIsNamedAndNothingIsWrittenIntoIt) {
    // The two files have one length but different bytes, so a write into either of them would show
    // in the comparison with Before.
    const std::string Image =
        Put("TWICE.ssd",
            tools::MakeDiscImage({{'T', "GAME", 0x1900, 0x1900, Counting(300, 1), 0, false},
                                  {'T', "GAME", 0x1900, 0x1900, Counting(300, 2), 0, false}},
                                 {.Title = "TWICE"}));
    const std::string Before = Contents(Image);
    Put("T.GAME", Counting(50, 9));
    // Each command here would have to choose between the two entries, so all are refused, even rm
    // and lock, which add nothing. The first list is spelt out as a vector to give the braces
    // their type.
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"put", Image, PathOf("T.GAME")},
          {"tokenise", "-", "-o", Image + ":T.GAME"},
          {"rm", Image + ":T.GAME"},
          {"rename", Image + ":T.GAME", "T.OTHER"},
          {"lock", Image + ":T.GAME"}}) {
        SCOPED_TRACE(Args[0]);
        const RunResult R = Run(Args, "Author: X\n");
        EXPECT_EQ(R.Code, 1);
        EXPECT_THAT(R.Err, HasSubstr("entry 0 \"T.GAME\" and entry 1 \"T.GAME\" have one name"));
        EXPECT_THAT(R.Err, HasSubstr("the image is unchanged"));
        EXPECT_EQ(Contents(Image), Before);
    }
    // ls only reads, yet it too ends with 1, so a script notices the double name.
    const RunResult Listed = Run({"ls", Image});
    EXPECT_EQ(Listed.Code, 1);
    EXPECT_THAT(Listed.Err,
                HasSubstr("TWICE.ssd: side 0: entry 0 \"T.GAME\" and entry 1 \"T.GAME\" "
                          "have one name"));
}

// IMAGE:NAME and -o IMAGE:NAME mean one file: here the root name O.GAME,
// which a directory-and-name reading of "O.GAME" does not find.
TEST_F(Disc, ReadingAndWritingANameMeanOneFile) {
    const std::string Object = Contents(std::string(VO_SOURCE_DIR) + "/samples/O.GAME");
    // The file lies in directory $ and its name is the whole of "O.GAME", not GAME in directory O.
    const std::string Image = Put(
        "ROOT.ssd", tools::MakeDiscImage({{'$', "O.GAME", 0x5AC0, 0x5AC0, Bytes(Object), 0, false}},
                                         {.Title = "ROOT"}));
    const std::string EObject =
        Put("eO.GAME", Contents(std::string(VO_SOURCE_DIR) + "/samples/eO.GAME"));
    RunResult R = Run({"convert", EObject, "-o", Image + ":O.GAME"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const VOByteArray After = Bytes(Contents(Image));
    const disk::Catalogue Cat = disk::ReadCatalogue(After, disk::ImageLayout::SingleSided);
    // A write that looked only for GAME in directory O would have added a second entry; one entry,
    // still in $, shows that the file found was the one replaced.
    ASSERT_EQ(Cat.Entries.size(), 1u);
    EXPECT_EQ(Cat.Entries[0].FullName(), "$.O.GAME");
    R = Run({"extract", Image + ":O.GAME", "-o", "-"});
    EXPECT_EQ(R.Out, Object); // converted back from the e variant: the same bytes
    // The name is given in lower case to show that disc names are matched without regard to case.
    EXPECT_EQ(Run({"list", Image + ":o.game"}).Out,
              Run({"list", std::string(VO_SOURCE_DIR) + "/samples/O.GAME"}).Out);
}

// Takes one image through rename, lock, unlock and rm in turn. Each step relies on the names and
// locks left by the one before, so the order matters.
TEST_F(Disc, HousekeepingChangesOneEntryAndReadsBack) {
    const std::string Image = Sample("GAMES.dsd");
    const std::string Original = Contents(Image);
    const VOByteArray Token = Bytes(Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"));
    RunResult R = Run({"rename", Image + ":T.GAME", "T.LEVEL1"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(R.Out + R.Err, "");
    EXPECT_EQ(EntryOf(Image, "T.LEVEL1").Side, 0);
    EXPECT_EQ(Run({"extract", Image + ":T.LEVEL1", "-o", "-"}).Out,
              std::string(Token.begin(), Token.end()));

    // One command changes files on both sides of the image.
    R = Run({"lock", Image + ":T.LEVEL1", Image + ":1:eT.GAME"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_TRUE(EntryOf(Image, "T.LEVEL1").Locked);
    EXPECT_TRUE(EntryOf(Image, "eT.GAME", 1).Locked);
    const std::string Locked = Contents(Image);
    EXPECT_EQ(Run({"lock", Image + ":T.LEVEL1"}).Code, 0);
    // Comparing the whole image also covers the cycle number, so rewriting the same entries would
    // be noticed.
    EXPECT_EQ(Contents(Image), Locked); // already locked: not written

    R = Run({"unlock", Image + ":1:eT.GAME"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_FALSE(EntryOf(Image, "eT.GAME", 1).Locked);
    // eT.GAME had to be unlocked first: without --force, one locked file makes rm refuse the whole
    // command.
    R = Run({"rm", Image + ":1:eT.GAME", Image + ":1:$.eO.GAME"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    R = Run({"ls", Image + ":1"});
    // With no files left, only the 2 catalogue sectors of the 400 are in use.
    EXPECT_EQ(R.Out, "Side 1: \"GAMES\", 400 sectors, 398 free, boot option 0\n"
                     "Name        Length  Load    Exec    Sector\n");
    // T.LEVEL1 is still locked from the earlier step, hence --force.
    R = Run({"rm", Image + ":T.LEVEL1", "--force"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    const VOByteArray Now = Bytes(Contents(Image));
    const disk::Catalogue Cat = disk::ReadCatalogue(Now, disk::ImageLayout::DoubleSided);
    EXPECT_TRUE(Cat.Problems.empty());
    ASSERT_EQ(Cat.Entries.size(), 1u);
    EXPECT_EQ(Cat.Entries[0].FullName(), "O.GAME");
    // Removing files frees their sectors but does not shorten the image.
    EXPECT_EQ(Now.size(), Original.size());
}

TEST_F(Disc, HousekeepingRefusalsLeaveTheImageByteForByte) {
    const std::string Image = Sample("GAMES.dsd");
    // Locked before Before is read, so the comparison is with the image as the cases find it.
    ASSERT_EQ(Run({"lock", Image + ":O.GAME"}).Code, 0);
    const std::string Before = Contents(Image);
    Put("T.NEW", Counting(10, 1));
    // The first two rm cases name T.GAME, which could be removed, ahead of a file that cannot: the
    // image must keep both, so a command does all of its work or none. Code 1 means that the
    // image's contents stand in the way, code 2 that the command itself is wrong. X.ssd is never
    // made, as naming a second image is enough to be refused.
    const struct {
        const char* Case;
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } Cases[] = {
        {"rm locked",
         {"rm", Image + ":T.GAME", Image + ":O.GAME"},
         1,
         "side 0: \"O.GAME\" is locked: give --force to remove it; the image is unchanged"},
        {"rm missing",
         {"rm", Image + ":T.GAME", Image + ":T.NONE"},
         1,
         "no file \"T.NONE\" in the catalogue; the image is unchanged"},
        {"rm on side 1 what side 0 holds",
         {"rm", Image + ":1:T.GAME"},
         1,
         "side 1: no file \"T.GAME\""},
        {"rename locked", {"rename", Image + ":O.GAME", "O.NEW"}, 1, "give --force to rename it"},
        {"rename onto another",
         {"rename", Image + ":T.GAME", "o.game"},
         1,
         "side 0: \"O.GAME\" is there already"},
        {"rename to a bad name",
         {"rename", Image + ":T.GAME", "T.TOOLONGX"},
         2,
         "at most 7 characters"},
        {"rename into another image",
         {"rename", Image + ":T.GAME", PathOf("X.ssd:T.A")},
         2,
         "a file of another image"},
        {"rm in two images",
         {"rm", Image + ":T.GAME", PathOf("X.ssd:T.A")},
         2,
         "give files of one image"},
        {"unlock missing", {"unlock", Image + ":T.NONE"}, 1, "no file \"T.NONE\""},
        {"put on side 2",
         {"put", Image + ":2", PathOf("T.NEW")},
         2,
         "GAMES.dsd:2: a double-sided image has sides 0 and 1 only"},
        {"rm on side 2", {"rm", Image + ":2:T.GAME"}, 2, "sides 0 and 1 only"},
        {"ls side 2", {"ls", Image + ":2"}, 2, "sides 0 and 1 only"},
        {"not a file of an image", {"lock", Image}, 2, "give a file of a disc image"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        const RunResult R = Run(C.Args);
        EXPECT_EQ(R.Code, C.Code) << R.Err;
        EXPECT_THAT(R.Err, HasSubstr(C.Says));
        EXPECT_EQ(Contents(Image), Before);
        EXPECT_THAT(Temporaries(), IsEmpty());
    }
}

// IMAGE:SIDE names one side of a .dsd wherever an image is taken.
TEST_F(Disc, ASideIsNamedWhereverAnImageIsTaken) {
    const std::string Image = Sample("GAMES.dsd");
    // The files below a folder, relative to it, without the side folders, so that the expected
    // sets list files alone.
    const auto FilesIn = [&](const std::string& Folder) {
        std::set<std::string> Found;
        for (const auto& Entry : fs::recursive_directory_iterator(PathOf(Folder)))
            if (Entry.is_regular_file())
                Found.insert(fs::relative(Entry.path(), PathOf(Folder)).string());
        return Found;
    };
    RunResult R = Run({"extract", Image + ":1", "--out-dir", PathOf("x")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    // The side keeps its folder 1 even though it is the only one extracted, so its files land
    // where a whole-image extract puts them.
    EXPECT_EQ(FilesIn("x"),
              (std::set<std::string>{"1/eO.GAME", "1/eO.GAME.inf", "1/eT.GAME", "1/eT.GAME.inf"}));
    R = Run({"list", "--out-dir", PathOf("l"), Image + ":0"});
    ASSERT_EQ(R.Code, 0) << R.Err;
    // list puts the image's name above the side folder, where extract does not.
    EXPECT_EQ(FilesIn("l"),
              (std::set<std::string>{"GAMES.dsd/0/O.GAME.txt", "GAMES.dsd/0/T.GAME.txt"}));
    R = Run({"check", Image + ":1"});
    EXPECT_EQ(R.Code, 0) << R.Err;
    // No line may name a file of side 0.
    EXPECT_THAT(R.Out, testing::Not(HasSubstr(":0:")));
    EXPECT_THAT(R.Out, HasSubstr("GAMES.dsd:1:$.eO.GAME: survives"));
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"check", Image + ":2"},
          {"extract", Image + ":2", "--out-dir", PathOf("y")},
          {"ls", Sample("GAMES.ssd") + ":1"}}) {
        R = Run(Args);
        EXPECT_EQ(R.Code, 2) << Args[0];
        // Either message will do, as the double-sided images and the single-sided one are refused
        // in different words.
        EXPECT_THAT(R.Err,
                    testing::AnyOf(HasSubstr("sides 0 and 1 only"), HasSubstr("only side 0")));
    }
}

// Changes made at once by several vo processes to one image: each holds
// the image's lock, so none is lost.
TEST_F(Disc, HousekeepingAtOnceLosesNoChange) {
    std::vector<tools::DiscFile> Files;
    for (int i = 0; i < 6; ++i)
        Files.push_back({'T', std::string("F").append(std::to_string(i)), 0x1900, 0x1900,
                         Counting(300, 1), 0, false});
    const std::string Image = Put("ONE.ssd", tools::MakeDiscImage(Files, {.Title = "ONE"}));
    Put("T.NEW", Counting(700, 4));
    // Each change is to a different entry, so the result is the same in whatever order the
    // processes get the lock. A process that read the image before another wrote it and saved its
    // own copy afterwards would undo that change, and the set of names below would show it.
    const std::vector<std::vector<std::string>> Changes = {
        {"lock", Image + ":T.F0"},   {"rename", Image + ":T.F1", "T.G1"},
        {"rm", Image + ":T.F2"},     {"put", Image, PathOf("T.NEW")},
        {"lock", Image + ":T.F3"},   {"rename", Image + ":T.F4", "O.G4"},
        {"unlock", Image + ":T.F5"},
    };
    // All are started before the first is waited for, so that they really run at once.
    std::vector<pid_t> Children;
    for (const auto& Args : Changes)
        Children.push_back(test::StartVoProcess(Args, [] {}));
    for (const pid_t Child : Children) {
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    const VOByteArray After = Bytes(Contents(Image));
    const disk::Catalogue Cat = disk::ReadCatalogue(After, disk::ImageLayout::SingleSided);
    EXPECT_TRUE(Cat.Problems.empty());
    // A set, because only the names and locks are compared, not the order of the entries. T.F2 is
    // gone, T.F4 has moved to directory O, and unlocking T.F5, which was not locked, succeeded and
    // changed nothing.
    std::set<std::string> Names;
    for (const disk::CatalogueEntry& Entry : Cat.Entries)
        Names.insert(Entry.FullName() + (Entry.Locked ? " locked" : ""));
    EXPECT_EQ(Names, (std::set<std::string>{"T.F0 locked", "T.G1", "T.NEW", "T.F3 locked", "O.G4",
                                            "T.F5"}));
}

TEST_F(Disc, NewMakesBlankImagesAndReplacesNone) {
    // The sizes are sectors of 256 bytes: 800 make 204800, for the 80 tracks taken when --tracks
    // is not given, and 400 make 102400. A double-sided image of 40 tracks has 400 on each side,
    // so 204800 again. B.SSD shows that the ending may be in capitals.
    const struct {
        std::vector<std::string> Args;
        std::size_t Size;
        const char* Listed;
    } Cases[] = {
        {{"new", PathOf("A.ssd")}, 204800, "Side 0: \"\", 800 sectors, 798 free, boot option 0\n"},
        {{"new", PathOf("B.SSD"), "--tracks", "40", "--title", "MY GAMES", "--boot", "3"},
         102400,
         "Side 0: \"MY GAMES\", 400 sectors, 398 free, boot option 3\n"},
        {{"new", PathOf("C.dsd"), "--tracks", "40"},
         204800,
         "Side 0: \"\", 400 sectors, 398 free, boot option 0\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args[1]);
        const RunResult R = Run(C.Args);
        ASSERT_EQ(R.Code, 0) << R.Err;
        EXPECT_EQ(fs::file_size(C.Args[1]), C.Size);
        EXPECT_THAT(Run({"ls", C.Args[1]}).Out, testing::StartsWith(C.Listed));
    }
    EXPECT_THAT(Run({"ls", PathOf("C.dsd:1")}).Out,
                testing::StartsWith("Side 1: \"\", 400 sectors, 398 free"));
    // What is written into a new image reads back.
    Put("T.GAME", Counting(1000, 3));
    ASSERT_EQ(Run({"put", PathOf("C.dsd:1"), PathOf("T.GAME")}).Code, 0);
    EXPECT_EQ(Run({"extract", PathOf("C.dsd:1:T.GAME"), "-o", "-"}).Out,
              Contents(PathOf("T.GAME")));

    // What is there need not be an image: an existing file of any content is left alone.
    const std::string Kept = Put("D.ssd", "not an image");
    // The first row names its types in full so that the others can be plain braces. The title
    // "THIRTEEN CHAR" has 13 characters, one more than fits.
    for (const auto& [Args, Code, Says] :
         {std::tuple{std::vector<std::string>{"new", Kept}, 1, "exists already"},
          {{"new", PathOf("E.ssd"), "--tracks", "35"}, 2, "40 or 80 tracks"},
          {{"new", PathOf("E.ssd"), "--boot", "x"}, 2, "--boot takes a number"},
          {{"new", PathOf("E.ssd"), "--title", "THIRTEEN CHAR"}, 2, "at most 12"},
          {{"new", PathOf("E.img")}, 2, "ending in .ssd (single-sided) or .dsd"}}) {
        SCOPED_TRACE(Args.back());
        const RunResult R = Run(Args);
        EXPECT_EQ(R.Code, Code);
        EXPECT_THAT(R.Err, HasSubstr(Says));
    }
    EXPECT_EQ(Contents(Kept), "not an image");
    // Three of the refused commands named E.ssd, and none may leave a file there.
    EXPECT_FALSE(fs::exists(PathOf("E.ssd")));
    EXPECT_THAT(Temporaries(), IsEmpty());
}

// An MMB file of three discs: the sample image unlocked, a locked copy,
// and an unformatted place.
class MmbFile : public Disc {
  protected:
    // Each test gets a new file. The bytes 0F, 00 and F0 are the states that ls shows as unlocked,
    // locked and unformatted, and the last list gives the discs in drives 0 to 3 at the start.
    void SetUp() override {
        Disc::SetUp();
        // The sample's bytes are held in a field that hides Disc::Sample, so tests of this fixture
        // cannot call that function by its plain name.
        Sample = Bytes(Contents(std::string(VO_SOURCE_DIR) + "/samples/GAMES.ssd"));
        Path = Put("G.mmb", tools::MakeMmbFile(
                                {{"GAMES", 0x0F, Sample}, {"DEMO", 0x00, Sample}, {"", 0xF0, {}}},
                                {0, 1, 2, 0}));
    }
    // Disc N as the file now holds it, and its catalogue read without a
    // problem.
    disk::Catalogue DiscCatalogue(int N, VOByteArray& Image) const {
        // Read from the file on each call, so it shows what the last command wrote. The disc's
        // bytes go out through Image because a caller needs them as well as the catalogue to read
        // a file's data.
        const VOByteArray File = Bytes(Contents(Path));
        Image = disk::MmbDiscBytes(File, N);
        EXPECT_EQ(Image.size(), disk::MmbDiscSize);
        disk::Catalogue Cat = disk::ReadCatalogue(Image, disk::ImageLayout::SingleSided);
        for (const auto& Problem : Cat.Problems)
            ADD_FAILURE() << Problem.Text;
        return Cat;
    }
    // The file but for disc N's place.
    std::string OtherThan(int N) const {
        // What remains is the index and the other discs. Taken before and after a command and
        // compared, it shows that nothing beyond disc N was written.
        std::string File = Contents(Path);
        File.erase(static_cast<std::size_t>(disk::MmbDiscOffset(N)), disk::MmbDiscSize);
        return File;
    }

    VOByteArray Sample;
    std::string Path;
};

TEST_F(MmbFile, DiscsAreListedAndReadAsImages) {
    RunResult R = Run({"ls", Path});
    ASSERT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(R.Out, "MMB file: 3 discs; drives 0 to 3 start with discs 0, 1, 2, 0\n"
                     "Disc  State        Title\n"
                     "0     unlocked     \"GAMES\"\n"
                     "1     locked       \"DEMO\"\n"
                     "2     unformatted  \"\"\n");
    const std::string Image = Put("GAMES.ssd", Sample);
    // Disc 1 is locked, which forbids writing but not reading: it lists just as the same image
    // does on its own.
    EXPECT_EQ(Run({"ls", Path + ":1"}).Out, Run({"ls", Image}).Out);
    EXPECT_EQ(Run({"list", Path + ":1:O.GAME"}).Out, Run({"list", Image + ":O.GAME"}).Out);
    R = Run({"extract", Path + ":0", "--out-dir", PathOf("out")});
    ASSERT_EQ(R.Code, 0) << R.Err;
    // A disc in an MMB file has a single side, so its files go straight into the output folder.
    EXPECT_EQ(Contents(PathOf("out/eO.GAME")),
              Contents(std::string(VO_SOURCE_DIR) + "/samples/eO.GAME"));
    R = Run({"check", Path + ":0:T.GAME"});
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_THAT(R.Out, HasSubstr("G.mmb:0:T.GAME: survives being written back"));
}

TEST_F(MmbFile, WritesChangeOneDiscAndReadBack) {
    const std::string Listing = Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME.txt");
    const std::string Token = Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME");
    // Taken once, before the first command, so that each later comparison covers all the changes
    // so far.
    const std::string Others = OtherThan(0);
    Put("T.LEVEL", Token);
    // The commands build on one another: the T.NEW that tokenise writes is the file that lock
    // changes later.
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"tokenise", "-", "-o", Path + ":0:T.NEW"},
          {"put", Path + ":0", PathOf("T.LEVEL")},
          {"rename", Path + ":0:O.GAME", "O.RENAMED"},
          {"lock", Path + ":0:T.NEW"},
          {"rm", Path + ":0:$.eT.GAME"}}) {
        SCOPED_TRACE(Args[0]);
        const RunResult R = Run(Args, Listing);
        ASSERT_EQ(R.Code, 0) << R.Err;
        EXPECT_EQ(OtherThan(0), Others); // the index and the other discs as they were
    }
    VOByteArray Image;
    const disk::Catalogue Cat = DiscCatalogue(0, Image);
    std::set<std::string> Names;
    for (const disk::CatalogueEntry& Entry : Cat.Entries)
        Names.insert(Entry.FullName() + (Entry.Locked ? " locked" : ""));
    EXPECT_EQ(Names, (std::set<std::string>{"T.NEW locked", "T.LEVEL", "O.RENAMED", "T.GAME",
                                            "$.eO.GAME"}));
    const disk::CatalogueEntry* New = disk::FindEntry(Cat, "T.NEW");
    ASSERT_NE(New, nullptr);
    // T.NEW is read through the disk functions and T.LEVEL through vo extract, so an error that vo
    // made alike in writing and reading would still be seen.
    const VOByteArray Data = disk::ReadEntryData(Image, disk::ImageLayout::SingleSided, *New);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), Token);
    EXPECT_EQ(Run({"extract", Path + ":0:T.LEVEL", "-o", "-"}).Out, Token);
}

TEST_F(MmbFile, RefusalsLeaveTheFileByteForByte) {
    const std::string Before = Contents(Path);
    Put("T.X", "x");
    // Locked and unformatted discs and a disc number past the end give code 1. Renaming from disc
    // 0 to disc 1 gives 2: each disc counts as an image of its own, though both are in one file.
    const struct {
        std::vector<std::string> Args;
        int Code;
        const char* Says;
    } Cases[] = {
        {{"put", Path + ":1", PathOf("T.X")},
         1,
         "G.mmb: disc 1 is locked in the MMB file's index (read only); the file is unchanged"},
        {{"rm", Path + ":1:T.GAME"}, 1, "disc 1 is locked"},
        {{"tokenise", "-", "-o", Path + ":2:T.X"}, 1, "disc 2 is unformatted"},
        {{"list", Path + ":2:T.GAME"}, 1, "disc 2 is unformatted"},
        {{"ls", Path + ":3"}, 1, "disc 3: the file holds discs 0 to 2"},
        {{"rm", Path + ":0:T.NONE"}, 1, "G.mmb:0: no file \"T.NONE\" in the catalogue"},
        {{"rename", Path + ":0:T.GAME", Path + ":1:T.B"}, 2, "a file of another image"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Args[0] + " " + C.Args[1]);
        const RunResult R = Run(C.Args, "Author: X\n");
        EXPECT_EQ(R.Code, C.Code) << R.Err;
        EXPECT_THAT(R.Err, HasSubstr(C.Says));
        EXPECT_EQ(Contents(Path), Before);
        EXPECT_THAT(Temporaries(), IsEmpty());
    }
}

} // namespace
} // namespace vo::cli

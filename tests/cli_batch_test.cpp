// vo over collections: batch listing into a folder, disc images, sidecars
// and round-trip checks, run in-process on files in a scratch folder.
#include "CliRun.h"
#include "cli/Batch.h"
#include "cli/VoCli.h"
#include "tokens/TokenFile.h"
#include "tools/CompiledGame.h"
#include "tools/DamagedObject.h"
#include "tools/DenseObject.h"
#include "tools/DiscImage.h"
#include "tools/SampleGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace vo;
using testing::HasSubstr;
using testing::Not;

using test::Result;
using test::Vo;

// Gives a test its own scratch folder, made empty before it and removed after it. The tests write
// their input there, run vo in-process through Vo, and compare the exit code, the messages and the
// files found below the output folder.
class CliBatch : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time, in one
        // process or several, out of each other's folders.
        Root = fs::temp_directory_path() /
               ("vo_cli_batch_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by a run that was cut short is
        // cleared first. Leftover files would show up in FilesBelow.
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override { fs::remove_all(Root); }

    // Expected messages are built from this same string, since vo names a file in the spelling it
    // was given.
    std::string Path(const std::string& Name) const { return (Root / Name).string(); }

    // Makes the folders on the way, so Name may hold slashes, and returns the path to hand to vo.
    // The stream is a temporary that is closed at the end of its statement, so the bytes are in
    // the file before vo opens it.
    std::string Write(const std::string& Name, const VOByteArray& Bytes) const {
        fs::create_directories((Root / Name).parent_path());
        std::ofstream(Root / Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()),
                   static_cast<std::streamsize>(Bytes.size()));
        return Path(Name);
    }

    // Reads in binary, so that line ends are compared as written. A file that cannot be opened
    // gives an empty string, so a comparison of two files means something only once both are known
    // to exist.
    static std::string Read(const std::string& File) {
        std::ifstream In(File, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }

    // A token file of one section whose only line is "NAME " and Word.
    static VOByteArray TokenFile(const std::string& Word) {
        VOByteArray Bytes;
        // The first row of 40 hyphens parts the author from the text and the second ends the
        // section. For the word T this gives 16 + 4 + 1 + 32 = 53 bytes: author field, line,
        // section end and trailer.
        Tokenise(Bytes, {"Author: JO", std::string(40, '-'), "NAME " + Word, std::string(40, '-')});
        return Bytes;
    }

    fs::path Root;
};

// The files below a folder, relative to it, in order.
std::vector<std::string> FilesBelow(const fs::path& Folder) {
    // Folders are left out, so an empty folder does not show in the result. Directory iteration
    // has no set order, hence the sort; expected lists must be sorted as strings too.
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
        if (Entry.is_regular_file())
            Names.push_back(Entry.path().lexically_relative(Folder).string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// The operands mix what is merely skipped, a file in a folder whose name tells no kind, with what
// fails: a missing file, and a file of unknown kind named on the command line. The exit code 1
// comes from the failures, as skips alone leave it 0 in the disc image tests below.
TEST_F(CliBatch, ListsEachFileAndReportsEachFailureAndSkip) {
    const std::string Good = Write("in/T.ONE", TokenFile("ONE"));
    Write("in/deep/er/eT.TWO", TokenFile("TWO"));
    const std::string Readme = Write("in/README", {'x'});     // no kit file
    const std::string Listing = Write("in/T.ONE.txt", {'x'}); // a listing
    const std::string Unknown = Write("GAME", TokenFile("X"));
    const std::string Missing = Path("T.MISSING");
    const std::string Out = Path("out");

    // T.ONE is given twice, by its own path and through its folder. The two have different places
    // below the output folder, so neither is refused.
    const Result R = Vo({"list", "--out-dir", Out, Missing, Good, Unknown, Path("in")});
    EXPECT_EQ(R.Code, 1);
    // What the operands stand for is gathered first, then each file read.
    EXPECT_EQ(R.Err, "vo: " + Readme +
                         ": skipped: its name tells no kit kind\n"
                         "vo: " +
                         Listing +
                         ": skipped: a listing (.txt), not a kit file\n"
                         "vo: " +
                         Missing +
                         ": cannot open: No such file or directory\n"
                         "vo: " +
                         Unknown +
                         ": cannot tell its kind: its name \"GAME\" begins with "
                         "none of \"T.\", \"eT.\", \"O.\" or \"eO.\"; give the kind with --as T, "
                         "eT, O or eO\n");

    // A file named on its own goes to OUT/NAME.txt, a folder's files below
    // OUT/FOLDER as they are below the folder.
    EXPECT_EQ(FilesBelow(Out),
              (std::vector<std::string>{"T.ONE.txt", "in/T.ONE.txt", "in/deep/er/eT.TWO.txt"}));
    // A listing written to a folder is the same text, byte for byte, that a plain list sends to
    // standard output.
    EXPECT_EQ(Read(Out + "/T.ONE.txt"), Vo({"list", Good}).Out);
    EXPECT_EQ(Read(Out + "/in/T.ONE.txt"), Vo({"list", Good}).Out);
    EXPECT_THAT(Read(Out + "/in/deep/er/eT.TWO.txt"), HasSubstr("NAME TWO\n"));

    // Every file fine: exit 0, and nothing said.
    const Result Fine = Vo({"list", "--out-dir", Path("out2"), Good});
    EXPECT_EQ(Fine.Code, 0);
    EXPECT_EQ(Fine.Err, "");
}

TEST_F(CliBatch, SameNamedFilesFromTwoFoldersOrImagesKeepTheirOwnPlaces) {
    // Filled with different bytes, the two files of one name give different listings. The
    // comparison further down can then tell whether one was written over the other.
    Write("games/disc1/O.GAME", VOByteArray(240, 1));
    Write("games/disc2/O.GAME", VOByteArray(240, 2));
    // The image stands as a folder of its own name in the output, so its T.GAME does not meet the
    // T.GAME of disc2.
    Write("games/GAMES.ssd",
          tools::MakeDiscImage({{'T', "GAME", 0, 0, TokenFile("SSD"), 0, false}}, {}));
    Write("games/disc2/T.GAME", TokenFile("DISC2"));

    const Result R = Vo({"list", "--out-dir", Path("out"), Path("games")});
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(FilesBelow(Path("out")),
              (std::vector<std::string>{"games/GAMES.ssd/T.GAME.txt", "games/disc1/O.GAME.txt",
                                        "games/disc2/O.GAME.txt", "games/disc2/T.GAME.txt"}));
    EXPECT_THAT(Read(Path("out/games/GAMES.ssd/T.GAME.txt")), HasSubstr("NAME SSD\n"));
    EXPECT_THAT(Read(Path("out/games/disc2/T.GAME.txt")), HasSubstr("NAME DISC2\n"));
    EXPECT_NE(Read(Path("out/games/disc1/O.GAME.txt")), Read(Path("out/games/disc2/O.GAME.txt")));

    // The folders as two operands: each keeps its own name, as with cp -r,
    // however the path is written.
    const Result Two =
        Vo({"list", "--out-dir", Path("two"), Path("games/disc1/"), Path("games/./disc2/.")});
    // The trailing slash and the trailing dot must not end up as the folder's name: both operands
    // still come out as disc1 and disc2.
    EXPECT_EQ(Two.Code, 0) << Two.Err;
    EXPECT_EQ(
        FilesBelow(Path("two")),
        (std::vector<std::string>{"disc1/O.GAME.txt", "disc2/O.GAME.txt", "disc2/T.GAME.txt"}));

    // Two operands of one name still meet: the second is not written over the first.
    Write("other/disc1/O.GAME", VOByteArray(240, 3));
    // Both operands end in disc1, so both files map to clash/disc1/O.GAME.txt. The later one is
    // refused, and the message names the source that holds the place.
    const Result Clash =
        Vo({"list", "--out-dir", Path("clash"), Path("games/disc1"), Path("other/disc1")});
    EXPECT_EQ(Clash.Code, 1);
    EXPECT_EQ(Clash.Err, "vo: " + Path("other/disc1/O.GAME") +
                             ": not written: " + Path("clash/disc1/O.GAME.txt") +
                             " was already written from " + Path("games/disc1/O.GAME") + "\n");
}

TEST_F(CliBatch, AFolderOfOnlyDiscImagesIsListedAndChecked) {
    // A one-sided image puts its files straight below its own name. The two-sided one below gets a
    // folder for its side, 0 or 1, without which its two T.GAME files would meet.
    Write("discs/A.ssd", tools::MakeDiscImage({{'T', "GAME", 0, 0, TokenFile("A"), 0, false},
                                               {'$', "README", 0, 0, {'h', 'i'}, 0, false}},
                                              {}));
    Write("discs/B.dsd", tools::MakeDiscImage({{'T', "GAME", 0, 0, TokenFile("B0"), 0, false},
                                               {'T', "GAME", 0, 0, TokenFile("B1"), 1, false}},
                                              {.DoubleSided = true, .Title = "B"}));

    const Result R = Vo({"list", "--out-dir", Path("out"), Path("discs")});
    // The README is skipped with a message, and a skip does not make the run fail.
    EXPECT_EQ(R.Code, 0);
    EXPECT_EQ(R.Err, "vo: " + Path("discs/A.ssd") +
                         ":$.README: skipped: its name tells no kit "
                         "kind\n");
    EXPECT_EQ(FilesBelow(Path("out")),
              (std::vector<std::string>{"discs/A.ssd/T.GAME.txt", "discs/B.dsd/0/T.GAME.txt",
                                        "discs/B.dsd/1/T.GAME.txt"}));
    EXPECT_THAT(Read(Path("out/discs/B.dsd/1/T.GAME.txt")), HasSubstr("NAME B1\n"));

    // In messages a file is named by image, side and entry, with the side left out for the
    // one-sided image.
    const Result Checked = Vo({"check", Path("discs")});
    EXPECT_THAT(Checked.Out, HasSubstr(Path("discs/A.ssd") + ":T.GAME: "));
    EXPECT_THAT(Checked.Out, HasSubstr(Path("discs/B.dsd") + ":0:T.GAME: "));
    EXPECT_THAT(Checked.Out, HasSubstr(Path("discs/B.dsd") + ":1:T.GAME: "));
    // Counts the lines that begin with a path, leaving out remarks on a line of a listing, which
    // begin the same way. The comparison gives 0 or 1, so the sum is the number of verdicts: one
    // for A.ssd and two for B.dsd, with none for the skipped README.
    std::istringstream Lines(Checked.Out);
    int Verdicts = 0;
    for (std::string Line; std::getline(Lines, Line);)
        Verdicts += Line.starts_with(Path("discs")) &&
                    Line.find(": its listing, line ") == std::string::npos;
    EXPECT_EQ(Verdicts, 3);
}

// Three ways of holding nothing to work on: an empty folder, a folder whose one file has no kit
// name, and an image without files. Doing nothing must not look like success, so the exit code is
// 1, and both commands say the same.
TEST_F(CliBatch, ARunThatFindsNothingToDoFails) {
    fs::create_directories(Path("empty"));
    Write("notes/README", {'x'});
    Write("blank.ssd", tools::MakeDiscImage({}, {}));
    for (const std::string Command : {"list", "check"}) {
        std::vector<std::string> Args{Command, Path("empty"), Path("notes"), Path("blank.ssd")};
        // The option goes between the command and its operands; check runs here without an output
        // folder.
        if (Command == "list")
            Args.insert(Args.begin() + 1, {"--out-dir", Path("out")});
        const Result R = Vo(Args);
        EXPECT_EQ(R.Code, 1) << Command;
        EXPECT_EQ(R.Out, "") << Command;
        EXPECT_EQ(R.Err, "vo: " + Path("empty") +
                             ": holds no kit file: nothing to do\n"
                             "vo: " +
                             Path("notes/README") +
                             ": skipped: its name tells no kit kind\n"
                             "vo: " +
                             Path("notes") +
                             ": holds no kit file: nothing to do\n"
                             "vo: " +
                             Path("blank.ssd") + ": holds no kit file: nothing to do\n")
            << Command;
    }
}

// Standard input has no name to tell a kind from, so leaving out --as is a usage error with exit
// code 2. With a folder given, the listing goes to stdin.txt.
TEST_F(CliBatch, StandardInputNeedsItsKind) {
    const VOByteArray Bytes = TokenFile("IN");
    const std::string Text(Bytes.begin(), Bytes.end());
    const Result Listed = Vo({"list", "-", "--as", "T"}, Text);
    EXPECT_EQ(Listed.Code, 0);
    EXPECT_THAT(Listed.Out, HasSubstr("NAME IN\n"));

    const Result NoKind = Vo({"list", "--out-dir", Path("out"), "-"}, Text);
    EXPECT_EQ(NoKind.Code, 2);
    EXPECT_THAT(NoKind.Err, HasSubstr("needs --as"));

    EXPECT_EQ(Vo({"list", "--out-dir", Path("out"), "-", "--as", "eT"}, Text).Code, 0);
    EXPECT_THAT(Read(Path("out/stdin.txt")), HasSubstr("NAME IN\n"));

    // Several files without a folder to put them in.
    EXPECT_EQ(Vo({"list", Path("a"), Path("b")}).Code, 2);
}

TEST_F(CliBatch, DiscImagesListDecodeAndWriteOut) {
    // A file here is its directory letter, name, load and execution addresses, bytes, side and
    // whether it is locked. The third has its kit kind in the name proper, under directory $, so
    // the kind must be found there as well.
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "GAME", 0x1900, 0x1900, TokenFile("T"), 0, false});
    Files.push_back({'$', "README", 0, 0, {'h', 'i'}, 0, false});
    Files.push_back({'$', "eT.GAME", 0x1900, 0x1900, TokenFile("ET"), 1, true});
    const std::string Dsd =
        Write("GAMES.dsd", tools::MakeDiscImage(Files, {.DoubleSided = true, .Title = "GAMES"}));

    // The columns are name, load address, execution address and start sector after the length.
    // T.GAME is 53 bytes, 0x35, and eT.GAME has one letter more, 0x36. Both start at sector 2 of
    // their own side, just after the two sectors of the catalogue.
    const Result Ls = Vo({"ls", Dsd});
    EXPECT_EQ(Ls.Code, 0);
    EXPECT_THAT(Ls.Out, HasSubstr("Side 0: \"GAMES\", 400 sectors"));
    EXPECT_THAT(Ls.Out, HasSubstr("T.GAME      000035  001900  001900  002\n"));
    EXPECT_THAT(Ls.Out, HasSubstr("$.eT.GAME   000036  001900  001900  002  locked\n"));

    const std::string Host = Write("T.GAME", TokenFile("T"));
    // The entry in the image and the same bytes in a file outside it must list alike.
    EXPECT_EQ(Vo({"list", Dsd + ":T.GAME"}).Out, Vo({"list", Host}).Out);
    EXPECT_THAT(Vo({"list", Dsd + ":1:eT.GAME"}).Out, HasSubstr("NAME ET\n"));
    EXPECT_THAT(Vo({"list", Dsd + ":0:eT.GAME"}).Err, HasSubstr("no file \"eT.GAME\" on side 0"));
    EXPECT_EQ(Vo({"list", Dsd + ":README"}).Code, 2); // no kind in its name
    EXPECT_EQ(Vo({"list", Dsd}).Code, 2);             // a whole image needs --out-dir

    // The README that was an error when named by itself is only skipped when it comes in with the
    // whole image, and the exit code stays 0.
    const Result All = Vo({"list", "--out-dir", Path("out"), Dsd});
    EXPECT_EQ(All.Code, 0) << All.Err;
    EXPECT_EQ(All.Err, "vo: " + Dsd + ":0:$.README: skipped: its name tells no kit kind\n");
    EXPECT_EQ(FilesBelow(Path("out")),
              (std::vector<std::string>{"GAMES.dsd/0/T.GAME.txt", "GAMES.dsd/1/eT.GAME.txt"}));
    EXPECT_THAT(Read(Path("out/GAMES.dsd/0/T.GAME.txt")), HasSubstr("NAME T\n"));
    EXPECT_THAT(Read(Path("out/GAMES.dsd/1/eT.GAME.txt")), HasSubstr("NAME ET\n"));
}

TEST_F(CliBatch, DamagedImageNamesImageAndEntryAndGoesOn) {
    std::vector<tools::DiscFile> Files;
    Files.push_back({'T', "ONE", 0, 0, TokenFile("ONE"), 0, false});
    Files.push_back({'T', "TWO", 0, 0, TokenFile("TWO"), 0, false});
    VOByteArray Image = tools::MakeDiscImage(Files, {});
    // The second catalogue sector starts at 256 with an 8-byte header, then 8 bytes an entry. The
    // last of those is the low byte of the start sector, so 0xF0 puts entry 0 at sector 240. Its
    // data is 55 bytes, less than a sector, hence 240 to 240 in the message below.
    Image[256 + 8 + 7] = 0xF0; // entry 0, T.TWO, now starts far past the image end
    const std::string Ssd = Write("BAD.ssd", Image);

    // One damaged entry makes the exit code 1, yet the good entry is still shown.
    const Result Ls = Vo({"ls", Ssd});
    EXPECT_EQ(Ls.Code, 1);
    EXPECT_THAT(Ls.Err, HasSubstr(Ssd + ": side 0 entry 0 \"T.TWO\": data (sectors 240 to 240) "
                                        "runs past the image end"));
    EXPECT_THAT(Ls.Out, HasSubstr("T.ONE"));

    // Listing the image goes the same way: the damaged entry is reported by name, and T.ONE is
    // written all the same.
    const Result All = Vo({"list", "--out-dir", Path("out"), Ssd});
    EXPECT_EQ(All.Code, 1);
    EXPECT_THAT(All.Err, HasSubstr("\"T.TWO\""));
    EXPECT_THAT(Read(Path("out/BAD.ssd/T.ONE.txt")), HasSubstr("NAME ONE\n"));

    // Not an image at all, and an image too short for its catalogue.
    EXPECT_EQ(Vo({"ls", Write("T.GAME", {1})}).Code, 2);
    // The name says image but the content fails, which is exit code 1. A name that is no image's,
    // as just above, is a usage error with 2.
    const Result Short = Vo({"ls", Write("SHORT.ssd", {1, 2, 3})});
    EXPECT_EQ(Short.Code, 1);
    EXPECT_THAT(Short.Err, HasSubstr("ends before the catalogue"));
}

TEST_F(CliBatch, SidecarGivesTheKindWithInf) {
    const std::string Game = Write("GAME", TokenFile("S"));
    // The sidecar's name for the file is what carries the kind: T.GAME in directory $, while the
    // file itself is called plain GAME.
    const std::string Sidecar = "$.T.GAME 001900 001900 000031\n";
    Write("GAME.inf", VOByteArray(Sidecar.begin(), Sidecar.end()));
    // Without --inf the sidecar is not consulted, even though it lies beside the file.
    EXPECT_EQ(Vo({"list", Game}).Code, 2);
    EXPECT_THAT(Vo({"list", Game, "--inf"}).Out, HasSubstr("NAME S\n"));

    // In a folder the sidecar brings the file in, and is not taken for a file itself.
    EXPECT_EQ(Vo({"list", "--out-dir", Path("out"), Root.string(), "--inf"}).Code, 0);
    // The output is named after the file in the folder, not after the name in the sidecar. The
    // scratch folder is itself the operand, so its own name leads the path.
    EXPECT_EQ(FilesBelow(Path("out")),
              std::vector<std::string>{Root.filename().string() + "/GAME.txt"});
}

TEST_F(CliBatch, CheckTellsWhatSurvives) {
    // Thirty-two sections: the form that comes back unchanged.
    Listing Lines = {"Author: JO", std::string(40, '-'), "NAME X"};
    // The row of hyphens after the author does not count as a section end, so 32 more are added
    // after the line.
    Lines.insert(Lines.end(), 32, std::string(40, '-'));
    VOByteArray Clean;
    Tokenise(Clean, Lines);
    const std::string Good = Write("T.GOOD", Clean);
    const Result Fine = Vo({"check", Good});
    EXPECT_EQ(Fine.Code, 0);
    EXPECT_EQ(Fine.Out, Good + ": survives being written back from its listing\n");

    // The name JO ends at offset 2, so offset 10 is fill. The check reports it as 0x000A.
    VOByteArray Filled = Clean;
    Filled[10] = 'F';
    const std::string Bad = Write("T.BAD", Filled);
    // One file that changes is enough for exit code 1, though the other survives.
    const Result Changed = Vo({"check", Good, Bad});
    EXPECT_EQ(Changed.Code, 1);
    EXPECT_THAT(Changed.Out, HasSubstr(Bad + ": changes when written back from its listing"));
    EXPECT_THAT(Changed.Out, HasSubstr("  0x000A (1 byte): fill bytes after the author's name"));

    // An object file of 240 bytes is all header and no code. It is judged by conversion to the
    // other variant and back, unlike token files, which are judged by their listing.
    const Result Object = Vo({"check", Write("O.EMPTY", VOByteArray(240, 0))});
    EXPECT_EQ(Object.Code, 0);
    EXPECT_THAT(Object.Out, HasSubstr("survives being converted to the e variant and back"));

    EXPECT_EQ(Vo({"check", Path("T.MISSING")}).Code, 1);
}

// An object file's tidied listing is checked against its code: kept by the
// blocks alone, or with explicit jumps where blocks cross.
TEST_F(CliBatch, CheckTellsWhetherTheTidiedListingKeepsTheControlFlow) {
    const std::string Game = Write("O.GAME", tools::MakeSampleGame(BaseVariant));
    Result R = Vo({"check", Game});
    EXPECT_EQ(R.Code, 0);
    EXPECT_THAT(R.Out,
                HasSubstr(Game + ": its tidied listing keeps the control flow of the code\n"));

    // Two conditional jumps whose blocks cross: 0xF0 over to 0xFB, 0xF5 over
    // to 0xFD.
    VOByteArray Crossing(240, 0);
    // The handler address is split over two tables, its low byte at 16 and its high byte at 48.
    Crossing[16] = 0xB0; // character 0's ACTION handler at 0x5BB0, offset 240
    Crossing[48] = 0x5B;
    // A branch counts from the byte after it. D0 06 is at 0xF3, so it goes to 0xF5 + 6 = 0xFB; 10
    // 04 is at 0xF7 and goes to 0xF9 + 4 = 0xFD. The second test lies inside the first one's span
    // and jumps beyond its end, so the two cannot be nested as blocks.
    const VOByteArray Code = {0x20, 0xCB, 0x18, 0xD0, 0x06,  // IF NOT KEY GOTO 0x00FB
                              0xB1, 0x58, 0x10, 0x04,        // IF NOT MOVING GOTO 0x00FD
                              0xE6, 0x10,                    // KILLVARDEK
                              0xE6, 0x10, 0xE6, 0x10, 0x60}; // KILLVARDEK KILLVARDEK END
    Crossing.insert(Crossing.end(), Code.begin(), Code.end());
    const std::string File = Write("O.CROSS", Crossing);
    R = Vo({"check", File});
    // Explicit jumps keep the flow of the code, so needing them is told but is no failure.
    EXPECT_EQ(R.Code, 0);
    EXPECT_THAT(R.Out, HasSubstr(File + ": its tidied listing keeps the control flow of the code, "
                                        "with explicit jumps in 1 of 1 handler whose blocks "
                                        "would have parted from it:\n  Character0 ACTION: at "
                                        "statement 1 (00F5: IF NOT MOVING GOTO 0x00FD): it jumps "
                                        "out of the block that the test at statement 0 (00F0: IF "
                                        "NOT KEY GOTO 0x00FB) jumps over, past its end: the blocks "
                                        "would cross\n"));
    // The same file as listed: both tests appear as a GOTO with a label, and the labels stand at
    // the two targets worked out above.
    const Result Listed = Vo({"list", File});
    EXPECT_THAT(Listed.Out, HasSubstr("DEFINE ACTION\n  IF NOT KEY GOTO Label00FB\n"
                                      "  IF NOT MOVING GOTO Label00FD\n  KILLVARDEK\n\n"
                                      "LABEL Label00FB\n  KILLVARDEK\n\nLABEL Label00FD\n"
                                      "  KILLVARDEK\n  END\n"));
}

// ---------------------------------------------------------------------------
// Many files at once

// Kit files of every kind and outcome: a slow one first, so that files after
// it are done before it when several are worked on at once; warnings, files
// that cannot be read or told, and files that do not survive a check among
// them.
std::vector<std::string>
MixedKitFiles(const std::function<std::string(std::string, VOByteArray)>& Write) {
    // Returns the paths in the order they are to be given to vo. There are 29: the slow file, one
    // for each of the 20 numbers in cases 0 to 4, and two for each of the 4 numbers in case 5.
    std::vector<std::string> Files;
    Files.push_back(Write("O.SLOW", tools::MakeDamagedObject(40 * 1024, BaseVariant)));
    for (std::uint32_t k = 0; k < 24; ++k) {
        const std::string N = std::to_string(k);
        switch (k % 6) {
        case 0:
            Files.push_back(Write("O.GAME" + N, tools::MakeCompiledGame(BaseVariant, k + 1)));
            break;
        case 1:
            Files.push_back(Write("eO.DENSE" + N, tools::MakeDenseObject(2048, EVariant, k)));
            break;
        case 2: { // read as the base variant, its handlers fit the e variant: a warning
            Files.push_back(Write("O.WRONG" + N, tools::MakeCompiledGame(EVariant, k + 1)));
            break;
        }
        case 3: {
            VOByteArray Bytes;
            Tokenise(Bytes, {"Author: JO", std::string(40, '-'), "NAME T" + N, "  IF KEY GOTO 3",
                             std::string(40, '-')});
            Files.push_back(Write("T.TOKENS" + N, Bytes));
            break;
        }
        case 4:
            Files.push_back(Write("O.DAMAGED" + N, tools::MakeDamagedObject(1024, BaseVariant, k)));
            break;
        case 5: // cannot be read, cannot be told
            // An empty name asks Write for the scratch folder itself and writes nothing. The path
            // made from it has a name that tells its kind, so the failure comes from opening it.
            Files.push_back(Write("", {}) + "/O.MISSING" + N);
            // This file can be read, but its name tells no kind.
            Files.push_back(Write("GAME" + N, VOByteArray(300, 7)));
            break;
        }
    }
    return Files;
}

// The files are first run one by one, and the joined output of those runs is what a batch must
// give, with one job and with eight. This holds the batch to the order of its operands in
// messages, and to the same files with the same bytes.
TEST_F(CliBatch, ManyFilesAtOnceSayWhatOneAfterTheOtherSays) {
    // Keeps the agreement with MixedKitFiles that an empty name gives the folder and creates no
    // file.
    const auto Writer = [this](const std::string& Name, const VOByteArray& Bytes) {
        return Name.empty() ? Root.string() : Write("in/" + Name, Bytes);
    };
    const std::vector<std::string> Kit = MixedKitFiles(Writer);
    // Listings for vo tokenise: with tabs, empty, missing.
    std::vector<std::string> Listings;
    // By k % 4 the listing is plain, has a line with a tab, is empty, or is given under a path
    // that does not exist.
    for (int k = 0; k < 12; ++k) {
        const std::string N = std::to_string(k);
        std::string Text = "Author: JO\n" + std::string(40, '-') + "\nNAME L" + N + "\n";
        if (k % 4 == 1)
            Text += "\tIF KEY GOTO 3\n";
        if (k % 4 == 2)
            Text.clear();
        const std::string File =
            Write("lists/T.L" + N + ".txt", VOByteArray(Text.begin(), Text.end()));
        Listings.push_back(k % 4 == 3 ? File + ".missing" : File);
    }
    // Object listings for vo compile: of both variants, a long one first,
    // some with a finding, missing, or with a name that tells no variant.
    std::vector<std::string> ObjectListings;
    // Even numbers are of the base variant and odd ones of the e variant, and number 0 is the long
    // one.
    for (std::uint32_t k = 0; k < 12; ++k) {
        const std::string N = std::to_string(k);
        const std::uint8_t V = k % 2 == 0 ? BaseVariant : EVariant;
        const std::string Game = Write(std::string(V == BaseVariant ? "O" : "eO") + ".G" + N,
                                       tools::MakeCompiledGame(V, k + 1, true, k == 0 ? 60 : 0));
        std::string Text = Vo({"list", Game}).Out;
        // DEFINE ACTION and its line end are 14 characters, so the extra statement becomes the
        // first of that handler. The text must be in the listing, as the position found is used
        // unchecked.
        if (k % 4 == 1)
            Text.insert(Text.find("DEFINE ACTION") + 14, "  FLIP(2)\n");
        // Number 6 loses the prefix that tells its variant, so compile has to report it.
        const std::string Name = k == 6 ? "G6" : fs::path(Game).filename().string();
        const std::string File =
            Write("objlists/" + Name + ".txt", VOByteArray(Text.begin(), Text.end()));
        ObjectListings.push_back(k % 4 == 3 ? File + ".missing" : File);
    }

    // Command ends with --out-dir where IntoFolder is true, so the folder must be the next
    // argument added. Files refers to the lists above, which outlive the cases.
    struct Case {
        std::vector<std::string> Command; // before the files
        bool IntoFolder;
        const std::vector<std::string>& Files;
    };
    const Case Cases[] = {
        {{"list", "--out-dir"}, true, Kit},
        {{"list", "--raw", "--out-dir"}, true, Kit},
        {{"convert", "--out-dir"}, true, Kit},
        {{"tokenise", "--out-dir"}, true, Listings},
        {{"compile", "--out-dir"}, true, ObjectListings},
        {{"check"}, false, Kit},
    };
    // Numbers the output folders, so that no case finds files written by another and refuses or
    // compares them.
    int Run = 0;
    for (const Case& C : Cases) {
        // Adds the second word where there is one besides --out-dir, which tells the list case
        // with --raw from the one without.
        SCOPED_TRACE(C.Command[0] + (C.Command.size() > 2 ? " " + C.Command[1] : ""));
        // What each file's command says on its own, one after the other.
        Result Alone{0, "", ""};
        // The single runs of a case share this folder, so it ends up holding what the batch should
        // write.
        const std::string AloneDir = Path("alone" + std::to_string(Run));
        for (const std::string& File : C.Files) {
            std::vector<std::string> Args = C.Command;
            if (C.IntoFolder)
                Args.push_back(AloneDir);
            Args.push_back(File);
            const Result One = Vo(Args);
            // A batch with a failure exits with 1, so whatever non-zero code a single run gives is
            // counted as 1.
            Alone.Code = One.Code != 0 ? 1 : Alone.Code;
            Alone.Out += One.Out;
            Alone.Err += One.Err;
        }
        // If every file went well, the comparison would say nothing about how failures are ordered
        // and counted.
        ASSERT_EQ(Alone.Code, 1) << "some file of each batch fails";
        for (const char* Jobs : {"1", "8"}) {
            SCOPED_TRACE(std::string("-j ") + Jobs);
            const std::string Dir = Path("out" + std::to_string(Run) + "-" + Jobs);
            std::vector<std::string> Args = C.Command;
            if (C.IntoFolder)
                Args.push_back(Dir);
            // The job count goes after the folder, which has to follow --out-dir directly, and
            // before the files.
            Args.insert(Args.end(), {"-j", Jobs});
            Args.insert(Args.end(), C.Files.begin(), C.Files.end());
            const Result All = Vo(Args);
            EXPECT_EQ(All.Code, Alone.Code);
            EXPECT_EQ(All.Out, Alone.Out);
            EXPECT_EQ(All.Err, Alone.Err);
            if (C.IntoFolder) {
                // Stops here if the names differ. The loop below could otherwise read a missing
                // file as empty text and compare that.
                ASSERT_EQ(FilesBelow(Dir), FilesBelow(AloneDir));
                for (const std::string& Name : FilesBelow(Dir))
                    EXPECT_EQ(Read(Dir + "/" + Name), Read(AloneDir + "/" + Name)) << Name;
            }
        }
        ++Run;
    }
}

TEST_F(CliBatch, OfFilesWithOneOutputTheFirstWrittenKeepsIt) {
    // Pairs of files of one name from two folders, each named on the
    // command line: both go to OUT/NAME.txt, and the first keeps it however
    // many files are worked on at once.
    std::vector<std::string> Args{"list", "--out-dir", Path("out"), "-j", "8"};
    std::string Expected;
    for (int k = 0; k < 8; ++k) {
        const std::string Name = "T.F" + std::to_string(k);
        // The operands alternate between the two folders, so with eight jobs the two files of a
        // pair are likely to be in work together. The first of a pair must win by its place on the
        // command line, not by being done sooner.
        Args.push_back(Write("first/" + Name, TokenFile("FIRST" + std::to_string(k))));
        Args.push_back(Write("second/" + Name, TokenFile("SECOND")));
        // One refusal is expected for each pair, in the order of the operands, naming the file
        // that kept the place.
        Expected += "vo: " + Path("second/" + Name) +
                    ": not written: " + Path("out/" + Name + ".txt") +
                    " was already written from " + Path("first/" + Name) + "\n";
    }
    const Result R = Vo(Args);
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, Expected);
    // The messages alone would not show whose text is in the file, so the content is read as well.
    for (int k = 0; k < 8; ++k)
        EXPECT_THAT(Read(Path("out/T.F" + std::to_string(k) + ".txt")),
                    HasSubstr("NAME FIRST" + std::to_string(k) + "\n"));
}

TEST_F(CliBatch, ATreeOfMoreFoldersThanAreHeldOpenIsWrittenWhole) {
    // Past 256 folders the files written so far replace their targets early.
    std::vector<std::string> Expected;
    // 300 folders with one file each take the run well past the limit of 256, with 44 still to
    // come after it.
    for (int k = 0; k < 300; ++k) {
        const std::string Name = (fs::path("tree") / std::to_string(k) / "T.F").string();
        std::string Word = "F";
        Word += std::to_string(k);
        Write(Name, TokenFile(Word));
        Expected.push_back(Name + ".txt");
    }
    // Sorted as strings, to match FilesBelow: tree/10 comes before tree/2.
    std::sort(Expected.begin(), Expected.end());
    const Result R = Vo({"list", "--out-dir", Path("out"), Path("tree")});
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(FilesBelow(Path("out")), Expected);
    EXPECT_THAT(Read(Path("out/tree/299/T.F.txt")), HasSubstr("NAME F299\n"));
    // Names that start with .vo- are those of files not yet moved to their targets. None may be
    // left, whether they were replaced early or at the end.
    for (const auto& Entry : fs::recursive_directory_iterator(Path("out")))
        EXPECT_FALSE(Entry.path().filename().string().starts_with(".vo-")) << Entry.path();
}

// Files done in the reverse of their order still say their piece in order,
// each whole, standard output and error interleaved as they were said.
TEST(BatchRunner, WhatFilesSayComesInTheirOrder) {
    constexpr std::size_t Files = 24;
    const auto Work = [](std::size_t Index, cli::BatchFile& File) {
        // File 0 sleeps 7200 microseconds and file 23 only 300, so with eight jobs later files
        // tend to finish before earlier ones.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (Files - Index)));
        File.Out << "out " << Index << "\n";
        File.Err << "err " << Index << "\n";
        File.Out << "more " << Index << "\n";
        // False marks a file as failed, and RunBatch returns how many did.
        return Index % 5 != 0;
    };
    std::string Expected;
    for (std::size_t i = 0; i < Files; ++i)
        Expected += "out " + std::to_string(i) + "\nerr " + std::to_string(i) + "\nmore " +
                    std::to_string(i) + "\n";
    for (const unsigned Jobs : {1u, 8u}) {
        SCOPED_TRACE(Jobs);
        // One stream takes both standard output and error, so the text shows the order between the
        // two as well as within each.
        std::ostringstream Both;
        EXPECT_EQ(cli::RunBatch({Files, Jobs, {}}, Work, Both, Both), 5); // 0, 5, 10, 15, 20
        EXPECT_EQ(Both.str(), Expected);
    }
}

// Files that may each take more memory than the batch has work one at a
// time; an exception ends the batch after the messages before it.
TEST(BatchRunner, MemoryAndExceptionsBoundTheWork) {
    std::atomic<int> InWork{0}, Most{0};
    const auto Big = [&](std::size_t, cli::BatchFile& File) {
        // Half of the largest size is more than any machine has, so two such files do not fit
        // together. One must still be let through alone, or the batch would wait for ever.
        File.Reserve(std::numeric_limits<std::size_t>::max() / 2);
        // Counted after Reserve, which is where a file has to wait for its turn. Counted before
        // it, waiting files would be taken for files in work.
        Most = std::max(Most.load(), ++InWork);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --InWork;
        return true;
    };
    std::ostringstream Out;
    // Sixteen files with eight jobs allowed: none fails, and the highest count seen is 1, so
    // memory and not the job count set the limit.
    EXPECT_EQ(cli::RunBatch({16, 8, {}}, Big, Out, Out), 0);
    EXPECT_EQ(Most.load(), 1);

    // File 3 writes its message before it throws, so that message is still expected below. Files
    // after it may already have run on other threads, but what they said must not appear.
    const auto Throws = [](std::size_t Index, cli::BatchFile& File) {
        File.Err << Index << "\n";
        if (Index == 3)
            throw std::runtime_error("stop");
        return true;
    };
    std::ostringstream Said;
    EXPECT_THROW(cli::RunBatch({40, 8, {}}, Throws, Said, Said), std::runtime_error);
    EXPECT_EQ(Said.str(), "0\n1\n2\n3\n");
}

TEST_F(CliBatch, MinusJTakesANumberOfFiles) {
    const std::string File = Write("T.ONE", TokenFile("ONE"));
    // 0 and 1025 lie just outside the range at either end. The others check that a minus sign,
    // letters, digits followed by a letter, and an empty argument are refused as well, not read as
    // some number.
    for (const char* Bad : {"0", "-1", "x", "4x", "", "1025"}) {
        SCOPED_TRACE(Bad);
        const Result R = Vo({"check", "-j", Bad, File});
        EXPECT_EQ(R.Code, 2);
        EXPECT_THAT(R.Err, testing::StartsWith("vo: -j takes the number of files to work on at "
                                               "once, from 1 to 1024, not \"" +
                                               std::string(Bad) + "\"\n"));
    }
    // The upper bound itself is accepted, even with far fewer files than jobs.
    const Result Fine = Vo({"list", "--out-dir", Path("out"), "-j", "1024", File});
    EXPECT_EQ(Fine.Code, 0) << Fine.Err;
}

} // namespace

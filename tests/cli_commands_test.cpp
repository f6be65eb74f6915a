// The vo commands run in-process on files in a temporary folder.
#include "CliTestSupport.h"
#include "cli/VoCli.h"
#include "common/ListingText.h"
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Forty dashes, the separator line of a listing. The first one closes the heading; each one after
// that ends a section, and the tests count on this when they build listings.
const std::string Sep(40, '-');

using VoCommandTest = ScratchFolderTest;

// The iterator range copies every byte, zeros included, so token and object files can be compared
// with captured output or fed in as standard input without being cut short.
std::string Bytes(const VOByteArray& Data) {
    return {Data.begin(), Data.end()};
}

// Encodes with the library's own Tokenise, so tests using this check that the command passes lines
// and bytes through unchanged, not that the encoding itself is right.
VOByteArray TokenFile(const Listing& Lines) {
    VOByteArray File;
    Tokenise(File, Lines);
    return File;
}

// An object file's worth of bytes; what the decoder makes of them is its own
// business, the command only has to pass them on with the right arguments.
VOByteArray SomeObjectBytes() {
    // The length matters as well as the content: 300 bytes is more than one full round of the 256
    // byte values.
    VOByteArray Data(300, 0);
    // The product is cut to eight bits, so it wraps: i = 36 gives 252 and i = 37 gives 259 - 256 =
    // 3. As 7 is odd, the first 256 bytes hold every value once, zero and 13 among them.
    for (std::size_t i = 0; i < Data.size(); ++i)
        Data[i] = static_cast<std::uint8_t>(i * 7);
    return Data;
}

// ---------------------------------------------------------------------------
// vo list

TEST_F(VoCommandTest, ListPrintsATokenFileLineByLine) {
    // Written out by hand instead of through TokenFile, so this test does not depend on the
    // tokeniser agreeing with the reader. Byte 13 ends both the author's name and the line.
    VOByteArray File{'J', 'O', 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 32, 'X', 13};
    const std::string Expected = "Author: JO\n" + Sep + "\nNAME X\n";
    // The kind comes from the prefix of the name or from --as, given as two arguments or joined
    // with an equals sign. In the last case --as=eT must win over the "O." prefix, or the bytes
    // would go to the object decoder.
    for (const auto& [Name, Extra] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{{"T.GAME", {}},
                                                                       {"eT.GAME", {}},
                                                                       {"game.bin", {"--as", "T"}},
                                                                       {"O.GAME", {"--as=eT"}}}) {
        // The extra options come after the file name, so this also relies on options being
        // accepted behind a positional argument.
        std::vector<std::string> Args{"list", Put(Name, File)};
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        const RunResult Result = Run(Args);
        EXPECT_EQ(Result.Code, 0) << Name;
        EXPECT_EQ(Result.Out, Expected) << Name;
        EXPECT_EQ(Result.Err, "") << Name;
    }
}

// The expected text comes from calling the decoder directly. The test therefore holds whatever the
// decoder makes of the bytes, and fails if the command picks the wrong variant or tidy flag.
TEST_F(VoCommandTest, ListDecompilesObjectFilesWithTheirVariant) {
    const VOByteArray Data = SomeObjectBytes();
    // Variant is 0 for the kind O and 1 for eO. Tidy is true unless --raw is given, so a plain
    // "eO.GAME" must match Listed(1, true).
    const auto Listed = [&](std::uint8_t Variant, bool Tidy) {
        return WriteListingText(Decompile(Data, Variant, Tidy));
    };
    const struct {
        std::string Name;
        std::vector<std::string> Extra;
        std::string Expected;
    } Cases[] = {
        {"O.GAME", {}, Listed(0, true)},
        {"O.GAME", {"--raw"}, Listed(0, false)},
        {"eO.GAME", {}, Listed(1, true)},
        {"eO.GAME", {"--raw"}, Listed(1, false)},
        {"T.GAME", {"--as", "eO", "--raw"}, Listed(1, false)},
        {"game", {"--as", "O"}, Listed(0, true)},
    };
    for (const auto& Case : Cases) {
        // Put gives the path of the file just written; the command sees only that path and the
        // options, so the name's prefix is all it has to go on when there is no --as.
        std::vector<std::string> Args{"list", Put(Case.Name, Data)};
        Args.insert(Args.end(), Case.Extra.begin(), Case.Extra.end());
        const RunResult Result = Run(Args);
        EXPECT_EQ(Result.Code, 0) << Case.Name;
        EXPECT_EQ(Result.Out, Case.Expected) << Case.Name;
    }
}

// Kinds are case sensitive, both as a prefix and as the value of --as: a small "t" names none.
// Either way it is a usage error, exit code 2, and not a file error, which gives 1.
TEST_F(VoCommandTest, ListNeedsAKindItCanTell) {
    const std::string Path = Put("t.GAME", VOByteArray{});
    RunResult Result = Run({"list", Path});
    EXPECT_EQ(Result.Code, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_THAT(Result.Err, HasSubstr("\"T.\", \"eT.\", \"O.\" or \"eO.\""));
    EXPECT_THAT(Result.Err, HasSubstr(Path));

    Result = Run({"list", Path, "--as", "t"});
    EXPECT_EQ(Result.Code, 2);
    EXPECT_THAT(Result.Err, HasSubstr("--as takes T, eT, O or eO, not \"t\""));
}

// Even an empty token file lists as a heading, so there is output to lose here. A lost write must
// change the exit code, or a script would take a cut listing for a whole one.
TEST_F(VoCommandTest, AFailedWriteToStandardOutputIsAnError) {
    const std::string Path = Put("T.GAME", VOByteArray{});
    std::istringstream In;
    // A stream without a buffer has its bad bit set from construction, so every write to it fails
    // without needing a full disc or a closed pipe.
    std::ostream Broken(nullptr);
    std::ostringstream Err;
    EXPECT_EQ(RunVo({"list", Path}, In, Broken, Err), 1);
    EXPECT_EQ(Err.str(), "vo: standard output: cannot write\n");
}

TEST_F(VoCommandTest, ListWritesToAFileWithMinusO) {
    const VOByteArray File = TokenFile({"Author: JO", Sep, "NAME X"});
    const std::string Path = Put("T.GAME", File);
    // The reference is the command's own standard output for the same file, so what is compared
    // below is the two destinations, not the text itself.
    const std::string Expected = Run({"list", Path}).Out;
    const RunResult Written = Run({"list", Path, "-o", PathOf("T.GAME.txt")});
    EXPECT_EQ(Written.Code, 0);
    EXPECT_EQ(Written.Out + Written.Err, "");
    EXPECT_EQ(Contents(PathOf("T.GAME.txt")), Expected);
    EXPECT_EQ(Entries(), (std::set<std::string>{"T.GAME", "T.GAME.txt"})); // no temporary left
    // As the value of -o, a single dash means standard output and not a file of that name.
    EXPECT_EQ(Run({"list", Path, "-o", "-"}).Out, Expected);
    // One output file and a folder for many outputs exclude each other, so giving both is a usage
    // error.
    EXPECT_EQ(Run({"list", Path, "-o", PathOf("x"), "--out-dir", PathOf("d")}).Code, 2);
}

TEST_F(VoCommandTest, MinusReadsStandardInputForEveryCommand) {
    const VOByteArray Token = TokenFile({"Author: JO", Sep, "NAME X"});
    const VOByteArray Object = SomeObjectBytes();
    const std::string Text = WriteListingText({"Author: JO", Sep, "NAME X"});
    // One file on side 0 and nothing on a second side. The format's catalogue takes two sectors
    // and the short token file one, which is why the ls case below expects 400 - 3 = 397 free.
    const VOByteArray Image = tools::MakeDiscImage({{'T', "GAME", 0, 0, Token, 0, false}}, {});
    VOByteArray Converted;
    Convert(Converted, Object, 0);
    // Standard input has no name to take a kind from, so list, convert and ls must be told with
    // --as. The last three cases leave it out and expect code 2; tokenise takes only text and
    // needs no kind.
    const struct {
        std::vector<std::string> Args;
        std::string Input;
        int Code;
        std::string Out; // or, for a usage error, the start of the message
    } Cases[] = {
        {{"list", "-", "--as", "T"}, Bytes(Token), 0, "Author: JO\n" + Sep + "\nNAME X\n"},
        {{"list", "-", "--as", "O", "--raw"},
         Bytes(Object),
         0,
         WriteListingText(Decompile(Object, 0, false))},
        {{"tokenise", "-", "-o", "-"}, Text, 0, Bytes(Token)},
        {{"convert", "-", "--as", "O", "-o", "-"}, Bytes(Object), 0, Bytes(Converted)},
        {{"check", "-", "--as", "O"},
         Bytes(VOByteArray(240, 0)),
         0,
         "standard input: its tidied listing keeps the control flow of the code\nstandard input: "
         "survives being converted to the e variant and back\n"},
        {{"ls", "-", "--as", "ssd"},
         Bytes(Image),
         0,
         "Side 0: \"\", 400 sectors, 397 free, boot option 0\n"},
        {{"list", "-"}, Bytes(Token), 2, "vo: reading standard input (\"-\") needs --as"},
        {{"convert", "-", "-o", "-"},
         Bytes(Object),
         2,
         "vo: reading standard input (\"-\") needs --as"},
        {{"ls", "-"}, Bytes(Image), 2, "vo: reading standard input (\"-\") needs --as ssd or dsd"},
    };
    for (const auto& Case : Cases) {
        const RunResult Result = Run(Case.Args, Case.Input);
        EXPECT_EQ(Result.Code, Case.Code) << Case.Args[0] << Result.Err;
        // Only the start is compared: the ls case gives just its first line, and a usage error
        // goes on with the synopses after the message. Err is not checked on success, which leaves
        // room for warnings.
        if (Case.Code == 0)
            EXPECT_THAT(Result.Out, StartsWith(Case.Out)) << Case.Args[0];
        else
            EXPECT_THAT(Result.Err, StartsWith(Case.Out)) << Case.Args[0];
    }
}

// ---------------------------------------------------------------------------
// vo tokenise

TEST_F(VoCommandTest, TokeniseWritesTheTokenFile) {
    const Listing Lines{"Author: JO", Sep, "NAME X", "DEFINE ACTION", "  GOTO 1", Sep};
    const std::string Expected = Bytes(TokenFile(Lines));
    const std::string Lf = Put("lf.txt", WriteListingText(Lines));
    const std::string Crlf =
        Put("crlf.txt",
            "Author: JO\r\n" + Sep + "\r\nNAME X\r\nDEFINE ACTION\r\n  GOTO 1\r\n" + Sep + "\r\n");

    // The warning leaves the exit code at 0 and goes to the error stream, so it can never mix with
    // token bytes sent to standard output.
    RunResult Result = Run({"tokenise", Lf, "-o", PathOf("T.OUT")});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Out, "");
    // One section of a game's 32: the token file is written all the same.
    EXPECT_EQ(Result.Err, "vo: " + Lf +
                              ":6: warning: the listing has 1 of a game's 32 section ends "
                              "(separator lines): every token file ends with 16 empty sections, "
                              "so this one reads back with 17 sections, and 16 empty ones at the "
                              "end; the other 15 are missing\n");
    EXPECT_EQ(Contents(PathOf("T.OUT")), Expected);

    // Here the options stand before the file name. The result must equal that of the LF file, so
    // no stray CR may stay at the end of a line.
    Result = Run({"tokenise", "-o", "-", Crlf});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Out, Expected);

    // The 8-bit machine's own text files end their lines with a lone CR.
    const std::string Cr =
        Put("cr.txt", "Author: JO\r" + Sep + "\rNAME X\rDEFINE ACTION\r  GOTO 1\r" + Sep + "\r");
    Result = Run({"tokenise", "-o", "-", Cr});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Out, Expected);

    // A listing without a final line feed has the same lines.
    const std::string Unended = Put("unended.txt", WriteListingText(Lines) + "  END");
    // WriteListingText ends its last line with a line feed, so the added "  END" is a line of its
    // own without one. It must be kept as a seventh line, not dropped as incomplete.
    Result = Run({"tokenise", Unended, "-o", "-"});
    Listing Longer = Lines;
    Longer.push_back("  END");
    EXPECT_EQ(Result.Out, Bytes(TokenFile(Longer)));
}

// Exchanging the old file for a new one would normally give it fresh permissions, so the old mode
// has to be carried over.
TEST_F(VoCommandTest, TokeniseReplacesAnExistingFileAndKeepsItsMode) {
    // This local name hides the type Listing for the rest of the test.
    const std::string Listing = Put("l.txt", "Author: JO\n");
    const std::string Target = Put("T.OUT", "old contents");
    // Set with chmod because the umask does not affect it. A newly created file would get 0644 or
    // 0600 under the common umasks 022 and 077, so a lost mode shows up as a difference from 0640.
    ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
    EXPECT_EQ(Run({"tokenise", Listing, "-o", Target}).Code, 0);
    EXPECT_EQ(Contents(Target), Bytes(TokenFile({"Author: JO"})));
    struct stat Info {};
    ASSERT_EQ(::stat(Target.c_str(), &Info), 0);
    // st_mode also holds the file type; the mask keeps the permission bits and the set-id and
    // sticky bits.
    EXPECT_EQ(Info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"l.txt", "T.OUT"}));
}

TEST_F(VoCommandTest, TokeniseWritesThroughASymbolicLink) {
    const std::string Listing = Put("l.txt", "Author: JO\n");
    const std::string Target = Put("T.REAL", "old contents");
    // The link's target is relative and is resolved from the folder the link is in, not from the
    // current directory.
    fs::create_symlink("T.REAL", PathOf("T.LINK"));
    EXPECT_EQ(Run({"tokenise", Listing, "-o", PathOf("T.LINK")}).Code, 0);
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // T.REAL with its old contents. This check and the next one catch both halves of that.
    EXPECT_TRUE(fs::is_symlink(PathOf("T.LINK")));
    EXPECT_EQ(Contents(Target), Bytes(TokenFile({"Author: JO"})));
}

// The file can be read but holds nothing to work on, so this counts as a failure, code 1, and not
// as wrong usage. The refusal must come without leaving an empty T.OUT behind.
TEST_F(VoCommandTest, TokeniseRefusesAnEmptyListing) {
    const std::string Path = Put("empty.txt", "");
    const RunResult Result = Run({"tokenise", Path, "-o", PathOf("T.OUT")});
    EXPECT_EQ(Result.Code, 1);
    EXPECT_EQ(Result.Err, "vo: " + Path + ": holds no lines: there is nothing to tokenise\n");
    EXPECT_FALSE(fs::exists(PathOf("T.OUT")));
}

// ---------------------------------------------------------------------------
// vo convert

TEST_F(VoCommandTest, ConvertTakesTheDirectionFromTheKind) {
    const VOByteArray Data = SomeObjectBytes();
    // The direction has the number of the input's variant: 0 when the input is O, 1 when it is eO.
    const auto Converted = [&](std::uint8_t Direction) {
        VOByteArray Output;
        Convert(Output, Data, Direction);
        return Bytes(Output);
    };
    // The last case has name and option disagree: --as O on "eO.GAME" must convert in direction 0.
    const struct {
        std::string Name;
        std::vector<std::string> Extra;
        std::string Expected;
    } Cases[] = {
        {"O.GAME", {}, Converted(0)},
        {"eO.GAME", {}, Converted(1)},
        {"game", {"--as", "eO"}, Converted(1)},
        {"eO.GAME", {"--as", "O"}, Converted(0)},
    };
    for (const auto& Case : Cases) {
        // All cases write to the same "out", so from the second one on an existing file is
        // replaced, without --force.
        std::vector<std::string> Args{"convert", Put(Case.Name, Data), "-o", PathOf("out")};
        Args.insert(Args.end(), Case.Extra.begin(), Case.Extra.end());
        EXPECT_EQ(Run(Args).Code, 0) << Case.Name;
        EXPECT_EQ(Contents(PathOf("out")), Case.Expected) << Case.Name;
    }
}

// Only object files have a variant to convert. A wrong kind is found from the name or --as alone,
// so it is a usage error, and an explicit --as T is refused even on a file named "O.GAME".
TEST_F(VoCommandTest, ConvertRefusesFilesThatAreNotObjectFiles) {
    const VOByteArray Data = SomeObjectBytes();
    const struct {
        std::string Name;
        std::vector<std::string> Extra;
        std::string Message;
    } Cases[] = {
        {"T.GAME", {}, "token file"},
        {"eT.GAME", {}, "token file"},
        {"O.GAME", {"--as", "T"}, "token file"},
        {"GAME", {}, "\"T.\", \"eT.\", \"O.\" or \"eO.\""},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Args{"convert", Put(Case.Name, Data), "-o", PathOf("out")};
        Args.insert(Args.end(), Case.Extra.begin(), Case.Extra.end());
        const RunResult Result = Run(Args);
        EXPECT_EQ(Result.Code, 2) << Case.Name;
        EXPECT_THAT(Result.Err, HasSubstr(Case.Message)) << Case.Name;
        // No case may create the file, so one left by an earlier case would also be noticed here.
        EXPECT_FALSE(fs::exists(PathOf("out"))) << Case.Name;
    }
}

// ---------------------------------------------------------------------------
// File errors

TEST_F(VoCommandTest, FileErrorsNameTheFileAndTheReason) {
    // One separator closes the heading and the other 32 are a game's full set of section ends. A
    // listing with fewer would add a warning and break the exact comparison of Err below.
    std::string Whole = "Author: JO\n";
    for (int i = 0; i < 33; ++i)
        Whole += Sep + "\n";
    const std::string Listing = Put("l.txt", Whole);
    // A plain file used as if it were a folder makes the system answer "Not a directory" when a
    // path below it is created.
    const std::string Plain = Put("plain", "x");
    // Serves as input and as output. A folder can be opened for reading and fails only at the
    // first read, hence "cannot read" and not "cannot open" in its message.
    fs::create_directory(PathOf("folder"));
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } Cases[] = {
        {{"list", PathOf("T.MISSING")},
         PathOf("T.MISSING") + ": cannot open: No such file or directory"},
        {{"tokenise", PathOf("missing.txt"), "-o", "-"},
         PathOf("missing.txt") + ": cannot open: No such file or directory"},
        {{"convert", PathOf("folder"), "--as", "O", "-o", "-"},
         PathOf("folder") + ": cannot read: Is a directory"},
        {{"tokenise", Listing, "-o", Plain + "/T.OUT"},
         Plain + "/T.OUT: cannot create: Not a directory"},
        {{"tokenise", Listing, "-o", PathOf("nowhere/T.OUT")},
         PathOf("nowhere/T.OUT") + ": cannot create: No such file or directory"},
        {{"tokenise", Listing, "-o", PathOf("folder")},
         PathOf("folder") + ": is a folder; give the name of a file to write"},
    };
    for (const auto& Case : Cases) {
        const RunResult Result = Run(Case.Args);
        EXPECT_EQ(Result.Code, 1) << Case.Message;
        EXPECT_EQ(Result.Out, "") << Case.Message;
        EXPECT_EQ(Result.Err, "vo: " + Case.Message + "\n");
    }
    // Failed runs must leave no partial or temporary file, neither beside the inputs nor, as the
    // next check shows, inside the folder given as output.
    EXPECT_EQ(Entries(), (std::set<std::string>{"l.txt", "plain", "folder"}));
    EXPECT_TRUE(fs::is_empty(PathOf("folder")));
    EXPECT_EQ(Contents(Plain), "x");
}

// Limits the size of files this process may write, for one scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t Bytes) {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write fails with "File too large" instead and the command can report it.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = Saved;
        // Only the soft limit is lowered. The hard limit stays as saved, because a process without
        // privileges could not raise it again in the destructor.
        Limit.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
    // The limit is lifted before the signal handler comes back; in the other order there would be
    // a moment when a write could still end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }

  private:
    // Both limits as they were before, filled by the constructor and put back by the destructor.
    rlimit Saved{};
    void (*OldHandler)(int);
};

TEST_F(VoCommandTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    // Again 32 section ends after the heading, so no warning comes before the error message that
    // is compared exactly.
    std::string Whole = "Author: JO\n" + Sep + "\nNAME X\n";
    for (int i = 0; i < 32; ++i)
        Whole += Sep + "\n";
    const std::string Listing = Put("l.txt", Whole);
    const std::string Target = Put("T.OUT", "old contents");
    // Declared outside the block so that the checks run after the limit is gone. The limit holds
    // for the whole process, so a test report redirected to a file would be hit by it too.
    RunResult Result;
    {
        // The token file made from this listing is longer than 20 bytes, so creating the new file
        // works and writing it fails: the point at which a half-written result could replace the
        // old one.
        const FileSizeLimit Limit(20);
        Result = Run({"tokenise", Listing, "-o", Target});
    }
    EXPECT_EQ(Result.Code, 1);
    EXPECT_EQ(Result.Err, "vo: " + Target + ": cannot write: File too large\n");
    // The old contents survive only if the new bytes are completely written elsewhere before the
    // target is touched.
    EXPECT_EQ(Contents(Target), "old contents");
    EXPECT_EQ(Entries(), (std::set<std::string>{"l.txt", "T.OUT"}));
}

// ---------------------------------------------------------------------------
// Usage

TEST_F(VoCommandTest, UsageErrorsExitWithTwo) {
    const std::string Token = Put("T.GAME", VOByteArray{});
    // Options belong to a command: --raw is fine for list but unknown to tokenise. An option that
    // takes a value uses up the next argument, so in "convert -o x" the x is the output name and
    // FILE is missing.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } Cases[] = {
        {{}, "missing command"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"--frob"}, "unknown option \"--frob\""},
        {{"list"}, "missing FILE"},
        {{"list", Token, Token}, "unexpected argument"},
        {{"list", Token, "--bogus"}, "unknown option --bogus"},
        {{"list", Token, "--as"}, "option --as needs a value"},
        {{"list", Token, "--raw=yes"}, "option --raw takes no value"},
        {{"tokenise"}, "missing LISTING"},
        {{"tokenise", Token, "-o"}, "option -o needs a value"},
        {{"tokenise", Token, "--raw", "-o", "-"}, "unknown option --raw"},
        {{"convert", "-o", "x"}, "missing FILE"},
    };
    for (const auto& Case : Cases) {
        const RunResult Result = Run(Case.Args);
        EXPECT_EQ(Result.Code, 2) << Case.Message;
        EXPECT_EQ(Result.Out, "") << Case.Message;
        // The message comes first and the synopsis after it, both on the error stream, so standard
        // output stays empty for whatever reads it.
        EXPECT_THAT(Result.Err, StartsWith("vo: " + Case.Message));
        EXPECT_THAT(Result.Err, HasSubstr("usage: vo "));
    }
    // No file "x" may appear from the convert case: the arguments are checked before any output is
    // created.
    EXPECT_EQ(Entries(), (std::set<std::string>{"T.GAME"}));
}

TEST_F(VoCommandTest, HelpForAllAndForEachCommand) {
    const RunResult All = Run({"--help"});
    EXPECT_EQ(All.Code, 0);
    EXPECT_EQ(All.Err, "");
    // Each synopsis is matched up to its line feed, so an option added at the end of one fails
    // here until the text is updated.
    for (const char* Synopsis :
         {"vo list FILE [-o OUT [--force]] [--raw] [--offsets] [--as KIND] [--inf]\n",
          "vo list --out-dir DIR FILE... [--raw] [--offsets] [--as KIND] [--inf] [-j N]\n",
          "vo tokenise LISTING [-o OUT] [--force]\n",
          "vo convert FILE [-o OUT] [--as O|eO] [--force]\n", "vo ls IMAGE[:SIDE] [--as ssd|dsd]\n",
          "vo check FILE... [--as KIND] [--inf] [-j N]\n", "vo help [COMMAND]\n"})
        EXPECT_THAT(All.Out, HasSubstr(Synopsis));
    EXPECT_EQ(Run({"-h"}).Out, All.Out);
    EXPECT_EQ(Run({"help"}).Out, All.Out);

    // A command's own help, however it is asked for.
    const RunResult List = Run({"help", "list"});
    EXPECT_EQ(List.Code, 0);
    EXPECT_THAT(
        List.Out,
        StartsWith(
            "usage: vo list FILE [-o OUT [--force]] [--raw] [--offsets] [--as KIND] [--inf]\n"
            "       vo list --out-dir DIR FILE..."));
    EXPECT_THAT(List.Out, HasSubstr("\n  --out-dir DIR   write the listing of each file into DIR"));
    // Help for one command must not spill into the others.
    EXPECT_THAT(List.Out, Not(HasSubstr("tokenise")));
    EXPECT_EQ(Run({"list", "--help"}).Out, List.Out);
    // The named file does not exist, yet the help is the same: -h is acted on before any file is
    // opened.
    EXPECT_EQ(Run({"list", "T.NOWHERE", "-h"}).Out, List.Out);
    EXPECT_THAT(Run({"convert", "--help"}).Out, HasSubstr("  --force   "));

    const RunResult Unknown = Run({"help", "frobnicate"});
    EXPECT_EQ(Unknown.Code, 2);
    EXPECT_THAT(Unknown.Err, StartsWith("vo: unknown command \"frobnicate\"\n"));

    // Only the start is checked, so a new version number does not break the test.
    const RunResult Version = Run({"--version"});
    EXPECT_EQ(Version.Code, 0);
    EXPECT_THAT(Version.Out, StartsWith("vo "));
}

// Compares the whole message, where the table of usage errors checks only parts. list has two
// synopses; the second is indented by seven spaces to line up under the first "vo".
TEST_F(VoCommandTest, AUsageErrorShowsTheCommandsSynopsesAndWhereItsHelpIs) {
    const RunResult Result = Run({"list"});
    EXPECT_EQ(
        Result.Err,
        "vo: missing FILE\n"
        "usage: vo list FILE [-o OUT [--force]] [--raw] [--offsets] [--as KIND] [--inf]\n"
        "       vo list --out-dir DIR FILE... [--raw] [--offsets] [--as KIND] [--inf] [-j N]\n"
        "Try 'vo help list' for more information.\n");
}

TEST_F(VoCommandTest, ADoubleDashEndsTheOptions) {
    Put("-T.GAME", VOByteArray{});
    const fs::path Before = fs::current_path();
    // The argument must itself begin with a dash, and a full path would begin with the folder
    // instead. The file is therefore named relative to the current directory.
    fs::current_path(Dir);
    // The kind is given because the name starts with "-T." and not "T.". Without the double dash
    // the last argument would be read as an option.
    const RunResult Result = Run({"list", "--as", "T", "--", "-T.GAME"});
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before other tests run.
    fs::current_path(Before);
    EXPECT_EQ(Result.Code, 0);
    // An empty token file still lists as a heading, with no author's name, and its separator.
    EXPECT_EQ(Result.Out, "Author: \n" + Sep + "\n");
}

} // namespace
} // namespace vo::cli

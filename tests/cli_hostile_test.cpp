// vo against hostile targets and inputs: links planted in the output folder,
// FIFOs, terminals and devices as targets, interrupted writes, disc names
// holding path separators and control bytes, unreadable folders, and input
// past the read limit. Special files are made in a private scratch folder.
#include "CliRun.h"
#include "cli/TerminalText.h"
#include "cli/VoCli.h"
#include "common/ListingText.h"
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "objects/ObjectFile.h"
#include "tokens/TokenFile.h"
#include "tools/CompiledGame.h"
#include "tools/DamagedObject.h"
#include "tools/DenseObject.h"
#include "tools/DiscImage.h"
#include "tools/OverlappingObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace vo;
using testing::HasSubstr;
using testing::Not;

using test::Result;
using test::Vo;

// Sets an environment variable for one scope.
class ScopedVariable {
  public:
    ScopedVariable(const char* Name, const char* Value) : Name(Name) {
        if (const char* Old = std::getenv(Name))
            Saved = Old;
        ::setenv(Name, Value, 1);
    }
    ~ScopedVariable() {
        if (Saved)
            ::setenv(Name, Saved->c_str(), 1);
        else
            ::unsetenv(Name);
    }

  private:
    const char* Name;
    std::optional<std::string> Saved;
};

// A token file of one line, "NAME " and Word, that comes back unchanged.
VOByteArray TokenFile(const std::string& Word) {
    Listing Lines{"Author: JO", std::string(40, '-'), "NAME " + Word};
    Lines.insert(Lines.end(), 32, std::string(40, '-'));
    VOByteArray Bytes;
    Tokenise(Bytes, Lines);
    return Bytes;
}

std::string Text(const VOByteArray& Bytes) {
    return {Bytes.begin(), Bytes.end()};
}

std::string ListingOf(const VOByteArray& TokenBytes) {
    return WriteListingText(Detokenise(TokenBytes));
}

class Hostile : public testing::Test {
  protected:
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "vo-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Root = Template;
    }
    void TearDown() override {
        std::error_code Error;
        fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, Error);
        for (const auto& Entry : fs::recursive_directory_iterator(Root, Error))
            if (Entry.is_directory(Error) && !Entry.is_symlink(Error))
                fs::permissions(Entry.path(), fs::perms::owner_all, fs::perm_options::add, Error);
        fs::remove_all(Root);
    }

    std::string Path(const std::string& Name) const { return (Root / Name).string(); }

    std::string Write(const std::string& Name, std::string_view Bytes) const {
        fs::create_directories((Root / Name).parent_path());
        std::ofstream(Root / Name, std::ios::binary)
            .write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        return Path(Name);
    }
    std::string Write(const std::string& Name, const VOByteArray& Bytes) const {
        return Write(Name, Text(Bytes));
    }

    static std::string Read(const std::string& File) {
        std::ifstream In(File, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }

    // The names in a folder that a write left behind.
    static std::vector<std::string> Temporaries(const std::string& Folder) {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Folder))
            if (Entry.path().filename().string().starts_with(".vo-"))
                Names.push_back(Entry.path().filename().string());
        return Names;
    }

    fs::path Root;
};

// ---------------------------------------------------------------------------
// Output files: links, special files, folders

TEST_F(Hostile, AnOutputFolderEntryIsReplacedNeverFollowed) {
    const std::string Game = Write("T.GAME", TokenFile("GAME"));
    const std::string Listing = ListingOf((TokenFile("GAME")));
    Write("victim.conf", "secret=1\n");
    fs::create_directories(Root / "elsewhere");
    const struct {
        const char* What;
        std::function<void(const fs::path& Entry)> Plant;
    } Cases[] = {
        {"a link to a file outside",
         [&](const fs::path& Entry) { fs::create_symlink("../victim.conf", Entry); }},
        {"a link to a folder outside",
         [&](const fs::path& Entry) { fs::create_directory_symlink("../elsewhere", Entry); }},
        {"a dangling link",
         [&](const fs::path& Entry) { fs::create_symlink("../elsewhere/new.conf", Entry); }},
        {"a FIFO", [&](const fs::path& Entry) { ASSERT_EQ(::mkfifo(Entry.c_str(), 0600), 0); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const fs::path Out = Root / "out";
        fs::remove_all(Out);
        fs::create_directories(Out);
        Case.Plant(Out / "T.GAME.txt");

        const Result R = Vo({"list", "--out-dir", Out.string(), Game});
        EXPECT_EQ(R.Code, 0) << R.Err;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out / "T.GAME.txt")));
        EXPECT_EQ(Read((Out / "T.GAME.txt").string()), Listing);
        EXPECT_EQ(Read(Path("victim.conf")), "secret=1\n");
        EXPECT_TRUE(fs::is_empty(Root / "elsewhere"));
        EXPECT_THAT(Temporaries(Out.string()), testing::IsEmpty());
    }
}

TEST_F(Hostile, AFolderInTheWayOfAnOutputFileIsAnError) {
    const std::string Game = Write("T.GAME", TokenFile("GAME"));
    const std::string Other = Write("T.OTHER", TokenFile("OTHER"));
    fs::create_directories(Root / "out" / "T.GAME.txt" / "inside");
    const Result R = Vo({"list", "--out-dir", Path("out"), Game, Other});
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, "vo: " + Path("out") +
                         "/T.GAME.txt: is a folder; give the name of a file to write\n");
    EXPECT_TRUE(fs::exists(Root / "out" / "T.GAME.txt" / "inside"));
    EXPECT_TRUE(fs::is_regular_file(Root / "out" / "T.OTHER.txt"));
    EXPECT_THAT(Temporaries(Path("out")), testing::IsEmpty());
}

// Reads everything a reader end gives, on a thread of its own.
std::future<std::string> ReadAllLater(int Fd) {
    return std::async(std::launch::async, [Fd] {
        std::string Got;
        char Buffer[4096];
        for (ssize_t n; (n = ::read(Fd, Buffer, sizeof Buffer)) > 0;)
            Got.append(Buffer, static_cast<std::size_t>(n));
        ::close(Fd);
        return Got;
    });
}

TEST_F(Hostile, AFifoTargetIsWrittenNotReplaced) {
    const std::string Object = Write("O.GAME", VOByteArray(300, 0x20));
    VOByteArray Expected;
    Convert(Expected, VOByteArray(300, 0x20), BaseVariant);
    const std::string Fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    auto Got = std::async(std::launch::async, [&] {
        std::ifstream In(Fifo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    });
    const Result R = Vo({"convert", Object, "-o", Fifo});
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(Got.get(), Text(Expected));
    struct stat Info {};
    ASSERT_EQ(::lstat(Fifo.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISFIFO(Info.st_mode));
    EXPECT_THAT(Temporaries(Root.string()), testing::IsEmpty());
}

TEST_F(Hostile, AnOpenDescriptorNamedAsTargetIsWrittenDirectly) {
    // What /dev/stdout is when standard output is a pipe.
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    auto Got = ReadAllLater(Pipe[0]);
    const std::string Listing = Write("l.txt", "Author: JO\n");
    const Result R = Vo({"tokenise", Listing, "-o", "/proc/self/fd/" + std::to_string(Pipe[1])});
    ::close(Pipe[1]);
    EXPECT_EQ(R.Code, 0) << R.Err;
    EXPECT_EQ(Got.get(), Text([] {
                  VOByteArray Bytes;
                  Tokenise(Bytes, {"Author: JO"});
                  return Bytes;
              }()));
}

TEST_F(Hostile, ATerminalTargetIsWrittenDirectly) {
    const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(::grantpt(Master), 0);
    ASSERT_EQ(::unlockpt(Master), 0);
    const std::string Terminal = ::ptsname(Master);
    // The terminal's path, reached through a link in the scratch folder.
    fs::create_symlink(Terminal, Root / "tty");
    // Keep the terminal's line discipline from changing the bytes.
    const int Slave = ::open(Terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(Slave, 0);
    termios Mode{};
    ::tcgetattr(Slave, &Mode);
    ::cfmakeraw(&Mode);
    ::tcsetattr(Slave, TCSANOW, &Mode);

    const std::string Listing = Write("l.txt", "Author: JO\n");
    const Result R = Vo({"tokenise", Listing, "-o", Path("tty")});
    EXPECT_EQ(R.Code, 0) << R.Err;
    VOByteArray Expected;
    Tokenise(Expected, {"Author: JO"});
    std::string Got;
    char Buffer[256];
    while (Got.size() < Expected.size()) {
        pollfd Wait{Master, POLLIN, 0};
        if (::poll(&Wait, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(Master, Buffer, sizeof Buffer);
        if (n <= 0)
            break;
        Got.append(Buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(Got, Text(Expected));
    EXPECT_TRUE(fs::is_symlink(Root / "tty"));
    EXPECT_THAT(Temporaries(Root.string()), testing::IsEmpty());
    ::close(Slave);
    ::close(Master);
}

TEST_F(Hostile, ADeviceTargetIsWrittenNotReplaced) {
    // A null device of our own, where the system lets us make one.
    const std::string Device = Path("null");
    if (::mknod(Device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    const std::string Object = Write("O.GAME", VOByteArray(300, 0x20));
    const Result R = Vo({"convert", Object, "-o", Device});
    EXPECT_EQ(R.Code, 0) << R.Err;
    struct stat Info {};
    ASSERT_EQ(::lstat(Device.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISCHR(Info.st_mode));
    EXPECT_THAT(Temporaries(Root.string()), testing::IsEmpty());
}

TEST_F(Hostile, ASocketTargetIsRefused) {
    const std::string Socket = Path("sock");
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s", Socket.c_str());
    ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    const std::string Listing = Write("l.txt", ListingOf(TokenFile("X")));
    const Result R = Vo({"tokenise", Listing, "-o", Socket});
    ::close(Fd);
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, "vo: " + Socket + ": is a socket, which cannot be written to\n");
    EXPECT_TRUE(fs::is_socket(Socket));
}

// ---------------------------------------------------------------------------
// Interrupted writes, in a vo process of its own

enum class Output { Kept, Discarded };

// Starts build/vo with Args and VO_MAX_FILE_SIZE raised to 1 GiB, its
// standard output kept or discarded. Returns its process id.
pid_t StartVo(const std::vector<std::string>& Args, Output Stdout) {
    return test::StartVoProcess(Args, [Stdout] {
        if (Stdout == Output::Discarded)
            ::dup2(::open("/dev/null", O_WRONLY), 1);
        ::setenv("VO_MAX_FILE_SIZE", "1G", 1);
    });
}

// Runs build/vo with Args; when the Created-th temporary file appears in
// Folder, sends Signal. Returns the wait status, or nothing when vo finished
// before the signal could be sent.
std::optional<int> InterruptWrite(const std::vector<std::string>& Args, const std::string& Folder,
                                  int Signal, int Created = 1) {
    const int Watch = ::inotify_init1(IN_CLOEXEC);
    if (Watch < 0 || ::inotify_add_watch(Watch, Folder.c_str(), IN_CREATE) < 0)
        return std::nullopt;
    const pid_t Child = StartVo(Args, Output::Kept);
    bool Sent = false;
    alignas(inotify_event) char Buffer[4096];
    while (!Sent) {
        pollfd Wait{Watch, POLLIN, 0};
        if (::poll(&Wait, 1, 30000) <= 0)
            break;
        const ssize_t n = ::read(Watch, Buffer, sizeof Buffer);
        for (ssize_t At = 0; At < n;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
            if (Event->len > 0 && std::string_view(Event->name).starts_with(".vo-") &&
                --Created == 0) {
                ::kill(Child, Signal);
                Sent = true;
                break;
            }
            At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
        }
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ::close(Watch);
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
        return std::nullopt; // the write won the race
    return Status;
}

TEST_F(Hostile, AnInterruptedWriteLeavesTheOldFileAndNoTemporaryFile) {
    // An object file large enough that writing its conversion takes a while.
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(Signal));
        const std::string Target = Write("out/eO.GAME", "old contents");
        std::optional<int> Status;
        for (std::size_t Size = 8u << 20; !Status && Size <= (256u << 20); Size *= 2) {
            const std::string Object = Write("O.GAME", VOByteArray(Size, 0x20));
            Status = InterruptWrite({"convert", Object, "-o", Target}, Path("out"), Signal);
            ASSERT_EQ(Read(Target).size() == Size || Read(Target) == "old contents", true);
            Write("out/eO.GAME", "old contents");
        }
        ASSERT_TRUE(Status) << "vo always finished before the signal reached it";
        EXPECT_TRUE(WIFSIGNALED(*Status)) << "wait status " << *Status;
        EXPECT_EQ(WTERMSIG(*Status), Signal); // a shell shows 128 + Signal
        EXPECT_EQ(Read(Target), "old contents");
        EXPECT_THAT(Temporaries(Path("out")), testing::IsEmpty());
    }
}

TEST_F(Hostile, AnInterruptedBatchLeavesNoTemporaryFileOfAnyThread) {
    // Object files large enough that converting them takes a while, worked
    // on eight at once: some written whole and waiting for the rest, some
    // half written, when the signal comes.
    constexpr std::size_t Size = 2u << 20;
    std::vector<std::string> Args{"convert", "--out-dir", Path("out"), "-j", "8"};
    for (int k = 0; k < 48; ++k)
        Args.push_back(Write("in/O.F" + std::to_string(k), VOByteArray(Size, 0x20)));
    for (const int Signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(Signal));
        fs::remove_all(Path("out"));
        const std::string Old = Write("out/eO.F0", "old contents");
        const std::optional<int> Status = InterruptWrite(Args, Path("out"), Signal, 12);
        ASSERT_TRUE(Status) << "vo finished before the signal reached it";
        EXPECT_TRUE(WIFSIGNALED(*Status)) << "wait status " << *Status;
        EXPECT_EQ(WTERMSIG(*Status), Signal);
        EXPECT_THAT(Temporaries(Path("out")), testing::IsEmpty());
        // Every file there is the old one or written whole.
        for (const auto& Entry : fs::directory_iterator(Path("out"))) {
            if (Entry.path() != Old) {
                EXPECT_EQ(fs::file_size(Entry.path()), Size) << Entry.path();
            }
        }
        EXPECT_TRUE(Read(Old) == "old contents" || Read(Old).size() == Size);
    }
}

// ---------------------------------------------------------------------------
// Disc names and folders

TEST_F(Hostile, DiscNamesWithSlashesAreNeverSplit) {
    const VOByteArray Level1 = TokenFile("ONE");
    const VOByteArray Level2 = TokenFile("TWO");
    const std::string Image = Write(
        "LEVELS.ssd", tools::MakeDiscImage({{.Directory = 'T', .Name = "LEVEL/1", .Data = Level1},
                                            {.Directory = 'T', .Name = "LEVEL\\2", .Data = Level2}},
                                           {}));

    const Result Listed = Vo({"list", "--out-dir", Path("out"), Image});
    EXPECT_EQ(Listed.Code, 0) << Listed.Err;
    EXPECT_EQ(Read(Path("out/LEVELS.ssd/T.LEVEL_1.txt")), ListingOf((Level1)));
    EXPECT_EQ(Read(Path("out/LEVELS.ssd/T.LEVEL_2.txt")), ListingOf((Level2)));

    const Result Checked = Vo({"check", Image});
    EXPECT_EQ(Checked.Code, 0) << Checked.Err;
    EXPECT_EQ(Checked.Out, Image + ":T.LEVEL\\2: survives being written back from its listing\n" +
                               Image +
                               ":T.LEVEL/1: survives being written back from its listing\n");

    const Result One = Vo({"list", Image + ":T.LEVEL/1"});
    EXPECT_EQ(One.Code, 0) << One.Err;
    EXPECT_EQ(One.Out, ListingOf((Level1)));
}

// Runs Body in a child process without the rights that let root read any
// folder, and returns its result.
Result AsUnprivileged(const std::function<Result()>& Body) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {-1, "", "no pipe"};
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const Result R = Body();
        const std::string Packed = std::to_string(R.Code) + '\0' + R.Out + '\0' + R.Err;
        (void)!::write(Pipe[1], Packed.data(), Packed.size());
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Packed = ReadAllLater(Pipe[0]).get();
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    const std::size_t First = Packed.find('\0');
    const std::size_t Second = Packed.find('\0', First + 1);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || Second == std::string::npos)
        return {-1, "", "the child failed, status " + std::to_string(Status)};
    return {std::stoi(Packed.substr(0, First)), Packed.substr(First + 1, Second - First - 1),
            Packed.substr(Second + 1)};
}

TEST_F(Hostile, AnUnreadableFolderIsNamedAndTheRestListed) {
    Write("in/a/T.ONE", TokenFile("ONE"));
    Write("in/locked/T.HIDDEN", TokenFile("HIDDEN"));
    Write("in/z/T.TWO", TokenFile("TWO"));
    fs::permissions(Root, fs::perms::all);
    fs::permissions(Root / "in", fs::perms::all);
    fs::permissions(Root / "in" / "locked", fs::perms::none);
    const std::string Out = Path("out");
    fs::create_directories(Out);
    fs::permissions(Out, fs::perms::all);

    const Result R = AsUnprivileged([&] { return Vo({"list", "--out-dir", Out, Path("in")}); });
    EXPECT_EQ(R.Code, 1) << R.Err;
    EXPECT_EQ(R.Err, "vo: " + Path("in/locked") + ": cannot read the folder: Permission denied\n");
    EXPECT_TRUE(fs::exists(Root / "out" / "in" / "a" / "T.ONE.txt"));
    EXPECT_TRUE(fs::exists(Root / "out" / "in" / "z" / "T.TWO.txt"));
    EXPECT_FALSE(fs::exists(Root / "out" / "in" / "locked"));
}

TEST_F(Hostile, ControlBytesInNamesAreShownEscaped) {
    // A name that clears the screen, and one of a file the image cuts short.
    const std::string Image = Write(
        "GAMES.ssd",
        tools::MakeDiscImage({{.Directory = 'T', .Name = "\x1b[2J", .Data = TokenFile("X")}}, {}));
    const Result Ls = Vo({"ls", Image});
    EXPECT_THAT(Ls.Out, HasSubstr("T.\\x1B[2J"));
    EXPECT_THAT(Ls.Out, Not(HasSubstr("\x1b")));
    EXPECT_THAT(Ls.Err, Not(HasSubstr("\x1b")));

    const Result Check = Vo({"check", Image});
    EXPECT_EQ(Check.Out, Image + ":T.\\x1B[2J: survives being written back from its listing\n");

    const std::string Host = Write("T.\x1b]0;owned\x07", "");
    const Result Missing = Vo({"list", Host + "x"});
    EXPECT_EQ(Missing.Code, 1);
    EXPECT_THAT(Missing.Err, HasSubstr("T.\\x1B]0;owned\\x07x"));
    EXPECT_THAT(Missing.Err, Not(HasSubstr("\x1b")));
}

TEST(TerminalText, EscapesControlsAndKeepsUtf8) {
    const struct {
        std::string_view Text, Shown;
    } Cases[] = {
        {"T.GAME", "T.GAME"},
        {"a\tb\nc", "a\\x09b\\x0Ac"},
        {"\x1b[2J", "\\x1B[2J"},
        {"del\x7f", "del\\x7F"},
        {"\xc2\xa3 pound", "\xc2\xa3 pound"}, // U+00A3
        {"\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"}, // U+009B, a C1 control
        {"\x9b"
         "2J",
         "\\x9B2J"},                              // the same, raw
        {"\xe2\x82\xac", "\xe2\x82\xac"},         // U+20AC
        {"\xe2\x82", "\\xE2\\x82"},               // cut short
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},      // a surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}, // U+1F600
        {"T.LEVEL\\1", "T.LEVEL\\1"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(cli::Escaped(Case.Text), Case.Shown) << testing::PrintToString(Case.Text);
}

// ---------------------------------------------------------------------------
// The read limit

TEST_F(Hostile, InputPastTheReadLimitIsRefusedBeforeItIsRead) {
    // 2 GiB that take no room on the disc.
    const std::string Big = Path("T.BIG");
    { std::ofstream(Big, std::ios::binary); }
    fs::resize_file(Big, std::uintmax_t{2} << 30);
    const Result R = Vo({"list", Big});
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, "vo: " + Big +
                         ": the file is 2 GiB, more than the 16 MiB read at most (no kit file "
                         "comes near it); set VO_MAX_FILE_SIZE to read larger files, e.g. "
                         "VO_MAX_FILE_SIZE=64M\n");
    EXPECT_EQ(R.Out, "");

    const ScopedVariable Limit("VO_MAX_FILE_SIZE", "1K");
    const std::string Small = Write("O.SMALL", VOByteArray(1025, 0));
    EXPECT_THAT(Vo({"convert", Small, "-o", Path("eO.SMALL")}).Err,
                HasSubstr(": the file is 1025 bytes, more than the 1 KiB read at most"));
    EXPECT_FALSE(fs::exists(Path("eO.SMALL")));
    const std::string Fits = Write("O.FITS", VOByteArray(1024, 0));
    EXPECT_EQ(Vo({"convert", Fits, "-o", Path("eO.FITS")}).Code, 0);
}

TEST_F(Hostile, EndlessInputStopsAtTheReadLimit) {
    const ScopedVariable Limit("VO_MAX_FILE_SIZE", "64K");
    const std::string Fifo = Path("T.ENDLESS");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    auto Writer = std::async(std::launch::async, [&] {
        const int Fd = ::open(Fifo.c_str(), O_WRONLY);
        const std::string Zeros(4096, '\0');
        std::size_t Written = 0;
        while (::write(Fd, Zeros.data(), Zeros.size()) > 0)
            Written += Zeros.size();
        ::close(Fd);
        return Written;
    });
    const Result R = Vo({"list", Fifo});
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, "vo: " + Fifo +
                         ": the file goes on past the 64 KiB read at most (no kit file comes "
                         "near it); set VO_MAX_FILE_SIZE to read larger files, e.g. "
                         "VO_MAX_FILE_SIZE=64M\n");
    EXPECT_LT(Writer.get(), std::size_t{1} << 20); // vo stopped reading

    const Result Stdin = Vo({"list", "--as", "T", "-"}, std::string(65537, '\0'));
    EXPECT_EQ(Stdin.Code, 1);
    EXPECT_THAT(Stdin.Err, HasSubstr("vo: standard input: the file goes on past the 64 KiB"));
}

TEST_F(Hostile, DiscImagesAreReadOnlyAsFarAsACatalogueReaches) {
    // A 2 GiB image whose catalogue names one file, read under a 2 MiB limit.
    const VOByteArray Game = TokenFile("GAME");
    const std::string Image =
        Write("BIG.dsd", tools::MakeDiscImage({{.Directory = 'T', .Name = "GAME", .Data = Game}},
                                              {.DoubleSided = true, .Title = "BIG"}));
    fs::resize_file(Image, std::uintmax_t{2} << 30);
    const ScopedVariable Limit("VO_MAX_FILE_SIZE", "2M");

    const Result Ls = Vo({"ls", Image});
    EXPECT_EQ(Ls.Code, 0) << Ls.Err;
    EXPECT_THAT(Ls.Out, HasSubstr("T.GAME"));
    const Result One = Vo({"list", Image + ":T.GAME"});
    EXPECT_EQ(One.Code, 0) << One.Err;
    EXPECT_EQ(One.Out, ListingOf((Game)));
    EXPECT_EQ(Vo({"check", Image}).Code, 0);
}

// ---------------------------------------------------------------------------
// Memory, in a vo process of its own

// The peak resident memory of build/vo running Args, in bytes; nothing when
// it failed.
std::optional<std::size_t> PeakMemory(const std::vector<std::string>& Args) {
    const pid_t Child = StartVo(Args, Output::Discarded);
    int Status = 0;
    rusage Usage{};
    ::wait4(Child, &Status, 0, &Usage);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) > 1)
        return std::nullopt;
    return static_cast<std::size_t>(Usage.ru_maxrss) * 1024;
}

TEST_F(Hostile, ListingATokenFileTakesMemoryOfTheFilesSize) {
    if (test::Sanitized)
        GTEST_SKIP() << "the sanitizers' own memory hides vo's";
    // Each byte of a run of blanks stands for 53 blanks of listing; a line
    // end every 64 bytes, or none at all but the last.
    constexpr std::size_t Size = 4u << 20;
    for (const std::size_t LineLength : {std::size_t{64}, Size}) {
        SCOPED_TRACE(LineLength);
        VOByteArray Data(Size, 253);
        for (std::size_t i = 16 + LineLength - 1; i < Size; i += LineLength)
            Data[i] = 13;
        Data.back() = 13;
        const std::string File = Write("T.WIDE", Data);
        const auto Peak = PeakMemory({"list", File});
        ASSERT_TRUE(Peak);
        EXPECT_LT(*Peak, 4 * Size);
    }
    const auto PeakOut = PeakMemory({"list", "--out-dir", Path("out"), Path("T.WIDE")});
    ASSERT_TRUE(PeakOut);
    EXPECT_LT(*PeakOut, 4 * Size);
    EXPECT_GT(fs::file_size(Path("out/T.WIDE.txt")), 50 * (Size - 16));
}

TEST_F(Hostile, CheckingATokenFileTakesMemoryOfTheFilesSize) {
    if (test::Sanitized)
        GTEST_SKIP() << "the sanitizers' own memory hides vo's";
    // Short lines, each with a byte that does not come back: every line is
    // compared byte by byte.
    constexpr std::size_t Size = 16u << 20;
    VOByteArray Data(Size, 'A');
    for (std::size_t i = 16; i + 4 < Size; i += 4) {
        Data[i] = 200; // an empty run of blanks, dropped
        Data[i + 3] = 13;
    }
    Data.back() = 13;
    const std::string File = Write("T.SHORT", Data);
    const auto Peak = PeakMemory({"check", File});
    ASSERT_TRUE(Peak);
    EXPECT_LT(*Peak, 3 * Size);
}

// A file larger than the machine addresses whose handlers walk more code
// than any such file can is listed raw but not tidied; every file up to
// 64 KiB is tidied, however far its handlers overlap.
TEST_F(Hostile, FilesTooLargeToTidyAreListedRaw) {
    const VOByteArray Data = tools::MakeSharedHitsObject(70 * 1024, BaseVariant);
    const std::string File = Write("O.OVER", Data);

    const Result Tidied = Vo({"list", File});
    EXPECT_EQ(Tidied.Code, 1);
    EXPECT_EQ(Tidied.Out, "");
    EXPECT_THAT(Tidied.Err, HasSubstr("O.OVER: too much code to tidy"));
    EXPECT_THAT(Tidied.Err, HasSubstr("64 KiB in one handler and 2 MiB in all"));
    EXPECT_THAT(Tidied.Err, HasSubstr("--raw lists it as it is"));

    EXPECT_EQ(Vo({"list", File, "-o", Path("O.OVER.txt")}).Code, 1);
    EXPECT_FALSE(fs::exists(Path("O.OVER.txt")));

    const Result Raw = Vo({"list", "--raw", File});
    EXPECT_EQ(Raw.Code, 0);
    std::string Expected;
    for (const std::string& Line : Decompile(Data, 0, false))
        Expected += Line + "\n";
    EXPECT_EQ(Raw.Out, Expected);

    const Result Checked = Vo({"check", File});
    EXPECT_EQ(Checked.Code, 1);
    EXPECT_THAT(Checked.Out,
                HasSubstr("O.OVER: its tidied listing is not checked: too much code to tidy"));

    const std::string Small = Write("O.SHARED", tools::MakeSharedHitsObject(4000, BaseVariant));
    const Result Shared = Vo({"list", Small});
    EXPECT_EQ(Shared.Code, 0) << Shared.Err;
    EXPECT_EQ(Vo({"check", Small}).Code, 0);
}

// The heaviest object files vo meets: handlers that all list the whole code
// of a 64 KiB file (two million lines), random code so listed, a file of
// random code at the read limit, and IF / ELSE chains nested thousands deep
// in every handler. Each takes less than a gibibyte; files the kit lays out
// take a few megabytes.
TEST_F(Hostile, ListingAnyObjectFileTakesLessThanAGibibyte) {
    if (test::Sanitized)
        GTEST_SKIP() << "the sanitizers' own memory hides vo's";
    // A child started by fork counts this process's memory as its own until
    // it runs vo: the files are written first and their bytes let go, so that
    // every run below starts from the same.
    struct Measured {
        std::string File;
        std::size_t Most;
    };
    std::vector<Measured> Cases;
    constexpr std::size_t Gibibyte = std::size_t{1} << 30;
    const auto Add = [&](const std::string& Name, VOByteArray Data, std::size_t Most) {
        Cases.push_back({Write(Name, Data), Most});
    };
    // Files the kit lays out: a few megabytes beyond vo itself.
    Add("O.LOOPS", tools::MakeCompiledGame(0, 25, true, 200), 16u << 20);
    Add("eO.LONG", tools::MakeCompiledGame(1, 56, true, 1000), 16u << 20);
    Add("O.DENSE64", tools::MakeDenseObject(64u << 10, 0), 16u << 20);
    Add("O.SHARED", tools::MakeSharedHitsObject((64u << 10) - ObjectHeaderSize, 0), Gibibyte);
    VOByteArray Random = tools::MakeDamagedObject(64u << 10, 0);
    for (int c = 0; c < CharacterCount; ++c)
        SetHandlerAddress(Random, HandlerTable::Hits, c, CodeStartAddress(Variant::Base));
    Add("O.RANDOM", std::move(Random), Gibibyte);
    Add("O.DAMAGED", tools::MakeDamagedObject(16u << 20, 0), Gibibyte);
    // IF NOT MOVING GOTO past the jump, GOTO the end: an ELSE in each.
    VOByteArray Nested(ObjectHeaderSize, 0);
    const std::size_t Levels = 6000;
    const auto End =
        static_cast<std::uint16_t>(LoadBase(Variant::Base) + ObjectHeaderSize + 7 * Levels);
    for (std::size_t k = 0; k < Levels; ++k)
        Nested.insert(Nested.end(),
                      {0xB1, 0x58, 0x10, 0x03, 0x4C, static_cast<std::uint8_t>(End & 0xFF),
                       static_cast<std::uint8_t>(End >> 8)});
    Nested.push_back(0x60);
    for (int c = 0; c < CharacterCount; ++c)
        SetHandlerAddress(Nested, HandlerTable::Hits, c, CodeStartAddress(Variant::Base));
    Add("O.NESTED", std::move(Nested), Gibibyte);
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    // What vo takes for any object file it tidies, with the code that the tidy
    // step runs present: measured on a small game.
    const auto Base = PeakMemory({"list", Write("O.SMALL", tools::MakeCompiledGame(0, 27))});
    ASSERT_TRUE(Base);
    for (const Measured& Case : Cases) {
        SCOPED_TRACE(Case.File);
        // The raw listing is written a character at a time (its memory is
        // that of the file at the read limit).
        std::vector<std::vector<std::string>> Runs{{"list", Case.File}, {"check", Case.File}};
        if (Case.File.ends_with("O.DAMAGED"))
            Runs.push_back({"list", "--raw", Case.File});
        for (const std::vector<std::string>& Args : Runs) {
            const auto Peak = PeakMemory(Args);
            ASSERT_TRUE(Peak);
            EXPECT_LT(*Peak - std::min(*Peak, *Base), Case.Most) << Args[1];
        }
    }
}

} // namespace

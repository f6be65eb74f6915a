// The file layer the window and vo share: images rewritten under a lock by
// one writer at a time, targets the user may not write or that are no
// regular file, and what an interrupt after a write says.
#include "CliTestSupport.h"
#include "disk/Catalogue.h"
#include "fileio/FileIO.h"
#include "fileio/Interrupt.h"
#include "tools/DiscImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

VOByteArray Bytes(const std::string& Text) {
    return {Text.begin(), Text.end()};
}

std::span<const std::uint8_t> AsSpan(const std::string& Text) {
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// Waits for a child and returns its exit code, or 128 + the signal it died
// of.
int WaitFor(pid_t Child) {
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

class FileLayer : public ScratchFolderTest {
  protected:
    std::string BlankImage(const std::string& Name) const {
        return Put(
            Name, tools::MakeDiscImage(
                      {}, {.DoubleSided = false, .TracksPerSide = 80, .Title = "", .Trim = false}));
    }
    static std::vector<std::string> NamesIn(const std::string& Image) {
        const VOByteArray Bytes = ReadWholeFile(Image);
        const disk::Catalogue Cat = disk::ReadCatalogue(Bytes, disk::ImageLayout::SingleSided);
        std::vector<std::string> Names;
        for (const disk::CatalogueEntry& Entry : Cat.Entries)
            Names.push_back(Entry.FullName());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
};

// Many vo put into one image at once: each waits for the one before, reads
// what it wrote and adds its own file, so every file is there.
TEST_F(FileLayer, ConcurrentPutsIntoOneImageLoseNothing) {
    const std::string Image = BlankImage("GAMES.ssd");
    constexpr int Writers = 16;
    std::vector<std::string> Expected;
    std::vector<pid_t> Children;
    for (int i = 0; i < Writers; ++i) {
        std::string Name = "F";
        Name += std::to_string(i);
        Expected.push_back("$." + Name);
        Put(Name, std::string(300 + static_cast<std::size_t>(i), static_cast<char>('a' + i)));
        Children.push_back(test::StartVoProcess({"put", Image, PathOf(Name)}, [] {}));
    }
    for (const pid_t Child : Children)
        EXPECT_EQ(WaitFor(Child), 0);
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(NamesIn(Image), Expected);
    for (const std::string& Name : Entries())
        EXPECT_FALSE(Name.starts_with(".vo-")) << Name;
}

// A writer that finds the lock held waits, then gives up with the reason
// and leaves the image as it was.
TEST_F(FileLayer, AnImageLockedByAnotherWriterIsRefusedUnchanged) {
    const std::string Image = BlankImage("GAMES.ssd");
    const std::string Before = Contents(Image);
    Put("T.GAME", Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"));
    const int Holder = ::open(Image.c_str(), O_RDONLY);
    ASSERT_GE(Holder, 0);
    ASSERT_EQ(::flock(Holder, LOCK_EX), 0);

    const RunResult R = Run({"put", Image, PathOf("T.GAME")});
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, "vo: " + Image +
                         ": another program is writing it (it holds the image's lock); it is "
                         "unchanged: try again when that is done\n");
    EXPECT_EQ(Contents(Image), Before);

    // The window's saves and -o IMAGE:NAME take the same lock.
    EXPECT_THROW(LockedFile::Open(Image, ReadLimit(), std::chrono::milliseconds(20)), FileError);
    ::close(Holder);
    const RunResult After = Run({"put", Image, PathOf("T.GAME")});
    EXPECT_EQ(After.Code, 0) << After.Err;
    EXPECT_EQ(NamesIn(Image), std::vector<std::string>{"T.GAME"});
}

// A writer that waited while the one before replaced the file reads the
// file as replaced, not the one its first look found.
TEST_F(FileLayer, AWaitingWriterReadsWhatTheOneBeforeWrote) {
    const std::string Path = Put("disc.ssd", "old");
    std::optional<LockedFile> First(LockedFile::Open(Path, 1024));
    VOByteArray SecondRead;
    std::thread Second([&] { SecondRead = LockedFile::Open(Path, 1024).Bytes(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    First->Replace(AsSpan("new"));
    First.reset();
    Second.join();
    EXPECT_EQ(SecondRead, Bytes("new"));
}

// Only a regular file is an image to read or rewrite: a named pipe or a
// device is refused at once, where opening it would wait for a writer or
// act on it.
// A file made new only (vo new) replaces nothing: not a file there at the
// start, a link to nothing, nor one that comes while it is written.
TEST_F(FileLayer, ANewFileOnlyReplacesNothing) {
    const WriteRules NewOnly{.NewFileOnly = true};
    const std::string Kept = Put("kept.ssd", "kept");
    EXPECT_THROW(WriteFileAtomically(Kept, VOByteArray{1}, NewOnly), FileError);
    ASSERT_EQ(::symlink(PathOf("nowhere").c_str(), PathOf("link.ssd").c_str()), 0);
    EXPECT_THROW(WriteFileAtomically(PathOf("link.ssd"), VOByteArray{1}, NewOnly), FileError);
    EXPECT_FALSE(std::filesystem::exists(PathOf("nowhere")));

    {
        OutputFile Late = OutputFile::Open(PathOf("late.ssd"), NewOnly);
        Late.Write(std::string_view("mine"));
        Put("late.ssd", "theirs");
        try {
            Late.Commit();
            ADD_FAILURE() << "the file that came meanwhile was replaced";
        } catch (const FileError& Error) {
            EXPECT_THAT(Error.what(), HasSubstr("late.ssd: exists already"));
        }
    }
    EXPECT_EQ(Contents(PathOf("late.ssd")), "theirs");
    EXPECT_EQ(Contents(Kept), "kept");

    WriteFileAtomically(PathOf("new.ssd"), VOByteArray{7}, NewOnly);
    EXPECT_EQ(Contents(PathOf("new.ssd")), "\x07");
    for (const std::string& Name : Entries())
        EXPECT_FALSE(Name.starts_with(".vo-")) << Name;
}

TEST_F(FileLayer, AnImageThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string Fifo = PathOf("pipe.ssd");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const std::string Device = PathOf("device.ssd");
    fs::create_symlink("/dev/null", Device);
    const std::string Token =
        Put("T.GAME", Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"));
    const std::string Listing = PathOf("GAME.txt");
    ASSERT_EQ(Run({"list", Token, "-o", Listing}).Code, 0);
    for (const auto& [Image, Why] : {std::pair<std::string, std::string>{Fifo, "named pipe"},
                                     std::pair<std::string, std::string>{Device, "device"}}) {
        for (const std::vector<std::string>& Args :
             {std::vector<std::string>{"put", Image, Token}, std::vector<std::string>{"ls", Image},
              std::vector<std::string>{"tokenise", Listing, "-o", Image + ":T.X"},
              std::vector<std::string>{"extract", Image, "--out-dir", PathOf("out")}}) {
            const RunResult R = Run(Args);
            EXPECT_EQ(R.Code, 1) << Args[0];
            EXPECT_THAT(R.Err, HasSubstr(Image + ": cannot open: it is a " + Why +
                                         ", not a regular file\n"))
                << Args[0];
        }
    }
    EXPECT_TRUE(fs::is_fifo(Fifo));
}

// A file the user may not write is not replaced, though its folder would let
// a new file be renamed over it: the shell's "> FILE" refuses it too. Run as
// a user of no rights where the tests run as root.
TEST_F(FileLayer, AFileTheUserMayNotWriteIsNotReplaced) {
    const std::string Image = BlankImage("ro.ssd");
    const std::string Token =
        Put("T.GAME", Contents(std::string(VO_SOURCE_DIR) + "/samples/T.GAME"));
    const std::string Target = Put("T.OUT", "theirs");
    const std::string Listing = PathOf("GAME.txt");
    ASSERT_EQ(Run({"list", Token, "-o", Listing}).Code, 0);
    const bool Root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
    for (const std::string& File : {Image, Target})
        ASSERT_EQ(::chmod(File.c_str(), Root ? 0644 : 0444), 0);
    for (const std::string& File : {Token, Listing})
        ASSERT_EQ(::chmod(File.c_str(), 0644), 0);
    const std::string ImageBefore = Contents(Image);

    // vo runs from a copy in the scratch folder, which that user may reach
    // wherever the build is.
    const std::string Vo = PathOf("vo");
    fs::copy_file(VO_BINARY, Vo);
    ASSERT_EQ(::chmod(Vo.c_str(), 0755), 0);
    // Its messages go to the file err, read back as Said.
    const std::string Said = PathOf("err");
    const auto RunAsUser = [&](std::vector<std::string> Args) {
        Args.insert(Args.begin(), Vo);
        ::unlink(Said.c_str());
        const pid_t Child = ::fork();
        if (Child == 0) {
            if (Root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(126);
            const int Messages = ::open(Said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(Messages, STDERR_FILENO);
            std::vector<char*> Pointers;
            for (std::string& Arg : Args)
                Pointers.push_back(Arg.data());
            Pointers.push_back(nullptr);
            ::execv(Vo.c_str(), Pointers.data());
            ::_exit(127);
        }
        return WaitFor(Child);
    };
    const std::vector<std::vector<std::string>> Writes{
        {"put", Image, Token},
        // --force: the name tells a token file, which a listing replaces
        // only when told to; here the user may not write it at all.
        {"list", Token, "-o", Target, "--force"},
        {"tokenise", Listing, "-o", Target},
        {"tokenise", Listing, "-o", Image + ":T.NEW"}};
    for (const std::vector<std::string>& Args : Writes) {
        EXPECT_EQ(RunAsUser(Args), 1) << Args[0] << " " << Args.back();
        EXPECT_THAT(Contents(Said), HasSubstr(": cannot create: Permission denied\n"))
            << Args[0] << " " << Args.back();
    }
    EXPECT_EQ(Contents(Image), ImageBefore);
    EXPECT_EQ(Contents(Target), "theirs");
    // The same user writes a file of its own.
    EXPECT_EQ(RunAsUser({"list", Token, "-o", PathOf("mine.txt")}), 0);
    EXPECT_EQ(Contents(PathOf("mine.txt")), Contents(Listing));
    for (const std::string& Name : Entries())
        EXPECT_FALSE(Name.starts_with(".vo-")) << Name;

    // In-process the message is the shell's.
    if (!Root) {
        const RunResult R = Run({"list", Token, "-o", Target, "--force"});
        EXPECT_EQ(R.Err, "vo: " + Target + ": cannot create: Permission denied\n");
    }
}

// An interrupt after a target was renamed into place says that it was
// written, though the run ends as the signal would have it end.
TEST_F(FileLayer, AnInterruptAfterAWriteSaysTheTargetWasWritten) {
    const std::string Target = PathOf("T.OUT");
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::dup2(Pipe[1], STDERR_FILENO);
        RemoveTemporaryFileOnInterrupt("vo");
        WriteFileAtomically(Target, AsSpan("written"));
        ::raise(SIGTERM);
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Said;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Said.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    EXPECT_EQ(WaitFor(Child), 128 + SIGTERM);
    EXPECT_EQ(Said, "vo: interrupted; the last file written whole is " + Target + "\n");
    EXPECT_EQ(Contents(Target), "written");
}

// The window words each failure as its own messages do; vo as "FILE: ...".
TEST(FileErrors, EachStepIsWordedForTheWindowAndForVo) {
    struct Case {
        FileStep Step;
        bool SayStep;
        std::string Vo;
        std::string Window;
    };
    const std::vector<Case> Cases{
        {FileStep::Open, true, "P: cannot open: why", "Unable to open file \"P\": why"},
        {FileStep::Read, true, "P: cannot read: why", "Stream read error on \"P\": why"},
        {FileStep::Create, true, "P: cannot create: why", "Unable to create file \"P\": why"},
        {FileStep::Write, true, "P: cannot write: why", "Stream write error on \"P\": why"},
        {FileStep::Open, false, "P: why", "Unable to open file \"P\": why"},
        {FileStep::Other, true, "P: why", "P: why"},
    };
    for (const Case& C : Cases) {
        const FileError Error("P", C.Step, "why", C.SayStep);
        EXPECT_EQ(Error.what(), C.Vo);
        EXPECT_EQ(Error.WindowText(), C.Window);
    }
}

} // namespace
} // namespace vo::cli

#include "fileio/FileIO.h"

#include "common/ListingText.h"
#include "common/ReadLimit.h"
#include "fileio/Interrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>
#include <random>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {
namespace {

std::string Reason(int Error) {
    return std::strerror(Error);
}

FileError OpenError(const std::string& Path, int Error) {
    return FileError(Path, FileStep::Open, Reason(Error));
}

FileError ReadError(const std::string& Path, int Error) {
    return FileError(Path, FileStep::Read, Reason(Error));
}

FileError CreateError(const std::string& Path, int Error) {
    return FileError(Path, FileStep::Create, Reason(Error));
}

FileError WriteError(const std::string& Path, int Error) {
    return FileError(Path, FileStep::Write, Reason(Error));
}

FileError AlreadyThere(std::string_view Path) {
    return FileError(Path, FileStep::Create,
                     "exists already: only a new file is made here, and none replaced", false);
}

FileError TooLarge(std::string_view Path, std::uint64_t Size, std::uint64_t Limit) {
    return FileError(Path, FileStep::Open, TooLargeReason(Size, Limit), false);
}

FileError TooLong(std::string_view Path, std::uint64_t Limit) {
    return FileError(Path, FileStep::Read, TooLongReason(Limit), false);
}

FileError IsAFolder(const std::string& Path) {
    return FileError(Path, FileStep::Create, "is a folder; give the name of a file to write",
                     false);
}

FileError FolderError(const std::string& Path, const std::string& Why) {
    return FileError(Path, FileStep::Create, "cannot create the folder: " + Why, false);
}

// Closes a descriptor once, when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int Open) : Fd(Open) {}
    FileDescriptor(FileDescriptor&& Other) noexcept : Fd(std::exchange(Other.Fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Get() const { return Fd; }
    int Release() { return std::exchange(Fd, -1); }

  private:
    int Fd;
};

// Returns 0 or the errno of the failure.
int WriteAll(int Fd, std::span<const std::uint8_t> Bytes) {
    while (!Bytes.empty()) {
        const ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Bytes = Bytes.subspan(static_cast<std::size_t>(Written));
    }
    return 0;
}

// Reads into Into from the descriptor's position (Offset < 0) or from
// Offset, until Into is full or the file ends. Returns the bytes read, or -1
// with errno set.
ssize_t ReadFully(int Fd, std::span<std::uint8_t> Into, off_t Offset = -1) {
    std::size_t Done = 0;
    while (Done < Into.size()) {
        const std::size_t Want = Into.size() - Done;
        const ssize_t Got =
            Offset < 0 ? ::read(Fd, Into.data() + Done, Want)
                       : ::pread(Fd, Into.data() + Done, Want, Offset + static_cast<off_t>(Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return -1;
        if (Got == 0)
            break;
        Done += static_cast<std::size_t>(Got);
    }
    return static_cast<ssize_t>(Done);
}

std::uint64_t SizeIfRegular(int Fd, bool& Regular) {
    struct stat Info {};
    Regular = ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode);
    return Regular ? static_cast<std::uint64_t>(Info.st_size) : 0;
}

// The file a symbolic link names, followed through further links; a link
// to nothing gives the path it names, so that the file is made there and
// the link stays.
std::string ResolvedLink(const std::string& Path) {
    std::string Resolved = Path;
    for (int Depth = 0; Depth < 40; ++Depth) {
        struct stat Info {};
        if (::lstat(Resolved.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
            return Resolved;
        if (char* Real = ::realpath(Resolved.c_str(), nullptr)) {
            std::string Target(Real);
            std::free(Real);
            return Target;
        }
        std::string Named(static_cast<std::size_t>(Info.st_size) + 256, '\0');
        const ssize_t Length = ::readlink(Resolved.c_str(), Named.data(), Named.size());
        if (Length < 0 || static_cast<std::size_t>(Length) >= Named.size())
            return Resolved;
        Named.resize(static_cast<std::size_t>(Length));
        const std::size_t Slash = Resolved.rfind('/');
        if (!Named.starts_with("/") && Slash != std::string::npos)
            Named = Resolved.substr(0, Slash + 1) + Named;
        Resolved = Named;
    }
    return Resolved;
}

// The folder and the name of a host path, split at its last slash.
std::pair<std::string, std::string> SplitFolder(const std::string& Path) {
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return {".", Path};
    return {Slash == 0 ? "/" : Path.substr(0, Slash), Path.substr(Slash + 1)};
}

// Read once, since reading it sets it for a moment, and files may be
// created from several threads.
mode_t NewFileMode() {
    static const mode_t Mask = [] {
        const mode_t Was = ::umask(0);
        ::umask(Was);
        return Was;
    }();
    return 0666 & ~Mask;
}

// A new, empty file ".vo-XXXXXX" in the folder, never one that was there,
// armed for removal on an interrupt (Armed). Returns its descriptor, or -1
// with errno set.
int CreateTemporary(int FolderFd, std::string& Name, int& Armed) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device Random;
    for (int Try = 0; Try < 100; ++Try) {
        Name = ".vo-";
        for (int i = 0; i < 6; ++i)
            Name += Letters[Random() % (sizeof Letters - 1)];
        const InterruptsHeld Held;
        const int Fd = ::openat(FolderFd, Name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd >= 0) {
            Armed = ArmTemporaryFile(FolderFd, Name.c_str());
            return Fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Why a file of this type is not read where only a regular file is;
// empty for a regular file.
std::string NotRegularReason(mode_t Mode) {
    if (S_ISREG(Mode))
        return {};
    if (S_ISDIR(Mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(Mode))
        return "it is a named pipe, not a regular file";
    if (S_ISSOCK(Mode))
        return "it is a socket, not a regular file";
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

// Opens Path for reading as a regular file only: looked at before it is
// opened (opening a named pipe waits for a writer, opening a device may act
// on it), opened without waiting, and looked at again in case the name now
// stands for something else. Returns the descriptor and its size.
FileDescriptor OpenRegular(const std::string& Path, std::uint64_t& Size) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0)
        throw OpenError(Path, errno);
    if (const std::string Why = NotRegularReason(Info.st_mode); !Why.empty())
        throw FileError(Path, FileStep::Open, Why);
    FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (File.Get() < 0)
        throw OpenError(Path, errno);
    if (::fstat(File.Get(), &Info) != 0)
        throw OpenError(Path, errno);
    if (const std::string Why = NotRegularReason(Info.st_mode); !Why.empty())
        throw FileError(Path, FileStep::Open, Why);
    Size = static_cast<std::uint64_t>(Info.st_size);
    return File;
}

// Reads the open file whole, never past one byte more than the limit.
VOByteArray ReadOpenFile(const std::string& Path, int Fd, bool Regular, std::uint64_t Size,
                         std::uint64_t Limit) {
    if (Regular && Size > Limit)
        throw TooLarge(Path, Size, Limit);
    // A regular file is read into room for all of it and one byte more, to
    // see its end; anything else, or a file that grows, a chunk at a time.
    constexpr std::size_t Chunk = 64 * 1024;
    VOByteArray Bytes;
    std::size_t Room = Regular ? static_cast<std::size_t>(Size) + 1 : Chunk;
    for (;;) {
        const std::size_t Used = Bytes.size();
        Room = static_cast<std::size_t>(std::min<std::uint64_t>(Room, Limit + 1 - Used));
        Bytes.resize(Used + Room);
        const ssize_t Got = ReadFully(Fd, std::span(Bytes).subspan(Used));
        if (Got < 0)
            throw ReadError(Path, errno);
        Bytes.resize(Used + static_cast<std::size_t>(Got));
        if (Bytes.size() > Limit)
            throw Regular ? TooLarge(Path, Bytes.size(), Limit) : TooLong(Path, Limit);
        if (static_cast<std::size_t>(Got) < Room)
            return Bytes;
        Room = Chunk;
    }
}

// Refuses to replace a file the user may not write, as the shell refuses
// it: replacing works through the folder, which would let the rename go
// ahead over a read-only file or another user's.
void CheckMayWrite(int FolderFd, const std::string& Name, const std::string& Shown) {
    struct stat Existing {};
    if (::fstatat(FolderFd, Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(Existing.st_mode))
        return;
    if (::faccessat(FolderFd, Name.c_str(), W_OK, AT_EACCESS) != 0)
        throw CreateError(Shown, errno);
}

// How long a reader of a named pipe or a device may take no bytes before a
// write that does not wait for it gives up.
constexpr int StalledReaderMs = 10000;

// Writes into a descriptor opened without waiting (a named pipe or a device
// the window writes to): waits for room, but not for ever. Returns 0, the
// errno of a failure, or ETIMEDOUT.
int WriteAllStalling(int Fd, std::span<const std::uint8_t> Bytes) {
    while (!Bytes.empty()) {
        const ssize_t Put = ::write(Fd, Bytes.data(), Bytes.size());
        if (Put > 0) {
            Bytes = Bytes.subspan(static_cast<std::size_t>(Put));
            continue;
        }
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put < 0 && errno != EAGAIN)
            return errno;
        pollfd Ready{Fd, POLLOUT, 0};
        const int Polled = ::poll(&Ready, 1, StalledReaderMs);
        if (Polled == 0)
            return ETIMEDOUT;
        if (Polled < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Errors

FileError::FileError(std::string_view File, std::string_view Reason)
    : std::runtime_error(std::string(File) + ": " + std::string(Reason)), FileName(File),
      Why(Reason) {}

namespace {

std::string_view StepWords(FileStep Step) {
    switch (Step) {
    case FileStep::Open:
        return "cannot open: ";
    case FileStep::Read:
        return "cannot read: ";
    case FileStep::Create:
        return "cannot create: ";
    case FileStep::Write:
        return "cannot write: ";
    case FileStep::Other:
        break;
    }
    return "";
}

} // namespace

FileError::FileError(std::string_view File, FileStep Step, std::string_view Cause, bool SayStep)
    : std::runtime_error(std::string(File) + ": " +
                         std::string(SayStep ? StepWords(Step) : std::string_view()) +
                         std::string(Cause)),
      FileName(File), Failed(Step), Why(Cause) {}

std::string FileError::WindowText() const {
    const std::string Quoted = "\"" + FileName + "\": " + Why;
    switch (Failed) {
    case FileStep::Open:
        return "Unable to open file " + Quoted;
    case FileStep::Read:
        return "Stream read error on " + Quoted;
    case FileStep::Create:
        return "Unable to create file " + Quoted;
    case FileStep::Write:
        return "Stream write error on " + Quoted;
    case FileStep::Other:
        break;
    }
    return what();
}

// ---------------------------------------------------------------------------
// Reading

std::uint64_t ReadLimit() {
    const char* Value = std::getenv(std::string(ReadLimitVariable).c_str());
    if (Value != nullptr && !ParseByteSize(Value))
        throw FileError(ReadLimitVariable,
                        "\"" + std::string(Value) +
                            "\" is not a size: give a number of bytes above 0, or one with K, M "
                            "or G (e.g. " +
                            std::string(ReadLimitVariable) + "=64M)");
    return ReadLimitFrom(Value);
}

std::uint64_t ReadLimitInForce() {
    return ReadLimitFrom(std::getenv(std::string(ReadLimitVariable).c_str()));
}

VOByteArray ReadWholeFile(const std::string& Path, const ReadRules& Rules) {
    if (Rules.RegularOnly) {
        std::uint64_t Size = 0;
        const FileDescriptor File = OpenRegular(Path, Size);
        return ReadOpenFile(Path, File.Get(), true, Size, Rules.Limit);
    }
    const FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (File.Get() < 0)
        throw OpenError(Path, errno);
    bool Regular = false;
    const std::uint64_t Size = SizeIfRegular(File.Get(), Regular);
    return ReadOpenFile(Path, File.Get(), Regular, Size, Rules.Limit);
}

VOByteArray ReadWholeFile(const std::string& Path) {
    return ReadWholeFile(Path, {ReadLimit(), false});
}

VOByteArray ReadWholeStream(std::istream& In, std::string_view Name) {
    const std::uint64_t Limit = ReadLimit();
    VOByteArray Bytes;
    constexpr std::size_t Chunk = 64 * 1024;
    while (In && Bytes.size() <= Limit) {
        const std::size_t Used = Bytes.size();
        Bytes.resize(Used + Chunk);
        In.read(reinterpret_cast<char*>(Bytes.data() + Used), Chunk);
        Bytes.resize(Used + static_cast<std::size_t>(In.gcount()));
    }
    if (In.bad())
        throw FileError(Name, "cannot read");
    if (Bytes.size() > Limit)
        throw TooLong(Name, Limit);
    return Bytes;
}

FileStart ReadFileParts(const std::string& Path, std::span<const FilePart> Parts) {
    FileStart Start;
    const FileDescriptor File = OpenRegular(Path, Start.Size);
    std::uint64_t End = 0;
    for (const FilePart& Part : Parts)
        End = std::max(End, Part.Offset + Part.Size);
    const std::uint64_t Needed = std::min(End, Start.Size);
    const std::uint64_t Limit = ReadLimit();
    if (Needed > Limit)
        throw TooLarge(Path, Start.Size, Limit);
    Start.Bytes.assign(static_cast<std::size_t>(Needed), 0);
    for (const FilePart& Part : Parts) {
        if (Part.Offset >= Needed)
            continue;
        const std::size_t Size =
            static_cast<std::size_t>(std::min<std::uint64_t>(Part.Size, Needed - Part.Offset));
        const auto Into =
            std::span(Start.Bytes).subspan(static_cast<std::size_t>(Part.Offset), Size);
        if (ReadFully(File.Get(), Into, static_cast<off_t>(Part.Offset)) < 0)
            throw ReadError(Path, errno);
    }
    return Start;
}

FileStart ReadFileRange(const std::string& Path, std::uint64_t Offset, std::size_t Size) {
    FileStart Range;
    const FileDescriptor File = OpenRegular(Path, Range.Size);
    const std::uint64_t Limit = ReadLimit();
    if (Size > Limit)
        throw TooLarge(Path, Size, Limit);
    if (Offset >= Range.Size)
        return Range;
    Range.Bytes.assign(static_cast<std::size_t>(std::min<std::uint64_t>(Size, Range.Size - Offset)),
                       0);
    if (ReadFully(File.Get(), Range.Bytes, static_cast<off_t>(Offset)) < 0)
        throw ReadError(Path, errno);
    return Range;
}

// ---------------------------------------------------------------------------
// Writing

OutputFolder::OutputFolder(const std::string& Path) : FolderPath(Path) {
    std::error_code Error;
    std::filesystem::create_directories(Path, Error);
    if (Error)
        throw FolderError(Path, Error.message());
    FolderFd = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd < 0)
        throw FolderError(Path, errno == ENOTDIR ? std::string("not a folder") : Reason(errno));
}

OutputFolder::OutputFolder(const OutputFolder& Parent, const std::string& Name)
    : FolderPath(Parent.Path() + "/" + Name) {
    if (Name.empty() || Name.find('/') != std::string::npos || Name == "." || Name == "..")
        throw FolderError(FolderPath, Reason(EINVAL));
    if (::mkdirat(Parent.Fd(), Name.c_str(), 0777) != 0 && errno != EEXIST)
        throw FolderError(FolderPath, Reason(errno));
    FolderFd = ::openat(Parent.Fd(), Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (FolderFd < 0)
        throw FolderError(FolderPath, errno == ENOTDIR || errno == ELOOP
                                          ? std::string("not a folder")
                                          : Reason(errno));
}

OutputFolder::~OutputFolder() {
    ::close(FolderFd);
}

OutputFile::OutputFile(OutputFile&& Other) noexcept
    : Shown(std::move(Other.Shown)), Fd(std::exchange(Other.Fd, -1)),
      FolderFd(std::exchange(Other.FolderFd, -1)),
      OwnsFolder(std::exchange(Other.OwnsFolder, false)), Temporary(std::move(Other.Temporary)),
      Target(std::move(Other.Target)), Armed(std::exchange(Other.Armed, -1)),
      StallGuard(Other.StallGuard), NewOnly(Other.NewOnly) {
    Other.Temporary.clear();
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!Temporary.empty()) {
        const InterruptsHeld Held;
        ::unlinkat(FolderFd, Temporary.c_str(), 0);
        DisarmTemporaryFile(Armed);
        Temporary.clear();
    }
    if (OwnsFolder && FolderFd >= 0)
        ::close(FolderFd);
    FolderFd = -1;
    OwnsFolder = false;
}

OutputFile OutputFile::Open(const std::string& Path, const WriteRules& Rules) {
    struct stat Info {};
    if (Rules.NewFileOnly && (::lstat(Path.c_str(), &Info) == 0 || errno != ENOENT))
        throw AlreadyThere(Path);
    if (::stat(Path.c_str(), &Info) == 0) {
        if (S_ISDIR(Info.st_mode))
            throw IsAFolder(Path);
        if (S_ISSOCK(Info.st_mode))
            throw FileError(Path, FileStep::Create, "is a socket, which cannot be written to",
                            false);
        if (!S_ISREG(Info.st_mode)) {
            // A FIFO, terminal or device takes the bytes as they come; there
            // is no file to replace. Opened without waiting where a pipe
            // nobody reads is to be refused.
            OutputFile File;
            File.Shown = Path;
            File.StallGuard = !Rules.WaitForReader;
            const int Waiting = Rules.WaitForReader ? 0 : O_NONBLOCK;
            File.Fd = ::open(Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | Waiting);
            if (File.Fd < 0 && errno == ENXIO && S_ISFIFO(Info.st_mode))
                throw FileError(Path, FileStep::Create, "no program reads from the named pipe");
            if (File.Fd < 0)
                throw CreateError(Path, errno);
            return File;
        }
    } else if (errno != ENOENT) {
        throw CreateError(Path, errno);
    }
    const auto [Folder, Name] = SplitFolder(ResolvedLink(Path));
    if (Name.empty()) // "" or a missing folder's name ending in a slash
        throw CreateError(Path, Path.empty() ? ENOENT : EISDIR);
    OutputFile File = InFolder(Folder, Name, Path);
    File.NewOnly = Rules.NewFileOnly;
    return File;
}

OutputFile OutputFile::OpenIn(const OutputFolder& Folder, const std::string& Name) {
    OutputFile File;
    File.Shown = Folder.Path() + "/" + Name;
    File.FolderFd = Folder.Fd();
    File.Target = Name;
    File.ReplaceEntry();
    return File;
}

OutputFile OutputFile::OpenEntry(const std::string& Path) {
    const auto [Folder, Name] = SplitFolder(Path);
    return InFolder(Folder, Name, Path);
}

OutputFile OutputFile::InFolder(const std::string& Folder, const std::string& Name,
                                const std::string& Shown) {
    OutputFile File;
    File.Shown = Shown;
    File.FolderFd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (File.FolderFd < 0)
        throw CreateError(Shown, errno);
    File.OwnsFolder = true;
    File.Target = Name;
    File.ReplaceEntry();
    return File;
}

void OutputFile::ReplaceEntry() {
    if (Target.empty() || Target.find('/') != std::string::npos || Target == "." || Target == "..")
        throw CreateError(Shown, EINVAL);
    CheckMayWrite(FolderFd, Target, Shown);
    Fd = CreateTemporary(FolderFd, Temporary, Armed);
    if (Fd < 0) {
        Temporary.clear();
        throw CreateError(Shown, errno);
    }
    // A replaced file keeps its mode; a new one gets 0666 less the umask.
    struct stat Existing {};
    const bool Replacing = ::fstatat(FolderFd, Target.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (Replacing && S_ISDIR(Existing.st_mode))
        throw IsAFolder(Shown);
    const bool KeepMode = Replacing && S_ISREG(Existing.st_mode);
    if (::fchmod(Fd, KeepMode ? Existing.st_mode & 07777 : NewFileMode()) != 0)
        throw CreateError(Shown, errno);
}

void OutputFile::Write(std::span<const std::uint8_t> Bytes) {
    const int Error = StallGuard ? WriteAllStalling(Fd, Bytes) : WriteAll(Fd, Bytes);
    if (Error == ETIMEDOUT && StallGuard)
        throw FileError(Shown, FileStep::Write,
                        "what reads it took nothing for " + std::to_string(StalledReaderMs / 1000) +
                            " seconds");
    if (Error != 0)
        throw WriteError(Shown, Error);
}

void OutputFile::Write(std::string_view Text) {
    Write(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

void OutputFile::Commit() {
    if (!Temporary.empty() && ::fsync(Fd) != 0)
        throw WriteError(Shown, errno);
    CloseUnsynced();
    Rename();
}

void OutputFile::CloseUnsynced() {
    if (Temporary.empty()) {
        const int Result = ::close(std::exchange(Fd, -1));
        if (Result != 0 && errno != EINTR)
            throw WriteError(Shown, errno);
        return;
    }
    if (::close(std::exchange(Fd, -1)) != 0)
        throw WriteError(Shown, errno);
}

void OutputFile::Rename() {
    if (Temporary.empty())
        return;
    int Error = 0;
    {
        // An interrupt from here on finds the target written and says so.
        const InterruptsHeld Held;
        // A new file only: a link made under the target's name fails where
        // anything has it; the temporary name then goes.
        const bool Done =
            NewOnly ? ::linkat(FolderFd, Temporary.c_str(), FolderFd, Target.c_str(), 0) == 0
                    : ::renameat(FolderFd, Temporary.c_str(), FolderFd, Target.c_str()) == 0;
        if (Done && NewOnly)
            ::unlinkat(FolderFd, Temporary.c_str(), 0);
        if (Done) {
            DisarmTemporaryFile(Armed);
            Temporary.clear();
            ArmWrittenFile(Shown.c_str());
        } else {
            Error = errno;
        }
    }
    if (Error == EEXIST && NewOnly)
        throw AlreadyThere(Shown);
    if (Error != 0)
        throw Error == EISDIR ? IsAFolder(Shown) : CreateError(Shown, Error);
}

void SyncFileSystem(const OutputFolder& Folder) {
    if (::syncfs(Folder.Fd()) != 0)
        throw WriteError(Folder.Path(), errno);
}

void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes,
                         const WriteRules& Rules) {
    OutputFile File = OutputFile::Open(Path, Rules);
    File.Write(Bytes);
    File.Commit();
}

void WriteTextFile(const std::string& Path, const Listing& Lines, const WriteRules& Rules) {
    OutputFile File = OutputFile::Open(Path, Rules);
    File.Write(WriteListingText(Lines));
    File.Commit();
}

VOByteArray ReadInput(const std::string& Path, std::istream& In) {
    return Path == "-" ? ReadWholeStream(In, StandardInputName) : ReadWholeFile(Path);
}

void WriteOutput(const std::string& Target, std::span<const std::uint8_t> Bytes,
                 std::ostream& Out) {
    if (Target != "-") {
        WriteFileAtomically(Target, Bytes);
        return;
    }
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
    Out.flush();
    if (!Out)
        throw FileError(StandardOutputName, "cannot write");
}

// ---------------------------------------------------------------------------
// Rewriting a file under its lock

LockedFile LockedFile::Open(const std::string& Path, std::uint64_t Limit,
                            std::chrono::milliseconds Wait) {
    const auto GiveUp = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        std::uint64_t Size = 0;
        FileDescriptor File = OpenRegular(Path, Size);
        while (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                throw FileError(Path, FileStep::Open, "cannot lock it: " + Reason(errno), false);
            if (std::chrono::steady_clock::now() >= GiveUp)
                throw FileError(Path, FileStep::Open,
                                "another program is writing it (it holds the image's lock); "
                                "it is unchanged: try again when that is done",
                                false);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A writer that went before may have replaced the file while this
        // one waited: then its lock is on the file that was, and the path's
        // file is opened and locked afresh.
        struct stat Held {};
        struct stat Named {};
        if (::fstat(File.Get(), &Held) != 0)
            throw OpenError(Path, errno);
        if (::stat(Path.c_str(), &Named) != 0 || Held.st_dev != Named.st_dev ||
            Held.st_ino != Named.st_ino)
            continue;
        LockedFile Locked;
        Locked.Path = Path;
        Locked.Data =
            ReadOpenFile(Path, File.Get(), true, static_cast<std::uint64_t>(Held.st_size), Limit);
        Locked.Fd = File.Release();
        return Locked;
    }
}

LockedFile::LockedFile(LockedFile&& Other) noexcept
    : Path(std::move(Other.Path)), Fd(std::exchange(Other.Fd, -1)), Data(std::move(Other.Data)) {}

LockedFile::~LockedFile() {
    if (Fd >= 0)
        ::close(Fd); // and the lock goes with it
}

void LockedFile::Replace(std::span<const std::uint8_t> Bytes) {
    WriteFileAtomically(Path, Bytes);
}

} // namespace vo

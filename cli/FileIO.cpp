/*
 * Reads files and streams whole or in parts, refusing what passes a byte limit, and replaces
 * output files in one step. For output, Open or OpenIn makes an OutputFile, Write may follow
 * repeatedly, and Commit comes last, renaming the temporary file over the target. Without that
 * Commit, destruction runs Discard, which unlinks the temporary file. Failed system calls become
 * FileError messages through the small helpers at the top.
 */
#include "cli/FileIO.h"

#include "cli/Interrupt.h"
#include "common/ReadLimit.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo::cli {
namespace {

std::string Reason(int Error) {
    return std::strerror(Error);
}

// "cannot open" with ENOENT gives "cannot open: No such file or directory", which FileError puts
// after the path.
std::string Reason(std::string_view Failed, int Error) {
    return std::string(Failed) + ": " + std::strerror(Error);
}

FileError OpenError(const std::string& Path, int Error) {
    return FileError(Path, Reason("cannot open", Error));
}

FileError ReadError(const std::string& Path, int Error) {
    return FileError(Path, Reason("cannot read", Error));
}

FileError CreateError(const std::string& Path, int Error) {
    return FileError(Path, Reason("cannot create", Error));
}

FileError WriteError(const std::string& Path, int Error) {
    return FileError(Path, Reason("cannot write", Error));
}

FileError TooLarge(std::string_view Path, std::uint64_t Size, std::uint64_t Limit) {
    return FileError(Path, TooLargeReason(Size, Limit));
}

FileError TooLong(std::string_view Path, std::uint64_t Limit) {
    return FileError(Path, TooLongReason(Limit));
}

FileError IsAFolder(const std::string& Path) {
    return FileError(Path, "is a folder; give the name of a file to write");
}

FileError FolderError(const std::string& Path, const std::string& Why) {
    return FileError(Path, "cannot create the folder: " + Why);
}

// Closes a descriptor once, when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int Open) : Fd(Open) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Get() const { return Fd; }

  private:
    int Fd;
};

// Returns 0 or the errno of the failure.
int WriteAll(int Fd, std::span<const std::uint8_t> Bytes) {
    // write may take fewer bytes than offered, so the rest is offered again: with 4 of 10 taken,
    // the span shrinks to the last 6. EINTR only repeats the call.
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
        // read moves the descriptor's position itself; pread does not, so its offset has to
        // advance by Done.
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

// A failed fstat counts as not regular with size 0, so callers then read to the end instead of
// relying on a size.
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
    // The count ends a chain of links that leads back to itself. realpath follows a whole chain at
    // once but fails when its end is missing; only then is a single link read by hand.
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
        // readlink does not report a name cut short, so a result that fills the buffer is not
        // used.
        if (Length < 0 || static_cast<std::size_t>(Length) >= Named.size())
            return Resolved;
        Named.resize(static_cast<std::size_t>(Length));
        const std::size_t Slash = Resolved.rfind('/');
        // A relative target counts from the link's folder: out/latest naming v2.bin becomes
        // out/v2.bin.
        if (!Named.starts_with("/") && Slash != std::string::npos)
            Named = Resolved.substr(0, Slash + 1) + Named;
        Resolved = Named;
    }
    return Resolved;
}

// The folder and the name of a host path, split at its last slash.
std::pair<std::string, std::string> SplitFolder(const std::string& Path) {
    // "a/b" gives "a" and "b", "/b" gives "/" and "b", and "b" gives "." and "b". A path ending in
    // a slash gives an empty name, which OutputFile::Open refuses.
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return {".", Path};
    return {Slash == 0 ? "/" : Path.substr(0, Slash), Path.substr(Slash + 1)};
}

// umask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t NewFileMode() {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return 0666 & ~Mask;
}

// A new, empty file ".vo-XXXXXX" in the folder, never one that was there,
// armed for removal on an interrupt. Returns its descriptor, or -1 with
// errno set.
int CreateTemporary(int FolderFd, std::string& Name) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device Random;
    for (int Try = 0; Try < 100; ++Try) {
        Name = ".vo-";
        for (int i = 0; i < 6; ++i)
            Name += Letters[Random() % (sizeof Letters - 1)];
        // Interrupts are held from before the file exists until its name is armed; one in between
        // would leave the file behind with nothing recorded to remove it.
        const InterruptsHeld Held;
        const int Fd = ::openat(FolderFd, Name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd >= 0) {
            ArmTemporaryFile(FolderFd, Name.c_str());
            return Fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

FileError::FileError(std::string_view File, std::string_view Reason)
    : std::runtime_error(std::string(File) + ": " + std::string(Reason)) {}

std::uint64_t ReadLimit() {
    const char* Value = std::getenv(std::string(ReadLimitVariable).c_str());
    // An unset variable goes on to ReadLimitFrom as null, but one that is set must parse: a
    // mistyped limit stops the read with an error.
    if (Value != nullptr && !ParseByteSize(Value))
        throw FileError(ReadLimitVariable,
                        "\"" + std::string(Value) +
                            "\" is not a size: give a number of bytes above 0, or one with K, M "
                            "or G (e.g. " +
                            std::string(ReadLimitVariable) + "=64M)");
    return ReadLimitFrom(Value);
}

VOByteArray ReadWholeFile(const std::string& Path) {
    FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (File.Get() < 0)
        throw OpenError(Path, errno);
    const std::uint64_t Limit = ReadLimit();
    bool Regular = false;
    const std::uint64_t Size = SizeIfRegular(File.Get(), Regular);
    if (Regular && Size > Limit)
        throw TooLarge(Path, Size, Limit);

    // A regular file is read into room for all of it and one byte more, to
    // see its end; anything else, or a file that grows, a chunk at a time,
    // never past one byte more than the limit.
    constexpr std::size_t Chunk = 64 * 1024;
    VOByteArray Bytes;
    std::size_t Room = Regular ? static_cast<std::size_t>(Size) + 1 : Chunk;
    for (;;) {
        const std::size_t Used = Bytes.size();
        // Used is at most Limit here, so at least one byte is asked for. For a regular file of 40
        // bytes and a limit of 100, Room is 41; only 40 arrive, which shows the end without a
        // second round.
        Room = static_cast<std::size_t>(std::min<std::uint64_t>(Room, Limit + 1 - Used));
        Bytes.resize(Used + Room);
        const ssize_t Got = ReadFully(File.Get(), std::span(Bytes).subspan(Used));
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

VOByteArray ReadWholeStream(std::istream& In, std::string_view Name) {
    const std::uint64_t Limit = ReadLimit();
    VOByteArray Bytes;
    constexpr std::size_t Chunk = 64 * 1024;
    // The size is tested between chunks, so the buffer can pass the limit by up to one chunk
    // before the refusal. A short last read sets the stream's fail bit and ends the loop, while
    // gcount still gives the bytes that came.
    while (In && Bytes.size() <= Limit) {
        const std::size_t Used = Bytes.size();
        Bytes.resize(Used + Chunk);
        In.read(reinterpret_cast<char*>(Bytes.data() + Used), Chunk);
        Bytes.resize(Used + static_cast<std::size_t>(In.gcount()));
    }
    // An ordinary end sets the fail bit too, so only bad() marks a read error.
    if (In.bad())
        throw FileError(Name, "cannot read");
    if (Bytes.size() > Limit)
        throw TooLong(Name, Limit);
    return Bytes;
}

FileStart ReadFileParts(const std::string& Path, std::span<const FilePart> Parts) {
    FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (File.Get() < 0)
        throw OpenError(Path, errno);
    std::uint64_t End = 0;
    for (const FilePart& Part : Parts)
        End = std::max(End, Part.Offset + Part.Size);
    bool Regular = false;
    FileStart Start;
    Start.Size = SizeIfRegular(File.Get(), Regular);
    // Parts at 0 and 10, of 4 bytes each, give End 14. For a regular file of 12 bytes Needed is 12
    // and the second part is cut to 2 bytes below; a pipe is asked for all 14.
    const std::uint64_t Needed = Regular ? std::min(End, Start.Size) : End;
    const std::uint64_t Limit = ReadLimit();
    // The limit applies to the end of the last part, not to the sum of the parts, because the
    // buffer spans everything from the file's start. A regular file far above the limit passes if
    // its parts lie near the start.
    if (Needed > Limit)
        throw TooLarge(Path, Regular ? Start.Size : Needed, Limit);
    Start.Bytes.assign(static_cast<std::size_t>(Needed), 0);
    if (!Regular) {
        const ssize_t Got = ReadFully(File.Get(), Start.Bytes);
        if (Got < 0)
            throw ReadError(Path, errno);
        Start.Bytes.resize(static_cast<std::size_t>(Got));
        Start.Size = Start.Bytes.size();
        return Start;
    }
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
    // A slash, "." or ".." could lead out of Parent or mean Parent itself, so such names are
    // refused before anything is created.
    if (Name.empty() || Name.find('/') != std::string::npos || Name == "." || Name == "..")
        throw FolderError(FolderPath, Reason(EINVAL));
    // EEXIST is no failure yet: the openat below accepts a folder already there and refuses a file
    // or a symbolic link.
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
      Target(std::move(Other.Target)) {
    // A moved-from string may keep its text, and the source's destructor would then unlink the
    // file that now belongs to the new object.
    Other.Temporary.clear();
}

OutputFile::~OutputFile() {
    Discard();
}

// Works at any stage: after a successful Commit Temporary is empty, so the renamed file stays.
// unlinkat needs the folder's descriptor, so that is closed last.
void OutputFile::Discard() {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!Temporary.empty()) {
        const InterruptsHeld Held;
        ::unlinkat(FolderFd, Temporary.c_str(), 0);
        DisarmTemporaryFile();
        Temporary.clear();
    }
    if (OwnsFolder && FolderFd >= 0)
        ::close(FolderFd);
    FolderFd = -1;
    OwnsFolder = false;
}

OutputFile OutputFile::Open(const std::string& Path) {
    struct stat Info {};
    // stat follows links, so a link to a folder or device is judged by what it leads to. ENOENT
    // goes on, as the file is new or the link leads nowhere.
    if (::stat(Path.c_str(), &Info) == 0) {
        if (S_ISDIR(Info.st_mode))
            throw IsAFolder(Path);
        if (S_ISSOCK(Info.st_mode))
            throw FileError(Path, "is a socket, which vo cannot write to");
        if (!S_ISREG(Info.st_mode)) {
            // A FIFO, terminal or device takes the bytes as they come; there
            // is no file to replace.
            OutputFile File;
            File.Shown = Path;
            File.Fd = ::open(Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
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
    OutputFile File;
    File.Shown = Path;
    File.FolderFd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (File.FolderFd < 0)
        throw CreateError(Path, errno);
    File.OwnsFolder = true;
    File.Target = Name;
    File.Fd = CreateTemporary(File.FolderFd, File.Temporary);
    if (File.Fd < 0) {
        // The name left by a failed attempt may be another file's; if it stayed, Discard would
        // unlink that file.
        File.Temporary.clear();
        throw CreateError(Path, errno);
    }
    // A replaced file keeps its mode; a new one gets 0666 less the umask.
    struct stat Existing {};
    const bool Replacing =
        ::fstatat(File.FolderFd, Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(Existing.st_mode);
    // The temporary file starts as 0600. The mask 07777 drops the file type, so 0100644 gives
    // 0644. A read-only mode does not hinder Write, since the descriptor is already open.
    if (::fchmod(File.Fd, Replacing ? Existing.st_mode & 07777 : NewFileMode()) != 0)
        throw CreateError(Path, errno);
    return File;
}

OutputFile OutputFile::OpenIn(const OutputFolder& Folder, const std::string& Name) {
    OutputFile File;
    File.Shown = Folder.Path() + "/" + Name;
    // Borrowed, with OwnsFolder left false: Folder must outlive the returned file, whose Commit
    // and Discard use this descriptor.
    File.FolderFd = Folder.Fd();
    File.Target = Name;
    if (Name.empty() || Name.find('/') != std::string::npos || Name == "." || Name == "..")
        throw CreateError(File.Shown, EINVAL);
    File.Fd = CreateTemporary(File.FolderFd, File.Temporary);
    if (File.Fd < 0) {
        File.Temporary.clear();
        throw CreateError(File.Shown, errno);
    }
    struct stat Existing {};
    const bool Replacing =
        ::fstatat(File.FolderFd, Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0;
    // The rename in Commit would fail on a folder as well; testing here reports it before any
    // bytes are written.
    if (Replacing && S_ISDIR(Existing.st_mode))
        throw IsAFolder(File.Shown);
    const bool KeepMode = Replacing && S_ISREG(Existing.st_mode);
    if (::fchmod(File.Fd, KeepMode ? Existing.st_mode & 07777 : NewFileMode()) != 0)
        throw CreateError(File.Shown, errno);
    return File;
}

void OutputFile::Write(std::span<const std::uint8_t> Bytes) {
    if (const int Error = WriteAll(Fd, Bytes))
        throw WriteError(Shown, Error);
}

void OutputFile::Write(std::string_view Text) {
    Write(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

void OutputFile::Commit() {
    if (Temporary.empty()) {
        // Bytes written directly need no rename. Fd becomes -1 whatever close returns, so that
        // Discard does not close the same number again.
        const int Result = ::close(std::exchange(Fd, -1));
        if (Result != 0 && errno != EINTR)
            throw WriteError(Shown, errno);
        return;
    }
    // The bytes are flushed to storage before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (::fsync(Fd) != 0)
        throw WriteError(Shown, errno);
    if (::close(std::exchange(Fd, -1)) != 0)
        throw WriteError(Shown, errno);
    int Error = 0;
    {
        // Rename and disarming belong together, or an interrupt between them would act on a name
        // already gone. After a failed rename Temporary stays set, so Discard removes the file.
        // The error is kept in a variable because releasing the hold may change errno.
        const InterruptsHeld Held;
        if (::renameat(FolderFd, Temporary.c_str(), FolderFd, Target.c_str()) == 0) {
            DisarmTemporaryFile();
            Temporary.clear();
        } else {
            Error = errno;
        }
    }
    if (Error != 0)
        throw Error == EISDIR ? IsAFolder(Shown) : CreateError(Shown, Error);
}

void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes) {
    OutputFile File = OutputFile::Open(Path);
    File.Write(Bytes);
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
    // Flushing brings out an error that would otherwise stay hidden in the buffer while the call
    // seemed to succeed.
    Out.flush();
    if (!Out)
        throw FileError(StandardOutputName, "cannot write");
}

} // namespace vo::cli

#include "cli/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo::cli {
namespace {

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

// Closes a descriptor once, when it goes out of scope unless closed before.
class FileDescriptor {
  public:
    explicit FileDescriptor(int Fd) : Fd(Fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Get() const { return Fd; }
    // Closes now; returns 0 or the errno of the failure.
    int Close() {
        const int Result = ::close(Fd);
        Fd = -1;
        return Result == 0 ? 0 : errno;
    }

  private:
    int Fd;
};

// Removes the temporary file unless the write went through.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string Path) : Path(std::move(Path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!Kept)
            ::unlink(Path.c_str());
    }
    const std::string& Name() const { return Path; }
    void Keep() { Kept = true; }

  private:
    std::string Path;
    bool Kept = false;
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

mode_t ModeForTarget(const std::string& Path) {
    struct stat Existing {};
    if (::stat(Path.c_str(), &Existing) == 0 && S_ISREG(Existing.st_mode))
        return Existing.st_mode & 07777;
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return 0666 & ~Mask;
}

// A symbolic link is written through: the file it names is replaced, the
// link stays.
std::string ResolveLink(const std::string& Path) {
    struct stat Info {};
    if (::lstat(Path.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode))
        return Path;
    char* Real = ::realpath(Path.c_str(), nullptr);
    if (!Real)
        return Path;
    std::string Resolved(Real);
    std::free(Real);
    return Resolved;
}

std::string FolderPart(const std::string& Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

} // namespace

FileError::FileError(std::string_view File, std::string_view Reason)
    : std::runtime_error(std::string(File) + ": " + std::string(Reason)) {}

VOByteArray ReadWholeFile(const std::string& Path) {
    FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (File.Get() < 0)
        throw OpenError(Path, errno);

    // A regular file is read into room for all of it and one byte more, to
    // see its end; anything else, or a file that grows, a chunk at a time.
    constexpr std::size_t Chunk = 64 * 1024;
    std::size_t Room = Chunk;
    struct stat Info {};
    if (::fstat(File.Get(), &Info) == 0 && S_ISREG(Info.st_mode))
        Room = static_cast<std::size_t>(Info.st_size) + 1;

    VOByteArray Bytes;
    for (;;) {
        const std::size_t Used = Bytes.size();
        Bytes.resize(Used + Room);
        const ssize_t Got = ::read(File.Get(), Bytes.data() + Used, Room);
        if (Got < 0 && errno == EINTR) {
            Bytes.resize(Used);
            continue;
        }
        if (Got < 0)
            throw ReadError(Path, errno);
        Bytes.resize(Used + static_cast<std::size_t>(Got));
        if (Got == 0)
            return Bytes;
        // Next into the room left, or a new chunk when there is none.
        Room = Bytes.capacity() > Bytes.size() ? Bytes.capacity() - Bytes.size() : Chunk;
    }
}

void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes) {
    const std::string Target = ResolveLink(Path);
    const mode_t Mode = ModeForTarget(Target);
    std::string Template = FolderPart(Target) + ".vo-XXXXXX";
    FileDescriptor File(::mkostemp(Template.data(), O_CLOEXEC));
    if (File.Get() < 0)
        throw CreateError(Path, errno);
    TemporaryFile Temporary(Template);

    if (::fchmod(File.Get(), Mode) != 0)
        throw CreateError(Path, errno);
    if (const int Error = WriteAll(File.Get(), Bytes))
        throw WriteError(Path, Error);
    if (::fsync(File.Get()) != 0)
        throw WriteError(Path, errno);
    if (const int Error = File.Close())
        throw WriteError(Path, Error);
    if (::rename(Temporary.Name().c_str(), Target.c_str()) != 0)
        throw CreateError(Path, errno);
    Temporary.Keep();
}

VOByteArray ReadInput(const std::string& Path, std::istream& In) {
    if (Path != "-")
        return ReadWholeFile(Path);
    VOByteArray Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    if (In.bad())
        throw FileError(StandardInputName, "cannot read");
    return Bytes;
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

} // namespace vo::cli

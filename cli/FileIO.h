// Reading files up to the read limit and writing them whole, with the errors
// a user sees when that fails.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vo::cli {

// A file could not be read or written; what() names the file and the reason.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The most bytes read from one file: VO_MAX_FILE_SIZE, or 16 MiB.
std::uint64_t ReadLimit();

// Reads the whole file. A regular file larger than the read limit is refused
// before anything is read; a pipe or device once it has given more than the
// limit. Throws FileError:
//   Unable to open file "PATH": REASON
//   Stream read error on "PATH": REASON
//   PATH: the file is 2 GiB, more than the 16 MiB read at most ...
VOByteArray ReadWholeFile(const std::string& Path);

// Reads standard input (shown as Name) whole, up to the read limit.
VOByteArray ReadWholeStream(std::istream& In, std::string_view Name);

// The start of a file: bytes [Offset, Offset + Size) for each part wanted,
// read where they are and nothing else; bytes past the file's end are zero.
struct FilePart {
    std::uint64_t Offset = 0;
    std::size_t Size = 0;
};
struct FileStart {
    VOByteArray Bytes;      // up to the end of the last part
    std::uint64_t Size = 0; // of the whole file, as far as it is known
};
// Reads Parts of the file. A file that cannot be read at an offset (a pipe)
// is read from its start up to the last part. Bytes past the read limit are
// refused. Throws FileError as ReadWholeFile.
FileStart ReadFileParts(const std::string& Path, std::span<const FilePart> Parts);

// A folder that output files are written into (--out-dir), created when
// missing and held open, so that every file lands in it whatever is renamed
// on the way to it.
class OutputFolder {
  public:
    // Throws FileError: Unable to create folder "PATH": REASON
    explicit OutputFolder(const std::string& Path);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    const std::string& Path() const { return FolderPath; }
    int Fd() const { return FolderFd; }

  private:
    std::string FolderPath;
    int FolderFd = -1;
};

// One output file being written, whole or not at all. A regular file or a
// new name is written into a temporary file ".vo-XXXXXX" beside it, renamed
// over it by Commit: until then the old file stays as it was, and an output
// file destroyed uncommitted (a failure, an interrupt) takes its temporary
// file with it. A FIFO, a terminal or another device is opened and written
// directly. A folder is an error.
class OutputFile {
  public:
    // The file Path names; a symbolic link is written through (the file it
    // names is replaced, the link stays). Throws FileError:
    //   Unable to create file "PATH": REASON
    //   PATH: is a folder; give the name of a file to write
    static OutputFile Open(const std::string& Path);
    // The entry Name (no slash) of Folder: whatever entry has that name is
    // replaced, a symbolic link as a link, never followed, so nothing is
    // written outside the folder.
    static OutputFile OpenIn(const OutputFolder& Folder, const std::string& Name);

    OutputFile(OutputFile&& Other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    // Throws FileError: Stream write error on "PATH": REASON
    void Write(std::span<const std::uint8_t> Bytes);
    void Write(std::string_view Text);
    // Makes the written bytes the file. Throws FileError.
    void Commit();

  private:
    OutputFile() = default;
    void Discard();

    std::string Shown;       // the path as given, for messages
    int Fd = -1;             // the temporary file, or the target written directly
    int FolderFd = -1;       // the target's folder, for the rename
    bool OwnsFolder = false; // FolderFd is closed with this file
    std::string Temporary;   // the temporary file's name in the folder; empty: direct
    std::string Target;      // the target's name in the folder
};

// Writes Bytes as the whole of Path through an OutputFile.
void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes);

} // namespace vo::cli

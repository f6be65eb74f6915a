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

// A file could not be read or written. what() is "FILE: reason", the form
// every message of vo takes after its "vo: ".
class FileError : public std::runtime_error {
  public:
    FileError(std::string_view File, std::string_view Reason);
};

// The name standard input and output go by in messages.
inline constexpr std::string_view StandardInputName = "standard input";
inline constexpr std::string_view StandardOutputName = "standard output";

// The most bytes read from one file: VO_MAX_FILE_SIZE, or 16 MiB.
std::uint64_t ReadLimit();

// Reads the whole file. A regular file larger than the read limit is refused
// before anything is read; a pipe or device once it has given more than the
// limit. Throws FileError:
//   PATH: cannot open: REASON
//   PATH: cannot read: REASON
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
    // Throws FileError: PATH: cannot create the folder: REASON
    explicit OutputFolder(const std::string& Path);
    // The folder Name (no slash) inside Parent, created when missing; a
    // symbolic link there is not followed but refused, so nothing is written
    // outside Parent.
    OutputFolder(const OutputFolder& Parent, const std::string& Name);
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
    //   PATH: cannot create: REASON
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

    // Throws FileError: PATH: cannot write: REASON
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

// Reads Path whole, or standard input (In) when Path is "-", up to the read
// limit. Throws FileError as ReadWholeFile does.
VOByteArray ReadInput(const std::string& Path, std::istream& In);

// Writes Bytes to Target through an OutputFile, or to standard output (Out)
// when Target is "-". Throws FileError as WriteFileAtomically does.
void WriteOutput(const std::string& Target, std::span<const std::uint8_t> Bytes, std::ostream& Out);

} // namespace vo::cli

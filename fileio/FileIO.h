// The one file layer of the window and of vo: reading files up to the read
// limit, what is done with folders, pipes and devices, writing a file whole
// or not at all, rewriting a disc image under a lock, and the errors a user
// sees when any of that fails.
#pragma once

#include "common/VOTypes.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vo {

// What was being done to the file when it failed.
enum class FileStep { Open, Read, Create, Write, Other };

// A file could not be read or written. what() is "FILE: cannot open:
// CAUSE" (or create, read, write), or "FILE: CAUSE" where the cause says it
// all: the form every message of vo takes after its "vo: ". The window
// shows WindowText().
class FileError : public std::runtime_error {
  public:
    // what() is "FILE: REASON".
    FileError(std::string_view File, std::string_view Reason);
    // what() is "FILE: cannot STEP: CAUSE", or "FILE: CAUSE" without the
    // step when SayStep is false.
    FileError(std::string_view File, FileStep Step, std::string_view Cause, bool SayStep = true);

    const std::string& File() const { return FileName; }
    FileStep Step() const { return Failed; }
    const std::string& Cause() const { return Why; }
    // The window's words: Unable to open file "FILE": CAUSE, Stream read
    // error on "FILE": CAUSE, Unable to create file "FILE": CAUSE, Stream
    // write error on "FILE": CAUSE; what() for any other failure.
    std::string WindowText() const;

  private:
    std::string FileName;
    FileStep Failed = FileStep::Other;
    std::string Why;
};

// The name standard input and output go by in messages.
inline constexpr std::string_view StandardInputName = "standard input";
inline constexpr std::string_view StandardOutputName = "standard output";

// The most bytes read from one file: VO_MAX_FILE_SIZE, or 16 MiB. Throws
// FileError when the variable is set to something that is not a size.
std::uint64_t ReadLimit();
// The same, but the default where the variable is not a size (the window
// reads it once, at its start, and says nothing about it).
std::uint64_t ReadLimitInForce();

// How a file is read.
struct ReadRules {
    std::uint64_t Limit = 0;
    // Only a regular file is read: a folder, a named pipe, a device or a
    // socket is refused before it is opened, so that nothing blocks and no
    // device is acted on. Otherwise a pipe or a device is read as it comes,
    // up to the limit.
    bool RegularOnly = false;
};

// Reads the whole file. A regular file larger than the limit is refused
// before anything is read; a pipe or device once it has given more than the
// limit. Throws FileError:
//   PATH: cannot open: REASON
//   PATH: cannot read: REASON
//   PATH: the file is 2 GiB, more than the 16 MiB read at most ...
VOByteArray ReadWholeFile(const std::string& Path, const ReadRules& Rules);
// The same with the read limit in force; pipes and devices are read.
VOByteArray ReadWholeFile(const std::string& Path);

// Reads standard input (shown as Name) whole, up to the read limit.
VOByteArray ReadWholeStream(std::istream& In, std::string_view Name);

// The start of a disc image: bytes [Offset, Offset + Size) for each part
// wanted, read where they are and nothing else; bytes past the file's end
// are zero.
struct FilePart {
    std::uint64_t Offset = 0;
    std::size_t Size = 0;
};
struct FileStart {
    VOByteArray Bytes;      // up to the end of the last part
    std::uint64_t Size = 0; // of the whole file
};
// Reads Parts of the regular file Path; anything else is refused as
// ReadWholeFile refuses it under RegularOnly. Bytes past the read limit are
// refused.
FileStart ReadFileParts(const std::string& Path, std::span<const FilePart> Parts);
// Bytes [Offset, Offset + Size) of the regular file Path alone (fewer where
// the file ends first), and the file's size: one disc of a large container.
// Size, not Offset, counts against the read limit.
FileStart ReadFileRange(const std::string& Path, std::uint64_t Offset, std::size_t Size);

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

// How a file is written.
struct WriteRules {
    // A named pipe nobody reads yet is waited for, as the shell waits; the
    // window refuses it instead, and gives up on a reader that takes
    // nothing for a while.
    bool WaitForReader = true;
    // Only a new file is made: a path that names anything, even a link to
    // nothing, is refused, and so is one that something takes while the
    // file is written (vo new).
    bool NewFileOnly = false;
};

// One output file being written, whole or not at all. A regular file or a
// new name is written into a temporary file ".vo-XXXXXX" beside it, renamed
// over it by Commit: until then the old file stays as it was, and an output
// file destroyed uncommitted (a failure, an interrupt) takes its temporary
// file with it. A file the user may not write is refused, as the shell
// refuses it, though its folder would let it be replaced. A FIFO, a
// terminal or another device is opened and written directly. A folder or a
// socket is an error.
class OutputFile {
  public:
    // The file Path names; a symbolic link is written through (the file it
    // names is replaced, the link stays). Throws FileError:
    //   PATH: cannot create: REASON
    //   PATH: is a folder; give the name of a file to write
    static OutputFile Open(const std::string& Path, const WriteRules& Rules = {});
    // The entry Name (no slash) of Folder: whatever entry has that name is
    // replaced, a symbolic link as a link, never followed, so nothing is
    // written outside the folder.
    static OutputFile OpenIn(const OutputFolder& Folder, const std::string& Name);
    // The entry Path names, replaced as OpenIn replaces it: for a file
    // beside another one written (an .inf sidecar), where a link planted
    // under its name must not send the bytes elsewhere.
    static OutputFile OpenEntry(const std::string& Path);

    OutputFile(OutputFile&& Other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    // Throws FileError: PATH: cannot write: REASON
    void Write(std::span<const std::uint8_t> Bytes);
    void Write(std::string_view Text);
    // Makes the written bytes the file. Throws FileError.
    void Commit();
    // Commit in two steps, for many files synced together: CloseUnsynced
    // ends the writing (the temporary file stays, and an interrupt still
    // removes it); once SyncFileSystem has made the bytes safe, Rename makes
    // them the file. Throw FileError.
    void CloseUnsynced();
    void Rename();

  private:
    OutputFile() = default;
    void Discard();
    // The entry Name of the folder Folder, opened for the file; Shown in
    // messages.
    static OutputFile InFolder(const std::string& Folder, const std::string& Name,
                               const std::string& Shown);
    // Opens the temporary file that will replace Target in FolderFd.
    void ReplaceEntry();

    std::string Shown;       // the path as given, for messages
    int Fd = -1;             // the temporary file, or the target written directly
    int FolderFd = -1;       // the target's folder, for the rename
    bool OwnsFolder = false; // FolderFd is closed with this file
    std::string Temporary;   // the temporary file's name in the folder; empty: direct
    std::string Target;      // the target's name in the folder
    int Armed = -1;          // the temporary file's number for the interrupt handler
    bool StallGuard = false; // give up on a reader that takes nothing
    bool NewOnly = false;    // Commit makes Target only where nothing has its name
};

// Writes what was written to files of the folder's file system to its disc,
// in one step for all of them. Throws FileError: PATH: cannot write: REASON
void SyncFileSystem(const OutputFolder& Folder);

// Writes Bytes as the whole of Path through an OutputFile.
void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes,
                         const WriteRules& Rules = {});

// Writes the lines as a listing file (each ended by a line feed, bytes as
// held) through an OutputFile.
void WriteTextFile(const std::string& Path, const Listing& Lines, const WriteRules& Rules = {});

// Reads Path whole, or standard input (In) when Path is "-", up to the read
// limit. Throws FileError as ReadWholeFile does.
VOByteArray ReadInput(const std::string& Path, std::istream& In);

// Writes Bytes to Target through an OutputFile, or to standard output (Out)
// when Target is "-". Throws FileError as WriteFileAtomically does.
void WriteOutput(const std::string& Target, std::span<const std::uint8_t> Bytes, std::ostream& Out);

// How long a writer waits for another to let go of a disc image.
inline constexpr std::chrono::milliseconds ImageLockWait{2000};

// A file that is read, changed and written back whole (a disc image), held
// under an exclusive advisory lock (flock) from the read to the write, so
// that two writers at once never lose each other's change. Only a regular
// file is taken. The bytes are read under the lock, from the file the path
// names at that moment: a writer that waited reads what the one before it
// wrote.
class LockedFile {
  public:
    // Throws FileError as ReadWholeFile does, and, when another program
    // holds the lock for longer than Wait:
    //   PATH: another program is writing it ...; it is unchanged
    static LockedFile Open(const std::string& Path, std::uint64_t Limit,
                           std::chrono::milliseconds Wait = ImageLockWait);
    LockedFile(LockedFile&& Other) noexcept;
    LockedFile& operator=(LockedFile&&) = delete;
    LockedFile(const LockedFile&) = delete;
    ~LockedFile(); // lets go of the lock

    const VOByteArray& Bytes() const { return Data; }
    // Replaces the file with Bytes through an OutputFile, before the lock is
    // let go. Throws FileError as WriteFileAtomically does.
    void Replace(std::span<const std::uint8_t> Bytes);

  private:
    LockedFile() = default;
    std::string Path;
    int Fd = -1;
    VOByteArray Data;
};

} // namespace vo

// Reading whole files and writing them atomically, with the errors a user
// sees when that fails.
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

// Reads the whole file. Throws FileError:
//   PATH: cannot open: REASON
//   PATH: cannot read: REASON
VOByteArray ReadWholeFile(const std::string& Path);

// Writes Bytes as the whole of Path: first into a temporary file in the same
// folder, then renamed over Path. On failure Path is as it was and no
// temporary file is left. A new file gets the usual permissions (0666 less
// the umask); a replaced file keeps its own. A symbolic link is written
// through: the file it names is replaced. Throws FileError:
//   PATH: cannot create: REASON
//   PATH: cannot write: REASON
void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes);

// Reads Path whole, or standard input (In) when Path is "-". Throws
// FileError as ReadWholeFile does.
VOByteArray ReadInput(const std::string& Path, std::istream& In);

// Writes Bytes to Target atomically, or to standard output (Out) when
// Target is "-". Throws FileError as WriteFileAtomically does.
void WriteOutput(const std::string& Target, std::span<const std::uint8_t> Bytes, std::ostream& Out);

// The name standard input and output go by in messages.
inline constexpr std::string_view StandardInputName = "standard input";
inline constexpr std::string_view StandardOutputName = "standard output";

} // namespace vo::cli

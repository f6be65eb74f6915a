// Reading whole files and writing them atomically, with the errors a user
// sees when that fails.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace vo::cli {

// A file could not be read or written; what() names the file and the reason.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the whole file. Throws FileError:
//   Unable to open file "PATH": REASON
//   Stream read error on "PATH": REASON
VOByteArray ReadWholeFile(const std::string& Path);

// Writes Bytes as the whole of Path: first into a temporary file in the same
// folder, then renamed over Path. On failure Path is as it was and no
// temporary file is left. A new file gets the usual permissions (0666 less
// the umask); a replaced file keeps its own. A symbolic link is written
// through: the file it names is replaced. Throws FileError:
//   Unable to create file "PATH": REASON
//   Stream write error on "PATH": REASON
void WriteFileAtomically(const std::string& Path, std::span<const std::uint8_t> Bytes);

} // namespace vo::cli

// Reading and writing whole files for the window's commands.
#pragma once

#include "common/VOTypes.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace vo::app {

// A file or stream failure; what() is the message shown to the user.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The read limit in force: VO_MAX_FILE_SIZE, or 16 MiB.
std::uint64_t ReadLimitInForce();

// The whole file at Path. Only a regular file of at most Limit bytes is
// read; anything else is refused before a byte is read, so that a named
// pipe or a device never blocks the window and a huge file never fills the
// memory. Throws FileError:
//   Unable to open file "PATH": REASON   (missing, unreadable, not a
//                                         regular file, or over the limit)
//   Stream read error on "PATH": REASON  (fewer bytes than its size came)
VOByteArray ReadWholeFile(const QString& Path, std::uint64_t Limit);

// Replaces the file at Path with Bytes, atomically: on any failure the file
// that was there is untouched and nothing half-written is left. A named
// pipe, terminal or other device is written into, never replaced; a pipe
// nobody reads, a folder and a socket are refused. Throws FileError "Unable
// to create file ..." or "Stream write error".
void WriteWholeFile(const QString& Path, const VOByteArray& Bytes);

// The lines, each ended by a line feed, bytes as held; written as above.
void WriteTextFile(const QString& Path, const Listing& Lines);

} // namespace vo::app

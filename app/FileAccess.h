// Reading and writing whole files for the window's commands.
#pragma once

#include "common/VOTypes.h"

#include <QString>

#include <stdexcept>

namespace vo::app {

// A file or stream failure; what() is the message shown to the user.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole file at Path. Throws FileError "Unable to open file ..." when it
// cannot be opened and "Stream read error" when fewer bytes than its size
// come back.
VOByteArray ReadWholeFile(const QString& Path);

// Replaces the file at Path with Bytes, atomically: on any failure the file
// that was there is untouched and nothing half-written is left. Throws
// FileError "Unable to create file ..." or "Stream write error".
void WriteWholeFile(const QString& Path, const VOByteArray& Bytes);

// The lines, each ended by a line feed, bytes as held; written as above.
void WriteTextFile(const QString& Path, const Listing& Lines);

} // namespace vo::app

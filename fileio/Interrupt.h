// What happens to a half-written output file when the run is interrupted:
// SIGINT, SIGTERM and SIGHUP remove the temporary file being written, so
// the old target stays as it was and nothing is left beside it, and then end
// the run as the signal would have (a shell shows 128 + the signal number).
// An interrupt that comes after a target was renamed into place says which
// target was the last written whole, since it holds the new bytes.
#pragma once

#include <signal.h>

namespace vo {

// Installs the handlers, for every signal of the three that is not ignored
// (a run under nohup keeps ignoring SIGHUP). main calls it once, with the
// program's name for its message.
void RemoveTemporaryFileOnInterrupt(const char* Program);

// The temporary file being written, Name in the folder open as FolderFd; at
// most one at a time. Until DisarmTemporaryFile, an interrupt removes it.
// Name is copied; it is at most a few dozen bytes.
void ArmTemporaryFile(int FolderFd, const char* Name);
void DisarmTemporaryFile();

// The target just written whole, Path as shown in messages: an interrupt
// from then on says "PROGRAM: interrupted; the last file written whole is
// PATH". Path is copied, cut to a few KiB.
void ArmWrittenFile(const char* Path);

// Holds the three signals back for one scope, so that creating, renaming or
// removing the temporary file and arming or disarming it happen as one step
// before the handler can run.
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  private:
    sigset_t Saved;
};

} // namespace vo

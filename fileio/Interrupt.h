// What happens to half-written output files when the run is interrupted:
// SIGINT, SIGTERM and SIGHUP remove every temporary file being written, so
// the old targets stay as they were and nothing is left beside them, and
// then end the run as the signal would have (a shell shows 128 + the signal
// number). An interrupt that comes after a target was renamed into place
// says which target was the last written whole, since it holds the new
// bytes. Files may be written from several threads at once.
#pragma once

#include <signal.h>

namespace vo {

// Has the handlers installed, for every signal of the three that is not
// ignored (a run under nohup keeps ignoring SIGHUP), and the thread that
// removes the files when one comes, by the first InterruptsHeld scope, that
// is before the first temporary file is made: a run that writes no file
// starts no thread. main calls it once, before it starts any thread, with
// the program's name for its message.
void RemoveTemporaryFileOnInterrupt(const char* Program);

// A temporary file being written, Name in the folder open as FolderFd: from
// ArmTemporaryFile until DisarmTemporaryFile with the number it returned, an
// interrupt removes it. Any number of files may be armed at once. Name is
// copied. Both are called inside an InterruptsHeld scope.
int ArmTemporaryFile(int FolderFd, const char* Name);
void DisarmTemporaryFile(int Armed);

// The target just written whole, Path as shown in messages: an interrupt
// from then on says "PROGRAM: interrupted; the last file written whole is
// PATH". Path is copied. Called inside an InterruptsHeld scope.
void ArmWrittenFile(const char* Path);

// Holds the three signals back from this thread, and the removal of the
// armed files from every thread, for one scope, so that creating, renaming
// or removing a temporary file and arming or disarming it happen as one
// step before an interrupt is acted on.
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

#include "fileio/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vo {
namespace {

// Written only outside the handler: the name first, then the folder, which
// arms the entry; the handler reads the folder first.
char ArmedName[64];
std::atomic<int> ArmedFolder{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The target just written, and the program's name, for the handler's
// message; WrittenArmed tells whether WrittenPath holds one.
char ProgramName[32] = "vo";
char WrittenPath[4096];
std::atomic<bool> WrittenArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void Say(const char* Text) {
    const std::size_t Length = std::strlen(Text);
    std::size_t Done = 0;
    while (Done < Length) {
        const ssize_t Put = ::write(STDERR_FILENO, Text + Done, Length - Done);
        if (Put <= 0)
            return;
        Done += static_cast<std::size_t>(Put);
    }
}

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int Signal) {
    const int SavedErrno = errno;
    const int Folder = ArmedFolder.exchange(-1);
    if (Folder >= 0)
        ::unlinkat(Folder, ArmedName, 0);
    if (WrittenArmed.exchange(false)) {
        Say(ProgramName);
        Say(": interrupted; the last file written whole is ");
        Say(WrittenPath);
        Say("\n");
    }
    // Die of the signal itself, so that the caller (a shell loop, make)
    // sees an interrupt and not an error.
    std::signal(Signal, SIG_DFL);
    sigset_t Unblock;
    sigemptyset(&Unblock);
    sigaddset(&Unblock, Signal);
    sigprocmask(SIG_UNBLOCK, &Unblock, nullptr);
    ::raise(Signal);
    errno = SavedErrno;
}

} // namespace

void RemoveTemporaryFileOnInterrupt(const char* Program) {
    std::strncpy(ProgramName, Program, sizeof ProgramName - 1);
    for (const int Signal : InterruptSignals) {
        struct sigaction Current {};
        if (sigaction(Signal, nullptr, &Current) != 0 || Current.sa_handler == SIG_IGN)
            continue;
        struct sigaction Action {};
        Action.sa_handler = OnInterrupt;
        sigemptyset(&Action.sa_mask);
        for (const int Other : InterruptSignals)
            sigaddset(&Action.sa_mask, Other);
        sigaction(Signal, &Action, nullptr);
    }
}

void ArmTemporaryFile(int FolderFd, const char* Name) {
    ArmedFolder.store(-1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::strncpy(ArmedName, Name, sizeof ArmedName - 1);
    ArmedName[sizeof ArmedName - 1] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ArmedFolder.store(FolderFd);
}

void DisarmTemporaryFile() {
    ArmedFolder.store(-1);
}

void ArmWrittenFile(const char* Path) {
    WrittenArmed.store(false);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::strncpy(WrittenPath, Path, sizeof WrittenPath - 1);
    WrittenPath[sizeof WrittenPath - 1] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    WrittenArmed.store(true);
}

InterruptsHeld::InterruptsHeld() {
    sigset_t Held;
    sigemptyset(&Held);
    for (const int Signal : InterruptSignals)
        sigaddset(&Held, Signal);
    sigprocmask(SIG_BLOCK, &Held, &Saved);
}

InterruptsHeld::~InterruptsHeld() {
    sigprocmask(SIG_SETMASK, &Saved, nullptr);
}

} // namespace vo

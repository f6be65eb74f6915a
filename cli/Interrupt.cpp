#include "cli/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vo::cli {
namespace {

// Written only outside the handler: the name first, then the folder, which
// arms the entry; the handler reads the folder first.
char ArmedName[64];
std::atomic<int> ArmedFolder{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int Signal) {
    const int SavedErrno = errno;
    const int Folder = ArmedFolder.exchange(-1);
    if (Folder >= 0)
        ::unlinkat(Folder, ArmedName, 0);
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

void RemoveTemporaryFileOnInterrupt() {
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

} // namespace vo::cli

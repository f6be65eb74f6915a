#include "fileio/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace vo {
namespace {

// The armed files and the last target written, changed only under Lock
// (inside InterruptsHeld); an interrupt is acted on under Lock too, by the
// thread Watch, so that it never finds a file half created or half renamed
// in any thread.
// Made once and never destroyed, so that an interrupt while the program
// ends still finds them.
struct ArmedFile {
    int FolderFd;
    std::string Name;
};
struct Interruptible {
    std::recursive_mutex Lock;
    std::map<int, ArmedFile> Armed;
    int NextArmed = 0;
    std::string WrittenPath;
    bool WrittenArmed = false;
};
Interruptible& State = *new Interruptible;
std::recursive_mutex& Lock = State.Lock;
std::map<int, ArmedFile>& Armed = State.Armed;
int& NextArmed = State.NextArmed;
std::string& WrittenPath = State.WrittenPath;
bool& WrittenArmed = State.WrittenArmed;
char ProgramName[32] = "vo";

// The handler's word to the thread Watch: the signal, and a wake-up.
std::atomic<int> Caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
sem_t Wake;
bool Watched = false;

// RemoveTemporaryFileOnInterrupt was called; the handlers and the thread
// Watch are put in place by the first InterruptsHeld scope, under Lock, so
// that a run that writes no file (a listing to standard output) starts no
// thread: until then an interrupt ends the run as it always would, with no
// file of this run to remove.
bool Wanted = false;
bool Started = false;

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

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

// Removes every armed file, says which target was written last, and dies of
// the signal itself, so that the caller (a shell loop, make) sees an
// interrupt and not an error.
[[noreturn]] void RemoveAndDie(int Signal) {
    for (const auto& [Number, File] : Armed)
        ::unlinkat(File.FolderFd, File.Name.c_str(), 0);
    if (WrittenArmed) {
        Say(ProgramName);
        Say(": interrupted; the last file written whole is ");
        Say(WrittenPath.c_str());
        Say("\n");
    }
    std::signal(Signal, SIG_DFL);
    sigset_t Unblock;
    sigemptyset(&Unblock);
    sigaddset(&Unblock, Signal);
    pthread_sigmask(SIG_UNBLOCK, &Unblock, nullptr);
    ::raise(Signal);
    ::_exit(128 + Signal);
}

// The thread that acts on an interrupt, with the three signals held back.
void Watch() {
    while (::sem_wait(&Wake) != 0) {
    }
    Lock.lock();
    RemoveAndDie(Caught.load());
}

// Runs on whichever thread the signal finds with the signals not held back,
// which therefore holds no Lock: it wakes the thread Watch and waits for the
// end.
extern "C" void OnInterrupt(int Signal) {
    int None = 0;
    Caught.compare_exchange_strong(None, Signal);
    ::sem_post(&Wake);
    for (;;)
        ::pause();
}

// Without the thread Watch (the system gave none), the handler acts itself.
extern "C" void OnInterruptAlone(int Signal) {
    RemoveAndDie(Signal);
}

sigset_t HeldSignals() {
    sigset_t Held;
    sigemptyset(&Held);
    for (const int Signal : InterruptSignals)
        sigaddset(&Held, Signal);
    return Held;
}

// Called under Lock with the three signals held back in this thread, so
// that the thread Watch starts with them held back, and keeps them so.
void StartWatching() {
    if (!Wanted || Started)
        return;
    Started = true;
    if (::sem_init(&Wake, 0, 0) == 0) {
        try {
            std::thread(Watch).detach();
            Watched = true;
        } catch (const std::system_error&) {
        }
    }
    for (const int Signal : InterruptSignals) {
        struct sigaction Current {};
        if (sigaction(Signal, nullptr, &Current) != 0 || Current.sa_handler == SIG_IGN)
            continue;
        struct sigaction Action {};
        Action.sa_handler = Watched ? OnInterrupt : OnInterruptAlone;
        Action.sa_mask = HeldSignals();
        sigaction(Signal, &Action, nullptr);
    }
}

} // namespace

void RemoveTemporaryFileOnInterrupt(const char* Program) {
    std::strncpy(ProgramName, Program, sizeof ProgramName - 1);
    Wanted = true;
}

int ArmTemporaryFile(int FolderFd, const char* Name) {
    const std::lock_guard Guard(Lock);
    const int Number = NextArmed++;
    Armed.emplace(Number, ArmedFile{FolderFd, Name});
    return Number;
}

void DisarmTemporaryFile(int Number) {
    const std::lock_guard Guard(Lock);
    Armed.erase(Number);
}

void ArmWrittenFile(const char* Path) {
    const std::lock_guard Guard(Lock);
    WrittenPath = Path;
    WrittenArmed = true;
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t Held = HeldSignals();
    pthread_sigmask(SIG_BLOCK, &Held, &Saved);
    Lock.lock();
    StartWatching();
}

InterruptsHeld::~InterruptsHeld() {
    Lock.unlock();
    pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
}

} // namespace vo

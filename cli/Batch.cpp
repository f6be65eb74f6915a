#include "cli/Batch.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <sched.h>
#include <unistd.h>

namespace vo::cli {

// The memory the files in work at once may take together: half of what the
// system has free when the batch starts.
class BatchMemory {
  public:
    BatchMemory();
    void Take(std::size_t Bytes);
    void Give(std::size_t Bytes);

  private:
    std::mutex Lock;
    std::condition_variable Freed;
    std::size_t Budget;
    std::size_t InUse = 0;
};

namespace {

// The memory the system could give without swapping, from /proc/meminfo;
// else all of it; else nothing known.
std::optional<std::size_t> AvailableMemory() {
    std::ifstream Info("/proc/meminfo");
    for (std::string Line; std::getline(Info, Line);) {
        if (!Line.starts_with("MemAvailable:"))
            continue;
        const std::string_view Number = std::string_view(Line).substr(13);
        const std::size_t Start = Number.find_first_not_of(' ');
        std::size_t KiB = 0;
        if (Start != std::string_view::npos &&
            std::from_chars(Number.data() + Start, Number.data() + Number.size(), KiB).ec ==
                std::errc())
            return KiB * 1024;
    }
    const long Pages = ::sysconf(_SC_PHYS_PAGES);
    const long PageSize = ::sysconf(_SC_PAGESIZE);
    if (Pages > 0 && PageSize > 0)
        return static_cast<std::size_t>(Pages) * static_cast<std::size_t>(PageSize);
    return std::nullopt;
}

// What one thread of a batch command writes, stream by stream, kept until
// it can be written out in its turn.
class Transcript {
  public:
    Transcript() : OutBuffer(*this, false), ErrBuffer(*this, true) {}
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    std::ostream& Out() { return OutStream; }
    std::ostream& Err() { return ErrStream; }

    // Writes what was said, in the order it was said, and forgets it.
    void WriteTo(std::ostream& Out, std::ostream& Err) {
        for (const Piece& P : Pieces) {
            std::ostream& To = P.ToErr ? Err : Out;
            To.write(P.Text.data(), static_cast<std::streamsize>(P.Text.size()));
        }
        Pieces.clear();
        Pieces.shrink_to_fit();
    }

  private:
    struct Piece {
        bool ToErr;
        std::string Text;
    };

    class Buffer : public std::streambuf {
      public:
        Buffer(Transcript& Of, bool Err) : Owner(Of), ToErr(Err) {}

      protected:
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                const char Char = traits_type::to_char_type(c);
                Owner.Add(ToErr, {&Char, 1});
            }
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* Text, std::streamsize Size) override {
            Owner.Add(ToErr, {Text, static_cast<std::size_t>(Size)});
            return Size;
        }

      private:
        Transcript& Owner;
        bool ToErr;
    };

    void Add(bool ToErr, std::string_view Text) {
        if (Pieces.empty() || Pieces.back().ToErr != ToErr)
            Pieces.push_back({ToErr, {}});
        Pieces.back().Text += Text;
    }

    std::vector<Piece> Pieces;
    Buffer OutBuffer;
    Buffer ErrBuffer;
    std::ostream OutStream{&OutBuffer};
    std::ostream ErrStream{&ErrBuffer};
};

// One file of a batch as the threads see it.
struct Slot {
    enum class State { Waiting, Working, Done };
    State Now = State::Waiting;
    std::optional<std::size_t> After; // the file before it with the same output
    bool Went = false;
    std::exception_ptr Thrown;
    std::unique_ptr<Transcript> Said;
};

// The shared state of a run of the threads.
class Runner {
  public:
    Runner(const BatchPlan& Plan, const std::function<bool(std::size_t, BatchFile&)>& OnFile)
        : Work(OnFile), Slots(Plan.Files), Window(std::size_t{16} * Plan.Jobs) {
        std::map<std::string_view, std::size_t> Last;
        for (std::size_t i = 0; i < Plan.Outputs.size() && i < Slots.size(); ++i) {
            if (Plan.Outputs[i].empty())
                continue;
            const auto [At, New] = Last.try_emplace(Plan.Outputs[i], i);
            if (!New)
                Slots[i].After = std::exchange(At->second, i);
        }
    }

    // A thread's loop: the next file it may take, until there is none.
    void Serve(unsigned Worker) {
        while (const std::optional<std::size_t> Index = Take()) {
            Slot& S = Slots[*Index];
            S.Said = std::make_unique<Transcript>();
            bool Went = false;
            std::exception_ptr Thrown;
            try {
                BatchFile File(S.Said->Out(), S.Said->Err(), Worker, &Memory);
                Went = Work(*Index, File);
            } catch (...) {
                Thrown = std::current_exception();
            }
            const std::lock_guard Guard(Lock);
            S.Went = Went;
            S.Thrown = Thrown;
            S.Now = Slot::State::Done;
            Changed.notify_all();
        }
    }

    // Writes each file's messages in turn as it is done. Returns how many
    // did not go well; rethrows what a file's work threw, once the threads
    // have stopped.
    int WriteInOrder(std::vector<std::thread>& Threads, std::ostream& Out, std::ostream& Err) {
        int Failed = 0;
        std::exception_ptr Thrown;
        for (std::size_t i = 0; i < Slots.size() && !Thrown; ++i) {
            {
                std::unique_lock Guard(Lock);
                Changed.wait(Guard, [&] { return Slots[i].Now == Slot::State::Done; });
            }
            Slots[i].Said->WriteTo(Out, Err);
            Slots[i].Said.reset();
            Failed += Slots[i].Went ? 0 : 1;
            Thrown = Slots[i].Thrown;
            const std::lock_guard Guard(Lock);
            Written = i + 1;
            Stopped = Thrown != nullptr;
            Changed.notify_all();
        }
        for (std::thread& T : Threads)
            T.join();
        if (Thrown)
            std::rethrow_exception(Thrown);
        return Failed;
    }

  private:
    // The first waiting file whose turn has come: every file before it with
    // the same output done, and not too far ahead of the messages written.
    std::optional<std::size_t> Take() {
        std::unique_lock Guard(Lock);
        for (;;) {
            while (Next < Slots.size() && Slots[Next].Now != Slot::State::Waiting)
                ++Next;
            if (Stopped || Next == Slots.size())
                return std::nullopt;
            const std::size_t End = std::min(Slots.size(), Written + Window);
            for (std::size_t i = Next; i < End; ++i) {
                Slot& S = Slots[i];
                if (S.Now == Slot::State::Waiting &&
                    (!S.After || Slots[*S.After].Now == Slot::State::Done)) {
                    S.Now = Slot::State::Working;
                    return i;
                }
            }
            Changed.wait(Guard);
        }
    }

    const std::function<bool(std::size_t, BatchFile&)>& Work;
    std::vector<Slot> Slots;
    const std::size_t Window; // files taken at most ahead of the messages written
    BatchMemory Memory;
    std::mutex Lock;
    std::condition_variable Changed;
    std::size_t Next = 0;    // no file before it is waiting
    std::size_t Written = 0; // the files whose messages are written
    bool Stopped = false;
};

} // namespace

BatchMemory::BatchMemory() : Budget(AvailableMemory().value_or(std::size_t{8} << 30) / 2) {}

void BatchMemory::Take(std::size_t Bytes) {
    std::unique_lock Guard(Lock);
    Freed.wait(Guard, [&] { return InUse == 0 || InUse + Bytes <= Budget; });
    InUse += Bytes;
}

void BatchMemory::Give(std::size_t Bytes) {
    const std::lock_guard Guard(Lock);
    InUse -= Bytes;
    Freed.notify_all();
}

BatchFile::~BatchFile() {
    if (Memory && Held > 0)
        Memory->Give(Held);
}

void BatchFile::Reserve(std::size_t Bytes) {
    if (!Memory)
        return;
    Memory->Take(Bytes);
    Held += Bytes;
}

unsigned JobsOption(const ParsedArgs& Args) {
    constexpr unsigned Most = 1024;
    if (Args.Has("-j")) {
        const std::string Value = Args.Value("-j");
        unsigned Jobs = 0;
        const auto [End, Error] = std::from_chars(Value.data(), Value.data() + Value.size(), Jobs);
        if (Error != std::errc() || End != Value.data() + Value.size() || Jobs < 1 || Jobs > Most)
            throw UsageError("-j takes the number of files to work on at once, from 1 to " +
                             std::to_string(Most) + ", not \"" + Value + "\"");
        return Jobs;
    }
    cpu_set_t Cpus;
    CPU_ZERO(&Cpus);
    if (::sched_getaffinity(0, sizeof Cpus, &Cpus) == 0 && CPU_COUNT(&Cpus) > 0)
        return static_cast<unsigned>(CPU_COUNT(&Cpus));
    return std::max(1u, std::thread::hardware_concurrency());
}

int RunBatch(const BatchPlan& Plan, const std::function<bool(std::size_t, BatchFile&)>& Work,
             std::ostream& Out, std::ostream& Err) {
    const auto Jobs = static_cast<unsigned>(std::min<std::size_t>(Plan.Jobs, Plan.Files));
    Runner Run(Plan, Work);
    std::vector<std::thread> Threads;
    Threads.reserve(Jobs);
    try {
        for (unsigned w = 0; Jobs > 1 && w < Jobs; ++w)
            Threads.emplace_back([&Run, w] { Run.Serve(w); });
    } catch (const std::system_error&) {
        // As many threads as the system gives; none: one file at a time.
    }
    if (Threads.empty()) {
        // One file at a time, its messages written as they come.
        int Failed = 0;
        for (std::size_t i = 0; i < Plan.Files; ++i) {
            BatchFile File(Out, Err, 0, nullptr);
            Failed += Work(i, File) ? 0 : 1;
        }
        return Failed;
    }
    return Run.WriteInOrder(Threads, Out, Err);
}

} // namespace vo::cli

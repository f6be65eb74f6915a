// Finding label names in a listing: which of a set of names occur in which
// lines, with lines that come and go. One automaton reads every line once for
// all the names (Aho-Corasick); lines that never change mark the names they
// hold once, and lines that the caller takes away or puts back keep counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <utility>
#include <vector>

namespace vo::tidy {

// The edges of the name automaton below its root: from a state on a
// character to the next state, in an open-addressing table kept at most half
// full.
class EdgeTable {
  public:
    static std::uint64_t KeyOf(int State, unsigned char C) {
        return (static_cast<std::uint64_t>(State) << 8) | C;
    }

    int Find(std::uint64_t Key) const {
        for (std::size_t At = Hash(Key) & Mask;; At = (At + 1) & Mask) {
            if (Slots[At].Key == Key)
                return Slots[At].Next;
            if (Slots[At].Key == Unused)
                return 0;
        }
    }

    void Add(std::uint64_t Key, int Next) {
        if (2 * (Count + 1) > Slots.size())
            Grow();
        Put(Key, Next);
        ++Count;
    }

  private:
    static constexpr std::uint64_t Unused = ~std::uint64_t{0};
    struct Slot {
        std::uint64_t Key = Unused;
        int Next = 0;
    };
    static std::size_t Hash(std::uint64_t Key) {
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ULL) >> 24);
    }
    void Put(std::uint64_t Key, int Next) {
        std::size_t At = Hash(Key) & Mask;
        while (Slots[At].Key != Unused)
            At = (At + 1) & Mask;
        Slots[At] = {Key, Next};
    }
    void Grow() {
        std::vector<Slot> Old = std::move(Slots);
        Slots.assign(Old.empty() ? 64 : 2 * Old.size(), Slot{});
        Mask = Slots.size() - 1;
        for (const Slot& Edge : Old)
            if (Edge.Key != Unused)
                Put(Edge.Key, Edge.Next);
    }

    std::vector<Slot> Slots = std::vector<Slot>(64);
    std::size_t Mask = 63;
    std::size_t Count = 0;
};

// A name is found in a line when some state reached while reading the line
// has the name's state on its chain of fall-backs; the fall-back links form
// a tree, so "some line holds N" becomes "some state in the subtree of N's
// state was reached". Lines that never change mark their states once;
// counted lines keep counts in a Fenwick tree over the subtree order. A
// state stands in for every name that ends where it does, so each state
// reached is recorded as the longest name that ends there, if any.
class NameSearch {
  public:
    // Adds a name and returns its state; every name is added before Finish.
    int AddName(std::string_view Name);
    void Finish();

    // A line that never changes: every name it holds is named for good.
    void MarkFixed(std::string_view Text);
    // After the last fixed line.
    void FinishFixed();
    // A line that comes (Delta 1) or goes (Delta -1).
    void Count(std::string_view Text, int Delta);
    // Whether some fixed line or some counted line contains the name whose
    // state is Name.
    bool Named(int Name) const;

  private:
    // Calls Visit with the state reached after each character of Text, but
    // for the root, which stands for no name.
    template <class Visitor> void Read(std::string_view Text, Visitor&& Visit) const;
    int Child(int State, unsigned char C) const;
    int Step(int State, unsigned char C) const;
    void AddCount(int Position, int Delta);
    long CountBelow(int Position) const;

    // The small per-state tables come from one pool, freed all at once.
    std::pmr::monotonic_buffer_resource Pool;
    std::vector<int> FallBack{0};
    std::pmr::vector<std::pmr::vector<std::pair<unsigned char, int>>> Children{1, &Pool};
    EdgeTable Edges;
    std::vector<int> RootEdges = std::vector<int>(256, 0);
    int OnlyFirst = -1; // the first character of every name, when they share one
    std::vector<int> BreadthOrder;
    std::vector<char> NameEnd = std::vector<char>(1, 0); // a name ends at this state
    std::vector<int> Output;                             // the longest name ending at a state, or 0
    std::vector<int> Enter;                              // position of a state in the subtree order
    std::vector<int> Leave; // one past the last position of its subtree
    std::vector<char> Fixed;
    std::vector<long> Counts;
};

} // namespace vo::tidy

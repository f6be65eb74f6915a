// A listing as a linked list of lines, indexed for the searches of the
// first tidy passes: the first line after a given line whose first four
// characters are a given lead, and the first label line of a given text
// after a given line. Every line carries an order tag that grows along the
// list; insertions make room by re-spacing the tags of a small
// neighbourhood, so comparing two lines' places costs one comparison.
//
// Most lines keep their first four characters through the passes, so the
// lead index is in two parts: an array of the lines the list began with,
// sorted by lead and in list order within a lead, searched by halves, from
// which a line retires when its lead changes; and, for each lead, the lines
// inserted since and the retired lines under their new lead.
#pragma once

#include "objects/ListingStore.h"
#include "objects/TidyText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vo::tidy {

// The first four characters of a line (or the whole of a shorter one) packed
// into one number with their count above them, so that equal keys mean equal
// texts.
using LeadKey = std::uint64_t;
LeadKey KeyOf(std::string_view Lead);

class IndexedListing {
  public:
    static constexpr int End = -1;

    // Takes the lines of Store; Finish puts them back in their new order.
    explicit IndexedListing(ListingStore& Store);

    // How many lines the list has room for without growing.
    std::size_t Room() const { return Nodes.capacity(); }

    int First() const { return Head; }
    int Next(int At) const { return Nodes[At].Next; }
    int Previous(int At) const { return At == End ? Tail : Nodes[At].Previous; }
    // Valid until the next change to the listing.
    std::string_view Line(int At) const { return Store.View(Nodes[At].Text); }

    void Replace(int At, std::string_view Text);
    // Changes the text of line At by Change(std::string&) on a copy of it.
    template <class Changer> void Edit(int At, Changer&& Change);
    // Inserts a line before line At, or after the last line for End.
    int InsertBefore(int At, std::string_view Text);

    // The first line after line After (or from the start for End) whose first
    // four characters equal Lead; End when there is none.
    int FirstLeadAfter(int After, std::string_view Lead);
    // Whether line A stands before line B; End stands after every line.
    bool Before(int A, int B) const {
        return A != End && (B == End || Nodes[A].Order < Nodes[B].Order);
    }
    // The first line after line After that is exactly Label, a line beginning
    // "LABEL "; End when there is none.
    int FirstLabelAfter(int After, const std::string& Label) const;

    void Finish();

  private:
    struct Node {
        std::uint64_t Order;
        ListingStore::Span Text;
        int Previous;
        int Next;
    };
    static constexpr int NoSlot = -1;

    // Lines in list order, compared by their order tags; an order tag alone
    // stands for a place between lines.
    struct OrderTag {
        std::uint64_t Order;
    };
    struct InListOrder {
        using is_transparent = void;
        const std::vector<Node>* Nodes;
        std::uint64_t Of(int At) const { return (*Nodes)[At].Order; }
        static std::uint64_t Of(OrderTag Tag) { return Tag.Order; }
        template <class A, class B> bool operator()(const A& X, const B& Y) const {
            return Of(X) < Of(Y);
        }
    };
    using Places = std::pmr::set<int, InListOrder>;

    // The lines that share a lead, or a label text. Most such sets hold a
    // line or two: up to Few lines are kept as they come, more in a set.
    class Group {
      public:
        void Insert(int At, IndexedListing& List);
        void Erase(int At);
        // The first line after the place Order; End when there is none.
        int FirstAfter(std::uint64_t Order, const IndexedListing& List) const;

      private:
        static constexpr int Few = 4;
        std::array<int, Few> Lines{};
        int Count = 0;
        Places* Many = nullptr; // once it has held more than Few lines
    };

    static bool IsLabelLine(std::string_view Text) { return BeginsWith(Text, "LABEL "); }
    void Retire(int At, LeadKey Lead);
    // The lead a first line began with, from its text as the list began.
    LeadKey FirstLead(int Line) const;
    template <class Predicate> std::size_t SlotOfLead(Predicate Below) const;
    std::size_t EndOfLead(std::size_t Begin, LeadKey Key) const;
    int LiveSlot(int Slot);
    std::uint64_t OrderBetween(int Left, int Right);
    void Respace(int Around);

    static constexpr std::uint64_t OrderLimit = std::uint64_t{1} << 62;

    ListingStore& Store;
    std::string Scratch; // a line being changed
    std::vector<Node> Nodes;
    int Head = End;
    int Tail = End;
    const std::vector<ListingStore::Span>& Began; // the first lines' texts as the list began
    std::vector<int> FirstLines;                  // the lines the list began with, by lead
    std::vector<int> SlotOf;                      // a first line's place among them, or NoSlot
    // The lead of every BlockSize-th of the first lines, for the search.
    static constexpr std::size_t BlockSize = 32;
    std::vector<LeadKey> BlockLeads;
    std::vector<int> SkipTo; // from a retired slot towards the next live one, once one is
    // The nodes of the tables below come from one pool, freed all at once.
    std::pmr::monotonic_buffer_resource Pool;
    std::pmr::unordered_map<LeadKey, Group> Later{&Pool}; // by lead
    std::pmr::unordered_map<std::string, Group> LabelLines{&Pool};
};

template <class Changer> void IndexedListing::Edit(int At, Changer&& Change) {
    Scratch.assign(Line(At));
    if (IsLabelLine(Scratch))
        LabelLines.find(Scratch)->second.Erase(At);
    const LeadKey OldLead = KeyOf(FirstFour(Scratch));
    Change(Scratch);
    // The old text stays where it was, for whoever keeps the listing as it
    // was before the passes.
    Nodes[At].Text = Store.Add(Scratch);
    const LeadKey Lead = KeyOf(FirstFour(Scratch));
    if (Lead != OldLead) {
        Retire(At, OldLead);
        Later[Lead].Insert(At, *this);
    }
    if (IsLabelLine(Scratch))
        LabelLines[Scratch].Insert(At, *this);
}

} // namespace vo::tidy

#include "objects/IndexedListing.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vo::tidy {

LeadKey KeyOf(std::string_view Lead) {
    if (Lead.size() == 4) {
        std::uint32_t Four = 0;
        std::memcpy(&Four, Lead.data(), 4);
        return (LeadKey{4} << 32) | Four;
    }
    LeadKey Key = Lead.size();
    for (char C : Lead)
        Key = (Key << 8) | static_cast<unsigned char>(C);
    return Key;
}

IndexedListing::IndexedListing(ListingStore& Store) : Store(Store), Began(Store.Lines()) {
    // The store's lines stay as the list began until Finish.
    const std::size_t Count = Began.size();
    // Each jump may get a label line and close a block: room for as many
    // lines and their texts, so that neither is copied as it grows.
    std::size_t Jumps = 0;
    std::size_t JumpText = 0;
    for (const ListingStore::Span Line : Began) {
        const std::string_view Text = Store.View(Line);
        if (Text.find("GOTO") != std::string_view::npos) {
            ++Jumps;
            JumpText += Text.size();
        }
    }
    Nodes.reserve(Count + 2 * Jumps + 16);
    Store.ReserveAdded(2 * JumpText + 48 * Jumps + 1024);
    // Finish writes the lines back where they are.
    Store.Lines().reserve(Nodes.capacity());
    // Buckets enough for the groups of the lines the passes add.
    Later.reserve(Jumps + 16);
    const std::uint64_t Step = OrderLimit / (Count + 1);
    for (std::size_t k = 0; k < Count; ++k) {
        const int At = static_cast<int>(k);
        const std::string_view Text = Store.View(Began[k]);
        Nodes.push_back({Step * (k + 1), Began[k], At - 1, k + 1 < Count ? At + 1 : End});
        if (IsLabelLine(Text))
            LabelLines[std::string(Text)].Insert(At, *this);
    }
    if (Count > 0) {
        Head = 0;
        Tail = static_cast<int>(Count) - 1;
    }
    // The first lines by lead, in list order within a lead: a lead takes at
    // most 35 bits (four characters and their count), the line's number the
    // 29 below them.
    constexpr int LineBits = 29;
    if (Count >= std::size_t{1} << LineBits)
        throw std::length_error("The listing has too many lines to tidy");
    {
        std::vector<std::uint64_t> Keys(Count);
        for (std::size_t k = 0; k < Count; ++k)
            Keys[k] = KeyOf(FirstFour(Store.View(Began[k]))) << LineBits | k;
        std::sort(Keys.begin(), Keys.end());
        FirstLines.resize(Count);
        constexpr std::uint64_t LineMask = (std::uint64_t{1} << LineBits) - 1;
        for (std::size_t Slot = 0; Slot < Count; ++Slot)
            FirstLines[Slot] = static_cast<int>(Keys[Slot] & LineMask);
    }
    SlotOf.resize(Count);
    for (std::size_t Slot = 0; Slot < Count; ++Slot)
        SlotOf[static_cast<std::size_t>(FirstLines[Slot])] = static_cast<int>(Slot);
    BlockLeads.reserve(Count / BlockSize + 1);
    for (std::size_t Slot = 0; Slot < Count; Slot += BlockSize)
        BlockLeads.push_back(FirstLead(FirstLines[Slot]));
}

LeadKey IndexedListing::FirstLead(int Line) const {
    return KeyOf(FirstFour(Store.View(Began[static_cast<std::size_t>(Line)])));
}

// The first slot past Begin whose lead is not Key, where Begin is the first
// of Key's: most leads are a statement's offset and have a slot or two, so
// the search goes out from Begin in growing steps before it halves.
std::size_t IndexedListing::EndOfLead(std::size_t Begin, LeadKey Key) const {
    std::size_t Low = Begin;
    std::size_t Step = 1;
    while (Low + Step < FirstLines.size() && FirstLead(FirstLines[Low + Step]) == Key) {
        Low += Step;
        Step *= 2;
    }
    // Low is Key's, or Begin when Key has no slot; the end is past Low and
    // no later than Low + Step.
    std::size_t High = std::min(FirstLines.size(), Low + Step);
    if (Low < FirstLines.size() && FirstLead(FirstLines[Low]) == Key)
        ++Low;
    while (Low < High) {
        const std::size_t Mid = Low + (High - Low) / 2;
        if (FirstLead(FirstLines[Mid]) == Key)
            Low = Mid + 1;
        else
            High = Mid;
    }
    return Low;
}

// The first slot whose lead is not Below: the first leads of the blocks of
// slots narrow the search to one block.
template <class Predicate> std::size_t IndexedListing::SlotOfLead(Predicate Below) const {
    const auto Block = std::partition_point(BlockLeads.begin(), BlockLeads.end(), Below);
    const auto Blocks = static_cast<std::size_t>(Block - BlockLeads.begin());
    std::size_t Low = Blocks == 0 ? 0 : (Blocks - 1) * BlockSize;
    std::size_t High = std::min(FirstLines.size(), Blocks * BlockSize);
    while (Low < High) {
        const std::size_t Mid = Low + (High - Low) / 2;
        if (Below(FirstLead(FirstLines[Mid])))
            Low = Mid + 1;
        else
            High = Mid;
    }
    return Low;
}

// The first live slot at or after Slot; retired slots point onwards.
int IndexedListing::LiveSlot(int Slot) {
    if (SkipTo.empty())
        return Slot; // none has retired
    int Live = Slot;
    while (SkipTo[Live] != Live)
        Live = SkipTo[Live];
    while (SkipTo[Slot] != Live) {
        const int Onward = SkipTo[Slot];
        SkipTo[Slot] = Live;
        Slot = Onward;
    }
    return Live;
}

// Takes a line out of the lead index under its lead Lead, before that changes.
void IndexedListing::Retire(int At, LeadKey Lead) {
    const bool First = static_cast<std::size_t>(At) < SlotOf.size() &&
                       SlotOf[static_cast<std::size_t>(At)] != NoSlot;
    if (First) {
        int& Slot = SlotOf[static_cast<std::size_t>(At)];
        if (SkipTo.empty()) {
            SkipTo.resize(FirstLines.size() + 1);
            for (std::size_t k = 0; k < SkipTo.size(); ++k)
                SkipTo[k] = static_cast<int>(k);
        }
        SkipTo[static_cast<std::size_t>(Slot)] = Slot + 1;
        Slot = NoSlot;
    } else {
        Later.find(Lead)->second.Erase(At);
    }
}

void IndexedListing::Replace(int At, std::string_view Text) {
    Edit(At, [Text](std::string& Line) { Line.assign(Text); });
}

int IndexedListing::InsertBefore(int At, std::string_view Text) {
    const int Left = Previous(At);
    const std::uint64_t Order = OrderBetween(Left, At);
    const int Added = static_cast<int>(Nodes.size());
    Nodes.push_back({Order, Store.Add(Text), Left, At});
    (Left == End ? Head : Nodes[Left].Next) = Added;
    (At == End ? Tail : Nodes[At].Previous) = Added;
    Later[KeyOf(FirstFour(Text))].Insert(Added, *this);
    if (IsLabelLine(Text))
        LabelLines[std::string(Text)].Insert(Added, *this);
    return Added;
}

void IndexedListing::Group::Insert(int At, IndexedListing& List) {
    if (Many == nullptr && Count < Few) {
        Lines[static_cast<std::size_t>(Count++)] = At;
        return;
    }
    if (Many == nullptr) {
        Many = std::pmr::polymorphic_allocator<Places>(&List.Pool)
                   .new_object<Places>(InListOrder{&List.Nodes});
        Many->insert(Lines.begin(), Lines.begin() + Count);
    }
    Many->insert(At);
}

void IndexedListing::Group::Erase(int At) {
    if (Many != nullptr) {
        Many->erase(At);
        return;
    }
    for (int k = 0; k < Count; ++k) {
        if (Lines[static_cast<std::size_t>(k)] == At) {
            Lines[static_cast<std::size_t>(k)] = Lines[static_cast<std::size_t>(--Count)];
            return;
        }
    }
}

int IndexedListing::Group::FirstAfter(std::uint64_t Order, const IndexedListing& List) const {
    if (Many != nullptr) {
        const auto Found = Many->upper_bound(OrderTag{Order});
        return Found == Many->end() ? End : *Found;
    }
    int Found = End;
    for (int k = 0; k < Count; ++k) {
        const int At = Lines[static_cast<std::size_t>(k)];
        const std::uint64_t Tag = List.Nodes[At].Order;
        if (Tag > Order && (Found == End || Tag < List.Nodes[Found].Order))
            Found = At;
    }
    return Found;
}

int IndexedListing::FirstLeadAfter(int After, std::string_view Lead) {
    if (Lead.size() > 4)
        return End; // no line's first four characters are that long
    const LeadKey Key = KeyOf(Lead);
    const std::uint64_t From = After == End ? 0 : Nodes[After].Order;
    int Found = End;
    // Among the first lines: the first place of the lead past From, then the
    // first live one.
    const std::size_t LeadBegin = SlotOfLead([Key](LeadKey L) { return L < Key; });
    const std::size_t LeadEnd = EndOfLead(LeadBegin, Key);
    if (LeadBegin != LeadEnd) {
        const auto Past = std::partition_point(FirstLines.begin() + static_cast<long>(LeadBegin),
                                               FirstLines.begin() + static_cast<long>(LeadEnd),
                                               [&](int At) { return Nodes[At].Order <= From; });
        const int Slot = LiveSlot(static_cast<int>(Past - FirstLines.begin()));
        if (static_cast<std::size_t>(Slot) < LeadEnd)
            Found = FirstLines[static_cast<std::size_t>(Slot)];
    }
    // Among the lines inserted or re-led since.
    if (const auto Since = Later.find(Key); Since != Later.end()) {
        const int Inserted = Since->second.FirstAfter(From, *this);
        if (Inserted != End && (Found == End || Nodes[Inserted].Order < Nodes[Found].Order))
            Found = Inserted;
    }
    return Found;
}

int IndexedListing::FirstLabelAfter(int After, const std::string& Label) const {
    const auto Set = LabelLines.find(Label);
    return Set == LabelLines.end()
               ? End
               : Set->second.FirstAfter(After == End ? 0 : Nodes[After].Order, *this);
}

// An order tag strictly between those of two neighbouring lines.
std::uint64_t IndexedListing::OrderBetween(int Left, int Right) {
    for (;;) {
        const std::uint64_t Low = Left == End ? 0 : Nodes[Left].Order;
        const std::uint64_t High = Right == End ? OrderLimit : Nodes[Right].Order;
        if (High - Low >= 2)
            return Low + (High - Low) / 2;
        Respace(Left == End ? Right : Left);
    }
}

// Spreads the tags of the smallest aligned tag range around a line that is
// sparse enough evenly over that range. A range of 2^Bits tags may hold up to
// (4/3)^Bits lines, so crowded places are re-spaced rarely and a little at a
// time, and the new spacing always leaves room for one more line.
void IndexedListing::Respace(int Around) {
    double Room = 1;
    for (int Bits = 1; Bits <= 62; ++Bits) {
        Room *= 4.0 / 3.0;
        const std::uint64_t Size = std::uint64_t{1} << Bits;
        const std::uint64_t Low = Nodes[Around].Order & ~(Size - 1);
        int From = Around;
        while (Nodes[From].Previous != End && Nodes[Nodes[From].Previous].Order >= Low)
            From = Nodes[From].Previous;
        std::uint64_t Count = 0;
        for (int At = From; At != End && Nodes[At].Order - Low < Size; At = Nodes[At].Next)
            ++Count;
        if (Bits < 62 && static_cast<double>(Count + 1) > Room)
            continue;
        const std::uint64_t Step = Size / (Count + 1);
        std::uint64_t Order = Low;
        for (int At = From; Count > 0; At = Nodes[At].Next, --Count) {
            Order += Step; // never 0, which stands for the start of the list
            Nodes[At].Order = Order;
        }
        return;
    }
}

void IndexedListing::Finish() {
    std::vector<ListingStore::Span>& Lines = Store.Lines();
    Lines.clear();
    Lines.reserve(Nodes.size());
    for (int At = Head; At != End; At = Nodes[At].Next)
        Lines.push_back(Nodes[At].Text);
}

} // namespace vo::tidy

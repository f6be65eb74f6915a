// A listing held as one text: each line is a span of it. The object decoder
// builds and tidies its listings this way, so that a line costs no string of
// its own until the listing is handed out.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vo {

class ListingStore {
  public:
    // Where a line's text is. A listing's text stays below 2 GiB (a
    // listing holds some 25 bytes for each byte of the largest file vo
    // reads), so a place takes 32 bits, its top bit telling the added text.
    struct Span {
        std::uint32_t Begin = 0;
        std::uint32_t Size = 0;
    };

    ListingStore() = default;
    explicit ListingStore(const Listing& Lines);
    // A store over a text already laid out: each span is a line, followed
    // there by a line feed.
    ListingStore(std::string Text, std::vector<Span> Spans)
        : Text(std::move(Text)), Spans(std::move(Spans)) {}

    std::size_t Count() const { return Spans.size(); }
    // The text of the lines added before the store was frozen.
    std::string_view WholeText() const { return Text; }
    std::string_view Line(std::size_t k) const { return View(Spans[k]); }
    std::string_view View(Span S) const {
        return S.Begin & InAdded ? std::string_view(Added.data() + (S.Begin & ~InAdded), S.Size)
                                 : std::string_view(Text.data() + S.Begin, S.Size);
    }

    // Adds a line at the end of the listing.
    void Append(std::string_view Line) { Spans.push_back(Add(Line)); }
    // Adds Line's text to the store, followed by a line feed, without making
    // it a line of the listing; returns where it is. Text already in the
    // store stays where it is, so spans kept from before stay good.
    Span Add(std::string_view Line);
    // From now on text is added apart from what the store holds, which then
    // never moves: views of its lines stay good, and it is not copied as the
    // added text grows.
    void Freeze() { Frozen = true; }
    // Whether a span is of the text added once frozen.
    static bool IsAdded(Span S) { return (S.Begin & InAdded) != 0; }
    // The span of a view of a line of the store.
    Span SpanOf(std::string_view Line) const;
    // A span of Size characters at Begin in a text; throws std::length_error
    // for a text too long to hold.
    static Span SpanAt(std::size_t Begin, std::size_t Size);

    void Reserve(std::size_t Lines, std::size_t Characters);
    // Room for text added once frozen.
    void ReserveAdded(std::size_t Characters) { Added.reserve(Added.size() + Characters); }

    // The lines in listing order; passes may reorder and replace them.
    std::vector<Span>& Lines() { return Spans; }
    const std::vector<Span>& Lines() const { return Spans; }

    Listing ToListing() const;
    // The listing as text, every line ended by a line feed.
    std::string TakeText() &&;

  private:
    static constexpr std::uint32_t InAdded = std::uint32_t{1} << 31;
    std::string Text;
    std::string Added; // what is added once frozen
    bool Frozen = false;
    std::vector<Span> Spans;
};

} // namespace vo

// A listing held as one text: each line is a span of it. The object decoder
// builds and tidies its listings this way, so that a line costs no string of
// its own until the listing is handed out.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vo {

class ListingStore {
  public:
    struct Span {
        std::size_t Begin = 0;
        std::size_t Size = 0;
    };

    ListingStore() = default;
    explicit ListingStore(const Listing& Lines);
    // A store over a text already laid out: each span is a line, followed
    // there by a line feed.
    ListingStore(std::string Text, std::vector<Span> Spans)
        : Text(std::move(Text)), Spans(std::move(Spans)) {}

    std::size_t Count() const { return Spans.size(); }
    std::string_view Line(std::size_t k) const { return View(Spans[k]); }
    std::string_view View(Span S) const { return {Text.data() + S.Begin, S.Size}; }

    // Adds a line at the end of the listing.
    void Append(std::string_view Line) { Spans.push_back(Add(Line)); }
    // Adds Line's text to the store, followed by a line feed, without making
    // it a line of the listing; returns where it is. Text already in the
    // store stays where it is, so spans kept from before stay good.
    Span Add(std::string_view Line);
    // Every text the store holds; spans index into it.
    std::string_view AllText() const { return Text; }

    void Reserve(std::size_t Lines, std::size_t Characters);

    // The lines in listing order; passes may reorder and replace them.
    std::vector<Span>& Lines() { return Spans; }
    const std::vector<Span>& Lines() const { return Spans; }

    Listing ToListing() const;
    // The listing as text, every line ended by a line feed.
    std::string TakeText() &&;

  private:
    std::string Text;
    std::vector<Span> Spans;
};

} // namespace vo

/*
 * Keeps lines back to back in two strings, each line ended by a line feed, and refers to them by
 * offset and size. Add writes to Text until the store is frozen and to Added afterwards, setting
 * the span's top bit so that View reads the right string. ToListing and TakeText follow the order
 * of the spans, not that of the stored text.
 */
#include "objects/ListingStore.h"

#include <functional>
#include <stdexcept>

namespace vo {

ListingStore::ListingStore(const Listing& Lines) {
    std::size_t Characters = 0;
    for (const std::string& Line : Lines)
        Characters += Line.size() + 1;
    Reserve(Lines.size(), Characters);
    for (const std::string& Line : Lines)
        Append(Line);
}

namespace {

// A place in a listing's text as 32 bits, top bit clear.
std::uint32_t Place(std::size_t At) {
    if (At >= (std::size_t{1} << 31))
        throw std::length_error("The listing is too long to hold");
    return static_cast<std::uint32_t>(At);
}

} // namespace

ListingStore::Span ListingStore::SpanAt(std::size_t Begin, std::size_t Size) {
    Place(Begin + Size + 1); // the whole line and its line feed fit
    return {Place(Begin), static_cast<std::uint32_t>(Size)};
}

ListingStore::Span ListingStore::Add(std::string_view Line) {
    std::string& Into = Frozen ? Added : Text;
    // Taken before the append, while the size is still the new line's start; a length_error here
    // leaves both strings unchanged.
    Span Where = SpanAt(Into.size(), Line.size());
    if (Frozen)
        Where.Begin |= InAdded;
    Into.append(Line);
    Into.push_back('\n');
    return Where;
}

ListingStore::Span ListingStore::SpanOf(std::string_view Line) const {
    // Orders pointers into different strings, which the built-in <= leaves unspecified. A view
    // outside Text is taken to lie in Added, so it must come from this store.
    const std::less_equal<const char*> AtOrBefore;
    if (AtOrBefore(Text.data(), Line.data()) && AtOrBefore(Line.data(), Text.data() + Text.size()))
        return SpanAt(static_cast<std::size_t>(Line.data() - Text.data()), Line.size());
    Span Where = SpanAt(static_cast<std::size_t>(Line.data() - Added.data()), Line.size());
    Where.Begin |= InAdded;
    return Where;
}

void ListingStore::Reserve(std::size_t Lines, std::size_t Characters) {
    Spans.reserve(Lines);
    Text.reserve(Characters);
}

Listing ListingStore::ToListing() const {
    Listing Out;
    Out.reserve(Spans.size());
    for (const Span S : Spans)
        Out.emplace_back(View(S));
    return Out;
}

std::string ListingStore::TakeText() && {
    // Lines added one after the other are already the text.
    std::size_t Next = 0;
    bool InPlace = true;
    for (const Span S : Spans) {
        // Spans {0, 2} and {3, 1} for "ab" and "c" move Next to 3, then 5, the size of "ab\nc\n".
        // A reordered line or a gap breaks the chain.
        if (S.Begin != Next) {
            InPlace = false;
            break;
        }
        Next = S.Begin + S.Size + 1;
    }
    // Next falls short of the size when Text ends in characters no span covers, such as a dropped
    // last line.
    if (InPlace && Next == Text.size() && Added.empty())
        return std::move(Text);
    std::string Out;
    std::size_t Size = 0;
    for (const Span S : Spans)
        Size += S.Size + 1;
    Out.reserve(Size);
    for (const Span S : Spans) {
        Out.append(View(S));
        Out.push_back('\n');
    }
    return Out;
}

} // namespace vo

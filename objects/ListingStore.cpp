#include "objects/ListingStore.h"

namespace vo {

ListingStore::ListingStore(const Listing& Lines) {
    std::size_t Characters = 0;
    for (const std::string& Line : Lines)
        Characters += Line.size() + 1;
    Reserve(Lines.size(), Characters);
    for (const std::string& Line : Lines)
        Append(Line);
}

ListingStore::Span ListingStore::Add(std::string_view Line) {
    const Span Added{Text.size(), Line.size()};
    Text.append(Line);
    Text.push_back('\n');
    return Added;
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
        if (S.Begin != Next) {
            InPlace = false;
            break;
        }
        Next = S.Begin + S.Size + 1;
    }
    if (InPlace && Next == Text.size())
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

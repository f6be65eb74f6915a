#include "common/ListingText.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vo {

namespace {

// Hands each line of Text, whose lines end with line feeds alone, to Line.
template <class Use> void SplitAtFeeds(std::string_view Text, Use&& Line) {
    const char* const Begin = Text.data();
    std::size_t From = 0; // the first byte of the line
#if defined(__SSE2__)
    std::size_t At = 0; // the next byte looked at
    // The line feeds of 32 bytes found at once, one bit each.
    const __m128i Feeds16 = _mm_set1_epi8('\n');
    const auto FeedsAt = [&](std::size_t From16) {
        const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Begin + From16));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, Feeds16)));
    };
    for (; Text.size() - At >= 32; At += 32) {
        for (std::uint32_t Feeds = FeedsAt(At) | FeedsAt(At + 16) << 16; Feeds != 0;
             Feeds &= Feeds - 1) {
            const std::size_t FeedAt = At + static_cast<std::size_t>(std::countr_zero(Feeds));
            Line(std::string_view(Begin + From, FeedAt - From));
            From = FeedAt + 1;
        }
    }
#endif
    // The rest: each line ends at the next line feed that a search finds.
    const char* Rest = Begin + From;
    const char* const End = Begin + Text.size();
    while (Rest != End) {
        const auto* Feed =
            static_cast<const char*>(std::memchr(Rest, '\n', static_cast<std::size_t>(End - Rest)));
        const char* const LineEnd = Feed == nullptr ? End : Feed;
        Line(std::string_view(Rest, static_cast<std::size_t>(LineEnd - Rest)));
        Rest = Feed == nullptr ? End : Feed + 1;
    }
}

// Hands each line of Text to Line, as ReadListingText splits them.
template <class Use> void SplitLines(std::string_view Text, Use&& Line) {
    // Most listings end their lines with line feeds alone.
    if (Text.find('\r') == std::string_view::npos) {
        SplitAtFeeds(Text, Line);
        return;
    }
    while (!Text.empty()) {
        std::size_t End = 0;
        while (End < Text.size() && Text[End] != '\n' && Text[End] != '\r')
            ++End;
        Line(Text.substr(0, End));
        if (End == Text.size())
            break;
        const bool Pair = Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n';
        Text.remove_prefix(End + (Pair ? 2 : 1));
    }
}

} // namespace

Listing ReadListingText(std::string_view Text) {
    Listing Lines;
    SplitLines(Text, [&](std::string_view Line) { Lines.emplace_back(Line); });
    return Lines;
}

void ForEachListingLine(std::string_view Text, const std::function<void(std::string_view)>& Line) {
    SplitLines(Text, Line);
}

std::vector<std::string_view> ListingLineViews(std::string_view Text) {
    std::vector<std::string_view> Lines;
    // Room at once for lines of twelve bytes on average: listings' lines
    // are longer, so the views are seldom moved.
    Lines.reserve(Text.size() / 12 + 1);
    SplitLines(Text, [&](std::string_view Line) { Lines.push_back(Line); });
    return Lines;
}

std::string WriteListingText(const Listing& Lines) {
    std::size_t Size = 0;
    for (const std::string& Line : Lines)
        Size += Line.size() + 1;
    std::string Text;
    Text.reserve(Size);
    for (const std::string& Line : Lines) {
        Text += Line;
        Text += '\n';
    }
    return Text;
}

namespace {

bool IsControl(std::uint8_t Byte) {
    return (Byte < 32 && Byte != '\t' && Byte != '\n' && Byte != '\f' && Byte != '\r') ||
           Byte == 127;
}

// The number of continuation bytes a UTF-8 lead byte announces; -1 for a
// byte that cannot lead.
int ContinuationsAfter(std::uint8_t Lead) {
    if (Lead < 0x80)
        return 0;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return 1;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return 2;
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return 3;
    return -1;
}

#if defined(__SSE2__)
// Whether the 64 bytes at Data are all printable ASCII or line feeds, tested
// sixteen at a time: a signed comparison takes the bytes of 128 and above
// for bytes below 32 too.
bool PlainBytes(const std::uint8_t* Data) {
    const __m128i Space = _mm_set1_epi8(' '), Feed = _mm_set1_epi8('\n'),
                  Delete = _mm_set1_epi8(127);
    const auto Odd = [&](const __m128i Bytes) {
        return _mm_or_si128(
            _mm_andnot_si128(_mm_cmpeq_epi8(Bytes, Feed), _mm_cmplt_epi8(Bytes, Space)),
            _mm_cmpeq_epi8(Bytes, Delete));
    };
    const auto At = [&](std::size_t From) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + From));
    };
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(Odd(At(0)), Odd(At(16))),
                                          _mm_or_si128(Odd(At(32)), Odd(At(48))))) == 0;
}
#endif

} // namespace

bool LooksLikeText(std::span<const std::uint8_t> Bytes) {
    // Many bytes at a time while all are printable ASCII or line feeds,
    // most of any listing. With every byte below 128, each sum below stays
    // within its byte, so each byte is tested on its own.
    constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
    const auto WordAt = [&](std::size_t At) {
        std::uint64_t Word = 0;
        std::memcpy(&Word, Bytes.data() + At, 8);
        return Word;
    };
    // Where Word's bytes are all below 128: a word whose top bit, in each
    // byte, is set where that byte is a control byte other than the line
    // feed, or 127 (its other bits are of no meaning).
    const auto Unplain = [](std::uint64_t Word) {
        const std::uint64_t Control = ~(Word + Ones * 0x60);                // below 32
        const std::uint64_t NotFeed = (Word ^ (Ones * '\n')) + Ones * 0x7F; // not 10
        const std::uint64_t Delete = Word + Ones;                           // 127
        return (Control & NotFeed) | Delete;
    };
    for (std::size_t i = 0; i < Bytes.size();) {
        // Many bytes at a time while all are plain, then eight.
#if defined(__SSE2__)
        if (Bytes.size() - i >= 64 && PlainBytes(Bytes.data() + i)) {
            i += 64;
            continue;
        }
#else
        if (Bytes.size() - i >= 32) {
            const std::uint64_t A = WordAt(i), B = WordAt(i + 8), C = WordAt(i + 16),
                                D = WordAt(i + 24);
            if (((A | B | C | D) & Highs) == 0 &&
                ((Unplain(A) | Unplain(B) | Unplain(C) | Unplain(D)) & Highs) == 0) {
                i += 32;
                continue;
            }
        }
#endif
        if (Bytes.size() - i >= 8) {
            const std::uint64_t Word = WordAt(i);
            if ((Word & Highs) == 0 && (Unplain(Word) & Highs) == 0) {
                i += 8;
                continue;
            }
        }
        if (Bytes[i] >= 32 && Bytes[i] < 127) {
            ++i;
            continue;
        }
        if (IsControl(Bytes[i]))
            return false;
        const int More = ContinuationsAfter(Bytes[i]);
        if (More < 0 || Bytes.size() - i - 1 < static_cast<std::size_t>(More))
            return false;
        for (int k = 1; k <= More; ++k)
            if ((Bytes[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(More) + 1;
    }
    return true;
}

} // namespace vo

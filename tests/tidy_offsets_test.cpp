// The index of offsets that the tidy passes and the control-flow check look
// lines up in: a listing whose offsets rise from line to line is searched
// section by section, any other through sorted entries. Both must answer as
// a plain search over every line does.
#include "objects/Decompile.h"
#include "tidy/Passes.h"
#include "tidy/RawListing.h"
#include "tools/DamagedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vo {
namespace {

// The first line at Offset from line From on, before To; To when none. A
// line without an offset (NoOffset) stands at none.
std::size_t PlainFind(const tidy::RawListing& Raw, std::int64_t Offset, std::size_t From,
                      std::size_t To) {
    for (std::size_t k = From; k < To; ++k)
        if (Offset >= 0 && Raw[k].Offset == Offset)
            return k;
    return To;
}

// The line whose statement holds Offset: of the 64 lines nearest at or
// below it (by offset, then by line), the first whose bytes reach past it.
std::size_t PlainAround(const tidy::RawListing& Raw, std::int64_t Offset) {
    std::vector<std::pair<std::int64_t, std::size_t>> Below;
    for (std::size_t k = 0; k < Raw.size(); ++k)
        if (Raw[k].Offset >= 0 && Raw[k].Offset <= Offset)
            Below.emplace_back(Raw[k].Offset, k);
    const std::size_t Nearest = std::min<std::size_t>(Below.size(), 64);
    std::partial_sort(Below.begin(), Below.begin() + static_cast<std::ptrdiff_t>(Nearest),
                      Below.end(), std::greater<>());
    for (std::size_t n = 0; n < Nearest; ++n)
        if (Offset < Below[n].first + static_cast<std::int64_t>(Raw[Below[n].second].Length))
            return Below[n].second;
    return tidy::OffsetIndex::Missing;
}

void ExpectPlainAnswers(const Listing& Lines, bool Rising) {
    const tidy::RawListing Raw(Lines);
    ASSERT_EQ(Raw.OffsetsRise(), Rising);
    const tidy::OffsetIndex Index(Raw);
    std::int64_t Most = 0;
    for (std::size_t k = 0; k < Raw.size(); ++k)
        Most = std::max(Most, Raw[k].Offset);
    const std::size_t Middle = Raw.size() / 2;
    // Every third offset: each length of statement and each kind of line
    // comes up many times over.
    for (std::int64_t Offset = -2; Offset <= Most + 3; Offset += 3) {
        SCOPED_TRACE(Offset);
        const std::size_t Anywhere = PlainFind(Raw, Offset, 0, Raw.size());
        ASSERT_EQ(Index.Find(Offset, 0, Raw.size()), Anywhere);
        ASSERT_EQ(Index.Find(Offset, Middle, Raw.size()),
                  PlainFind(Raw, Offset, Middle, Raw.size()));
        ASSERT_EQ(Index.Find(Offset, 0, Middle), PlainFind(Raw, Offset, 0, Middle));
        ASSERT_EQ(Index.Holds(Offset), Anywhere != Raw.size());
        ASSERT_EQ(Index.Around(Raw, Offset), PlainAround(Raw, Offset));
    }
}

TEST(TidyOffsets, ARisingListingIsSearchedAsEveryLineIs) {
    // Random code: unmatched bytes, statements of every length, and
    // characters without code between those with it.
    for (const std::uint32_t Seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(Seed);
        ExpectPlainAnswers(Decompile(tools::MakeDamagedObject(2000, BaseVariant, Seed), 0, false),
                           true);
    }
}

TEST(TidyOffsets, AListingWhoseOffsetsComeAgainIsSearchedAsEveryLineIs) {
    Listing Lines = Decompile(tools::MakeDamagedObject(2000, BaseVariant, 4), 0, false);
    // A handler that lists code listed before, as one does whose ACTION
    // address lies inside another character's code.
    Lines.push_back("DEFINE HITS");
    std::size_t Copied = 0;
    for (std::size_t k = 0; k < Lines.size() && Copied < 200; ++k)
        if (Lines[k].size() > 6 && Lines[k][4] == ':') {
            Lines.push_back(Lines[k]);
            ++Copied;
        }
    ExpectPlainAnswers(Lines, false);
}

} // namespace
} // namespace vo

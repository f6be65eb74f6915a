// What the detokeniser gives for the token file that the tokeniser writes
// from a listing: the property both token fuzz targets check.
#pragma once

#include "common/VOTypes.h"
#include "tokens/TokenWords.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vo::fuzz {

inline void Require(bool Holds) {
    if (!Holds)
        std::abort();
}

inline std::string Printable(std::string_view Text) {
    std::string Kept;
    for (const char C : Text)
        if (C >= 32 && C <= 126)
            Kept.push_back(C);
    return Kept;
}

// The author's name as line 0 gives it and the author field keeps it: from
// position 9 of a line 0 that begins "Author" (after a byte-order mark, when
// an editor put one before it), at most 16 bytes, up to a byte 13 within
// them, printable bytes only.
inline std::string AuthorReadBack(std::string_view Line0) {
    if (Line0.starts_with("\xEF\xBB\xBF"))
        Line0.remove_prefix(3);
    std::string_view Name;
    if (Line0.starts_with("Author") && Line0.size() >= 9)
        Name = Line0.substr(8, AuthorFieldSize);
    return Printable(Name.substr(0, Name.find('\r')));
}

inline Listing ExpectedReadBack(const Listing& Lines) {
    Listing Result{std::string(AuthorLead) + AuthorReadBack(Lines.empty() ? "" : Lines[0]),
                   std::string(SeparatorLine)};
    std::size_t Sections = 0;
    for (std::size_t i = 2; i < Lines.size() && Sections < MaxSections; ++i) {
        if (Lines[i] == SeparatorLine) {
            Result.emplace_back(SeparatorLine);
            ++Sections;
        } else {
            Result.push_back(Printable(Lines[i]));
        }
    }
    const std::size_t Pairs = std::min(TrailerPairs, MaxSections - Sections);
    for (std::size_t i = 0; i < Pairs; ++i) {
        Result.emplace_back();
        Result.emplace_back(SeparatorLine);
    }
    return Result;
}

} // namespace vo::fuzz

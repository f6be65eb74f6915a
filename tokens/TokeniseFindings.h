// What writing a listing as a token file would lose or change, found before
// it is written: each finding names its line and says what the token file
// will hold instead, so that no text is dropped without a word.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

enum class TokeniseFindingKind {
    ByteOrderMark,    // the text begins with a byte-order mark, which is not written
    AuthorName,       // the author line's name is not kept as it stands
    HeaderLine,       // the line after the author line is not written
    Character,        // tabs, letters outside ASCII or control bytes, left out
    MisspeltKeyword,  // a word like a keyword, which is stored as plain text
    AfterLastSection, // lines after the 32nd section end, which no reader reads
    FewSections,      // fewer than 32 sections: what the token file will hold
    LastSectionOpen,  // all 32 but the last has no separator line: one empty line added
};

struct TokeniseFinding {
    std::size_t Line = 0; // in the listing, counted from 1
    TokeniseFindingKind Kind = TokeniseFindingKind::Character;
    std::string Text; // one sentence, e.g. "a tab is left out: ..."
};

// Whether a finding tells of something lost or changed that the user should
// see before writing; a LastSectionOpen finding only says what is added.
bool StopsTheSave(const TokeniseFinding& Finding);

// The findings of a listing, fed one line at a time in order (lines as
// ForEachListingLine gives them); Finish gives them in order of their lines.
class TokeniseChecker {
  public:
    void AddLine(std::string_view Line);
    std::vector<TokeniseFinding> Finish();

  private:
    std::vector<TokeniseFinding> Found;
    std::size_t Lines = 0;
    std::size_t Separators = 0;     // separator lines from the third line on
    std::size_t Trailing = 0;       // lines after the last of them
    std::size_t AfterLast = 0;      // lines after the 32nd separator
    std::size_t FirstAfterLast = 0; // the first of them
};

// The findings of a listing text as read from a file (its lines ended as
// ForEachListingLine reads them), or of a listing's lines.
std::vector<TokeniseFinding> FindTokeniseLosses(std::string_view Text);
std::vector<TokeniseFinding> FindTokeniseLosses(const Listing& Lines);

} // namespace vo

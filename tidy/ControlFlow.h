// The control-flow check of a tidied object listing against the raw listing
// of the same file. A tidied handler states a control flow:
//
//   - IF c runs the lines of its block when c holds, and otherwise goes on
//     at its ELSE part or past its ENDIF;
//   - IF c GOTO LabelXXXX (a line with no block) goes to the label when c
//     holds and on to the next line when it does not;
//   - GOTO LabelXXXX goes on at the line after LABEL LabelXXXX;
//   - END ends the handler.
//
// The raw listing states the flow of the code itself: each statement line
// runs on to the next, a conditional line jumps to its offset when its
// condition holds (IF c) or does not (IF NOT c), GOTO jumps, END ends.
//
// The check walks both, handler by handler. The statements and tests of a
// handler are paired in order, the k-th of one side with the k-th of the
// other, and each pair must have the same text (a NOT folds into the
// direction of the branch) and lead on to paired statements for each outcome:
// the same statement, END where the code ends, the end of the handler where
// the code runs off it, and the same offset for a jump to an offset that is
// no statement of the handler. Every statement is checked, reachable or not.
// Every label line must stand where its offset's statement is. A jump that
// leaves its handler for a statement of another handler must find a label
// line of that offset in the listing.
//
// Jumps (GOTO) and the lines that only the tidy step interprets (UNKNOWN
// COMMAND) are no statements: a jump is the way from one statement to the
// next. A hit test, IF HITBY and the comparison after it, is a statement and
// a test on both sides, joined or not.
#pragma once

#include "common/VOTypes.h"
#include "tidy/Passes.h"
#include "tidy/RawListing.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::tidy {

class OffsetIndex;

// Where a tidied handler first parts from the code.
struct FlowParting {
    std::size_t Handler = 0;   // among the listing's handlers, from 0
    std::string Name;          // "Character3 ACTION"
    std::size_t Statement = 0; // the statement or test, from 0, in code order
    std::string Line;          // its raw line ("0104: IF NOT KEY GOTO 0x0110"), if any
    std::string Why;           // how the two part
    // Not one handler's parting: the listings hold different numbers of
    // handlers.
    bool Global = false;
};

struct FlowVerdict {
    std::size_t Handlers = 0;
    // The first parting of each handler that parts, in listing order.
    std::vector<FlowParting> Partings;
    bool Kept() const { return Partings.empty(); }
};

// "Character3 ACTION: at statement 5 (0104: IF NOT KEY GOTO 0x0110): ..."
std::string Describe(const FlowParting& Parting);

// A line of a tidied listing as it is shown: the record the writer writes,
// its indent and its text. The check reads nothing else of it.
using ShownLine = Line;

// Checks every handler of a tidied listing against the same handler of the
// raw listing. Listings whose handlers do not correspond (another count) part
// at the first handler that has no counterpart.
FlowVerdict CheckControlFlow(const Listing& Raw, const Listing& Tidied);
FlowVerdict CheckControlFlow(const RawListing& Raw, std::span<const ShownLine> Tidied);

// The check of one handler: its raw lines and its tidied lines. Index holds
// every raw line's offset. Fills Parting and returns true where the two
// part.
bool HandlerParts(const RawListing& Raw, const OffsetIndex& Index, const HandlerLines& Code,
                  std::span<const ShownLine> Tidied, FlowParting& Parting);

// The tidied handlers of a listing: for each, its lines after its DEFINE
// line up to the next DEFINE line or separator.
struct TidiedHandler {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::string Name; // "Character3 ACTION", from the NAME line before it
};
std::vector<TidiedHandler> FindTidiedHandlers(std::span<const ShownLine> Lines);

// The offset a label name or label line names ("Label0110" gives 0x0110), as
// a jump's target is read; NoOffset for a name that names no offset.
std::int64_t LabelTarget(std::string_view Name);

} // namespace vo::tidy

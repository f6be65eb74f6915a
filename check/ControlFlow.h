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
// Every label line must stand where its offset's statement is, and a label
// line with no statement after it must name an offset that no handler lists.
//
// Jumps (GOTO) and the lines that only the tidy step interprets (UNKNOWN
// COMMAND) are no statements: a jump is the way from one statement to the
// next. A hit test, IF HITBY and the comparison after it, is a statement and
// a test on both sides, joined or not.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::check {

// The lines of a listing as the check reads them: views of them, or one text
// whose line k runs from Starts[k] up to the line feed before Starts[k + 1]
// (a last line may end with the text instead). Lines are counted in 32 bits:
// a listing of 2^32 - 1 lines or more throws std::length_error.
class ListingLines {
  public:
    ListingLines(std::span<const std::string_view> Views);
    ListingLines(std::string_view Text, std::span<const std::uint32_t> Starts);

    std::size_t size() const { return Count; }
    std::string_view operator[](std::size_t k) const {
        return InText ? std::string_view(Text.data() + Starts[k], Starts[k + 1] - Starts[k] - 1)
                      : Views[k];
    }

  private:
    std::span<const std::string_view> Views;
    std::string_view Text;
    std::span<const std::uint32_t> Starts;
    std::size_t Count = 0;
    bool InText = false;
};

// The lines of one handler: the lines after its DEFINE ACTION or DEFINE HITS
// line, up to the next line that begins with DEFINE or "-", or the end.
struct HandlerLines {
    std::size_t Heading = 0; // the DEFINE line
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::string Name; // "Character3 ACTION", from the NAME line before it
};

// The handlers of a raw or tidied listing, in order.
std::vector<HandlerLines> FindHandlers(std::span<const std::string_view> Lines);
std::vector<HandlerLines> FindHandlers(const ListingLines& Lines);

// Where a tidied handler first parts from the code.
struct FlowParting {
    std::size_t Handler = 0;   // among the listing's handlers, from 0
    std::string Name;          // "Character3 ACTION"
    std::size_t Statement = 0; // the statement or test, from 0, in code order
    std::string Line;          // its raw line ("0104: IF NOT KEY GOTO 0x0110"), if any
    std::string Why;           // how the two part
    // Not one handler's parting: the listings hold different numbers of
    // handlers, or a label line outside every handler names a statement.
    bool Global = false;
};

struct FlowVerdict {
    std::size_t Handlers = 0;
    // The first parting of each handler that parts, in listing order.
    std::vector<FlowParting> Partings;
    bool Kept() const { return Partings.empty(); }
};

// How much to check.
struct CheckScope {
    bool FirstOnly = false;                     // stop at the first handler that parts
    const std::vector<bool>* Skipped = nullptr; // handlers not to check, by number
    // The raw listing's handlers, when the caller has found them already.
    const std::vector<HandlerLines>* RawHandlers = nullptr;
};

// Checks every handler of Tidied against the same handler of Raw, or only up
// to the first that parts. Listings whose handlers do not correspond
// (another count) part at the first handler that has no counterpart.
FlowVerdict CheckControlFlow(std::span<const std::string_view> Raw,
                             std::span<const std::string_view> Tidied, CheckScope Scope = {});
FlowVerdict CheckControlFlow(const ListingLines& Raw, const ListingLines& Tidied,
                             CheckScope Scope = {});
FlowVerdict CheckControlFlow(const Listing& Raw, const Listing& Tidied);

// "Character3 ACTION: at statement 5 (0104: IF NOT KEY GOTO 0x0110): ..."
std::string Describe(const FlowParting& Parting);

// The control flow of an object file's tidied listing: the check of the
// listing the tidy step gives against the raw listing, and the handlers that
// the tidy step wrote with explicit jumps because their blocks would have
// parted from the code.
struct ObjectFlow {
    FlowVerdict Verdict;
    std::vector<FlowParting> Explicit;
};
ObjectFlow CheckObjectFlow(const VOByteArray& Data, std::uint8_t Variant);

} // namespace vo::check

// The tidy step over a raw object listing: the tidy passes rebuild IF / ELSE
// / ENDIF blocks and labels and lay the lines out, the control-flow check
// holds each handler they built against the raw listing, and a handler that
// would not keep the code's control flow is written with explicit jumps
// instead.
#pragma once

#include "common/VOTypes.h"
#include "tidy/ControlFlow.h"
#include "tidy/Passes.h"
#include "tidy/RawListing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vo::tidy {

// A jump to a place that no line of the listing holds: its GOTO names a
// label that stands nowhere.
struct OutsideJump {
    std::int64_t Offset = NoOffset; // the jump's
    std::int64_t Target = NoOffset; // where it goes
    std::int64_t Inside = NoOffset; // the statement whose bytes hold the target, if any
};

struct TidiedListing {
    // The lines laid out: each with its text, indent and the offset of the
    // statement it came from. Their texts view the raw listing's text and
    // Passed.Made.
    PassedListing Passed;
    // The handlers written with explicit jumps, and where the blocks built
    // for each would first have parted from the code.
    std::vector<FlowParting> Explicit;
    std::vector<OutsideJump> Outside;

    const std::vector<Line>& Lines() const { return Passed.Lines; }
};

// Tidies a raw listing. The result views Raw's text: Raw must outlive it.
TidiedListing TidyListing(const RawListing& Raw);

// What the tidy step did beside the lines.
struct TidyReport {
    std::vector<FlowParting> Explicit;
    std::vector<OutsideJump> Outside;
};

// Where the lines of a tidied listing go, a piece at a time, in order.
using LineSink = std::function<void(std::span<const Line>)>;
// Tidies a raw listing and hands its lines to Take as they are finished, a
// handler's lines at a time, keeping none: the same lines as TidyListing
// gives, with less memory. The lines view Raw's text and texts made for
// them, which stay until the call returns.
TidyReport TidyListing(const RawListing& Raw, const LineSink& Take);

// The lines as text, each with its indent.
Listing LinesOf(const TidiedListing& Tidied);
// Adds those of Lines to Out.
void AppendLinesOf(std::span<const Line> Lines, Listing& Out);

// Writes lines a batch at a time, each line with its indent and a line
// feed: a deeply nested listing is much longer than its lines.
class LineWriter {
  public:
    explicit LineWriter(const std::function<void(std::string_view)>& Write);
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;
    void Put(std::span<const Line> Lines);
    // Writes what is left: after the last lines.
    void Flush();

  private:
    const std::function<void(std::string_view)>& Out;
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
};

// Tidies a listing kept as strings, in place, the whole listing at once.
TidyReport TidyListing(Listing& Lines);

// The eight passes alone, without the check, over a listing kept as strings.
void RunPasses(Listing& Lines);

} // namespace vo::tidy

// The eight tidy passes over a listing held in a store. Internal to the
// object decoder; the tidy step (TidyListing.h) runs them, checks what they
// built and writes the result.
#pragma once

#include "objects/ListingStore.h"
#include "objects/TextLines.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vo::tidy {

// Which reading of the passes to run.
enum class Rules : std::uint8_t {
    // The passes as they first were.
    Original,
    // With the mends that keep the control flow: a conditional jump to no
    // statement ahead in its own handler keeps its jump and opens no block;
    // the hit-test join keeps the offset of its IF HITBY line; a jump ends
    // a block as its ELSE only when its label stands ahead in its own
    // handler; a label line closes no block, and the ENDIF lines that
    // directly follow a run of label lines move before it; a bare IF HITBY
    // opens no block.
    Mended,
};

// What a run of the passes noticed.
struct PassNotes {
    // A mend took another course than the original passes would have. When
    // it stays false, the mended passes gave the original passes' lines.
    bool Deviated = false;
    // Where: the handlers (numbered in listing order from 0, as the DEFINE
    // ACTION and DEFINE HITS lines come) whose lines may differ from the
    // original passes' lines, or somewhere the run cannot tell.
    std::vector<bool> DeviatedIn;
    bool DeviatedElsewhere = false;
    // The number of handlers the first passes met; the last passes count
    // them again, and a line that became a DEFINE line since (a statement
    // line whose text reads so) numbers them otherwise.
    int Handlers = 0;

    // Notes a change of course in handler Handler; -1 stands for the lines
    // outside every handler, which no check reads.
    void Mark(int Handler) {
        Deviated = true;
        if (Handler < 0)
            return;
        const auto At = static_cast<std::size_t>(Handler);
        if (DeviatedIn.size() <= At)
            DeviatedIn.resize(At + 1, false);
        DeviatedIn[At] = true;
    }
    // Notes a change of course whose reach cannot be told.
    void MarkUnknown() {
        Deviated = true;
        DeviatedElsewhere = true;
    }
    // Notes a handler where the original passes put a line (an ENDIF or a
    // label line) that the mended passes do not.
    void MarkLanding(int Handler) {
        Mark(Handler);
        if (Handler >= 0) {
            const auto At = static_cast<std::size_t>(Handler);
            if (Landed.size() <= At)
                Landed.resize(At + 1, false);
            Landed[At] = true;
        }
    }
    // Whether handler Handler's lines are those of the original passes.
    bool SameAsOriginal(std::size_t Handler) const {
        return !DeviatedElsewhere && (Handler >= DeviatedIn.size() || !DeviatedIn[Handler]);
    }
    // Whether the original passes' lines of handler Handler hold no line
    // that the mended passes' lines lack but for their IF blocks.
    bool NothingLanded(std::size_t Handler) const {
        return !DeviatedElsewhere && (Handler >= Landed.size() || !Landed[Handler]);
    }
    std::vector<bool> Landed;
};

// Passes 1 to 3: IF blocks, labels, ELSE parts. Lines keep their offsets.
void RebuildBlocks(ListingStore& Store, Rules Reading, PassNotes& Notes);

// A line of the laid-out listing: a line of the store or one of the lines
// passes 7 and 8 add, and the spaces in front.
struct PlacedLine {
    static constexpr std::uint32_t AddedEndIf = ~std::uint32_t{0};
    static constexpr std::uint32_t AddedEmpty = AddedEndIf - 1;
    // Line numbers and indents stay below this.
    static constexpr std::size_t Most = std::size_t{1} << 30;
    std::uint32_t Line;
    std::uint32_t Spaces;
};

// Passes 4 to 8, up to the placing of the lines: the store's spans lose their
// prefixes and unused labels, and the plan says which lines stand where.
std::vector<PlacedLine> PlaceLines(ListingStore& Store, Rules Reading, PassNotes& Notes);

// The placed lines as text, every line ended by a line feed. Joined counts
// the byte lines that went through the passes inside runs taken as
// single lines, to be written line by line.
TextLines WritePlaced(const ListingStore& Store, const std::vector<PlacedLine>& Placed,
                      std::size_t Joined = 0);

} // namespace vo::tidy

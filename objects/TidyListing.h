// The tidy step over a raw object listing. Internal to the object decoder;
// declared here so that tests and tools can feed it raw listings directly.
//
// The step runs the eight tidy passes (IF/ELSE/ENDIF blocks and labels,
// prefixes stripped, blocks balanced, lines indented), checks every handler
// it built against the raw listing (check/ControlFlow.h), and writes each
// handler that would not keep the code's control flow with its jumps
// explicit instead (ExplicitJumps.h). Where the passes as they first were
// already keep the control flow of every handler, their lines are the
// result, line for line.
#pragma once

#include "check/ControlFlow.h"
#include "common/VOTypes.h"
#include "objects/TextLines.h"
#include "objects/TidyPasses.h"

#include <string>
#include <vector>

namespace vo {

class ListingStore;

// What the tidy step did.
struct TidyReport {
    // The handlers written with their jumps explicit: where the blocks built
    // for each first parted from the code.
    std::vector<check::FlowParting> Explicit;
    // The lines are those of the passes as they first were.
    bool Original = false;
};

TidyReport TidyListing(Listing& Lines);
TidyReport TidyListing(ListingStore& Lines);
// The same over a raw listing written as one text with where each line
// begins, as the object decoder lists a file, giving the tidied listing so.
TextLines TidyListing(TextLines Raw, TidyReport& Report);

// The passes alone, without the check: the first three (conditional jumps
// become IF blocks with their ENDIF lines, jump targets get label lines, a
// jump that ends a block ahead of its label becomes an ELSE; statement lines
// keep their offset prefixes), the last five (prefixes go, unused labels and
// UNKNOWN COMMAND lines go, empty lines go, open blocks are closed at each
// section end, and the lines are indented), or all eight.
void RebuildBlocks(Listing& Lines, tidy::Rules Reading = tidy::Rules::Mended);
void LayOutListing(Listing& Lines, tidy::Rules Reading = tidy::Rules::Mended);
tidy::PassNotes RunTidyPasses(Listing& Lines, tidy::Rules Reading = tidy::Rules::Mended);

} // namespace vo

// The tidy step over a raw object listing. Internal to the object decoder;
// declared here so that tests can feed it raw listings directly.
#pragma once

#include "common/VOTypes.h"

#include <string>

namespace vo {

class ListingStore;

// Rewrites a raw object listing in place: IF/ELSE/ENDIF blocks, labels,
// prefixes stripped, blocks balanced, lines indented. Runs the eight tidy
// passes in order.
void TidyListing(Listing& Lines);
void TidyListing(ListingStore& Lines);
// The same over a listing in a store, giving the tidied listing as text,
// every line ended by a line feed.
std::string TidyListingText(ListingStore& Lines);

// The first three tidy passes alone: conditional jumps become IF blocks with
// their ENDIF lines, jump targets get label lines, and a jump that ends a
// block ahead of its label becomes an ELSE. Statement lines keep their
// offset prefixes.
void RebuildBlocks(Listing& Lines);

// The last five tidy passes alone, over what RebuildBlocks left: prefixes
// go, unused labels and UNKNOWN COMMAND lines go, empty lines go, open blocks
// are closed at each section end, and the lines are indented.
void LayOutListing(Listing& Lines);

} // namespace vo

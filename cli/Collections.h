// Commands over whole collections: listing many files into a folder, disc
// images (.ssd, .dsd) and their files, and round-trip checks.
#pragma once

#include "cli/CommandLine.h"

#include <iosfwd>

namespace vo::cli {

// vo list FILE [-o OUT] | vo list --out-dir DIR FILE...
// A FILE is a kit file, "-" (standard input, with --as), a folder (walked
// for kit files and disc images), a disc image (every kit file in it, with
// --out-dir) or IMAGE:NAME (one file of a disc image). Under --out-dir each
// listing's place mirrors where its file came from, below the operand's own
// name.
int RunListFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

// vo ls IMAGE: the catalogue of a disc image.
int RunListCatalogue(const ParsedArgs& Args, std::istream& In, std::ostream& Out,
                     std::ostream& Err);

// vo check FILE...: does each file survive being written back? Folders and
// disc images as for vo list --out-dir.
int RunCheck(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

} // namespace vo::cli

// Commands over whole collections: listing many files into a folder, disc
// images (.ssd, .dsd) and their files, and round-trip checks.
#pragma once

#include "cli/CommandLine.h"
#include "common/KitFiles.h"
#include "common/VOTypes.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vo::cli {

// vo list FILE [-o OUT] | vo list --out-dir DIR FILE...
// A FILE is a kit file, "-" (standard input, with --as), a folder (walked
// for kit files and disc images), a disc image (every kit file in it, with
// --out-dir) or IMAGE:NAME (one file of a disc image). Under --out-dir each
// listing's place mirrors where its file came from, below the operand's own
// name.
int RunListFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

// vo check FILE...: does each file survive being written back? Folders and
// disc images as for vo list --out-dir.
int RunCheck(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

// One file named on the command line, read whole: a host file, "-"
// (standard input) or IMAGE:NAME, one file of a disc image.
struct NamedFile {
    std::string Shown;      // in messages: the path, "standard input", IMAGE:D.NAME
    std::string KindName;   // the name whose start tells the kind
    bool WholeName = false; // KindName is a disc name, never split at "/"
    VOByteArray Data;
};
// Throws FileError when it cannot be read, UsageError for a whole disc image.
NamedFile ReadNamedFile(const std::string& Arg, std::istream& In, std::ostream& Err);
// The kind its name tells, if any.
std::optional<FileKind> KindOfName(const NamedFile& File);

// vo convert --out-dir DIR FILE...: each object file, and each in the
// folders and disc images among FILEs, converted into DIR under the name of
// its converted kind, mirroring where it came from as vo list does.
int RunConvertFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err);

struct Gathered;

// A listing a command over listings works on: an operand, or a listing
// found below a folder among them.
struct ListingOperand {
    std::string Arg;              // the operand, or the file found below it
    std::filesystem::path Mirror; // where its output goes, with the listing's name
    bool Named = false;           // named on the command line
    // Its place below its operand: a file found in a folder its path there,
    // an operand its own name.
    std::filesystem::path Below;
};

// Why a listing found in a folder, by its file name, is skipped; nothing
// when it is taken.
using ListingFilter = std::function<std::optional<std::string>(std::string_view FileName)>;

// Every LISTING operand, and every listing (*.txt) below the folders among
// them that WhyNot takes, in order of their paths; each skipped one named on
// Err. A folder that gives none counts as a failure, its message saying it
// holds no Wanted. Throws UsageError for a disc image and for standard input
// named twice.
std::vector<ListingOperand> GatherListings(const ParsedArgs& Args, const ListingFilter& WhyNot,
                                           std::string_view Wanted, Gathered& G, std::ostream& Err);

// Where the file made from a listing goes: its mirrored place, under the
// listing's name without ".txt".
std::filesystem::path MirrorOfSource(const ListingOperand& Listing);

// vo tokenise --out-dir DIR LISTING...: each listing, and each listing
// (*.txt) below the folders among them, written as a token file into DIR
// under its name without ".txt", mirroring where it came from.
int RunTokeniseFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err);

// The token file of a listing, after a warning on Err for each thing that
// writing it loses or changes. Throws FileError for a listing of no lines.
VOByteArray TokeniseListing(const NamedFile& Listing, std::ostream& Err);

} // namespace vo::cli

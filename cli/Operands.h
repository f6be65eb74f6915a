// The files the operands of a command over a collection stand for. Every
// FILE operand is first expanded into the kit files it stands for (a folder
// into the kit files below it and in the disc images there, a disc image
// into the kit files in its catalogue); each of those is then read, told by
// its name and decoded or checked on its own, so that one bad file never
// stops the others. Whatever an operand holds that is not taken is named on
// standard error with the reason.
#pragma once

#include "cli/CommandLine.h"
#include "common/KitFiles.h"
#include "common/VOTypes.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vo::cli {

// ---------------------------------------------------------------------------
// Messages of a run over many files

// Text in double quotes.
std::string Quoted(std::string_view Text);
// Value in Digits hexadecimal digits.
std::string Hex(std::uint32_t Value, int Digits);
// A message on standard error, its names escaped.
void ReportFailure(std::ostream& Err, std::string_view Message);
// "vo: FILE: REASON" for a failure that the command goes on past.
void Report(std::string_view File, std::string_view Reason, std::ostream& Err);
// "vo: FILE: skipped: WHY".
void Skipped(std::string_view File, std::string_view Why, std::ostream& Err);

// ---------------------------------------------------------------------------
// Disc images

// A disc image as far as its catalogue is read: the catalogue sectors (all
// of it when read from standard input). Its files' data is read when they
// are come to (ImageBytes).
struct DiscImage {
    std::string Path;
    disk::ImageLayout Layout;
    VOByteArray Bytes;
    disk::Catalogue Catalogue;
    bool Whole = false; // Bytes hold the whole image (standard input)
};

// Path "-" is standard input, read whole.
std::shared_ptr<const DiscImage> LoadImage(const std::string& Path, disk::ImageLayout Layout,
                                           std::istream& In);

// Disc Disc of the MMB file at Path, read whole (200 KiB), named MMB:N.
std::shared_ptr<const DiscImage> LoadMmbDisc(const std::string& Path, int Disc);

// The part of one image that any catalogue can reach (about 1 MiB at most,
// whatever the image's size), read when its first file is come to and given
// up when the next image's is: a walk over many images holds one at a time.
class ImageBytes {
  public:
    const VOByteArray& Of(const DiscImage& Image);

  private:
    const DiscImage* Current = nullptr;
    VOByteArray Bytes;
};

// IMAGE:NAME or IMAGE:SIDE:NAME, unless Arg names a host file.
std::optional<disk::ImageRef> SplitImageRef(const std::string& Arg);

// A message line for each catalogue problem, naming the image; with Side,
// only those of that side and of its catalogue entry Entry. Returns how
// many.
int ReportProblems(const DiscImage& Image, std::ostream& Err, int Side = -1, int Entry = -2);

// ---------------------------------------------------------------------------
// The files an operand stands for

struct Item {
    std::string Shown;            // in messages: the path, "standard input", or IMAGE:D.NAME
    std::string KindName;         // the name whose prefix tells the kind
    bool WholeName = false;       // KindName is a disc name: "/" and "\\" do not split it
    std::filesystem::path Mirror; // where its listing goes under --out-dir, without ".txt"
    bool Named = false;           // named on the command line: --as applies
    std::string Path;             // a host file, or "-"
    std::shared_ptr<const DiscImage> Image;
    disk::CatalogueEntry Entry;
};

struct Options {
    std::optional<FileKind> As;
    bool Inf = false;
    bool Raw = false;
    bool Offsets = false;
};

struct Gathered {
    std::vector<Item> Items;
    int Failures = 0;
};

// Name as the name of a file: control characters and slashes made "_".
std::string SafeFileName(std::string_view Name);

// The name an operand keeps under --out-dir: its last part, as cp -r keeps
// it ("games/" and "games/." give "games").
std::filesystem::path OperandName(const std::string& Arg);

// The kind told by the item's name alone.
std::optional<FileKind> NameKind(const Item& It);

// The regular files below Folder (and links to them). Linked folders are not
// entered, and other entries (pipes, sockets, devices) not read: each is
// named with the reason. Each folder or entry that cannot be read is named
// with its reason and counted as a failure; the walk goes on with the rest.
void WalkFolder(const std::filesystem::path& Top, std::vector<std::filesystem::path>& Files,
                Gathered& G, std::ostream& Err);

// Where a file found below Folder goes below Mirror: its path below the folder.
std::filesystem::path MirrorOf(const std::filesystem::path& File,
                               const std::filesystem::path& Folder,
                               const std::filesystem::path& Mirror);

// Expands one operand. Whole: folders and disc images stand for the files in
// them (batch commands); otherwise a folder is read as a file and fails, and
// a whole disc image is a usage error. Throws FileError when it cannot be
// read at all.
void AddOperand(const std::string& Arg, const Options& Opts, bool Whole, Gathered& G,
                std::istream& In, std::ostream& Err);

// The options a command over a collection reads. Throws UsageError.
Options ReadOptions(const ParsedArgs& Args);

// Expands every operand; a failure is reported and the rest go on. An
// operand that stands for no kit file at all counts as a failure: a run over
// nothing must not look like a run that went well.
Gathered Gather(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Err);

// ---------------------------------------------------------------------------
// Reading and telling one file

// The item's bytes. Throws FileError.
VOByteArray Load(const Item& It, std::istream& In, ImageBytes& Images);

// Why the item's kind cannot be told, and what to do.
std::string CannotTell(const Item& It);

// The kind, or nothing when the name does not tell it.
std::optional<FileKind> KindOf(const Item& It, const Options& Opts);

struct KnownFile {
    VOByteArray Data;
    FileKind Kind;
};

// A file of a collection with its kind; a file whose kind cannot be told
// fails like one that cannot be read.
KnownFile LoadKnown(const Item& It, const Options& Opts, std::istream& In, ImageBytes& Images,
                    std::ostream& Err);

// What decoding the file may take at most (WorkingMemoryOf), its listing
// tidied or not.
std::size_t MemoryToDecode(const KnownFile& File, bool Tidied);

} // namespace vo::cli

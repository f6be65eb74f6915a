// Kit files into and out of disc images: vo put, vo extract, and -o
// IMAGE[:SIDE]:NAME for every command that writes a kit file. An image is
// read whole, edited by the library, and written back whole through a
// temporary file, so that a refusal or a failure leaves the old image.
#pragma once

#include "cli/CommandLine.h"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

namespace vo::cli {

// Writes a kit file to Target: into a disc image for IMAGE:NAME or
// IMAGE:SIDE:NAME (unless Target names a host file), to Out for "-", and
// as a host file otherwise. A file of that name in the image is replaced and
// keeps its load and execution addresses and its lock (a locked one only
// with Force); a new one gets the load address its kind implies. Throws
// FileError, or UsageError for a name the catalogue cannot hold.
void WriteKitFile(const std::string& Target, std::span<const std::uint8_t> Bytes, bool Force,
                  std::ostream& Out);

// vo put IMAGE[:SIDE] FILE... [--as NAME] [--force] [--dry-run]
int RunPut(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

// vo extract IMAGE[:SIDE]:NAME... [-o FILE | --out-dir DIR], vo extract IMAGE --out-dir DIR
int RunExtract(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err);

// vo ls IMAGE[:SIDE] [--as ssd|dsd]: the catalogue of a disc image, with
// each side's free sectors.
int RunListCatalogue(const ParsedArgs& Args, std::istream& In, std::ostream& Out,
                     std::ostream& Err);

// vo rm IMAGE[:SIDE]:NAME... [--force]
int RunRemove(const ParsedArgs& Args, std::ostream& Err);
// vo rename IMAGE[:SIDE]:NAME NEW [--force]
int RunRename(const ParsedArgs& Args, std::ostream& Err);
// vo lock IMAGE[:SIDE]:NAME..., vo unlock IMAGE[:SIDE]:NAME...
int RunLock(const ParsedArgs& Args, bool Locked, std::ostream& Err);
// vo new IMAGE [--title T] [--boot N] [--tracks 40|80]
int RunNew(const ParsedArgs& Args, std::ostream& Err);

} // namespace vo::cli

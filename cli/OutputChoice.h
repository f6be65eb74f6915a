// Where a command writes: one output file or a folder, and the kind of file
// an output's name tells, for the commands that refuse to write one kind of
// file under another kind's name.
#pragma once

#include "cli/CommandLine.h"
#include "common/KitFiles.h"

#include <optional>
#include <string>
#include <string_view>

namespace vo::cli {

// The kind OUT's name tells: a disc name's for IMAGE:NAME (when no host
// file has that path), else the host file name's.
std::optional<FileKind> TargetKind(const std::string& Target);

// Refuses an output name that tells another kind than the file written
// (Said: "the converted file"): the name would say the wrong variant, or
// the other kind of kit file. Nothing is refused with --force or for "-".
void CheckWrittenName(const std::string& Target, FileKind Written, std::string_view Said,
                      const ParsedArgs& Args);

// Refuses a host file name for a listing that tells a token or object
// file (O.GAME): the text would replace a game. Nothing is refused with
// --force or for "-".
void CheckListingName(const std::string& Target, const ParsedArgs& Args);

// Whether the command writes into the folder of --out-dir (true) or to the
// one file of -o; Several names the operands ("listings") in the usage error
// for more than one without --out-dir. Without either, the one file goes to
// standard output, unless OutIsTerminal: a kit file's bytes would only
// garble a terminal. Throws UsageError.
bool IntoFolder(const ParsedArgs& Args, std::string_view Several, bool OutIsTerminal = true);

} // namespace vo::cli

/*
 * Settles whether a command writes to one output or into a folder, and refuses a target whose name
 * contradicts what is written. The name checks turn a mismatch into a UsageError and return
 * quietly when there is none.
 */
#include "cli/OutputChoice.h"

#include "cli/Operands.h"
#include "disk/ImageRef.h"

#include <filesystem>

namespace vo::cli {

std::optional<FileKind> TargetKind(const std::string& Target) {
    std::error_code Error;
    // If the lookup fails, exists gives false, and Target is judged as if no host file had that
    // path.
    return disk::KindOfTarget(Target, std::filesystem::exists(Target, Error));
}

namespace {

void RefuseUnlessForced(const std::string& Target, const std::optional<std::string>& Why) {
    if (Why)
        throw UsageError(Target + ": " + *Why + ", or give --force to write it under this name");
}

} // namespace

void CheckWrittenName(const std::string& Target, FileKind Written, std::string_view Said,
                      const ParsedArgs& Args) {
    if (Target == "-" || Args.Has("--force"))
        return;
    RefuseUnlessForced(Target, WrittenNameMismatch(TargetKind(Target), Written, Said));
}

void CheckListingName(const std::string& Target, const ParsedArgs& Args) {
    if (Target == "-" || Args.Has("--force"))
        return;
    RefuseUnlessForced(Target, ListingNameMismatch(Target));
}

bool IntoFolder(const ParsedArgs& Args, std::string_view Several, bool OutIsTerminal) {
    if (Args.Has("--out-dir")) {
        if (Args.Has("-o"))
            throw UsageError("-o and --out-dir do not go together: --out-dir names the folder "
                             "every file is written to");
        return true;
    }
    // Reached only without --out-dir, so a single operand is allowed; Operands[1] is the first one
    // too many.
    if (Args.Operands.size() > 1)
        throw UsageError("unexpected argument " + Quoted(Args.Operands[1]) + ": several " +
                         std::string(Several) + " go with --out-dir DIR");
    // Any -o passes here, even "-o -" on a terminal.
    if (!Args.Has("-o") && OutIsTerminal)
        throw UsageError("missing option -o (or --out-dir DIR); -o - writes the bytes to "
                         "standard output, a terminal or not");
    return false;
}

} // namespace vo::cli

// The `vo` command line: each command a short function that reads its file,
// calls a decoder and writes the result; what the commands are and what
// their help says is the table in Commands.cpp.
#include "cli/VoCli.h"

#include "cli/Collections.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/CompileCommand.h"
#include "cli/DiscFiles.h"
#include "cli/Help.h"
#include "cli/OutputChoice.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "convert/Convert.h"
#include "disk/DiscWrite.h"
#include "disk/ImageRef.h"
#include "fileio/FileIO.h"
#include "tokens/TokenFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <new>
#include <ostream>
#include <span>
#include <string_view>

namespace vo::cli {
namespace {

// The references are not owned: RunVo builds one Streams on its stack for the length of a single
// Dispatch. A new stream or terminal flag for commands goes here, so that the signature shared by
// the Runners table stays the same.
struct Streams {
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
    bool OutIsTerminal = false;
};

using CommandFunction = int (*)(const ParsedArgs& Args, Streams& Io);

std::string Quoted(std::string_view Text) {
    return "\"" + std::string(Text) + "\"";
}

// The file's kind from --as when given, otherwise from its name.
FileKind KindOf(const std::string& Path, const ParsedArgs& Args) {
    // A given --as is looked at first and settles the matter: a file whose name tells another kind
    // is still read as --as says, and a bad --as value is an error even when the name would have
    // done.
    if (Args.Has("--as")) {
        const std::string AsName = Args.Value("--as");
        if (const auto Kind = KindFromAsName(AsName))
            return *Kind;
        throw UsageError("--as takes " + std::string(AcceptedAsNames) + ", not " + Quoted(AsName));
    }
    // Standard input has no name to go by, so this comes before the name is tried; otherwise the
    // message below would complain about the prefix of "-".
    if (Path == "-")
        throw UsageError("reading standard input (\"-\") needs --as O or eO");
    if (const auto Kind = KindFromName(Path))
        return *Kind;
    throw UsageError(Path + ": cannot tell its kind: its name begins with none of " +
                     std::string(AcceptedPrefixes) + "; give the kind with --as " +
                     std::string(AcceptedAsNames));
}

// ---------------------------------------------------------------------------
// Commands

int RunTokenise(const ParsedArgs& Args, Streams& Io) {
    // With several listings or an output folder, as IntoFolder judges, the whole run is handed
    // over and nothing below takes part.
    if (IntoFolder(Args, "listings", Io.OutIsTerminal))
        return RunTokeniseFiles(Args, Io.In, Io.Err);
    // The output name is looked at before the listing is read, so that a throw here comes before
    // any work is done. Without -o the target is "-".
    CheckWrittenName(Args.Value("-o", "-"), FileKind::Token, "the token file", Args);
    const NamedFile Listing = ReadNamedFile(Args.Operands[0], Io.In, Io.Err);
    const VOByteArray Output = TokeniseListing(Listing, Io.Err);
    // Writing comes last: a throw while reading or tokenising leaves the target as it was.
    WriteKitFile(Args.Value("-o", "-"), Output, Args.Has("--force"), Io.Out);
    return 0;
}

int RunConvert(const ParsedArgs& Args, Streams& Io) {
    if (IntoFolder(Args, "files", Io.OutIsTerminal))
        return RunConvertFiles(Args, Io.In, Io.Err);
    const std::string& Path = Args.Operands[0];
    // A host file's kind is told before it is read; a disc file's once its
    // catalogue is.
    std::error_code Error;
    // A host file of exactly this name wins over a reading of Path as an image reference. The
    // error_code overload makes exists return false instead of throwing when the path cannot be
    // examined.
    const bool Disc = Path != "-" && !std::filesystem::exists(Path, Error) &&
                      disk::ParseImageRef(Path).has_value();
    // Stays empty past the next step only for a disc file without --as. For a host file or "-",
    // KindOf either gives a kind or throws before anything is read.
    std::optional<FileKind> Kind;
    if (!Disc || Args.Has("--as"))
        Kind = KindOf(Path, Args);
    const NamedFile File = ReadNamedFile(Path, Io.In, Io.Err);
    if (!Kind)
        Kind = KindOfName(File);
    // Reached with no kind only by a disc file whose own name told none, which is why the message
    // quotes KindName beside the name shown.
    if (!Kind)
        throw UsageError(File.Shown + ": cannot tell its kind: its name " + Quoted(File.KindName) +
                         " begins with none of " + std::string(AcceptedPrefixes) +
                         "; give the kind with --as " + std::string(AcceptedAsNames));
    // This must come before ConvertedKind below, which does not refuse a token kind: it would turn
    // Token into EObject without complaint.
    if (IsTokenFile(*Kind))
        throw UsageError(File.Shown + ": read as " + DescribeWithArticle(*Kind) +
                         "; only object files (\"O.\" or \"eO.\", --as O or eO) can be converted");
    const std::string Target = Args.Value("-o", "-");
    CheckWrittenName(Target, ConvertedKind(*Kind), "the converted file", Args);
    WarnIfUnlikeKind(File.Shown, File.Data, *Kind, Io.Err);
    VOByteArray Output;
    // The variant passed is the one the input is in, not the one wanted; ConvertedKind above gives
    // the kind of the result.
    Convert(Output, File.Data, VariantNumber(VariantOf(*Kind)));
    WriteKitFile(Target, Output, Args.Has("--force"), Io.Out);
    return 0;
}

// Each command that Dispatch hands to RunnerOf needs a row here under the same name as in the
// command table. "help" has none because Dispatch answers it itself. The lambdas capture nothing,
// which is what lets them become plain function pointers.
constexpr struct {
    std::string_view Name;
    CommandFunction Run;
} Runners[] = {
    {"list",
     [](const ParsedArgs& Args, Streams& Io) { return RunListFiles(Args, Io.In, Io.Out, Io.Err); }},
    {"tokenise", RunTokenise},
    {"convert", RunConvert},
    {"compile",
     [](const ParsedArgs& Args, Streams& Io) { return RunCompile(Args, Io.In, Io.Out, Io.Err); }},
    {"ls", [](const ParsedArgs& Args,
              Streams& Io) { return RunListCatalogue(Args, Io.In, Io.Out, Io.Err); }},
    {"check",
     [](const ParsedArgs& Args, Streams& Io) { return RunCheck(Args, Io.In, Io.Out, Io.Err); }},
    {"extract",
     [](const ParsedArgs& Args, Streams& Io) { return RunExtract(Args, Io.In, Io.Out, Io.Err); }},
    {"put",
     [](const ParsedArgs& Args, Streams& Io) { return RunPut(Args, Io.In, Io.Out, Io.Err); }},
    {"rm", [](const ParsedArgs& Args, Streams& Io) { return RunRemove(Args, Io.Err); }},
    {"rename", [](const ParsedArgs& Args, Streams& Io) { return RunRename(Args, Io.Err); }},
    {"lock", [](const ParsedArgs& Args, Streams& Io) { return RunLock(Args, true, Io.Err); }},
    {"unlock", [](const ParsedArgs& Args, Streams& Io) { return RunLock(Args, false, Io.Err); }},
    {"new", [](const ParsedArgs& Args, Streams& Io) { return RunNew(Args, Io.Err); }},
};

CommandFunction RunnerOf(std::string_view Name) {
    for (const auto& Runner : Runners)
        if (Runner.Name == Name)
            return Runner.Run;
    // Dispatch calls the result without testing it, so this must not be reached for a name that
    // FindCommand knows.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Dispatch

bool AsksForHelp(std::span<const std::string> Args) {
    // The search stops at "--", after which arguments are operands: "-- -h" names a file called
    // "-h", while "-h --" asks for help. It knows nothing of options that take a value, so "-o -h"
    // asks for help too.
    for (const std::string& Arg : Args) {
        if (Arg == "--")
            return false;
        if (Arg == "--help" || Arg == "-h")
            return true;
    }
    return false;
}

// Dispatch keeps the address of the result for RunVo's error path, so what FindCommand points to
// must outlive the run.
const CommandInfo& KnownCommand(const std::string& Name) {
    if (const CommandInfo* Command = FindCommand(Name))
        return *Command;
    throw UsageError((Name.starts_with("-") ? "unknown option " : "unknown command ") +
                     Quoted(Name));
}

// Rest holds what follows "help": nothing gives the general help, one name that command's help,
// and a second argument is refused before the first is looked up.
int RunHelp(std::span<const std::string> Rest, Streams& Io) {
    if (Rest.size() > 1)
        throw UsageError("unexpected argument " + Quoted(Rest[1]));
    if (Rest.empty())
        PrintHelp(Io.Out);
    else
        PrintCommandHelp(KnownCommand(Rest[0]), Io.Out);
    return 0;
}

// Current is a result for RunVo as much as for Dispatch: it tells the error path whose usage to
// print. It stays null when the command is missing or unknown, since KnownCommand throws before
// the assignment.
int Dispatch(const std::vector<std::string>& Args, Streams& Io, const CommandInfo*& Current) {
    if (Args.empty())
        throw UsageError("missing command");
    const std::string& First = Args[0];
    const std::span<const std::string> Rest(Args.begin() + 1, Args.end());
    if (First == "--help" || First == "-h")
        return RunHelp({}, Io);
    if (First == "--version") {
        Io.Out << "vo " << VO_VERSION << "\n";
        return 0;
    }
    Current = &KnownCommand(First);
    if (Current->Name == "help")
        return RunHelp(Rest, Io);
    // Help is looked for before ParseArgs runs, so that a missing operand or a wrong option beside
    // it does not get in its way.
    if (AsksForHelp(Rest)) {
        PrintCommandHelp(*Current, Io.Out);
        return 0;
    }
    return RunnerOf(Current->Name)(ParseArgs(Rest, Current->Options, Current->Operands), Io);
}

} // namespace

// Turns each outcome into an exit code. Exceptions other than the three kinds caught here pass
// through to the caller.
int RunVo(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
          std::ostream& Err, bool OutIsTerminal) {
    Streams Io{In, Out, Err, OutIsTerminal};
    const CommandInfo* Current = nullptr;
    try {
        const int Code = Dispatch(Args, Io, Current);
        // What was written to standard output must have reached it.
        errno = 0;
        // Clearing errno first keeps a stale value from an earlier call out of the message; if it
        // is still 0 after the flush, the message gives no reason.
        Out.flush();
        // Lost output overrides the command's own code, so even a command that returned 0 ends
        // with 1.
        if (!Out) {
            const int Error = errno;
            Err << "vo: " << StandardOutputName << ": cannot write"
                << (Error != 0 ? std::string(": ") + std::strerror(Error) : std::string()) << "\n";
            return 1;
        }
        return Code;
    } catch (const UsageError& Error) {
        // The message may quote arguments and file names, so it is escaped here, once, for all
        // commands.
        Err << "vo: " << Escaped(Error.what()) << "\n";
        PrintUsage(Current, Err);
        return 2;
    } catch (const FileError& Error) {
        Err << "vo: " << Escaped(Error.what()) << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        // A fixed text, so that no string has to be built when memory has just run out.
        Err << "vo: out of memory\n";
        return 1;
    }
}

} // namespace vo::cli

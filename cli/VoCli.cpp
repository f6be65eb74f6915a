// The `vo` command line: a table of commands, each a short function that
// reads its file, calls a decoder and writes the result.
#include "cli/VoCli.h"

#include "cli/Collections.h"
#include "cli/CommandLine.h"
#include "cli/FileIO.h"
#include "common/ListingText.h"
#include "common/KitFiles.h"
#include "convert/Convert.h"
#include "tokens/TokenFile.h"

#include <algorithm>
#include <array>
#include <istream>
#include <new>
#include <ostream>
#include <span>
#include <string_view>

namespace vo::cli {
namespace {

struct Streams {
    std::istream& In;
    std::ostream& Out;
    std::ostream& Err;
};

using CommandFunction = int (*)(const ParsedArgs& Args, Streams& Io);

struct Command {
    std::string_view Name;
    std::string_view Synopsis; // after "vo "
    std::string_view Summary;
    std::span<const std::string_view> Operands;
    std::span<const OptionInfo> Options;
    CommandFunction Run;
};

// ---------------------------------------------------------------------------
// Shared steps of the commands

std::string Quoted(std::string_view Text) {
    return "\"" + std::string(Text) + "\"";
}

std::string_view AsText(const VOByteArray& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// The file's kind from --as when given, otherwise from its name.
FileKind KindOf(const std::string& Path, const ParsedArgs& Args) {
    if (Args.Has("--as")) {
        const std::string AsName = Args.Value("--as");
        if (const auto Kind = KindFromAsName(AsName))
            return *Kind;
        throw UsageError("--as takes " + std::string(AcceptedAsNames) + ", not " + Quoted(AsName));
    }
    if (const auto Kind = KindFromName(Path))
        return *Kind;
    throw UsageError("cannot tell the kind of " + Quoted(Path) + ": its name begins with none of " +
                     std::string(AcceptedPrefixes) + "; give the kind with --as " +
                     std::string(AcceptedAsNames));
}

void WriteToStream(std::ostream& Out, std::span<const std::uint8_t> Bytes) {
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
    Out.flush();
    if (!Out)
        throw FileError("Stream write error on standard output");
}

// Target "-" is standard output; anything else a file written atomically.
void WriteOutput(const std::string& Target, std::span<const std::uint8_t> Bytes, Streams& Io) {
    if (Target == "-")
        WriteToStream(Io.Out, Bytes);
    else
        WriteFileAtomically(Target, Bytes);
}

// ---------------------------------------------------------------------------
// Commands

int RunTokenise(const ParsedArgs& Args, Streams& Io) {
    const std::string& Path = Args.Operands[0];
    const Listing Lines = ReadListingText(AsText(ReadWholeFile(Path)));
    if (Lines.empty())
        throw FileError(Quoted(Path) + " holds no lines: there is nothing to tokenise");
    VOByteArray Output;
    Tokenise(Output, Lines);
    WriteOutput(Args.Value("-o"), Output, Io);
    return 0;
}

int RunConvert(const ParsedArgs& Args, Streams& Io) {
    const std::string& Path = Args.Operands[0];
    const FileKind Kind = KindOf(Path, Args);
    if (IsTokenFile(Kind))
        throw UsageError(Quoted(Path) + " is taken as a " + std::string(Describe(Kind)) +
                         "; only object files (\"O.\" or \"eO.\", --as O or eO) can be converted");
    const VOByteArray Data = ReadWholeFile(Path);
    VOByteArray Output;
    Convert(Output, Data, VariantNumber(VariantOf(Kind)));
    WriteOutput(Args.Value("-o"), Output, Io);
    return 0;
}

constexpr std::string_view FileOperand[] = {"FILE"};
constexpr std::string_view FilesOperand[] = {"FILE..."};
constexpr std::string_view ImageOperand[] = {"IMAGE"};
constexpr std::string_view ListingOperand[] = {"LISTING"};

constexpr OptionInfo ListOptions[] = {{"--raw", false, false},
                                      {"--as", true, false},
                                      {"--out-dir", true, false},
                                      {"--inf", false, false}};
constexpr OptionInfo CheckOptions[] = {{"--as", true, false}, {"--inf", false, false}};
constexpr OptionInfo TokeniseOptions[] = {{"-o", true, true}};
constexpr OptionInfo ConvertOptions[] = {{"-o", true, true}, {"--as", true, false}};

constexpr Command Commands[] = {
    {"list", "list FILE [--raw] [--as T|eT|O|eO] [--inf] [--out-dir DIR FILE...]",
     "Print the listing of a token or object file; with --out-dir, one listing per file in DIR.",
     FilesOperand, ListOptions,
     [](const ParsedArgs& Args, Streams& Io) { return RunListFiles(Args, Io.In, Io.Out, Io.Err); }},
    {"tokenise", "tokenise LISTING -o OUT", "Write a listing text file as a token file.",
     ListingOperand, TokeniseOptions, RunTokenise},
    {"convert", "convert FILE -o OUT [--as O|eO]",
     "Rewrite an object file for the other machine variant (O. to eO., eO. to O.).", FileOperand,
     ConvertOptions, RunConvert},
    {"ls",
     "ls IMAGE",
     "List the catalogue of a disc image (.ssd or .dsd).",
     ImageOperand,
     {},
     [](const ParsedArgs& Args, Streams& Io) {
         return RunListCatalogue(Args, Io.In, Io.Out, Io.Err);
     }},
    {"check", "check FILE... [--as T|eT|O|eO] [--inf]",
     "Tell whether each file survives being written back, or converted there and back, and "
     "whether an object file's tidied listing keeps the control flow of its code.",
     FilesOperand, CheckOptions,
     [](const ParsedArgs& Args, Streams& Io) { return RunCheck(Args, Io.In, Io.Out, Io.Err); }},
};

constexpr std::string_view HelpDetails =
    R"(Options:
  --as KIND  the kind of FILE when its name does not tell it:
             T or eT token file, O base object file, eO e-variant object file
  --raw      list an object file as decompiled, without the tidy step
  -o OUT     the file to write (replaced atomically); "-" writes to standard output
  --out-dir DIR
             write each listing to DIR/NAME.txt, NAME the file's name; go on
             past a file that fails, report it, and exit with 1 at the end
  --inf      tell the kind of a file FILE by the name in its sidecar FILE.inf
             ("NAME LOAD EXEC LENGTH", as archives of the machine's files keep)

A FILE may be "-" (standard input, with --as), a folder (every file below it
whose name begins with a kit prefix, but for listings *.txt and sidecars
*.inf), a disc image IMAGE.ssd or IMAGE.dsd
(every kit file in its catalogue; with list only together with --out-dir),
or IMAGE:NAME, one file of a disc image. NAME is the catalogue name D.NAME;
IMAGE:1:NAME looks on side 1 of a .dsd only, IMAGE:NAME on side 0 first.
A disc file's kind is told by its directory and name together, D.NAME, but
for the root directory "$" by the name alone: T.GAME (directory T, name
GAME) is a token file, and so is $.eT.GAME (directory $, name eT.GAME).

The kind of FILE is told by the start of its name, the part after the last
slash or backslash, case-sensitively: "T." and "eT." token files, "O." base
variant object files, "eO." e-variant object files.

A listing text file's lines end in a line feed, a carriage return and line
feed, or a carriage return alone (as the 8-bit machine writes text).

Exit status: 0 done, 1 a file could not be read or written (or, with several
files, any of them failed; a disc catalogue is damaged; check: a file does not
survive, or a tidied listing does not keep the control flow), 2 the command
line is wrong.
)";

const Command* FindCommand(std::string_view Name) {
    const auto Found = std::find_if(std::begin(Commands), std::end(Commands),
                                    [Name](const Command& C) { return C.Name == Name; });
    return Found == std::end(Commands) ? nullptr : &*Found;
}

void PrintSynopses(std::ostream& Out) {
    Out << "usage:";
    for (const Command& C : Commands)
        Out << " vo " << C.Synopsis << "\n      ";
    Out << " vo --help | --version\n";
}

void PrintHelp(std::ostream& Out) {
    Out << "vo: decodes the files of the Vardek Olmarine game construction kit\n\n"
           "Commands:\n";
    for (const Command& C : Commands)
        Out << "  vo " << C.Synopsis << "\n      " << C.Summary << "\n";
    Out << "  vo --help | --version\n\n" << HelpDetails;
}

int ReportUsageError(const UsageError& Error, const Command* Current, std::ostream& Err) {
    Err << "vo: " << Error.what() << "\n";
    if (Current)
        Err << "usage: vo " << Current->Synopsis << "\n";
    else
        PrintSynopses(Err);
    Err << "Try 'vo --help' for more information.\n";
    return 2;
}

bool AsksForHelp(std::span<const std::string> Args) {
    for (const std::string& Arg : Args) {
        if (Arg == "--")
            return false;
        if (Arg == "--help" || Arg == "-h")
            return true;
    }
    return false;
}

int Dispatch(const std::vector<std::string>& Args, Streams& Io, const Command*& Current) {
    if (Args.empty())
        throw UsageError("missing command");
    const std::string& First = Args[0];
    if (AsksForHelp(Args)) {
        PrintHelp(Io.Out);
        return 0;
    }
    if (First == "--version") {
        Io.Out << "vo " << VO_VERSION << "\n";
        return 0;
    }
    Current = FindCommand(First);
    if (!Current)
        throw UsageError((First.starts_with("-") ? "unknown option " : "unknown command ") +
                         Quoted(First));
    const std::span<const std::string> Rest(Args.begin() + 1, Args.end());
    return Current->Run(ParseArgs(Rest, Current->Options, Current->Operands), Io);
}

} // namespace

int RunVo(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
          std::ostream& Err) {
    Streams Io{In, Out, Err};
    const Command* Current = nullptr;
    try {
        return Dispatch(Args, Io, Current);
    } catch (const UsageError& Error) {
        return ReportUsageError(Error, Current, Err);
    } catch (const FileError& Error) {
        Err << "vo: " << Error.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        Err << "vo: out of memory\n";
        return 1;
    }
}

} // namespace vo::cli

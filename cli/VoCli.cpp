// The `vo` command line: each command a short function that reads its file,
// calls a decoder and writes the result; what the commands are and what
// their help says is the table in Commands.cpp.
#include "cli/VoCli.h"

#include "cli/Collections.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/FileIO.h"
#include "cli/Help.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "convert/Convert.h"
#include "tokens/TokenFile.h"

#include <algorithm>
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

std::string Quoted(std::string_view Text) {
    return "\"" + std::string(Text) + "\"";
}

std::string_view AsText(const VOByteArray& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// The name FILE goes by in messages.
std::string_view Shown(const std::string& Path) {
    return Path == "-" ? StandardInputName : std::string_view(Path);
}

// The file's kind from --as when given, otherwise from its name.
FileKind KindOf(const std::string& Path, const ParsedArgs& Args) {
    if (Args.Has("--as")) {
        const std::string AsName = Args.Value("--as");
        if (const auto Kind = KindFromAsName(AsName))
            return *Kind;
        throw UsageError("--as takes " + std::string(AcceptedAsNames) + ", not " + Quoted(AsName));
    }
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
    const std::string& Path = Args.Operands[0];
    const VOByteArray Text = ReadInput(Path, Io.In);
    WarnIfNotText(Shown(Path), Text, Io.Err);
    // Line by line, so that no string is made for each line of the listing.
    VOByteArray Output;
    Output.reserve(Text.size() + AuthorFieldSize + 64);
    std::size_t Count = 0;
    ForEachListingLine(AsText(Text), [&](std::string_view Line) {
        if (Count == 0)
            AppendAuthorField(Output, Line);
        else if (Count > 1)
            AppendListingLine(Output, Line);
        ++Count;
    });
    if (Count == 0)
        throw FileError(Shown(Path), "holds no lines: there is nothing to tokenise");
    AppendTrailer(Output);
    WriteOutput(Args.Value("-o"), Output, Io.Out);
    return 0;
}

// Refuses an output name that tells another kind than the converted file's:
// the name would say the wrong variant, or a token file.
void CheckConvertedName(const std::string& Target, FileKind Converted, const ParsedArgs& Args) {
    if (Target == "-" || Args.Has("--force"))
        return;
    if (const std::optional<std::string> Why = ConvertedNameMismatch(Target, Converted))
        throw UsageError(Target + ": " + *Why + ", or give --force to write it under this name");
}

int RunConvert(const ParsedArgs& Args, Streams& Io) {
    const std::string& Path = Args.Operands[0];
    const FileKind Kind = KindOf(Path, Args);
    if (IsTokenFile(Kind))
        throw UsageError(std::string(Shown(Path)) + ": read as " + DescribeWithArticle(Kind) +
                         "; only object files (\"O.\" or \"eO.\", --as O or eO) can be converted");
    const std::string Target = Args.Value("-o");
    CheckConvertedName(Target, ConvertedKind(Kind), Args);
    const VOByteArray Data = ReadInput(Path, Io.In);
    WarnIfUnlikeKind(Shown(Path), Data, Kind, Io.Err);
    VOByteArray Output;
    Convert(Output, Data, VariantNumber(VariantOf(Kind)));
    WriteOutput(Target, Output, Io.Out);
    return 0;
}

constexpr struct {
    std::string_view Name;
    CommandFunction Run;
} Runners[] = {
    {"list",
     [](const ParsedArgs& Args, Streams& Io) { return RunListFiles(Args, Io.In, Io.Out, Io.Err); }},
    {"tokenise", RunTokenise},
    {"convert", RunConvert},
    {"ls", [](const ParsedArgs& Args,
              Streams& Io) { return RunListCatalogue(Args, Io.In, Io.Out, Io.Err); }},
    {"check",
     [](const ParsedArgs& Args, Streams& Io) { return RunCheck(Args, Io.In, Io.Out, Io.Err); }},
};

CommandFunction RunnerOf(std::string_view Name) {
    for (const auto& Runner : Runners)
        if (Runner.Name == Name)
            return Runner.Run;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Dispatch

bool AsksForHelp(std::span<const std::string> Args) {
    for (const std::string& Arg : Args) {
        if (Arg == "--")
            return false;
        if (Arg == "--help" || Arg == "-h")
            return true;
    }
    return false;
}

const CommandInfo& KnownCommand(const std::string& Name) {
    if (const CommandInfo* Command = FindCommand(Name))
        return *Command;
    throw UsageError((Name.starts_with("-") ? "unknown option " : "unknown command ") +
                     Quoted(Name));
}

int RunHelp(std::span<const std::string> Rest, Streams& Io) {
    if (Rest.size() > 1)
        throw UsageError("unexpected argument " + Quoted(Rest[1]));
    if (Rest.empty())
        PrintHelp(Io.Out);
    else
        PrintCommandHelp(KnownCommand(Rest[0]), Io.Out);
    return 0;
}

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
    if (AsksForHelp(Rest)) {
        PrintCommandHelp(*Current, Io.Out);
        return 0;
    }
    return RunnerOf(Current->Name)(ParseArgs(Rest, Current->Options, Current->Operands), Io);
}

} // namespace

int RunVo(const std::vector<std::string>& Args, std::istream& In, std::ostream& Out,
          std::ostream& Err) {
    Streams Io{In, Out, Err};
    const CommandInfo* Current = nullptr;
    try {
        return Dispatch(Args, Io, Current);
    } catch (const UsageError& Error) {
        Err << "vo: " << Escaped(Error.what()) << "\n";
        PrintUsage(Current, Err);
        return 2;
    } catch (const FileError& Error) {
        Err << "vo: " << Escaped(Error.what()) << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        Err << "vo: out of memory\n";
        return 1;
    }
}

} // namespace vo::cli

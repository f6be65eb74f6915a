// vo list of one file or of many into a folder, and vo ls of a disc image.
#include "cli/Batch.h"
#include "cli/Collections.h"
#include "cli/Operands.h"
#include "cli/OutputChoice.h"
#include "cli/OutputTree.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "cli/WorkingMemory.h"
#include "common/ListingText.h"
#include "disk/ImageRef.h"
#include "fileio/FileIO.h"
#include "objects/Decompile.h"
#include "objects/HeaderCheck.h"
#include "tokens/TokenFile.h"

#include <algorithm>
#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;

// The object file variant told by the handler addresses of a file whose name
// tells no kind, said on Err; nothing when they do not tell it.
std::optional<FileKind> KindFromHandlers(const Item& It, const VOByteArray& Data,
                                         std::ostream& Err) {
    const std::optional<FileKind> Found = ObjectKindFromHandlers(Data);
    if (!Found)
        return std::nullopt;
    const FileKind Kind = *Found;
    const Variant Fits = VariantOf(Kind);
    const int Handlers = CheckHeader(Data, Fits).Handlers;
    Report(It.Shown,
           "its name tells no kind; read as an " + std::string(Describe(Kind)) + ", since " +
               (Handlers == 1 ? std::string("its one handler points")
                              : "all its " + std::to_string(Handlers) + " handlers point") +
               " into its code only when it is loaded at 0x" + Hex(LoadBase(Fits), 4) + " (--as " +
               std::string(AsNameOf(Kind)) + " says so)",
           Err);
    return Kind;
}

using TextSink = std::function<void(std::string_view)>;

// What vo says beside an object file's listing: each warning, up to a
// number of them.
void ReportListingWarnings(std::string_view Name, const std::vector<ListingWarning>& Warnings,
                           std::ostream& Err) {
    constexpr std::size_t MostShown = 20;
    for (std::size_t k = 0; k < Warnings.size() && k < MostShown; ++k)
        Warn(Name, Warnings[k].Text, Err);
    if (Warnings.size() > MostShown)
        Warn(Name, "and " + std::to_string(Warnings.size() - MostShown) + " more such warnings",
             Err);
}

// The listing of a file as text, every line ended by a line feed, handed to
// Write a piece at a time; warnings about an object file's listing go to
// Err. A tidied listing that the tidy step refuses is refused before
// anything is written.
void DecodeText(std::string_view Name, const VOByteArray& Data, FileKind Kind, const Options& Opts,
                const TextSink& Write, std::ostream& Err) {
    if (IsTokenFile(Kind)) {
        DetokeniseText(Data, Write);
        return;
    }
    const ObjectListing Listed =
        DecodeObject(Data, VariantOf(Kind), {.Tidy = !Opts.Raw, .Offsets = Opts.Offsets}, Write);
    if (!Listed.Refused.empty())
        throw FileError(Name, Listed.Refused);
    ReportListingWarnings(Name, Listed.Warnings, Err);
}

// Where the listing of vo list goes: standard output, or with -o a file
// written whole or not at all.
void WriteListing(std::string_view Name, const VOByteArray& Data, FileKind Kind,
                  const Options& Opts, const ParsedArgs& Args, std::ostream& Out,
                  std::ostream& Err) {
    const std::string Target = Args.Value("-o", "-");
    if (Target != "-") {
        // A listing is text: a disc image holds kit files, and a host file
        // named IMAGE:NAME is surely not what was meant.
        std::error_code Error;
        if (!std::filesystem::exists(Target, Error) && disk::ParseImageRef(Target))
            throw UsageError(Target +
                             ": names a file of a disc image, but a listing is text, "
                             "which goes to a host file: give a host file's name, or "
                             "write the listing into the image as a token file with vo "
                             "tokenise LISTING -o " +
                             Target);
        CheckListingName(Target, Args);
        OutputFile File = OutputFile::Open(Target);
        DecodeText(
            Name, Data, Kind, Opts, [&](std::string_view Text) { File.Write(Text); }, Err);
        File.Commit();
        return;
    }
    DecodeText(
        Name, Data, Kind, Opts,
        [&](std::string_view Text) {
            Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
            if (!Out)
                throw FileError(StandardOutputName, "cannot write");
        },
        Err);
    Out.flush();
    if (!Out)
        throw FileError(StandardOutputName, "cannot write");
}

int ListOne(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Out,
            std::ostream& Err) {
    std::error_code Error;
    if (fs::is_directory(Args.Operands[0], Error))
        throw UsageError(Args.Operands[0] +
                         ": a folder, whose files each have a listing: vo list " +
                         "--out-dir DIR " + Args.Operands[0] + " writes them all into DIR");
    Gathered G;
    AddOperand(Args.Operands[0], Opts, false, G, In, Err);
    const Item& It = G.Items.at(0);
    auto Kind = KindOf(It, Opts);
    ImageBytes Images;
    const VOByteArray Data = Load(It, In, Images);
    // The name tells the kind whatever the bytes (a token file may be
    // text), but for the name of a listing, T.GAME.txt.
    if (!Opts.As && !Data.empty() && LooksLikeText(Data)) {
        if (!Kind || IsListingName(It.KindName))
            throw UsageError(It.Shown +
                             ": a listing (text), not a token or object file: vo tokenise " +
                             It.Shown + " -o T.NAME writes it as a token file");
        Warn(It.Shown,
             "its bytes look like a listing (text), but its name tells " +
                 DescribeWithArticle(*Kind) + ", and it is listed as one",
             Err);
    }
    if (!Kind)
        Kind = KindFromHandlers(It, Data, Err);
    if (!Kind)
        throw UsageError(It.Shown + ": " + CannotTell(It));
    WarnIfUnlikeKind(It.Shown, Data, *Kind, Err);
    if (!Opts.Raw && IsObjectFile(*Kind) && Data.size() >= LargeListingFileSize)
        GrowHeapInLargePages();
    WriteListing(It.Shown, Data, *Kind, Opts, Args, Out, Err);
    return G.Failures > 0 ? 1 : 0;
}

// The listing of each file into the folder, as many files at once as -j
// says.
int ListIntoFolder(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Out,
                   std::ostream& Err) {
    const unsigned Jobs = JobsOption(Args);
    MirroredFiles Outputs(Args.Value("--out-dir"));
    Gathered G = Gather(Args, Opts, In, Err);
    const auto MirrorOfListing = [](const Item& It) {
        fs::path Mirror = It.Mirror;
        Mirror += ".txt";
        return Mirror;
    };
    BatchPlan Plan{G.Items.size(), Jobs, {}};
    for (const Item& It : G.Items)
        Plan.Outputs.push_back(Outputs.TargetOf(MirrorOfListing(It)));
    std::vector<ImageBytes> Images(Jobs);
    const auto ListFile = [&](std::size_t Index, BatchFile& Job) {
        const Item& It = G.Items[Index];
        try {
            // Named apart: a lambda may not take a structured binding (clang 14).
            const KnownFile Loaded = LoadKnown(It, Opts, In, Images[Job.Worker], Job.Err);
            Job.Reserve(MemoryToDecode(Loaded, !Opts.Raw));
            Outputs.Write(Index, MirrorOfListing(It), It.Shown, [&](OutputFile& File) {
                DecodeText(
                    It.Shown, Loaded.Data, Loaded.Kind, Opts,
                    [&](std::string_view Text) { File.Write(Text); }, Job.Err);
            });
            return true;
        } catch (const FileError& Failure) {
            ReportFailure(Job.Err, Failure.what());
            return false;
        }
    };
    const int Failed = RunBatch(Plan, ListFile, Out, Err) + Outputs.Commit(Err);
    return G.Failures > 0 || Failed > 0 ? 1 : 0;
}

} // namespace

int RunListFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    if (Args.Has("--out-dir")) {
        if (Args.Has("-o"))
            throw UsageError("-o and --out-dir do not go together: --out-dir names the folder "
                             "every listing is written to");
        return ListIntoFolder(Args, Opts, In, Out, Err);
    }
    if (Args.Operands.size() != 1)
        throw UsageError("unexpected argument " + Quoted(Args.Operands[1]) +
                         ": several files are listed with --out-dir DIR");
    return ListOne(Args, Opts, In, Out, Err);
}

} // namespace vo::cli

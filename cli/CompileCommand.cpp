#include "cli/CompileCommand.h"

#include "cli/Batch.h"
#include "cli/Collections.h"
#include "cli/DiscFiles.h"
#include "cli/Operands.h"
#include "cli/OutputChoice.h"
#include "cli/OutputTree.h"
#include "cli/WorkingMemory.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "compile/Compile.h"
#include "fileio/FileIO.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

namespace vo::cli {

namespace {

std::optional<Variant> AsVariant(const ParsedArgs& Args) {
    if (!Args.Has("--as"))
        return std::nullopt;
    const std::string Name = Args.Value("--as");
    const std::optional<FileKind> Kind = KindFromAsName(Name);
    if (!Kind || !IsObjectFile(*Kind))
        throw UsageError("--as takes O or eO, the variant of the object file to write, not " +
                         Quoted(Name));
    return VariantOf(*Kind);
}

// The variant to write: --as, else the one OUT's name tells.
Variant CompiledVariant(const ParsedArgs& Args, const std::string& Target) {
    if (const std::optional<Variant> As = AsVariant(Args))
        return *As;
    if (Target != "-")
        if (const std::optional<FileKind> Kind = TargetKind(Target); Kind && IsObjectFile(*Kind))
            return VariantOf(*Kind);
    throw UsageError(Target + ": its name tells no object file (\"O.\" or \"eO.\"); give the "
                              "variant to write with --as O or eO");
}

struct BaseFile {
    NamedFile File;
    Variant Of = Variant::Base;
};

std::optional<BaseFile> ReadBase(const ParsedArgs& Args, Variant Target, std::istream& In,
                                 std::ostream& Err) {
    if (!Args.Has("--base"))
        return std::nullopt;
    BaseFile Base{ReadNamedFile(Args.Value("--base"), In, Err), Target};
    if (const std::optional<FileKind> Kind = KindOfName(Base.File)) {
        if (IsTokenFile(*Kind))
            throw UsageError("--base " + Base.File.Shown +
                             ": a token file; the base is the object file the listing came from");
        Base.Of = VariantOf(*Kind);
    }
    return Base;
}

// The object file of the listing; each finding is named on Err, and then
// FileError says that nothing is written.
VOByteArray CompileNamed(const NamedFile& Listing, Variant V, const std::optional<BaseFile>& Base,
                         std::ostream& Err) {
    if (!LooksLikeText(Listing.Data))
        throw FileError(Listing.Shown, "not a listing (text): vo compile reads what vo list "
                                       "writes for an object file");
    std::string_view Text(reinterpret_cast<const char*>(Listing.Data.data()), Listing.Data.size());
    if (Text.starts_with(ByteOrderMark))
        Text.remove_prefix(ByteOrderMark.size());
    std::optional<CompileBase> From;
    if (Base)
        From = CompileBase{Base->File.Data, VariantNumber(Base->Of)};
    const CompileResult Result = CompileListingText(Text, VariantNumber(V), From);
    for (const CompileFinding& Finding : Result.Findings)
        Report(Listing.Shown + ":" + std::to_string(Finding.Line), Finding.Text, Err);
    if (!Result.Ok())
        throw FileError(Listing.Shown,
                        std::to_string(Result.Findings.size()) +
                            (Result.Findings.size() == 1 ? " finding" : " findings") +
                            " above: nothing is written");
    return Result.Bytes;
}

// The variant a listing's name tells: O.GAME.txt the base variant, eO.GAME.txt
// the e variant.
std::optional<Variant> VariantOfListingName(std::string_view FileName) {
    const std::optional<FileKind> Kind = KindFromFileName(ListingSourceName(FileName));
    if (Kind && IsObjectFile(*Kind))
        return VariantOf(*Kind);
    return std::nullopt;
}

// Why a listing met in a folder is not compiled: its name tells no object
// file's listing.
std::optional<std::string> WhyNotCompiled(std::string_view FileName) {
    if (VariantOfListingName(FileName))
        return std::nullopt;
    const std::optional<FileKind> Kind = KindFromFileName(ListingSourceName(FileName));
    if (Kind && IsTokenFile(*Kind))
        return std::string("the listing of a token file, which vo tokenise writes back");
    return std::string("its name tells no object file (\"O.\" or \"eO.\" before .txt)");
}

// The object file of each listing into the folder, as many at once as -j says.
int CompileIntoFolder(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    if (Args.Has("--base"))
        throw UsageError("--base goes with one LISTING and -o OUT: it is the object file that "
                         "listing came from; compile each listing against its own with -o");
    const std::optional<Variant> As = AsVariant(Args);
    if (!As && std::find(Args.Operands.begin(), Args.Operands.end(), "-") != Args.Operands.end())
        throw UsageError("reading standard input (\"-\") needs --as O or eO, the variant to write");
    const unsigned Jobs = JobsOption(Args);
    MirroredFiles Outputs(Args.Value("--out-dir"));
    Gathered G;
    const std::vector<ListingOperand> Listings = GatherListings(
        Args, WhyNotCompiled, "listing of an object file (O.NAME.txt, eO.NAME.txt)", G, Err);
    BatchPlan Plan{Listings.size(), Jobs, {}};
    for (const ListingOperand& L : Listings)
        Plan.Outputs.push_back(Outputs.TargetOf(MirrorOfSource(L)));
    const auto CompileFile = [&](std::size_t Index, BatchFile& Job) {
        const ListingOperand& L = Listings[Index];
        try {
            const std::optional<Variant> V =
                L.Named && As ? As : VariantOfListingName(L.Mirror.filename().string());
            if (!V)
                throw FileError(L.Arg, "its name tells no object file (\"O.\" or \"eO.\" before "
                                       ".txt); give the variant to write with --as O or eO");
            const NamedFile Listing = ReadNamedFile(L.Arg, In, Job.Err);
            Job.Reserve(WorkingMemoryOf(Listing.Data.size(), 0));
            const VOByteArray Output = CompileNamed(Listing, *V, std::nullopt, Job.Err);
            Outputs.Write(Index, MirrorOfSource(L), Listing.Shown,
                          [&](OutputFile& File) { File.Write(Output); });
            return true;
        } catch (const FileError& Failure) {
            ReportFailure(Job.Err, Failure.what());
            return false;
        }
    };
    // Nothing goes to standard output.
    const int Failed = RunBatch(Plan, CompileFile, Err, Err) + Outputs.Commit(Err);
    return G.Failures > 0 || Failed > 0 ? 1 : 0;
}

} // namespace

int RunCompile(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    if (IntoFolder(Args, "listings"))
        return CompileIntoFolder(Args, In, Err);
    const std::string& Path = Args.Operands[0];
    const std::string Target = Args.Value("-o");
    const Variant V = CompiledVariant(Args, Target);
    CheckWrittenName(Target, ObjectKindOf(V), "the compiled file", Args);
    if (Path == "-" && Args.Has("--base") && Args.Value("--base") == "-")
        throw UsageError("the listing and --base cannot both be standard input (\"-\")");
    const std::optional<BaseFile> Base = ReadBase(Args, V, In, Err);
    const NamedFile Listing = ReadNamedFile(Path, In, Err);
    const VOByteArray Output = CompileNamed(Listing, V, Base, Err);
    WriteKitFile(Target, Output, Args.Has("--force"), Out);
    return 0;
}

} // namespace vo::cli

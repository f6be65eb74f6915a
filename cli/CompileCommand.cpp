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
#include "disk/ImageRef.h"
#include "fileio/FileIO.h"

#include <algorithm>
#include <filesystem>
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

// The base at Path, of the variant its name tells, else of Target. Throws
// FileError when it cannot be read or is named for a token file.
BaseFile ReadBaseFile(const std::string& Path, Variant Target, std::istream& In,
                      std::ostream& Err) {
    BaseFile Base{ReadNamedFile(Path, In, Err), Target};
    if (const std::optional<FileKind> Kind = KindOfName(Base.File)) {
        if (IsTokenFile(*Kind))
            throw FileError(Base.File.Shown, "a token file, but the base (--base) is the object "
                                             "file the listing came from");
        Base.Of = VariantOf(*Kind);
    }
    return Base;
}

std::optional<BaseFile> ReadBase(const ParsedArgs& Args, Variant Target, std::istream& In,
                                 std::ostream& Err) {
    if (!Args.Has("--base"))
        return std::nullopt;
    return ReadBaseFile(Args.Value("--base"), Target, In, Err);
}

// Where the bases of the listings of vo compile --out-dir are: a folder, or
// a disc image (or one side of it, or a disc of an MMB file).
struct BaseTree {
    std::string Place;
    bool Image = false;

    // The base of a listing: the file at the listing's place below its
    // operand, under its name without .txt.
    std::string BaseOf(const std::filesystem::path& Below) const {
        const std::filesystem::path Name = ListingSourceName(Below.filename().string());
        if (!Image)
            return (std::filesystem::path(Place) / Below.parent_path() / Name).string();
        std::string Ref = Place;
        for (const std::filesystem::path& Part : Below.parent_path())
            Ref.append(1, ':').append(Part.string());
        return Ref.append(1, ':').append(Name.string());
    }
};

std::optional<BaseTree> ReadBaseTree(const ParsedArgs& Args) {
    if (!Args.Has("--base"))
        return std::nullopt;
    const std::string Place = Args.Value("--base");
    std::error_code Error;
    if (std::filesystem::is_directory(Place, Error))
        return BaseTree{Place, false};
    if (disk::ParseImageOperand(Place) && !SplitImageRef(Place))
        return BaseTree{Place, true};
    throw UsageError("--base " + Place +
                     ": with --out-dir, the folder or disc image that holds "
                     "the object files the listings came from, each under its listing's name "
                     "without .txt");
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
        From = CompileBase{Base->File.Data, Base->Of};
    const CompileResult Result = CompileListingText(Text, V, From);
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
    const std::optional<BaseTree> Bases = ReadBaseTree(Args);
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
            if (Bases && L.Arg == "-")
                throw FileError(StandardInputName, "has no name to find its base by below --base: "
                                                   "compile it with -o OUT --base FILE");
            const NamedFile Listing = ReadNamedFile(L.Arg, In, Job.Err);
            std::optional<BaseFile> Base;
            if (Bases) {
                try {
                    Base = ReadBaseFile(Bases->BaseOf(L.Below), *V, In, Job.Err);
                } catch (const FileError& Failure) {
                    throw FileError(Listing.Shown, std::string("its base, ") + Failure.what() +
                                                       "; nothing is written");
                }
            }
            // Against a base, the base is listed and lined up with the
            // listing: counted as code walked.
            Job.Reserve(WorkingMemoryOf(Listing.Data.size() + (Base ? Base->File.Data.size() : 0),
                                        Base ? Base->File.Data.size() : 0));
            const VOByteArray Output = CompileNamed(Listing, *V, Base, Job.Err);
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

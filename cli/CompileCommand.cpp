#include "cli/CompileCommand.h"

#include "cli/Collections.h"
#include "cli/DiscFiles.h"
#include "cli/Operands.h"
#include "cli/OutputChoice.h"
#include "cli/OutputTree.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "compile/Compile.h"
#include "fileio/FileIO.h"

#include <filesystem>
#include <istream>
#include <ostream>
#include <string_view>

namespace vo::cli {

namespace {

namespace fs = std::filesystem;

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
    const CompileResult Result = CompileListing(ReadListingText(Text), VariantNumber(V), From);
    for (const CompileFinding& Finding : Result.Findings)
        Report(Listing.Shown + ":" + std::to_string(Finding.Line), Finding.Text, Err);
    if (!Result.Ok())
        throw FileError(Listing.Shown,
                        std::to_string(Result.Findings.size()) +
                            (Result.Findings.size() == 1 ? " finding" : " findings") +
                            " above: nothing is written");
    return Result.Bytes;
}

int CompileIntoFolder(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    if (Args.Has("--base"))
        throw UsageError("--base goes with one LISTING and -o OUT: it is the object file that "
                         "listing came from");
    const std::optional<Variant> As = AsVariant(Args);
    MirroredFiles Outputs(Args.Value("--out-dir"));
    int Failures = 0;
    for (std::size_t Index = 0; Index < Args.Operands.size(); ++Index) {
        const std::string& Arg = Args.Operands[Index];
        try {
            std::error_code Error;
            if (Arg != "-" && fs::is_directory(Arg, Error))
                throw UsageError(Arg + ": a folder; vo compile --out-dir takes listings");
            const auto Ref = SplitImageRef(Arg);
            const fs::path Mirror = Arg == "-" ? fs::path("stdin")
                                    : Ref      ? fs::path(SafeFileName(Ref->Name))
                                               : OperandName(Arg);
            const std::string Name(ListingSourceName(Mirror.filename().string()));
            std::optional<Variant> V = As;
            if (!V)
                if (const std::optional<FileKind> Kind = KindFromFileName(Name);
                    Kind && IsObjectFile(*Kind))
                    V = VariantOf(*Kind);
            if (!V)
                throw FileError(Arg, "its name tells no object file (\"O.\" or \"eO.\" before "
                                     ".txt); give the variant to write with --as O or eO");
            const NamedFile Listing = ReadNamedFile(Arg, In, Err);
            const VOByteArray Output = CompileNamed(Listing, *V, std::nullopt, Err);
            Outputs.Write(Index, Mirror.parent_path() / Name, Listing.Shown,
                          [&](OutputFile& File) { File.Write(Output); });
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++Failures;
        }
    }
    Failures += Outputs.Commit(Err);
    return Failures > 0 ? 1 : 0;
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

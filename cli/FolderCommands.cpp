// vo convert and vo tokenise of many files into a folder.
#include "cli/Collections.h"
#include "fileio/FileIO.h"
#include "cli/Operands.h"
#include "cli/OutputTree.h"
#include "cli/Warnings.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "common/Text.h"
#include "convert/Convert.h"
#include "tokens/TokenFile.h"
#include "tokens/TokeniseFindings.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string_view>

namespace vo::cli {

namespace fs = std::filesystem;

int RunConvertFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    if (Opts.As && !IsObjectFile(*Opts.As))
        throw UsageError("--as takes O or eO: only object files are converted");
    MirroredFiles Outputs(Args.Value("--out-dir"));
    Gathered G = Gather(Args, Opts, In, Err);
    ImageBytes Images;
    for (const Item& It : G.Items) {
        try {
            if (const auto Named = KindOf(It, Opts); Named && IsTokenFile(*Named)) {
                Skipped(It.Shown, "a token file; only object files are converted", Err);
                continue;
            }
            const auto [Data, Kind] = LoadKnown(It, Opts, In, Images, Err);
            VOByteArray Output;
            Convert(Output, Data, VariantNumber(VariantOf(Kind)));
            Outputs.Write(It.Mirror.parent_path() /
                              ProposedConvertedName(It.Mirror.filename().string(), VariantOf(Kind)),
                          It.Shown, [&](OutputFile& File) { File.Write(Output); });
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
    return G.Failures > 0 ? 1 : 0;
}

int RunTokeniseFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    MirroredFiles Outputs(Args.Value("--out-dir"));
    // The listings: each operand, and every listing (*.txt) below a folder.
    struct Listed {
        std::string Arg; // the operand, or a file found below it
        fs::path Mirror; // where its token file goes, without the ".txt"
    };
    std::vector<Listed> Listings;
    Gathered G;
    for (const std::string& Arg : Args.Operands) {
        std::error_code Error;
        if (Arg != "-" && fs::is_directory(Arg, Error)) {
            std::vector<fs::path> Files;
            WalkFolder(Arg, Files, G, Err);
            std::sort(Files.begin(), Files.end());
            const std::size_t Before = Listings.size();
            for (const fs::path& File : Files)
                if (IsListingName(File.string()))
                    Listings.push_back({File.string(), MirrorOf(File, Arg, OperandName(Arg))});
            if (Listings.size() == Before) {
                Report(Arg, "holds no listing (*.txt): nothing to do", Err);
                ++G.Failures;
            }
            continue;
        }
        const auto Ref = SplitImageRef(Arg);
        if (!Ref && disk::ImageLayoutOf(Arg))
            throw UsageError(Arg + ": a disc image, which holds kit files, not listings: give "
                                   "the listings, or the folder they are in");
        Listings.push_back({Arg, Arg == "-" ? fs::path("stdin")
                                 : Ref      ? fs::path(SafeFileName(Ref->Name))
                                            : OperandName(Arg)});
    }
    for (const Listed& L : Listings) {
        try {
            const NamedFile Listing = ReadNamedFile(L.Arg, In, Err);
            const VOByteArray Output = TokeniseListing(Listing, Err);
            Outputs.Write(L.Mirror.parent_path() /
                              std::string(ListingSourceName(L.Mirror.filename().string())),
                          Listing.Shown, [&](OutputFile& File) { File.Write(Output); });
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
    return G.Failures > 0 ? 1 : 0;
}

VOByteArray TokeniseListing(const NamedFile& Listing, std::ostream& Err) {
    const std::string_view Text(reinterpret_cast<const char*>(Listing.Data.data()),
                                Listing.Data.size());
    // A file that is no text at all gets one warning, not one for each line.
    if (LooksLikeText(Listing.Data))
        WarnOfTokeniseLosses(Listing.Shown, FindTokeniseLosses(Text), Err);
    else
        WarnIfNotText(Listing.Shown, Listing.Data, Err);
    VOByteArray Output;
    if (TokeniseText(Output, Text) == 0)
        throw FileError(Listing.Shown, "holds no lines: there is nothing to tokenise");
    return Output;
}

} // namespace vo::cli

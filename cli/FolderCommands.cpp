// vo convert and vo tokenise of many files into a folder.
#include "cli/Batch.h"
#include "cli/Collections.h"
#include "cli/Operands.h"
#include "cli/OutputTree.h"
#include "cli/Warnings.h"
#include "cli/WorkingMemory.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "common/Text.h"
#include "convert/Convert.h"
#include "fileio/FileIO.h"
#include "tokens/TokenFile.h"
#include "tokens/TokeniseFindings.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

namespace vo::cli {

namespace fs = std::filesystem;

// Output names are planned before the batch begins, and a FileError is kept to the file it came
// from, so one bad file leaves the others to go on. The result is 1 when gathering, a conversion
// or the commit counted a failure, and 0 otherwise; a skipped token file does not count.
int RunConvertFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    if (Opts.As && !IsObjectFile(*Opts.As))
        throw UsageError("--as takes O or eO: only object files are converted");
    const unsigned Jobs = JobsOption(Args);
    MirroredFiles Outputs(Args.Value("--out-dir"));
    Gathered G = Gather(Args, Opts, In, Err);
    // Where a file's conversion goes, when its name tells it is an object file.
    const auto MirrorOfConverted = [](const Item& It, FileKind Kind) {
        return It.Mirror.parent_path() /
               ProposedConvertedName(It.Mirror.filename().string(), VariantOf(Kind));
    };
    BatchPlan Plan{G.Items.size(), Jobs, {}};
    // One plan entry for each item, in item order, since ConvertFile finds its item by the same
    // Index. The entry is empty when the name tells a token file, which is skipped, or no kind at
    // all, which is settled only once the file is loaded.
    for (const Item& It : G.Items) {
        const auto Kind = KindOf(It, Opts);
        Plan.Outputs.push_back(Kind && IsObjectFile(*Kind)
                                   ? Outputs.TargetOf(MirrorOfConverted(It, *Kind))
                                   : std::string());
    }
    // One for each worker, picked by Job.Worker, so that files handled at the same time do not
    // share an ImageBytes.
    std::vector<ImageBytes> Images(Jobs);
    const auto ConvertFile = [&](std::size_t Index, BatchFile& Job) {
        const Item& It = G.Items[Index];
        try {
            // Judged before loading, so a token file is passed over unread; returning true keeps
            // it out of the failures.
            if (const auto Named = KindOf(It, Opts); Named && IsTokenFile(*Named)) {
                Skipped(It.Shown, "a token file; only object files are converted", Job.Err);
                return true;
            }
            const KnownFile Loaded = LoadKnown(It, Opts, In, Images[Job.Worker], Job.Err);
            Job.Reserve(MemoryToDecode(Loaded, false));
            VOByteArray Output;
            Convert(Output, Loaded.Data, VariantNumber(VariantOf(Loaded.Kind)));
            // Named by Loaded.Kind and not by the file name, which may have told nothing when the
            // plan was made.
            Outputs.Write(Index, MirrorOfConverted(It, Loaded.Kind), It.Shown,
                          [&](OutputFile& File) { File.Write(Output); });
            return true;
        } catch (const FileError& Failure) {
            ReportFailure(Job.Err, Failure.what());
            return false;
        }
    };
    // Nothing goes to standard output.
    const int Failed = RunBatch(Plan, ConvertFile, Err, Err) + Outputs.Commit(Err);
    return G.Failures > 0 || Failed > 0 ? 1 : 0;
}

// Gives the listings in operand order, those of a folder sorted by path. WhyNot returns the reason
// to leave a file out, or nothing to take it, and is asked only about files found in folders: an
// operand that names a listing itself is taken without it. A folder that yields nothing adds to
// G.Failures.
std::vector<ListingOperand> GatherListings(const ParsedArgs& Args, const ListingFilter& WhyNot,
                                           std::string_view Wanted, Gathered& G,
                                           std::ostream& Err) {
    if (std::count(Args.Operands.begin(), Args.Operands.end(), "-") > 1)
        throw UsageError("standard input (\"-\") can be read only once");
    std::vector<ListingOperand> Listings;
    for (const std::string& Arg : Args.Operands) {
        std::error_code Error;
        // With an error code, is_directory gives false for a missing path and does not throw, so
        // such an operand goes on below as a single listing.
        if (Arg != "-" && fs::is_directory(Arg, Error)) {
            std::vector<fs::path> Files;
            WalkFolder(Arg, Files, G, Err);
            std::sort(Files.begin(), Files.end());
            // Measured for this folder alone: with 3 listings held before it and still 3 after, it
            // is reported as empty though earlier operands gave some.
            const std::size_t Before = Listings.size();
            for (const fs::path& File : Files) {
                if (!IsListingName(File.string()))
                    continue;
                if (const std::optional<std::string> Why = WhyNot(File.filename().string()))
                    Skipped(File.string(), *Why, Err);
                else
                    Listings.push_back({File.string(), MirrorOf(File, Arg, OperandName(Arg)), false,
                                        MirrorOf(File, Arg, {})});
            }
            if (Listings.size() == Before) {
                Report(Arg, "holds no " + std::string(Wanted) + ": nothing to do", Err);
                ++G.Failures;
            }
            continue;
        }
        const auto Ref = SplitImageRef(Arg);
        if (!Ref && disk::ImageLayoutOf(Arg))
            throw UsageError(Arg + ": a disc image, which holds kit files, not listings: give "
                                   "the listings, or the folder they are in");
        // Only the name inside the image goes into the mirror, so the image's own path makes no
        // folders in the output.
        const fs::path Mirror = Arg == "-" ? fs::path("stdin")
                                : Ref      ? fs::path(SafeFileName(Ref->Name))
                                           : OperandName(Arg);
        Listings.push_back({Arg, Mirror, true, Mirror});
    }
    return Listings;
}

// Changes the last part of the mirror only and keeps its folders. The plan and the write both call
// it, so they agree on the target.
fs::path MirrorOfSource(const ListingOperand& Listing) {
    return Listing.Mirror.parent_path() /
           std::string(ListingSourceName(Listing.Mirror.filename().string()));
}

int RunTokeniseFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    const unsigned Jobs = JobsOption(Args);
    MirroredFiles Outputs(Args.Value("--out-dir"));
    // Each operand, and every listing (*.txt) below a folder.
    Gathered G;
    const std::vector<ListingOperand> Listings = GatherListings(
        Args, [](std::string_view) { return std::nullopt; }, "listing (*.txt)", G, Err);
    BatchPlan Plan{Listings.size(), Jobs, {}};
    for (const ListingOperand& L : Listings)
        Plan.Outputs.push_back(Outputs.TargetOf(MirrorOfSource(L)));
    const auto TokeniseFile = [&](std::size_t Index, BatchFile& Job) {
        const ListingOperand& L = Listings[Index];
        try {
            const NamedFile Listing = ReadNamedFile(L.Arg, In, Job.Err);
            Job.Reserve(WorkingMemoryOf(Listing.Data.size(), 0));
            // Throws for a listing without lines before Outputs.Write is reached, so no output is
            // begun for it.
            const VOByteArray Output = TokeniseListing(Listing, Job.Err);
            Outputs.Write(Index, MirrorOfSource(L), Listing.Shown,
                          [&](OutputFile& File) { File.Write(Output); });
            return true;
        } catch (const FileError& Failure) {
            ReportFailure(Job.Err, Failure.what());
            return false;
        }
    };
    // Nothing goes to standard output.
    const int Failed = RunBatch(Plan, TokeniseFile, Err, Err) + Outputs.Commit(Err);
    return G.Failures > 0 || Failed > 0 ? 1 : 0;
}

// Text is a view into Listing.Data and copies nothing. Losses and doubtful bytes only bring
// warnings on Err: the text is tokenised all the same, and only a result of zero lines is refused.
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

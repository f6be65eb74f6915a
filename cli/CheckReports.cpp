// vo check: does each file survive being written back, and does its tidied
// listing keep the control flow of its code?

// Before common/ListingText.h, whose ByteOrderMark g++ would otherwise take
// the finding of that name for a shadow of.
#include "tokens/TokeniseFindings.h"

#include "check/CompileBack.h"
#include "check/RoundTrip.h"
#include "cli/Batch.h"
#include "cli/Collections.h"
#include "cli/Operands.h"
#include "cli/TerminalText.h"
#include "common/ListingText.h"
#include "fileio/FileIO.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"

#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

namespace vo::cli {
namespace {

std::string DescribeRun(const check::Difference& D) {
    if (check::IsInsertion(D.Why))
        return "0x" + Hex(static_cast<std::uint32_t>(D.Offset), 4) + " (" +
               std::to_string(D.Length) + (D.Length == 1 ? " byte" : " bytes") + " added)";
    std::string Range = "0x" + Hex(static_cast<std::uint32_t>(D.Offset), 4);
    if (D.Length > 1)
        Range += "-0x" + Hex(static_cast<std::uint32_t>(D.Offset + D.Length - 1), 4);
    return Range + " (" + std::to_string(D.Length) + (D.Length == 1 ? " byte" : " bytes") + ")";
}

// The control-flow part of an object file's report: whether its tidied
// listing keeps the control flow of its code, and which handlers needed
// explicit jumps for it. Token files have no such part. Returns whether the
// listing keeps the flow.
bool ReportFlow(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    if (IsTokenFile(Kind))
        return true;
    const Variant Of = VariantOf(Kind);
    for (const ListingWarning& W : HandlersOutOfOrder(Data, Of))
        Out << Escaped(It.Shown) << ": " << W.Text << "\n";
    if (const std::optional<std::string> Why = TidyRefused(Data, Of)) {
        Out << Escaped(It.Shown) << ": its tidied listing is not checked: " << *Why << "\n";
        return false;
    }
    const ObjectFlow Flow = CheckObjectFlow(Data, Of);
    if (!Flow.Verdict.Kept()) {
        Out << Escaped(It.Shown)
            << ": its tidied listing does not keep the control flow of the code\n";
        for (const tidy::FlowParting& P : Flow.Verdict.Partings)
            Out << "  " << Escaped(tidy::Describe(P)) << "\n";
        return false;
    }
    Out << Escaped(It.Shown) << ": its tidied listing keeps the control flow of the code";
    if (Flow.Explicit.empty()) {
        Out << "\n";
        return true;
    }
    Out << ", with explicit jumps in " << Flow.Explicit.size() << " of " << Flow.Verdict.Handlers
        << (Flow.Verdict.Handlers == 1 ? " handler" : " handlers")
        << " whose blocks would have parted from it:\n";
    for (const tidy::FlowParting& P : Flow.Explicit)
        Out << "  " << Escaped(tidy::Describe(P)) << "\n";
    return true;
}

// The round trip's part of a file's report: a first line "FILE: verdict",
// then a line for each run of bytes that changes. Returns whether the file
// survives.
bool ReportRoundTrip(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    const bool Token = IsTokenFile(Kind);
    const check::Verdict V =
        Token ? check::CheckTokenFile(Data) : check::CheckObjectFile(Data, VariantOf(Kind));
    const std::string Trip =
        Token ? "written back from its listing"
              : std::string("converted to the ") +
                    (VariantOf(Kind) == Variant::Base ? "e variant" : "base variant") + " and back";
    if (V.Survives) {
        Out << Escaped(It.Shown) << ": survives being " << Trip << "\n";
        return true;
    }
    Out << Escaped(It.Shown) << ": changes when " << Trip << " (" << Data.size() << " bytes, "
        << V.RewrittenSize << " after)\n";
    for (const check::Difference& D : V.Differences)
        Out << "  " << DescribeRun(D) << ": " << check::Describe(D.Why) << "\n";
    if (V.RunsLeftOut > 0)
        Out << "  and " << V.RunsLeftOut << " more runs of changed bytes\n";
    return false;
}

// Whether an object file compiles back to its own bytes from its listing,
// and if not the first places whose bytes the listing does not tell.
bool ReportCompileBack(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    if (IsTokenFile(Kind))
        return true;
    const Variant Of = VariantOf(Kind);
    if (!check::KitLaidOut(Data, Of)) {
        Out << Escaped(It.Shown)
            << ": is not compiled back: its handlers are not laid out as the kit lays them out "
               "(one after another from offset 240, in character order)\n";
        return true;
    }
    const check::CompileBackVerdict V = check::CheckCompileBack(Data, Of);
    const std::string From = V.Tidied ? "its tidied listing" : "its raw listing";
    if (V.Same) {
        Out << Escaped(It.Shown) << ": compiles back to the same bytes from " << From << "\n";
        return true;
    }
    if (!V.Findings.empty()) {
        Out << Escaped(It.Shown) << ": does not compile back from " << From << ":\n";
        for (const std::string& Finding : V.Findings)
            Out << "  " << Escaped(Finding) << "\n";
        return false;
    }
    Out << Escaped(It.Shown) << ": compiles back to other bytes from " << From << " ("
        << Data.size() << " bytes, " << V.CompiledSize << " compiled):\n";
    for (const check::Untold& U : V.Places)
        Out << "  0x" << Hex(static_cast<std::uint32_t>(U.Offset), 4) << ": " << Escaped(U.Why)
            << "\n";
    return false;
}

// The findings of a listing as lines of a report, "FILE: WHAT line N: TEXT".
void ReportFindings(const std::string& Shown, std::string_view What,
                    const std::vector<TokeniseFinding>& Found, std::ostream& Out) {
    for (const TokeniseFinding& F : Found)
        Out << Escaped(Shown) << ": " << What << "line " << F.Line << ": " << Escaped(F.Text)
            << "\n";
}

// A token file's listing, written back, loses what the tokeniser's findings
// name (fewer than 32 sections, a keyword stored as plain characters that
// is misspelt): they are listed after the round trip's lines. They tell why
// a file changes, and do not fail it of themselves. The listing is read a
// piece at a time, as vo list writes it.
bool ReportTokenFindings(const Item& It, FileKind Kind, const VOByteArray& Data,
                         std::ostream& Out) {
    if (!IsTokenFile(Kind))
        return true;
    TokeniseChecker Checker;
    std::string Pending;
    DetokeniseText(Data, [&](std::string_view Piece) {
        for (std::size_t End; (End = Piece.find('\n')) != std::string_view::npos;) {
            Pending += Piece.substr(0, End);
            Checker.AddLine(Pending);
            Pending.clear();
            Piece.remove_prefix(End + 1);
        }
        Pending += Piece;
    });
    ReportFindings(It.Shown, "its listing, ", Checker.Finish(), Out);
    return true;
}

// vo check of a listing named on the command line: does writing it as a
// token file lose or change anything?
bool ReportListing(const Item& It, const VOByteArray& Text, std::ostream& Out) {
    const std::vector<TokeniseFinding> Found = FindTokeniseLosses(
        std::string_view(reinterpret_cast<const char*>(Text.data()), Text.size()));
    if (Found.empty()) {
        Out << Escaped(It.Shown) << ": a listing: written as a token file, it keeps every line\n";
        return true;
    }
    Out << Escaped(It.Shown) << ": a listing: written as a token file, it loses text or changes ("
        << Found.size() << (Found.size() == 1 ? " finding" : " findings") << ")\n";
    for (const TokeniseFinding& F : Found)
        Out << "  line " << F.Line << ": " << Escaped(F.Text) << "\n";
    return false;
}

// One check of vo check: writes its lines of a file's report and returns
// whether the file passes. A file's report is the lines of every check in
// turn; a new check is one more row here.
using FileCheck = bool (*)(const Item& It, FileKind Kind, const VOByteArray& Data,
                           std::ostream& Out);
constexpr FileCheck FileChecks[] = {ReportFlow, ReportRoundTrip, ReportCompileBack,
                                    ReportTokenFindings};

// Runs every check on the file; whether it passes them all.
bool ReportChecks(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    bool Passes = true;
    for (const FileCheck Check : FileChecks)
        Passes = Check(It, Kind, Data, Out) && Passes;
    return Passes;
}

} // namespace

int RunCheck(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    const unsigned Jobs = JobsOption(Args);
    Gathered G = Gather(Args, Opts, In, Err);
    std::vector<ImageBytes> Images(Jobs);
    const auto CheckFile = [&](std::size_t Index, BatchFile& Job) {
        const Item& It = G.Items[Index];
        try {
            // A listing named on the command line is checked as the tokeniser
            // would write it.
            if (It.Named && !Opts.As && !NameKind(It)) {
                const VOByteArray Data = Load(It, In, Images[Job.Worker]);
                if (LooksLikeText(Data))
                    return ReportListing(It, Data, Job.Out);
            }
            const KnownFile Loaded = LoadKnown(It, Opts, In, Images[Job.Worker], Job.Err);
            Job.Reserve(MemoryToDecode(Loaded, true));
            return ReportChecks(It, Loaded.Kind, Loaded.Data, Job.Out);
        } catch (const FileError& Failure) {
            ReportFailure(Job.Err, Failure.what());
            return false;
        }
    };
    const int Failed = RunBatch({G.Items.size(), Jobs, {}}, CheckFile, Out, Err);
    Out.flush();
    return G.Failures == 0 && Failed == 0 && Out ? 0 : 1;
}

} // namespace vo::cli

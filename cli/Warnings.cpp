/*
 * Words the warnings about doubtful input and writes them to the stream given; nothing here throws
 * on purpose or returns a verdict, so callers simply carry on.
 */
#include "cli/Warnings.h"

#include "cli/TerminalText.h"
#include "common/ListingText.h"
#include "objects/HeaderCheck.h"

#include <ostream>
#include <string>

namespace vo::cli {

// Each message is written whole, in one piece: standard error writes every
// piece at once, and the lines of other programs writing there too stay
// apart from it.
void Warn(std::string_view File, std::string_view Text, std::ostream& Err) {
    // File and Text go out as given, so a caller with a raw name escapes it first, as
    // WarnOfTokeniseLosses does.
    std::string Line = "vo: ";
    Line.append(File).append(": warning: ").append(Text).append("\n");
    Err << Line;
}

void WarnIfUnlikeKind(std::string_view File, std::span<const std::uint8_t> Data, FileKind Kind,
                      std::ostream& Err) {
    if (!IsObjectFile(Kind))
        return;
    const HeaderFindings Findings = CheckHeader(Data, VariantOf(Kind));
    for (const HeaderWarning& Warning : DescribeFindings(Findings)) {
        std::string Text = Warning.Text;
        // Relies on CheckHeader having set FitsOnly whenever DescribeFindings reports this fault.
        if (Warning.Fault == HeaderFault::OtherVariant)
            Text += " (--as " + std::string(AsNameOf(ObjectKindOf(*Findings.FitsOnly))) +
                    " reads it so)";
        Warn(File, Text, Err);
    }
}

void WarnOfTokeniseLosses(std::string_view File, const std::vector<TokeniseFinding>& Found,
                          std::ostream& Err) {
    constexpr std::size_t Most = 100;
    for (std::size_t i = 0; i < Found.size() && i < Most; ++i)
        Err << "vo: " + Escaped(File) + ":" + std::to_string(Found[i].Line) +
                   ": warning: " + Escaped(Found[i].Text) + "\n";
    // With 103 findings, 100 lines are written above and this one says 3 more; with exactly 100 it
    // is left out.
    if (Found.size() > Most)
        Warn(Escaped(File),
             std::to_string(Found.size() - Most) +
                 " more lines would lose text or change (vo check " + Escaped(File) +
                 " lists them all)",
             Err);
}

// Data is only looked at: tokenising goes on with the same bytes.
void WarnIfNotText(std::string_view File, std::span<const std::uint8_t> Data, std::ostream& Err) {
    if (!LooksLikeText(Data))
        Warn(File,
             "does not look like a listing: it holds bytes that no text file holds (a token or "
             "object file? vo list shows its listing)",
             Err);
}

} // namespace vo::cli

#include "cli/Warnings.h"

#include "common/ListingText.h"
#include "objects/HeaderCheck.h"

#include <ostream>
#include <string>

namespace vo::cli {

void Warn(std::string_view File, std::string_view Text, std::ostream& Err) {
    Err << "vo: " << File << ": warning: " << Text << "\n";
}

void WarnIfUnlikeKind(std::string_view File, std::span<const std::uint8_t> Data, FileKind Kind,
                      std::ostream& Err) {
    if (!IsObjectFile(Kind))
        return;
    const HeaderFindings Findings = CheckHeader(Data, VariantOf(Kind));
    for (const HeaderWarning& Warning : DescribeFindings(Findings)) {
        std::string Text = Warning.Text;
        if (Warning.Fault == HeaderFault::OtherVariant)
            Text += " (--as " + std::string(AsNameOf(ObjectKindOf(*Findings.FitsOnly))) +
                    " reads it so)";
        Warn(File, Text, Err);
    }
}

void WarnIfNotText(std::string_view File, std::span<const std::uint8_t> Data, std::ostream& Err) {
    if (!LooksLikeText(Data))
        Warn(File,
             "does not look like a listing: it holds bytes that no text file holds (a token or "
             "object file? vo list shows its listing)",
             Err);
}

} // namespace vo::cli

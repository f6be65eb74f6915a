/*
 * Hands image reads and updates to the file layer, asking for the read limit anew at each call,
 * and prints the table of discs in an MMB file. ListMmb builds its whole text first, so a failure
 * while reading the index prints nothing.
 */
#include "cli/DiscPlace.h"

#include "cli/TerminalText.h"
#include "disk/Mmb.h"
#include "fileio/FileIO.h"

#include <ostream>

namespace vo::cli {

VOByteArray ReadDisc(const DiscPlace& Place) {
    return vo::ReadDisc(Place, ReadLimit());
}

void UpdateDisc(const DiscPlace& Place, const std::function<void(VOByteArray&)>& Change) {
    vo::UpdateDisc(Place, ReadLimit(), Change);
}

int ListMmb(const std::string& Path, std::ostream& Out) {
    const disk::MmbIndex Index = ReadMmbIndexOf(Path);
    std::string Text = "MMB file: " + std::to_string(Index.Discs.size()) +
                       (Index.Discs.size() == 1 ? " disc" : " discs") +
                       "; drives 0 to 3 start with discs ";
    for (std::size_t Drive = 0; Drive < 4; ++Drive)
        Text += std::to_string(Index.StartDiscs[Drive]) + (Drive < 3 ? ", " : "\n");
    Text += "Disc  State        Title\n";
    for (const disk::MmbDisc& Disc : Index.Discs) {
        std::string Number = std::to_string(Disc.Number);
        // The widths 6 and 13 match the heading: "Disc  " and "State" with eight spaces. resize
        // would also cut a longer text.
        Number.resize(6, ' ');
        std::string State(disk::MmbStateName(Disc.State));
        State.resize(13, ' ');
        std::string Line = Number + State + "\"" + Escaped(Disc.Title) + "\"";
        Text += Line + "\n";
    }
    Out << Text;
    return 0;
}

} // namespace vo::cli

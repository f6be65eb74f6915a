#include "objects/ExplicitJumps.h"

#include "objects/RawLine.h"

#include <string>

namespace vo::tidy {

void WriteExplicitHandler(std::span<const std::string_view> RawLines,
                          const std::unordered_set<std::string_view>& Named, ListingStore& Out) {
    std::unordered_set<std::string_view> Labelled;
    std::string Line;
    for (const std::string_view Raw : RawLines) {
        const RawLine Read = ReadRawLine(Raw);
        if (!Read.Offset.empty() && Named.contains(Read.Offset) &&
            Labelled.insert(Read.Offset).second) {
            Out.Append("");
            Line.assign("LABEL Label").append(Read.Offset);
            Out.Append(Line);
        }
        if (Read.What == RawLine::Kind::Skipped)
            continue;
        Line.assign("  ");
        if (Read.Target.empty())
            Line.append(Read.Text);
        else // the jump keeps its place in the line; its target becomes a name
            Line.append(Read.BeforeTarget()).append("Label").append(Read.Target);
        Out.Append(Line);
    }
}

} // namespace vo::tidy

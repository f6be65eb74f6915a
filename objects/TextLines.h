// A listing written as one text, every line ended by a line feed, with the
// place where each line begins. A line's own text may hold a line feed (any
// line a caller hands the tidy step may), so the lines are where they were
// written, not where the line feeds fall.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

struct TextLines {
    std::string Text;
    // Where each line begins, then the end of the text: line k runs up to
    // the line feed before Starts[k + 1].
    std::vector<std::uint32_t> Starts{0};

    std::size_t Count() const { return Starts.size() - 1; }

    void Put(std::string_view Line) {
        Text.append(Line);
        EndLine();
    }
    // Ends the line whose text was appended to Text since the last line.
    void EndLine() {
        Text.push_back('\n');
        if (Text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("The tidied listing is too long");
        Starts.push_back(static_cast<std::uint32_t>(Text.size()));
    }
    std::string_view Line(std::size_t k) const {
        return std::string_view(Text).substr(Starts[k], Starts[k + 1] - Starts[k] - 1);
    }
};

} // namespace vo

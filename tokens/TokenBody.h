// The walk over a token file's body that the detokeniser and the round-trip
// checks share, so that both cut a file into the same lines.
#pragma once

#include "tokens/TokenWords.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vo {

// Where reading a body stopped.
struct BodyEnd {
    std::size_t Sections = 0;  // section ends read, at most MaxSections
    std::size_t LineStart = 0; // the first byte of text no line end closed
    std::size_t TailStart = 0; // the first byte not read
};

// Reads the body after the author field up to the 32nd section end. Calls
// Section(Offset) for each section end and Line(From, To) for each line end
// at To, in the order they come: a line is the codes From..To-1, section ends
// among them standing for no text (text before a section end opens the line
// after it). Text that no line end closes is no line.
template <typename OnSection, typename OnLine>
BodyEnd WalkTokenBody(std::span<const std::uint8_t> Data, OnSection&& Section, OnLine&& Line) {
    BodyEnd End;
    End.LineStart = AuthorFieldSize;
    std::size_t i = AuthorFieldSize;
    for (; i < Data.size() && End.Sections < MaxSections; ++i) {
        if (Data[i] == token_code::LineEnd) {
            Line(End.LineStart, i);
            End.LineStart = i + 1;
        } else if (Data[i] == token_code::SectionEnd) {
            Section(i);
            ++End.Sections;
        }
    }
    End.TailStart = i;
    return End;
}

} // namespace vo

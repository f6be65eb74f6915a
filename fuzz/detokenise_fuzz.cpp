// Any bytes as a token file: the listing holds printable text only, has one
// line for each line end and section end read, and survives being written
// and read back.
#include "fuzz/TokenReadBack.h"
#include "tokens/TokenFile.h"

#include <cstddef>
#include <cstdint>

using namespace vo;

namespace {

// Lines the body adds: one per line-end code and section-end code up to and
// including the 32nd section end.
std::size_t BodyLinesRead(const VOByteArray& Data) {
    std::size_t Lines = 0, Sections = 0;
    for (std::size_t i = AuthorFieldSize; i < Data.size() && Sections < MaxSections; ++i) {
        if (Data[i] == 13)
            ++Lines;
        if (Data[i] == 254) {
            ++Lines;
            ++Sections;
        }
    }
    return Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size) {
    const VOByteArray Data(Bytes, Bytes + Size);
    const Listing Lines = Detokenise(Data);

    fuzz::Require(Lines.size() == 2 + BodyLinesRead(Data));
    fuzz::Require(Lines[0].starts_with(AuthorLead) && Lines[1] == SeparatorLine);
    for (const std::string& Line : Lines)
        fuzz::Require(fuzz::Printable(Line) == Line);

    VOByteArray Written;
    Tokenise(Written, Lines);
    fuzz::Require(Detokenise(Written) == fuzz::ExpectedReadBack(Lines));
    return 0;
}

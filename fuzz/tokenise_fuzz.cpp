// Any bytes as a listing, one line for each line feed: the token file holds
// only codes the format writes, and reads back as the listing it came from.
// What the tokeniser finds it would lose names lines of the listing, in order.
#include "fuzz/TokenReadBack.h"
#include "tokens/TokenFile.h"
#include "tokens/TokeniseFindings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace vo;

namespace {

Listing SplitLines(std::string_view Text) {
    Listing Lines;
    for (;;) {
        const std::size_t Feed = Text.find('\n');
        Lines.emplace_back(Text.substr(0, Feed));
        if (Feed == std::string_view::npos)
            return Lines;
        Text.remove_prefix(Feed + 1);
    }
}

bool IsWrittenBodyCode(std::uint8_t Byte) {
    return Byte == 13 || (Byte >= 32 && Byte <= 126) || (Byte >= 128 && Byte <= 171) ||
           (Byte >= 201 && Byte <= 254);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size) {
    const Listing Lines = SplitLines({reinterpret_cast<const char*>(Bytes), Size});

    VOByteArray Written{0xFF};
    Tokenise(Written, Lines);

    fuzz::Require(Written.size() >= AuthorFieldSize + 2 * TrailerPairs);
    for (std::size_t i = 0; i < 2 * TrailerPairs; ++i)
        fuzz::Require(Written[Written.size() - 2 * TrailerPairs + i] == (i % 2 == 0 ? 13 : 254));
    for (std::size_t i = AuthorFieldSize; i < Written.size(); ++i)
        fuzz::Require(IsWrittenBodyCode(Written[i]));

    fuzz::Require(Detokenise(Written) == fuzz::ExpectedReadBack(Lines));

    std::size_t Last = 1;
    for (const TokeniseFinding& Found : FindTokeniseLosses(Lines)) {
        fuzz::Require(Found.Line >= Last && Found.Line <= Lines.size() && !Found.Text.empty());
        Last = Found.Line;
    }
    return 0;
}

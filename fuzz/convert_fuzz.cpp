// Converts any bytes in both directions and checks what must always hold:
// the output keeps the input's length, the author field and the three flag
// byte tables are never touched, and every direction but 0 means e to base.
#include "convert/Convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t AuthorEnd = 16;
constexpr std::size_t FlagTablesBegin = 144;
constexpr std::size_t FlagTablesEnd = 240;

bool SameBytes(const vo::VOByteArray& A, const vo::VOByteArray& B, std::size_t Begin,
               std::size_t End) {
    End = std::min(End, A.size());
    return Begin >= End || std::equal(A.begin() + Begin, A.begin() + End, B.begin() + Begin);
}

void Check(bool Holds) {
    if (!Holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const vo::VOByteArray In(Data, Data + Size);
    vo::VOByteArray Outputs[2];
    for (const std::uint8_t Direction : {0, 1}) {
        vo::VOByteArray& Output = Outputs[Direction];
        Output.assign(3, 0xEE); // whatever it held is discarded
        vo::Convert(Output, In, Direction);
        Check(Output.size() == In.size());
        Check(SameBytes(In, Output, 0, AuthorEnd));
        Check(SameBytes(In, Output, FlagTablesBegin, FlagTablesEnd));
    }
    vo::VOByteArray Other;
    vo::Convert(Other, In, Size > 0 ? static_cast<std::uint8_t>(Data[0] | 1) : 0xFF);
    Check(Other == Outputs[1]);
    return 0;
}

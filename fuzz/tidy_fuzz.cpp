// Turns fuzz bytes into a raw object listing as the decompiler writes one
// (statements, conditional and plain jumps forward, back, into statements
// and out of the code, hit tests, bytes, DEFINE HITS lines, any author name)
// and runs the tidy step over it; the passes must give the lines of their
// plain reading, and the tidied listing must keep the control flow.
#include "tests/RawListingGen.h"
#include "tests/TidyOracle.h"
#include "tidy/Tidy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The fuzz bytes as the dice the listing generator rolls: each roll takes
// the next byte, and rolls past the end give 0.
class ByteRoll {
  public:
    ByteRoll(const std::uint8_t* Data, std::size_t Size) : Data(Data), Size(Size) {}
    std::size_t Below(std::size_t Bound) {
        const std::size_t Value = At < Size ? Data[At++] : 0;
        return Bound == 0 ? 0 : Value % Bound;
    }
    bool OneIn(std::size_t N) { return Below(N) == 0; }
    bool Done() const { return At >= Size; }

  private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    ByteRoll Roll(Data, Size);
    vo::gen::ListingShape Shape;
    Shape.Statements = 1 + Roll.Below(120);
    Shape.Characters = 1 + Roll.Below(4);
    Shape.Odd = false;
    Shape.LongestStatement = 1 + Roll.Below(6);
    std::string Author = "Author: ";
    for (std::size_t k = Roll.Below(4); k > 0; --k)
        Author += vo::gen::Fragments[Roll.Below(vo::gen::Fragments.size())];
    vo::Listing Raw = vo::gen::MakeRawListing(Roll, Shape);
    Raw[0] = Author;

    vo::Listing Plain = Raw;
    vo::oracle::TidyListing(Plain);
    vo::Listing Passed = Raw;
    vo::tidy::RunPasses(Passed);
    if (Passed != Plain)
        std::abort();
    vo::Listing Tidied = Raw;
    vo::tidy::TidyListing(Tidied);
    if (!vo::tidy::CheckControlFlow(Raw, Tidied).Kept())
        std::abort();
    return 0;
}

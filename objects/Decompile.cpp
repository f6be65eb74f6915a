// Placeholder until the object decoder lands.
#include "objects/Decompile.h"

#include "objects/TidyListing.h"

namespace vo {

Listing Decompile(const VOByteArray&, std::uint8_t, bool Tidy) {
    Listing Lines;
    if (Tidy)
        TidyListing(Lines);
    return Lines;
}

} // namespace vo

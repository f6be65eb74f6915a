// Placeholder until the tidy step lands: leaves the raw listing as it is.
#include "objects/TidyListing.h"

namespace vo {

void TidyListing(Listing&) {}

} // namespace vo

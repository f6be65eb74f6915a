// Placeholder until the token decoder lands.
#include "tokens/TokenFile.h"

namespace vo {

Listing Detokenise(const VOByteArray&) { return {}; }

void Tokenise(VOByteArray& Output, const Listing&) { Output.clear(); }

} // namespace vo

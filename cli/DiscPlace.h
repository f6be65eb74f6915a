// Where vo finds a disc image: the file layer's places (fileio/DiscPlace.h),
// read and written within the read limit in force.
#pragma once

#include "fileio/DiscPlace.h"

#include <iosfwd>
#include <string>

namespace vo::cli {

// The image's bytes (see vo::ReadDisc), within ReadLimit().
VOByteArray ReadDisc(const DiscPlace& Place);

// The image read, changed and written back under its lock (see
// vo::UpdateDisc), within ReadLimit().
void UpdateDisc(const DiscPlace& Place, const std::function<void(VOByteArray&)>& Change);

// vo ls MMB: the start discs and, for each disc the file holds, its number,
// state and title.
int ListMmb(const std::string& Path, std::ostream& Out);

} // namespace vo::cli

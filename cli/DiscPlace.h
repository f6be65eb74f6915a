// Where vo finds a disc image: a host file (.ssd, .dsd), or one disc of an
// MMB file. Every command that reads or writes an image goes through here,
// so that both are read and written alike: whole, and written back under
// the host file's lock.
#pragma once

#include "common/VOTypes.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace vo::cli {

struct DiscPlace {
    std::string Path; // the host file
    int Disc = -1;    // the disc of an MMB file, or -1
    disk::ImageLayout Layout = disk::ImageLayout::SingleSided;

    // IMAGE, or MMB:N, for messages.
    std::string Name() const { return disk::ImageName(Path, Disc); }
};

DiscPlace PlaceOf(const disk::ImageRef& Ref);
DiscPlace PlaceOf(const disk::ImageOperand& Operand);

// The image's bytes, a regular file's alone. For a disc of an MMB file its
// 200 KiB, refused when the file does not hold it or its index marks it
// unformatted or invalid. Throws FileError.
VOByteArray ReadDisc(const DiscPlace& Place);

// Reads the image under the host file's lock, lets Change edit its bytes,
// and writes the host file back whole, before the lock is let go, when they
// changed; a disc of an MMB file marked locked is refused first. Change
// throws to refuse, and nothing is written.
void UpdateDisc(const DiscPlace& Place, const std::function<void(VOByteArray&)>& Change);

// vo ls MMB: the start discs and, for each disc the file holds, its number,
// state and title.
int ListMmb(const std::string& Path, std::ostream& Out);

} // namespace vo::cli

// Where a disc image is found: a host file (.ssd, .dsd), or one disc of an
// MMB file. The window and vo read and write every image through here, so
// that both are read and written alike: whole, and written back under the
// host file's lock.
#pragma once

#include "common/VOTypes.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"
#include "disk/Mmb.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vo {

struct DiscPlace {
    std::string Path; // the host file
    int Disc = -1;    // the disc of an MMB file, or -1
    disk::ImageLayout Layout = disk::ImageLayout::SingleSided;

    // IMAGE, or MMB:N, for messages.
    std::string Name() const { return disk::ImageName(Path, Disc); }
};

DiscPlace PlaceOf(const disk::ImageRef& Ref);
DiscPlace PlaceOf(const disk::ImageOperand& Operand);

// The index of the MMB file Path (its first 8 KiB). Throws FileError.
disk::MmbIndex ReadMmbIndexOf(const std::string& Path);

// The image's bytes, a regular file's of at most Limit bytes alone. For a
// disc of an MMB file its 200 KiB, refused when the file does not hold it
// or its index marks it unformatted or invalid. Throws FileError.
VOByteArray ReadDisc(const DiscPlace& Place, std::uint64_t Limit);

// Reads the image under the host file's lock (an image of at most Limit
// bytes; an MMB file is read whole), lets Change edit its bytes, and writes
// the host file back whole, before the lock is let go, when they changed; a
// disc of an MMB file marked locked is refused first. Change throws to
// refuse, and nothing is written.
void UpdateDisc(const DiscPlace& Place, std::uint64_t Limit,
                const std::function<void(VOByteArray&)>& Change);

} // namespace vo

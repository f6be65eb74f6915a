/*
 * Reads or rewrites one disc image, whether it is a host file of its own or a place inside an MMB
 * file. A Disc below zero takes the plain path; otherwise the index is asked first whether the
 * disc may be used. UpdateDisc holds the lock from its read to its write, so Change edits the
 * bytes that were locked.
 */
#include "fileio/DiscPlace.h"

#include "fileio/FileIO.h"

#include <algorithm>

namespace vo {

namespace {

// The most an MMB file of 511 discs holds: a write reads it whole.
constexpr std::uint64_t LargestMmb =
    disk::MmbIndexSize + static_cast<std::uint64_t>(disk::MmbMostDiscs) * disk::MmbDiscSize;

} // namespace

DiscPlace PlaceOf(const disk::ImageRef& Ref) {
    return {Ref.Image, Ref.Disc, Ref.Layout};
}

DiscPlace PlaceOf(const disk::ImageOperand& Operand) {
    return {Operand.Image, Operand.Disc, Operand.Layout};
}

disk::MmbIndex ReadMmbIndexOf(const std::string& Path) {
    const FileStart Index = ReadFileRange(Path, 0, disk::MmbIndexSize);
    return disk::ReadMmbIndex(Index.Bytes, Index.Size);
}

VOByteArray ReadDisc(const DiscPlace& Place, std::uint64_t Limit) {
    if (Place.Disc < 0)
        return ReadWholeFile(Place.Path, {Limit, true});
    if (const auto Why = disk::MmbDiscRefusal(ReadMmbIndexOf(Place.Path), Place.Disc, false))
        throw FileError(Place.Path, *Why);
    return ReadFileRange(Place.Path, disk::MmbDiscOffset(Place.Disc), disk::MmbDiscSize).Bytes;
}

void UpdateDisc(const DiscPlace& Place, std::uint64_t Limit,
                const std::function<void(VOByteArray&)>& Change) {
    if (Place.Disc < 0) {
        LockedFile Locked = LockedFile::Open(Place.Path, Limit);
        VOByteArray Image = Locked.Bytes();
        Change(Image);
        // Unchanged bytes leave the host file unwritten.
        if (Image != Locked.Bytes())
            Locked.Replace(Image);
        return;
    }
    // Limit is meant for one image, so it is raised to at least the 104660992 bytes of a full MMB
    // file.
    LockedFile Locked = LockedFile::Open(Place.Path, std::max(Limit, LargestMmb));
    const VOByteArray& File = Locked.Bytes();
    // The index comes from the locked bytes, not from a second read, so it matches the disc taken
    // out below.
    const disk::MmbIndex Index = disk::ReadMmbIndex(File, File.size());
    if (const auto Why = disk::MmbDiscRefusal(Index, Place.Disc, true))
        throw FileError(Place.Path, *Why + "; the file is unchanged");
    VOByteArray Image = disk::MmbDiscBytes(File, Place.Disc);
    const VOByteArray Before = Image;
    Change(Image);
    if (Image == Before)
        return;
    std::string Why;
    // Change may have resized the image; one grown past its place is refused here, before anything
    // is written.
    const auto Placed = disk::PlaceMmbDisc(File, Place.Disc, Image, Why);
    if (!Placed)
        throw FileError(Place.Name(), Why + "; the file is unchanged");
    Locked.Replace(*Placed);
}

} // namespace vo

#include "cli/DiscPlace.h"

#include "cli/TerminalText.h"
#include "disk/Mmb.h"
#include "fileio/FileIO.h"

#include <algorithm>
#include <ostream>

namespace vo::cli {

namespace {

// The most an MMB file of 511 discs holds: a write reads it whole.
constexpr std::uint64_t LargestMmb =
    disk::MmbIndexSize + static_cast<std::uint64_t>(disk::MmbMostDiscs) * disk::MmbDiscSize;

disk::MmbIndex IndexOf(const std::string& Path) {
    const FileStart Index = ReadFileRange(Path, 0, disk::MmbIndexSize);
    return disk::ReadMmbIndex(Index.Bytes, Index.Size);
}

} // namespace

DiscPlace PlaceOf(const disk::ImageRef& Ref) {
    return {Ref.Image, Ref.Disc, Ref.Layout};
}

DiscPlace PlaceOf(const disk::ImageOperand& Operand) {
    return {Operand.Image, Operand.Disc, Operand.Layout};
}

VOByteArray ReadDisc(const DiscPlace& Place) {
    if (Place.Disc < 0)
        return ReadWholeFile(Place.Path, {ReadLimit(), true});
    if (const auto Why = disk::MmbDiscRefusal(IndexOf(Place.Path), Place.Disc, false))
        throw FileError(Place.Path, *Why);
    return ReadFileRange(Place.Path, disk::MmbDiscOffset(Place.Disc), disk::MmbDiscSize).Bytes;
}

void UpdateDisc(const DiscPlace& Place, const std::function<void(VOByteArray&)>& Change) {
    if (Place.Disc < 0) {
        LockedFile Locked = LockedFile::Open(Place.Path, ReadLimit());
        VOByteArray Image = Locked.Bytes();
        Change(Image);
        if (Image != Locked.Bytes())
            Locked.Replace(Image);
        return;
    }
    LockedFile Locked = LockedFile::Open(Place.Path, std::max(ReadLimit(), LargestMmb));
    const VOByteArray& File = Locked.Bytes();
    const disk::MmbIndex Index = disk::ReadMmbIndex(File, File.size());
    if (const auto Why = disk::MmbDiscRefusal(Index, Place.Disc, true))
        throw FileError(Place.Path, *Why + "; the file is unchanged");
    VOByteArray Image = disk::MmbDiscBytes(File, Place.Disc);
    const VOByteArray Before = Image;
    Change(Image);
    if (Image == Before)
        return;
    std::string Why;
    const auto Placed = disk::PlaceMmbDisc(File, Place.Disc, Image, Why);
    if (!Placed)
        throw FileError(Place.Name(), Why + "; the file is unchanged");
    Locked.Replace(*Placed);
}

int ListMmb(const std::string& Path, std::ostream& Out) {
    const disk::MmbIndex Index = IndexOf(Path);
    std::string Text = "MMB file: " + std::to_string(Index.Discs.size()) +
                       (Index.Discs.size() == 1 ? " disc" : " discs") +
                       "; drives 0 to 3 start with discs ";
    for (std::size_t Drive = 0; Drive < 4; ++Drive)
        Text += std::to_string(Index.StartDiscs[Drive]) + (Drive < 3 ? ", " : "\n");
    Text += "Disc  State        Title\n";
    for (const disk::MmbDisc& Disc : Index.Discs) {
        std::string Number = std::to_string(Disc.Number);
        Number.resize(6, ' ');
        std::string State(disk::MmbStateName(Disc.State));
        State.resize(13, ' ');
        std::string Line = Number + State + "\"" + Escaped(Disc.Title) + "\"";
        Text += Line + "\n";
    }
    Out << Text;
    return 0;
}

} // namespace vo::cli

/*
 * Works on the bytes of an MMB file in memory: the index as a list of titles and states, and the
 * disc places at fixed offsets behind it. ReadMmbIndex lists the discs that the file's size has
 * room for, MmbDiscRefusal judges one disc by that list, and MmbDiscBytes and PlaceMmbDisc take
 * its bytes out or put them in. These last two do not look at the disc's state, so a caller has to
 * ask MmbDiscRefusal first.
 */
#include "disk/Mmb.h"

#include <algorithm>

namespace vo::disk {

namespace {

constexpr std::size_t RecordSize = 16;
constexpr std::size_t TitleBytes = 12;
constexpr std::size_t StateAt = 15;

std::uint8_t At(std::span<const std::uint8_t> Bytes, std::size_t Offset) {
    // A short index is read as if zeros followed it; a state byte past its end therefore reads as
    // locked.
    return Offset < Bytes.size() ? Bytes[Offset] : 0;
}

MmbState StateOf(std::uint8_t Byte) {
    switch (Byte) {
    case MmbLockedByte:
        return MmbState::Locked;
    case MmbUnlockedByte:
        return MmbState::Unlocked;
    case MmbUnformattedByte:
        return MmbState::Unformatted;
    default:
        return MmbState::Invalid;
    }
}

int DiscsHeld(std::uint64_t FileSize) {
    // The sizes are unsigned, so without this test the subtraction below would wrap to a huge
    // count.
    if (FileSize < MmbIndexSize)
        return 0;
    // The division drops a last place that is cut short: 500000 bytes after the index hold 2
    // discs, with 90400 bytes left over.
    return static_cast<int>(
        std::min<std::uint64_t>((FileSize - MmbIndexSize) / MmbDiscSize, MmbMostDiscs));
}

} // namespace

MmbIndex ReadMmbIndex(std::span<const std::uint8_t> Index, std::uint64_t FileSize) {
    MmbIndex Read;
    // The two halves of a disc number lie four bytes apart: low byte 0x2C and high byte 0x01 give
    // disc 300.
    for (std::size_t Drive = 0; Drive < 4; ++Drive)
        Read.StartDiscs[Drive] = At(Index, Drive) | At(Index, Drive + 4) << 8;
    const int Held = DiscsHeld(FileSize);
    for (int Disc = 0; Disc < Held; ++Disc) {
        // The drive table takes the first 16 bytes, hence the + 1: disc 0 is at 16, and disc 510
        // at 8176 fills the index to its end.
        const std::size_t Record = RecordSize * static_cast<std::size_t>(Disc + 1);
        MmbDisc Entry;
        Entry.Number = Disc;
        for (std::size_t i = 0; i < TitleBytes; ++i)
            Entry.Title += static_cast<char>(At(Index, Record + i));
        while (!Entry.Title.empty() && (Entry.Title.back() == '\0' || Entry.Title.back() == ' '))
            Entry.Title.pop_back();
        Entry.StateByte = At(Index, Record + StateAt);
        Entry.State = StateOf(Entry.StateByte);
        Read.Discs.push_back(Entry);
    }
    return Read;
}

std::uint64_t MmbDiscOffset(int Disc) {
    return MmbIndexSize + static_cast<std::uint64_t>(Disc) * MmbDiscSize;
}

std::string_view MmbStateName(MmbState State) {
    switch (State) {
    case MmbState::Locked:
        return "locked";
    case MmbState::Unlocked:
        return "unlocked";
    case MmbState::Unformatted:
        return "unformatted";
    case MmbState::Invalid:
        break;
    }
    return "invalid";
}

std::optional<std::string> MmbDiscRefusal(const MmbIndex& Index, int Disc, bool ForWriting) {
    const std::string Name = "disc " + std::to_string(Disc);
    if (Disc < 0 || Disc >= MmbMostDiscs)
        return Name + ": an MMB file holds discs 0 to " + std::to_string(MmbMostDiscs - 1);
    // Discs holds only what the file has room for, so this test must come before the list is
    // indexed. The empty list has its own message because size() - 1 would wrap.
    if (static_cast<std::size_t>(Disc) >= Index.Discs.size())
        return Index.Discs.empty()
                   ? Name + ": the file holds no whole disc"
                   : Name + ": the file holds discs 0 to " + std::to_string(Index.Discs.size() - 1);
    const MmbDisc& Entry = Index.Discs[static_cast<std::size_t>(Disc)];
    switch (Entry.State) {
    case MmbState::Unlocked:
        return std::nullopt;
    case MmbState::Locked:
        if (!ForWriting)
            return std::nullopt;
        return Name + " is locked in the MMB file's index (read only)";
    case MmbState::Unformatted:
        return Name + " is unformatted: its place in the MMB file holds no disc";
    case MmbState::Invalid:
        break;
    }
    return Name + " is marked invalid in the MMB file's index";
}

void SetMmbRecord(std::span<std::uint8_t> Index, int Disc, std::string_view Title,
                  std::uint8_t StateByte) {
    const std::size_t Record = RecordSize * static_cast<std::size_t>(Disc + 1);
    // Disc -1 would give record 0, the drive table, so the range is tested before anything is
    // written; a bad number changes nothing.
    if (Disc < 0 || Disc >= MmbMostDiscs || Record + RecordSize > Index.size())
        return;
    // Cleared first, so that a shorter title leaves no letters of the old one behind it.
    for (std::size_t i = 0; i < RecordSize; ++i)
        Index[Record + i] = 0;
    for (std::size_t i = 0; i < TitleBytes && i < Title.size(); ++i)
        Index[Record + i] = static_cast<std::uint8_t>(Title[i]);
    Index[Record + StateAt] = StateByte;
}

std::optional<std::vector<std::uint8_t>> PlaceMmbDisc(std::span<const std::uint8_t> File, int Disc,
                                                      std::span<const std::uint8_t> Image,
                                                      std::string& Why) {
    // A larger image would run on into the next disc's place.
    if (Image.size() > MmbDiscSize) {
        Why = "disc " + std::to_string(Disc) + " would grow to " + std::to_string(Image.size()) +
              " bytes, more than the " + std::to_string(MmbDiscSize) +
              " of a disc's place in an MMB file";
        return std::nullopt;
    }
    if (Disc < 0 || Disc >= DiscsHeld(File.size())) {
        Why = "disc " + std::to_string(Disc) + ": the file does not hold it whole";
        return std::nullopt;
    }
    std::vector<std::uint8_t> Placed(File.begin(), File.end());
    const auto Start = static_cast<std::ptrdiff_t>(MmbDiscOffset(Disc));
    // The whole place is zeroed before the copy, so an image shorter than the former one leaves
    // none of its bytes behind.
    std::fill_n(Placed.begin() + Start, MmbDiscSize, std::uint8_t{0});
    std::copy(Image.begin(), Image.end(), Placed.begin() + Start);
    return Placed;
}

std::vector<std::uint8_t> MmbDiscBytes(std::span<const std::uint8_t> File, int Disc) {
    const std::uint64_t Start = MmbDiscOffset(Disc);
    // For a negative Disc the offset above is meaningless and is dropped here. A start inside the
    // file also keeps the subtraction below from wrapping.
    if (Disc < 0 || Start >= File.size())
        return {};
    const std::size_t Size =
        static_cast<std::size_t>(std::min<std::uint64_t>(MmbDiscSize, File.size() - Start));
    return {File.begin() + static_cast<std::ptrdiff_t>(Start),
            File.begin() + static_cast<std::ptrdiff_t>(Start + Size)};
}

} // namespace vo::disk

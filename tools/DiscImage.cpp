// Disc image writer: lays out each side's sectors, then interleaves the sides.
#include "tools/DiscImage.h"

#include <numeric>

#include <algorithm>

namespace vo::tools {

namespace {

constexpr std::size_t SectorSize = 256;
constexpr std::size_t SectorsPerTrack = 10;
constexpr std::size_t TrackSize = SectorSize * SectorsPerTrack;

// A file with the sector it was given. It points into the caller's list, which outlives the
// layout.
struct Placed {
    const DiscFile* File;
    std::uint32_t StartSector;
};

// The sectors of one side, catalogue included.
VOByteArray MakeSide(const std::vector<DiscFile>& Files, int Side, const DiscOptions& Options) {
    // The default 40 tracks make 400 sectors, 102400 bytes.
    const std::uint32_t SideSectors = Options.TracksPerSide * SectorsPerTrack;
    VOByteArray Bytes(SideSectors * SectorSize, 0);

    std::vector<Placed> Layout;
    // Sectors 0 and 1 hold the catalogue, so file data begins at sector 2.
    std::uint32_t Next = 2;
    for (const DiscFile& File : Files) {
        // Files past the 31st on a side are left out without an error. Title and 31 entries of 8
        // bytes fill a 256-byte sector exactly.
        if (File.Side != Side || Layout.size() == 31)
            continue;
        Layout.push_back({&File, Next});
        // Rounded up: 257 bytes take two sectors. An empty file takes none, so the next file gets
        // the same start sector.
        const std::size_t Sectors = (File.Data.size() + SectorSize - 1) / SectorSize;
        const std::size_t At = static_cast<std::size_t>(Next) * SectorSize;
        // Files that overrun the side make it longer, in whole sectors; the catalogue still states
        // the size from the options.
        if (At + File.Data.size() > Bytes.size())
            Bytes.resize(At + Sectors * SectorSize, 0);
        std::copy(File.Data.begin(), File.Data.end(),
                  Bytes.begin() + static_cast<std::ptrdiff_t>(At));
        Next += static_cast<std::uint32_t>(Sectors);
    }

    // Padded to 12 characters because the title is split: eight in sector 0, four in sector 1.
    std::string Title = Options.Title.substr(0, 12);
    Title.resize(12, ' ');
    for (std::size_t i = 0; i < 8; ++i)
        Bytes[i] = static_cast<std::uint8_t>(Title[i]);
    for (std::size_t i = 0; i < 4; ++i)
        Bytes[SectorSize + i] = static_cast<std::uint8_t>(Title[8 + i]);
    // The count is stored times eight: three files give 24, and 31 give 248, which still fits the
    // byte.
    Bytes[SectorSize + 5] = static_cast<std::uint8_t>(Layout.size() * 8);
    // Ten bits of sector count: 400 is 0x190, stored as 1 here and 0x90 in the next byte.
    Bytes[SectorSize + 6] = static_cast<std::uint8_t>(SideSectors >> 8 & 3);
    Bytes[SectorSize + 7] = static_cast<std::uint8_t>(SideSectors & 0xFF);

    // Highest start sector first.
    std::reverse(Layout.begin(), Layout.end());
    for (std::size_t i = 0; i < Layout.size(); ++i) {
        const DiscFile& File = *Layout[i].File;
        // Entry i stands at the same place in both sectors, after the eight bytes of title or disc
        // data.
        const std::size_t Names = 8 * (i + 1);
        const std::size_t Info = SectorSize + 8 * (i + 1);
        std::string Name = File.Name.substr(0, 7);
        Name.resize(7, ' ');
        for (std::size_t k = 0; k < 7; ++k)
            Bytes[Names + k] = static_cast<std::uint8_t>(Name[k]);
        // Bit 7 of the directory character marks a locked file: '$' is 0x24, locked 0xA4.
        Bytes[Names + 7] =
            static_cast<std::uint8_t>((File.Directory & 0x7F) | (File.Locked ? 0x80 : 0));
        const std::uint32_t Length = static_cast<std::uint32_t>(File.Data.size());
        const std::uint32_t Start = Layout[i].StartSector;
        Bytes[Info + 0] = static_cast<std::uint8_t>(File.Load & 0xFF);
        Bytes[Info + 1] = static_cast<std::uint8_t>(File.Load >> 8 & 0xFF);
        Bytes[Info + 2] = static_cast<std::uint8_t>(File.Exec & 0xFF);
        Bytes[Info + 3] = static_cast<std::uint8_t>(File.Exec >> 8 & 0xFF);
        Bytes[Info + 4] = static_cast<std::uint8_t>(Length & 0xFF);
        Bytes[Info + 5] = static_cast<std::uint8_t>(Length >> 8 & 0xFF);
        // Bits 16 and 17 of the addresses and length, and bits 8 and 9 of the start sector, share
        // this byte. Load 0x31900 and Exec 0x38023 with a short file at sector 2 give 0xCC.
        Bytes[Info + 6] =
            static_cast<std::uint8_t>((Start >> 8 & 3) | (File.Load >> 16 & 3) << 2 |
                                      (Length >> 16 & 3) << 4 | (File.Exec >> 16 & 3) << 6);
        Bytes[Info + 7] = static_cast<std::uint8_t>(Start & 0xFF);
    }
    if (Options.Trim) {
        // Next is the first free sector. If it is 5, 1280 bytes are in use and the side ends at
        // 2560, one whole track.
        const std::size_t Used = std::max<std::size_t>(Next, 2) * SectorSize;
        Bytes.resize((Used + TrackSize - 1) / TrackSize * TrackSize);
    }
    return Bytes;
}

} // namespace

VOByteArray MakeDiscImage(const std::vector<DiscFile>& Files, const DiscOptions& Options) {
    // A single-sided image leaves out files meant for side 1.
    if (!Options.DoubleSided)
        return MakeSide(Files, 0, Options);
    VOByteArray Sides[2] = {MakeSide(Files, 0, Options), MakeSide(Files, 1, Options)};
    // The longer side sets the track count, as trimming may leave the two unequal.
    const std::size_t Tracks = std::max(Sides[0].size(), Sides[1].size()) / TrackSize;
    VOByteArray Image;
    Image.reserve(Tracks * 2 * TrackSize);
    for (std::size_t Track = 0; Track < Tracks; ++Track) {
        // By reference, since the shorter side is padded with zeros in place. The order is track 0
        // of side 0, track 0 of side 1, then track 1 of side 0.
        for (VOByteArray& Side : Sides) {
            const std::size_t At = Track * TrackSize;
            if (Side.size() < At + TrackSize)
                Side.resize(At + TrackSize, 0);
            Image.insert(Image.end(), Side.begin() + static_cast<std::ptrdiff_t>(At),
                         Side.begin() + static_cast<std::ptrdiff_t>(At + TrackSize));
        }
    }
    return Image;
}

VOByteArray MakeMmbFile(const std::vector<MmbDiscMade>& Discs, const std::vector<int>& StartDiscs) {
    constexpr std::size_t IndexSize = 8192;
    constexpr std::size_t DiscSize = 204800;
    VOByteArray File(IndexSize + Discs.size() * DiscSize, 0);
    for (std::size_t Drive = 0; Drive < 4 && Drive < StartDiscs.size(); ++Drive) {
        // Disc 300 is 0x12C: 0x2C goes here and 1 four bytes on.
        File[Drive] = static_cast<std::uint8_t>(StartDiscs[Drive] & 0xFF);
        File[4 + Drive] = static_cast<std::uint8_t>(StartDiscs[Drive] >> 8);
    }
    // The first 16 bytes hold the drives, so 8192 bytes leave room for 511 records.
    for (std::size_t Disc = 0; Disc < 511; ++Disc) {
        const std::size_t Record = 16 * (Disc + 1);
        if (Disc >= Discs.size()) {
            File[Record + 15] = 0xF0;
            continue;
        }
        const MmbDiscMade& Made = Discs[Disc];
        for (std::size_t i = 0; i < 12 && i < Made.Title.size(); ++i)
            File[Record + i] = static_cast<std::uint8_t>(Made.Title[i]);
        File[Record + 15] = Made.State;
        // A longer image is cut at its 200 KiB, so it cannot run into the next disc.
        std::copy(Made.Image.begin(),
                  Made.Image.begin() +
                      static_cast<std::ptrdiff_t>(std::min(Made.Image.size(), DiscSize)),
                  File.begin() + static_cast<std::ptrdiff_t>(IndexSize + Disc * DiscSize));
    }
    return File;
}

VOByteArray CountingBytes(std::size_t Size, std::uint8_t From) {
    VOByteArray Bytes(Size);
    // The counter has From's type, a byte, so it wraps by itself: from 250, eight bytes end in
    // 255, 0, 1.
    std::iota(Bytes.begin(), Bytes.end(), From);
    return Bytes;
}

} // namespace vo::tools

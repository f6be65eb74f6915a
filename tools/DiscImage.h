// Writes disc images of the 8-bit machine's disc filing system, for tests and
// the sample collection.
#pragma once

#include "common/VOTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vo::tools {

struct DiscFile {
    char Directory = '$';
    std::string Name; // at most 7 characters; longer names are cut
    std::uint32_t Load = 0;
    std::uint32_t Exec = 0;
    VOByteArray Data;
    int Side = 0;
    bool Locked = false;
};

struct DiscOptions {
    bool DoubleSided = false; // .dsd when set, else .ssd
    std::uint32_t TracksPerSide = 40;
    std::string Title; // at most 12 characters
    bool Trim = true;  // end the image after the last track in use
};

// Builds an image holding the files (at most 31 per side), each side's files
// stored one after another from sector 2 on, in the order given. The
// catalogue lists them with the highest start sector first, as the filing
// system keeps it.
VOByteArray MakeDiscImage(const std::vector<DiscFile>& Files, const DiscOptions& Options);

// One disc of an MMB file: the title its index record holds, its state byte
// (0x00 locked, 0x0F unlocked, 0xF0 unformatted, 0xFF invalid) and its
// image, padded with zeros to the 200 KiB of its place.
struct MmbDiscMade {
    std::string Title;
    std::uint8_t State = 0x0F;
    VOByteArray Image;
};

// An MMB file: the 8 KiB index (the discs in drives 0 to 3 at the start, in
// low bytes then high bytes; then 16 bytes a disc: title, three zero bytes,
// state), the records past the discs given unformatted, then the discs.
VOByteArray MakeMmbFile(const std::vector<MmbDiscMade>& Discs,
                        const std::vector<int>& StartDiscs = {0, 1, 2, 3});

// Size bytes counting up from From (and round again past 255): file data
// whose every byte tells where it stands.
VOByteArray CountingBytes(std::size_t Size, std::uint8_t From);

} // namespace vo::tools

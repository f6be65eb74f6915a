// MMB files, in which SD-card interfaces of the 8-bit machine keep up to 511
// single-sided discs: an index of 8 KiB, then the discs, 200 KiB each (80
// tracks of 10 sectors), in order. The index's layout:
//
//   0-3     the low bytes of the discs in drives 0 to 3 when the card starts
//   4-7     their high bytes
//   8-15    zero
//   16*(N+1) for disc N (0 to 510): its title in 12 bytes (as its catalogue
//           holds it, padded with zero bytes), three zero bytes, and its
//           state: 0x00 locked (read only), 0x0F unlocked, 0xF0 unformatted
//           (no disc in the place), 0xFF invalid. Any other state byte
//           counts as invalid.
//
// A file may end before its last disc place: a disc is in the file when all
// its 200 KiB are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::disk {

inline constexpr std::size_t MmbIndexSize = 8192;
inline constexpr std::size_t MmbDiscSize = 200 * 1024;
inline constexpr int MmbMostDiscs = 511;

enum class MmbState { Locked, Unlocked, Unformatted, Invalid };

inline constexpr std::uint8_t MmbLockedByte = 0x00;
inline constexpr std::uint8_t MmbUnlockedByte = 0x0F;
inline constexpr std::uint8_t MmbUnformattedByte = 0xF0;
inline constexpr std::uint8_t MmbInvalidByte = 0xFF;

struct MmbDisc {
    int Number = 0;
    std::string Title; // padding removed
    MmbState State = MmbState::Invalid;
    std::uint8_t StateByte = MmbInvalidByte;
};

struct MmbIndex {
    std::array<int, 4> StartDiscs{}; // the discs in drives 0 to 3 at the start
    std::vector<MmbDisc> Discs;      // those the file holds, from disc 0
};

// Reads the index (the file's first 8 KiB; fewer bytes read as zero) of an
// MMB file of FileSize bytes.
MmbIndex ReadMmbIndex(std::span<const std::uint8_t> Index, std::uint64_t FileSize);

// Where disc N begins in the file.
std::uint64_t MmbDiscOffset(int Disc);

// "locked", "unlocked", "unformatted", "invalid".
std::string_view MmbStateName(MmbState State);

// Why disc Disc cannot be read (not in the file, unformatted or invalid),
// or also written (locked) when ForWriting; nothing when it can.
std::optional<std::string> MmbDiscRefusal(const MmbIndex& Index, int Disc, bool ForWriting);

// The index record of disc Disc with the title and state: the writer of
// tests and of the index's one rule.
void SetMmbRecord(std::span<std::uint8_t> Index, int Disc, std::string_view Title,
                  std::uint8_t StateByte);

// The file with disc Disc's 200 KiB replaced by Image (an image of at most
// 200 KiB, the rest of the place zero); the index stays. Nothing when Image
// is larger or the file does not hold the disc, with the reason in Why.
std::optional<std::vector<std::uint8_t>> PlaceMmbDisc(std::span<const std::uint8_t> File, int Disc,
                                                      std::span<const std::uint8_t> Image,
                                                      std::string& Why);

// Disc Disc's 200 KiB of the file (fewer where the file ends early).
std::vector<std::uint8_t> MmbDiscBytes(std::span<const std::uint8_t> File, int Disc);

} // namespace vo::disk

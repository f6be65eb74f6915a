// The object file layout: a 240-byte header (author, handler address tables,
// type and user flags) followed by the 6502 code of the 32 characters.
// Every reader here treats a byte beyond the end of the data as 0.
#pragma once

#include "common/AuthorField.h"
#include "common/VOTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vo {

inline constexpr std::size_t ObjectHeaderSize = 240;
inline constexpr int CharacterCount = 32;

// Offsets of the header's tables; entry c of a table stands at its offset + c.
inline constexpr std::size_t ActionLowTable = 16;
inline constexpr std::size_t ActionHighTable = 48;
inline constexpr std::size_t HitsLowTable = 80;
inline constexpr std::size_t HitsHighTable = 112;
inline constexpr std::size_t FirstTypeFlagTable = 144;
inline constexpr std::size_t SecondTypeFlagTable = 176;
inline constexpr std::size_t UserFlagTable = 208;

inline constexpr std::uint16_t BaseLoadBase = 0x5AC0;
inline constexpr std::uint16_t ELoadBase = 0x4990;

// The machine address of the file's first byte.
constexpr std::uint16_t LoadBase(Variant V) {
    return V == Variant::Base ? BaseLoadBase : ELoadBase;
}

// The address of the first byte of the code area.
constexpr std::uint16_t CodeStartAddress(Variant V) {
    return static_cast<std::uint16_t>(LoadBase(V) + ObjectHeaderSize);
}

// The file offset of a machine address; negative below the load base.
constexpr std::int64_t FileOffset(std::uint16_t Address, std::uint16_t Base) {
    return static_cast<std::int64_t>(Address) - Base;
}

// Type flags 0 to 7 are the bits of the first type-flag byte, 8 to 15 those
// of the second.
inline constexpr std::array<std::string_view, 16> TypeFlagNames{
    "invalid0",  "invalid1", "One",   "Two",   "Four",  "invalid5", "Vardek", "Animate",
    "Transport", "Squash",   "Cycle", "Under", "VPush", "HPush",    "Deadly", "Solid"};

enum class HandlerTable : std::uint8_t { Action, Hits };

// The byte at Offset, or 0 beyond the end of the data.
constexpr std::uint8_t ByteAt(std::span<const std::uint8_t> Data, std::size_t Offset) {
    return Offset < Data.size() ? Data[Offset] : std::uint8_t{0};
}

// The address of character c's handler: low byte + 256 * high byte, the two
// halves 32 bytes apart. 0 means no handler.
std::uint16_t HandlerAddress(std::span<const std::uint8_t> Data, HandlerTable Table, int c);

// Writes character c's handler address back as its two table bytes; the
// data must hold the whole header.
void SetHandlerAddress(VOByteArray& Data, HandlerTable Table, int c, std::uint16_t Address);

// Type flag f (0 to 15) of character c.
bool HasTypeFlag(std::span<const std::uint8_t> Data, int c, int f);

// User flag n (0 to 7) of character c.
bool HasUserFlag(std::span<const std::uint8_t> Data, int c, int n);

} // namespace vo

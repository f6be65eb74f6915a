/*
 * Reads and writes the per-character entries of an object file's header, where each table holds
 * one byte for each character. A handler address is split over a low-byte and a high-byte table,
 * while flags are single bits.
 */
#include "objects/ObjectFile.h"

namespace vo {

namespace {

constexpr std::size_t LowTable(HandlerTable Table) {
    return Table == HandlerTable::Action ? ActionLowTable : HitsLowTable;
}

constexpr std::size_t HighTable(HandlerTable Table) {
    return Table == HandlerTable::Action ? ActionHighTable : HitsHighTable;
}

} // namespace

std::uint16_t HandlerAddress(std::span<const std::uint8_t> Data, HandlerTable Table, int c) {
    const auto Index = static_cast<std::size_t>(c);
    return static_cast<std::uint16_t>(ByteAt(Data, LowTable(Table) + Index) +
                                      256 * ByteAt(Data, HighTable(Table) + Index));
}

void SetHandlerAddress(VOByteArray& Data, HandlerTable Table, int c, std::uint16_t Address) {
    const auto Index = static_cast<std::size_t>(c);
    // Address 0x5BB0 puts 0xB0 here and 0x5B in the high table, the split that HandlerAddress
    // joins again.
    Data.at(LowTable(Table) + Index) = static_cast<std::uint8_t>(Address & 0xFF);
    Data.at(HighTable(Table) + Index) = static_cast<std::uint8_t>(Address >> 8);
}

bool HasTypeFlag(std::span<const std::uint8_t> Data, int c, int f) {
    // Flag 14 is bit 6 of the second table's byte, as 14 % 8 is 6.
    const std::size_t Table = f < 8 ? FirstTypeFlagTable : SecondTypeFlagTable;
    return (ByteAt(Data, Table + static_cast<std::size_t>(c)) >> (f % 8) & 1) != 0;
}

bool HasUserFlag(std::span<const std::uint8_t> Data, int c, int n) {
    return (ByteAt(Data, UserFlagTable + static_cast<std::size_t>(c)) >> n & 1) != 0;
}

} // namespace vo

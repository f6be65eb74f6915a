// How much of a file the front ends read. No file of the 8-bit machine comes
// near a few hundred KiB, so a file past the limit is not a kit file, and it
// is refused before it is read rather than filling the memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vo {

inline constexpr std::uint64_t DefaultReadLimit = std::uint64_t{16} << 20; // 16 MiB

// The environment variable that raises (or lowers) the limit: a number of
// bytes, with an optional K, M or G for KiB, MiB or GiB.
inline constexpr std::string_view ReadLimitVariable = "VO_MAX_FILE_SIZE";

// "16M", "300K", "2G", "1048576" as bytes; nothing for any other text, zero
// or a size past 2^62.
std::optional<std::uint64_t> ParseByteSize(std::string_view Text);

// The limit set by the variable's value (null when unset), or the default
// when it is unset or not a size.
std::uint64_t ReadLimitFrom(const char* VariableValue);

// A size for messages: "16 MiB", "300 KiB", or a number of bytes.
std::string ShowByteSize(std::uint64_t Bytes);

// The message for a file past the limit, after the file's name: says the
// limit and how to raise it.
std::string TooLargeReason(std::uint64_t Size, std::uint64_t Limit);

// The same for input whose size is not known before it is read (a pipe, a
// device), which went on past the limit.
std::string TooLongReason(std::uint64_t Limit);

} // namespace vo

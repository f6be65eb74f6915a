// The author field: the first 16 bytes of both kinds of kit file, the
// author's name ended by a carriage return when it is shorter.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vo {

// The author's name: bytes 0 to 15 up to the first carriage return, printable
// ASCII only (other bytes are left out).
std::string AuthorName(std::span<const std::uint8_t> Data);

} // namespace vo

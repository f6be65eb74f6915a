// Places in a listing that a reader goes to by name: the line of a label
// and the statement line at a file offset.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vo {

// The file offset a statement line of the raw object listing begins with
// (at least four upper-case hex digits, then ": "); nothing for any other
// line.
std::optional<std::uint32_t> StatementOffset(std::string_view Line);

// The offset a go-to target names: a label name "Label0123" ("label" in any
// letter case), or an offset written "0123", "0x0123", "&0123" or "$0123"
// (hex, any letter case, up to eight digits); blanks around it are ignored.
// Nothing for any other text.
std::optional<std::uint32_t> PlaceOffset(std::string_view Target);

// The same for the listing of an object file loaded at LoadBase, where
// "$5BB0" is a machine address, as 6502 code writes one: the offset it
// stands for, nothing for an address below LoadBase. Other targets as
// PlaceOffset reads them.
std::optional<std::uint32_t> MachinePlaceOffset(std::string_view Target, std::uint16_t LoadBase);

// The index of the line a go-to target leads to: the line placing its label
// ("LABEL Label0123", after any indent; a tidied listing), else the statement
// line at its offset (a raw listing), else the statement line whose bytes
// hold the offset (the next line is a statement that starts past it).
// Nothing when the target names no offset or the listing has no such place.
std::optional<std::size_t> FindPlace(const Listing& Lines, std::string_view Target);

} // namespace vo

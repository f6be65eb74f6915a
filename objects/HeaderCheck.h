// A look at an object file's header before it is decoded: is the header
// whole, do the handler addresses point into the file, and for which machine
// variant do they fit? Nothing in an object file says its variant; its name
// does, and these findings tell when the bytes disagree with the name.
#pragma once

#include "common/KitFiles.h"
#include "objects/ObjectFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vo {

// One handler address of the header.
struct HandlerEntry {
    int Character = 0;
    HandlerTable Table = HandlerTable::Action;
    std::uint16_t Address = 0;
};

struct HeaderFindings {
    std::size_t Size = 0;
    Variant ReadAs = Variant::Base;
    // The file ends before the end of the 240-byte header.
    bool Short = false;
    // The non-zero handler addresses, in table order (ACTION, then HITS).
    int Handlers = 0;
    // The variant whose code area all of them point into, when only one
    // variant fits them all.
    std::optional<Variant> FitsOnly;
    // Handler starts (at or above the code start address of ReadAs) that
    // lie past the last byte of the file.
    std::vector<HandlerEntry> PastEnd;
};

// Whether Address is the start of a handler inside a file of Size bytes
// loaded as variant V: at or above the code start address, before the end.
bool HandlerFits(std::uint16_t Address, std::size_t Size, Variant V);

// The variant all the file's handler addresses fit, when exactly one does;
// nothing when the file has no handlers, or they fit both or neither.
std::optional<Variant> VariantFromHandlers(std::span<const std::uint8_t> Data);

// The kind of object file a file whose name tells none is read as: the
// variant all its handler addresses fit, when it holds a whole header and
// exactly one variant fits them; nothing otherwise.
std::optional<FileKind> ObjectKindFromHandlers(std::span<const std::uint8_t> Data);

// Looks at the header of an object file that is about to be read as ReadAs.
HeaderFindings CheckHeader(std::span<const std::uint8_t> Data, Variant ReadAs);

enum class HeaderFault : std::uint8_t { Short, OtherVariant, PastEnd };

struct HeaderWarning {
    HeaderFault Fault;
    std::string Text; // one sentence, without a full stop
};

// What looks wrong, for a user who is shown the listing anyway: the header
// cut short, handler addresses that fit the other variant, handler
// addresses past the end (left out when the other variant explains them).
// Empty for a file that looks like what it is read as.
std::vector<HeaderWarning> DescribeFindings(const HeaderFindings& Findings);

} // namespace vo

// The kind of a kit file, told by the prefix of its file name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vo::cli {

enum class FileKind { Token, EToken, Object, EObject };

struct FileKindRule {
    std::string_view Prefix; // of the file-name part, case-sensitive
    std::string_view AsName; // the value of --as that names the kind
    FileKind Kind;
    std::string_view Description;
};

inline constexpr std::array<FileKindRule, 4> FileKindRules{{
    {"T.", "T", FileKind::Token, "token file"},
    {"eT.", "eT", FileKind::EToken, "token file (e variant)"},
    {"O.", "O", FileKind::Object, "object file (base variant)"},
    {"eO.", "eO", FileKind::EObject, "object file (e variant)"},
}};

// For messages: the accepted prefixes and --as values.
inline constexpr std::string_view AcceptedPrefixes = "\"T.\", \"eT.\", \"O.\" or \"eO.\"";
inline constexpr std::string_view AcceptedAsNames = "T, eT, O or eO";

// The text after the last slash or backslash of a path.
std::string_view FileNamePart(std::string_view Path);

// The kind given by the file-name part's prefix, if any.
std::optional<FileKind> KindFromName(std::string_view Path);

// The kind named by an --as value, if it is one.
std::optional<FileKind> KindFromAsName(std::string_view AsName);

bool IsTokenFile(FileKind Kind);

// The variant number the decoders take: 0 base, 1 e.
std::uint8_t VariantOf(FileKind Kind);

std::string_view Describe(FileKind Kind);

} // namespace vo::cli

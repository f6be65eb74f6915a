// The kit's file-name rules, in one place for every front end: the kind of a
// file is told by the start of its file-name part, and each command proposes
// the name of the file it writes from the name of the file loaded.
#pragma once

#include "common/VOTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vo {

// "base variant" or "e variant".
std::string_view Describe(Variant V);

enum class FileKind { Token, EToken, Object, EObject };

struct FileKindRule {
    std::string_view Prefix; // of the file-name part, case-sensitive
    std::string_view AsName; // the short name of the kind, as in "--as eO"
    FileKind Kind;
    std::string_view Description;
};

// In the order the prefixes are tried.
inline constexpr std::array<FileKindRule, 4> FileKindRules{{
    {"T.", "T", FileKind::Token, "token file"},
    {"eT.", "eT", FileKind::EToken, "token file (e variant)"},
    {"O.", "O", FileKind::Object, "object file (base variant)"},
    {"eO.", "eO", FileKind::EObject, "object file (e variant)"},
}};

// For messages: the prefixes and the short names of the kinds.
inline constexpr std::string_view AcceptedPrefixes = "\"T.\", \"eT.\", \"O.\" or \"eO.\"";
inline constexpr std::string_view AcceptedAsNames = "T, eT, O or eO";

// The text after the last slash or backslash of a path; both separate.
std::string_view FileNamePart(std::string_view Path);
// The path up to and including its last slash or backslash.
std::string_view FolderPart(std::string_view Path);

// The kind told by the prefix of the path's file-name part, if any.
std::optional<FileKind> KindFromName(std::string_view Path);
// The kind told by the prefix of a name taken whole, never split: a name
// from a disc catalogue or a sidecar, where "/" and "\" are characters of
// the name ("T.LEVEL/1" is a token file).
std::optional<FileKind> KindFromFileName(std::string_view Name);
// The kind a short name ("T", "eT", "O", "eO") names, if any.
std::optional<FileKind> KindFromAsName(std::string_view AsName);

bool IsTokenFile(FileKind Kind);
bool IsObjectFile(FileKind Kind);
Variant VariantOf(FileKind Kind);
// The kind of an object file of the variant: O or eO.
FileKind ObjectKindOf(Variant V);
// The kind of an object file converted to the other variant: O gives eO and
// eO gives O.
FileKind ConvertedKind(FileKind ObjectKind);
std::string_view AsNameOf(FileKind Kind);
std::string_view Describe(FileKind Kind);
// The description with its article: "a token file", "an object file (base
// variant)".
std::string DescribeWithArticle(FileKind Kind);

// The name proposed for the listing of a file saved as text: Name + ".txt".
std::string ProposedTextName(std::string_view Name);
// The name proposed for a listing saved as a token file: an object file's
// name with its "O." made "T." and its "eO." made "eT."; any other name as
// it is.
std::string ProposedTokenName(std::string_view Name);
// The name proposed for an object file converted to the other variant:
// "O.GAME" gives "eO.GAME" and "eO.GAME" gives "O.GAME"; nothing for a name
// that tells no object file.
std::optional<std::string> ProposedConvertedName(std::string_view Name);
// The same for an object file of variant From whose name may tell no kind
// (read as an object file because the user said so): a name that tells an
// object file as above, any other name with the other variant's prefix put
// before it ("GAME" from the base variant gives "eO.GAME").
std::string ProposedConvertedName(std::string_view Name, Variant From);

// The name proposed for a listing compiled into an object file of variant
// V: a kit file's name with its prefix made V's ("T.GAME" and "eO.GAME" give
// "O.GAME" for the base variant), any other name with V's prefix before it.
std::string ProposedObjectName(std::string_view Name, Variant V);

// Why a kit file of kind Written (Said: "the converted file", "the token
// file") should not be written under a name that tells kind Named: it would
// replace a file of another kind, or be read back as one ("O.GAME" for a
// token file, "O.COPY", telling the base variant, for an e-variant object
// file). One phrase without a full stop: "its name tells an object file
// (base variant), but the converted file is an object file (e variant);
// name it with "eO."". Nothing when the name tells Written or no kind at
// all; token files of both variants are alike, so either token prefix suits
// a token file.
std::optional<std::string> WrittenNameMismatch(std::optional<FileKind> Named, FileKind Written,
                                               std::string_view Said);
// The same for a converted object file.
std::optional<std::string> ConvertedNameMismatch(std::optional<FileKind> Named, FileKind Converted);
// Why a listing, which is text, should not be written to the host file
// Path: its name tells a token or object file, so the text would replace a
// kit file (a game), or be read back as one. One phrase as above: "its
// name tells an object file (base variant), but the listing is text; name
// it "O.GAME.txt"". Nothing for a listing's own name ("O.GAME.txt") or a
// name that tells no kind.
std::optional<std::string> ListingNameMismatch(std::string_view Path);

// Whether the path names a listing saved as text: its file-name part ends
// ".txt", in any letter case. Such a name tells no kit kind, even when it
// begins like one ("T.GAME.txt" is the listing of T.GAME).
bool IsListingName(std::string_view Path);
// The name of the file a listing was made from: Name without its ".txt"
// ("T.GAME.txt" gives "T.GAME"); any other name as it is.
std::string_view ListingSourceName(std::string_view Name);

// A disc file's name as a host file name: each slash, backslash and control
// byte replaced by "_" (a disc name "T.LEVEL/1" is one file, "T.LEVEL_1");
// "_" for an empty name.
std::string HostFileName(std::string_view Name);

} // namespace vo

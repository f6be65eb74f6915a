/*
 * Ties file names to kinds of kit file and back. The lookups walk the FileKindRules table, which
 * holds a prefix, an --as name and a description for each kind, and the mismatch messages and
 * proposed names are built on them. Kind and variant convert into each other through VariantOf and
 * ObjectKindOf. The functions share no changing state, and those that return a string_view of a
 * name point into the caller's text, which must outlive the result.
 */
#include "common/KitFiles.h"

#include "common/Text.h"

#include <algorithm>

namespace vo {

namespace {

// Null when the table has no row for Kind. Describe and AsNameOf then give an empty text, but the
// functions that propose names use the row untested, so both object kinds must keep theirs.
const FileKindRule* RuleOf(FileKind Kind) {
    for (const FileKindRule& Rule : FileKindRules)
        if (Rule.Kind == Kind)
            return &Rule;
    return nullptr;
}

// Either slash counts, on any platform. For "a/b/O.X" this is 4, so FolderPart gives "a/b/" and
// FileNamePart "O.X"; joined, the two always give Path again.
std::size_t AfterLastSeparator(std::string_view Path) {
    const std::size_t Separator = Path.find_last_of("/\\");
    return Separator == std::string_view::npos ? 0 : Separator + 1;
}

} // namespace

std::string_view FileNamePart(std::string_view Path) {
    return Path.substr(AfterLastSeparator(Path));
}

std::string_view FolderPart(std::string_view Path) {
    return Path.substr(0, AfterLastSeparator(Path));
}

std::optional<FileKind> KindFromName(std::string_view Path) {
    return KindFromFileName(FileNamePart(Path));
}

// The first row whose prefix fits wins and case counts, so a prefix that begins another one would
// have to stand after it in the table.
std::optional<FileKind> KindFromFileName(std::string_view Name) {
    for (const FileKindRule& Rule : FileKindRules)
        if (Name.starts_with(Rule.Prefix))
            return Rule.Kind;
    return std::nullopt;
}

std::optional<FileKind> KindFromAsName(std::string_view AsName) {
    for (const FileKindRule& Rule : FileKindRules)
        if (AsName == Rule.AsName)
            return Rule.Kind;
    return std::nullopt;
}

bool IsTokenFile(FileKind Kind) {
    return Kind == FileKind::Token || Kind == FileKind::EToken;
}

bool IsObjectFile(FileKind Kind) {
    return !IsTokenFile(Kind);
}

Variant VariantOf(FileKind Kind) {
    return Kind == FileKind::EToken || Kind == FileKind::EObject ? Variant::E : Variant::Base;
}

FileKind ObjectKindOf(Variant V) {
    return V == Variant::Base ? FileKind::Object : FileKind::EObject;
}

// Meant for object kinds: a token kind would come back as an object kind of the other variant.
FileKind ConvertedKind(FileKind ObjectKind) {
    return ObjectKindOf(OtherVariant(VariantOf(ObjectKind)));
}

std::string_view AsNameOf(FileKind Kind) {
    const FileKindRule* Rule = RuleOf(Kind);
    return Rule ? Rule->AsName : std::string_view();
}

std::string_view Describe(FileKind Kind) {
    const FileKindRule* Rule = RuleOf(Kind);
    return Rule ? Rule->Description : std::string_view();
}

std::string DescribeWithArticle(FileKind Kind) {
    const std::string_view Description = Describe(Kind);
    const bool Vowel = !Description.empty() &&
                       std::string_view("aeiou").find(Description[0]) != std::string_view::npos;
    return (Vowel ? "an " : "a ") + std::string(Description);
}

std::optional<std::string> WrittenNameMismatch(std::optional<FileKind> Named, FileKind Written,
                                               std::string_view Said) {
    // No value means no complaint: the name tells no kind, tells the right one, or both are token
    // kinds, which may stand for each other. The two object kinds may not.
    if (!Named || *Named == Written || (IsTokenFile(*Named) && IsTokenFile(Written)))
        return std::nullopt;
    return "its name tells " + DescribeWithArticle(*Named) + ", but " + std::string(Said) + " is " +
           DescribeWithArticle(Written) + "; name it with \"" + std::string(AsNameOf(Written)) +
           ".\"";
}

std::optional<std::string> ConvertedNameMismatch(std::optional<FileKind> Named,
                                                 FileKind Converted) {
    return WrittenNameMismatch(Named, Converted, "the converted file");
}

std::optional<std::string> ListingNameMismatch(std::string_view Path) {
    const std::optional<FileKind> Named = KindFromName(Path);
    // The extension outweighs the prefix: "O.PROG.txt" passes, while "O.PROG" is answered with the
    // proposal "O.PROG.txt".
    if (!Named || IsListingName(Path))
        return std::nullopt;
    return "its name tells " + DescribeWithArticle(*Named) +
           ", but the listing is text; name it \"" + ProposedTextName(FileNamePart(Path)) + "\"";
}

std::string_view Describe(Variant V) {
    return V == Variant::E ? "e variant" : "base variant";
}

std::string ProposedTextName(std::string_view Name) {
    return std::string(Name) + ".txt";
}

namespace {

// Lead followed by Name from its character From on.
std::string Joined(std::string_view Lead, std::string_view Name, std::size_t From) {
    // From must not be past the end of Name, or substr throws; the callers have matched a prefix
    // at least that long.
    std::string Out(Lead);
    Out.append(Name.substr(From));
    return Out;
}

} // namespace

// "O.PROG" becomes "T.PROG" and "eO.PROG" becomes "eT.PROG"; any other name comes back unchanged.
std::string ProposedTokenName(std::string_view Name) {
    if (Name.starts_with("O."))
        return Joined("T", Name, 1);
    if (Name.starts_with("eO."))
        return Joined("eT", Name, 2);
    return std::string(Name);
}

// Adds or drops the leading "e": "O.PROG" and "eO.PROG" turn into each other.
std::optional<std::string> ProposedConvertedName(std::string_view Name) {
    if (Name.starts_with("O."))
        return Joined("e", Name, 0);
    if (Name.starts_with("eO."))
        return Joined("", Name, 1);
    return std::nullopt;
}

std::string ProposedConvertedName(std::string_view Name, Variant From) {
    const std::optional<FileKind> Kind = KindFromName(Name);
    // The prefix is swapped only when it agrees with the variant the file was really in. Otherwise
    // the new prefix goes in front of the whole name, which keeps whatever prefix it had.
    if (Kind && IsObjectFile(*Kind) && VariantOf(*Kind) == From)
        return *ProposedConvertedName(Name);
    const FileKind To = From == Variant::Base ? FileKind::EObject : FileKind::Object;
    return std::string(RuleOf(To)->Prefix) + std::string(Name);
}

std::string ProposedObjectName(std::string_view Name, Variant V) {
    const std::string_view Prefix = RuleOf(ObjectKindOf(V))->Prefix;
    // A known prefix of any kind, token or object, is replaced rather than kept behind the new
    // one.
    if (const std::optional<FileKind> Kind = KindFromFileName(Name))
        return std::string(Prefix) + std::string(Name.substr(RuleOf(*Kind)->Prefix.size()));
    return std::string(Prefix) + std::string(Name);
}

namespace {

constexpr std::string_view ListingExtension = ".txt";

bool EndsWithListingExtension(std::string_view Name) {
    // The size is tested first because the subtraction is unsigned and would wrap round for a
    // shorter name.
    return Name.size() >= ListingExtension.size() &&
           EqualFolded(Name.substr(Name.size() - ListingExtension.size()), ListingExtension);
}

} // namespace

bool IsListingName(std::string_view Path) {
    return EndsWithListingExtension(FileNamePart(Path));
}

std::string_view ListingSourceName(std::string_view Name) {
    return EndsWithListingExtension(Name) ? Name.substr(0, Name.size() - ListingExtension.size())
                                          : Name;
}

std::string HostFileName(std::string_view Name) {
    std::string Host;
    for (const char c : Name) {
        // Where char is signed, a byte such as 0xE9 would be negative and count as below 32; the
        // cast keeps bytes from 128 up as they are.
        const auto Byte = static_cast<unsigned char>(c);
        Host += Byte < 32 || Byte == 127 || c == '/' || c == '\\' ? '_' : c;
    }
    // Replacement is one for one, so only an empty Name gives an empty Host. Different names can
    // meet: "a/b" and "a\b" both become "a_b".
    return Host.empty() ? "_" : Host;
}

} // namespace vo

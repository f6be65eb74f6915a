/*
 * Finds a file's kind in the FileKindRules table, by the start of its name or by an exact name for
 * the kind, and derives variant and description from the kind. Unknown names give nullopt.
 */
#include "cli/FileKind.h"

#include "common/VOTypes.h"

namespace vo::cli {

std::string_view FileNamePart(std::string_view Path) {
    // Both slashes separate, so "a/b\c" gives "c"; a path ending in one gives an empty name.
    const std::size_t Separator = Path.find_last_of("/\\");
    return Separator == std::string_view::npos ? Path : Path.substr(Separator + 1);
}

std::optional<FileKind> KindFromName(std::string_view Path) {
    const std::string_view Name = FileNamePart(Path);
    // The first matching prefix wins, so the table's order matters where one prefix begins
    // another.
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

std::uint8_t VariantOf(FileKind Kind) {
    return Kind == FileKind::EToken || Kind == FileKind::EObject ? EVariant : BaseVariant;
}

std::string_view Describe(FileKind Kind) {
    for (const FileKindRule& Rule : FileKindRules)
        if (Rule.Kind == Kind)
            return Rule.Description;
    return {};
}

} // namespace vo::cli

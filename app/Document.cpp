/*
 * Translates between the kit's file kinds and the wider set of document kinds, and words the kinds
 * and names the window shows. The variant text and the object test go through KitKindOf first, so
 * a listing, a disc image or no document gives an empty string or false there.
 */
#include "app/Document.h"

#include "app/ListingText.h"
#include "common/KitFiles.h"

namespace vo::app {

DocumentKind FromKitKind(FileKind Kind) {
    switch (Kind) {
    case FileKind::Token:
        return DocumentKind::Token;
    case FileKind::EToken:
        return DocumentKind::EToken;
    case FileKind::Object:
        return DocumentKind::Object;
    case FileKind::EObject:
        return DocumentKind::EObject;
    }
    // With no default label above, a compiler can warn when a kind is added but not mapped; a
    // value outside the four ends up here.
    return DocumentKind::None;
}

std::optional<FileKind> KitKindOf(DocumentKind Kind) {
    switch (Kind) {
    case DocumentKind::Token:
        return FileKind::Token;
    case DocumentKind::EToken:
        return FileKind::EToken;
    case DocumentKind::Object:
        return FileKind::Object;
    case DocumentKind::EObject:
        return FileKind::EObject;
    case DocumentKind::None:
    case DocumentKind::Listing:
    case DocumentKind::DiscImage:
        break;
    }
    return std::nullopt;
}

bool IsObjectDocument(DocumentKind Kind) {
    const std::optional<FileKind> Kit = KitKindOf(Kind);
    return Kit && IsObjectFile(*Kit);
}

QString DescribeKind(DocumentKind Kind) {
    if (const std::optional<FileKind> Kit = KitKindOf(Kind))
        return IsTokenFile(*Kit) ? QStringLiteral("token file") : QStringLiteral("object file");
    if (Kind == DocumentKind::Listing)
        return QStringLiteral("listing");
    if (Kind == DocumentKind::DiscImage)
        return QStringLiteral("disc image");
    return {};
}

QString DescribeVariant(DocumentKind Kind) {
    const std::optional<FileKind> Kit = KitKindOf(Kind);
    return Kit ? FromBytes(Describe(VariantOf(*Kit))) : QString();
}

DocumentSource HostSource(const QString& Path) {
    const QString Name = FromBytes(FileNamePart(ToBytes(Path)));
    // The values follow the field order of DocumentSource. For a host file the name shown also
    // tells the kind.
    return {Path, Name, FromBytes(FolderPart(ToBytes(Path))), Name};
}

QString ShowDiscName(std::string_view Name) {
    QString Shown;
    for (const char c : Name) {
        // Taken as unsigned so that bytes from 128 up give two hex digits, not a negative number:
        // 7 becomes \x07 and 233 becomes \xE9.
        const auto Byte = static_cast<unsigned char>(c);
        if (Byte < 32 || Byte >= 127)
            Shown += QStringLiteral("\\x") +
                     QString::number(Byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            Shown += QLatin1Char(c);
    }
    return Shown;
}

} // namespace vo::app

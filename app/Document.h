// What the loaded document is read as, and where it came from.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace vo {
enum class FileKind; // common/KitFiles.h
}

namespace vo::app {

// How the loaded bytes are read: as one of the kit's files, as a listing
// text, or as a disc image whose catalogue the window lists.
enum class DocumentKind { None, Token, EToken, Object, EObject, Listing, DiscImage };

DocumentKind FromKitKind(FileKind Kind);
// The kit kind, for the four kinds of kit file; nothing for the others.
std::optional<FileKind> KitKindOf(DocumentKind Kind);
bool IsObjectDocument(DocumentKind Kind);

// For the status bar: "token file", "object file", "listing", "disc image";
// empty for None.
QString DescribeKind(DocumentKind Kind);
// "base variant" or "e variant" for kit files; empty for the others.
QString DescribeVariant(DocumentKind Kind);

// Where the loaded document came from.
struct DocumentSource {
    QString Path;     // a host path, or IMAGE:NAME for a file of a disc image
    QString Shown;    // for the caption and the label: the file name, or IMAGE:NAME's
                      // image file name and disc name
    QString Folder;   // where saved files are proposed; empty for none
    QString KindName; // the name whose prefix tells the kit kind and from which
                      // saved names are proposed
};

// A host file: shown by its file-name part, saves proposed beside it.
DocumentSource HostSource(const QString& Path);

// A disc name as the window shows it: control bytes as \xNN.
QString ShowDiscName(std::string_view Name);

} // namespace vo::app

// The loaded document: the bytes of the last file loaded, its full path,
// what it is read as and where it came from, the listing file the display
// is saved to, and the disc image it came from with the entry loaded. A load
// replaces it whole; saves only name the text file or rewrite the image.
// Plain Qt core, no widgets: what the window shows of the document (its
// caption, its kind, the names saves propose) is read here.
#pragma once

#include "app/Document.h"
#include "common/VOTypes.h"
#include "disk/Catalogue.h"
#include "disk/Mmb.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vo::app {

// A disc image the window has open: where it came from, its bytes and its
// catalogue. For an MMB file, Path is the MMB file, Discs its index's discs
// and Disc the one open (-1: none yet, so no bytes and no catalogue).
struct OpenImage {
    QString Path;
    disk::ImageLayout Layout = disk::ImageLayout::SingleSided;
    VOByteArray Bytes;
    disk::Catalogue Catalogue;
    bool Mmb = false;
    int Disc = -1;
    std::vector<disk::MmbDisc> Discs;
};

// The image as messages and the list name it: its file name, with ":N" for
// disc N of an MMB file ("GAMES.ssd", "GAMES.mmb:3"); with Folder, its full
// path so.
QString ShownImageName(const OpenImage& Image, bool Folder = false);

// Where a file of the image comes from: IMAGE:NAME (IMAGE:SIDE:NAME on a
// .dsd), shown by the image's file name and the disc name, saves proposed
// beside the image, its kind told by its disc name.
DocumentSource ImageEntrySource(const OpenImage& Image, const disk::CatalogueEntry& Entry);

class DocumentModel : public QObject {
    Q_OBJECT
  public:
    explicit DocumentModel(QObject* Parent = nullptr) : QObject(Parent) {}

    // The bytes of the file loaded, byte for byte, and its full path
    // (IMAGE:NAME for a file of a disc image). The references stay valid
    // for the model's life.
    const VOByteArray& Bytes() const { return LoadedBytes; }
    const QString& Path() const { return LoadedSource.Path; }
    DocumentKind Kind() const { return LoadedKind; }
    const DocumentSource& Source() const { return LoadedSource; }
    // The listing file the display is saved to in place: the listing
    // loaded, or the text file it was last saved as. Empty for none.
    const QString& TextFile() const { return TextFileName; }
    // The open disc image (none for a host file) and its entry loaded
    // (-1: none).
    const std::shared_ptr<OpenImage>& Image() const { return OpenedImage; }
    int ImageEntry() const { return Entry; }
    const disk::CatalogueEntry* LoadedImageEntry() const;

    bool IsLoaded() const { return LoadedKind != DocumentKind::None; }
    bool IsObject() const { return IsObjectDocument(LoadedKind); }
    // "Tidy Code" means something only for an object file: it says how the
    // file is decompiled.
    bool TidyApplies() const { return IsObject(); }

    // The name the caption shows: the text file's once the display has one,
    // else the file loaded as shown ("T.GAME", "GAMES.ssd:$.O.GAME"); empty
    // with nothing loaded.
    QString CaptionName() const;
    // "object file, base variant", "listing", "disc image"; empty with
    // nothing loaded.
    QString Description() const;

    // The names saves propose, as the save dialog gets them: the listing's
    // text file, the token file of the listing, and the object file
    // converted to the other variant (a file of an image goes back into it,
    // as IMAGE:NAME). Empty where there is nothing to propose.
    QString ProposedTextFileName() const;
    QString ProposedTokenFileName() const;
    QString ProposedConvertedFileName() const;
    // The object file the listing compiles into for variant V.
    QString ProposedObjectFileName(Variant V) const;
    // Where saves are proposed: the text file's folder once the display has
    // one, else the folder of the file loaded.
    QString TextFolder() const;

    // A host file loaded: the image, if one was open, is closed. A listing
    // is its own text file.
    void LoadHostFile(VOByteArray Bytes, DocumentSource Source, DocumentKind Kind);
    // Entry Index of Opened (-1: none) loaded from its bytes.
    void LoadImageEntry(std::shared_ptr<OpenImage> Opened, int Index, VOByteArray Bytes,
                        DocumentSource Source, DocumentKind Kind);
    // The display was saved as the listing file Path.
    void SetTextFile(const QString& Path);
    // The open image as a save rewrote it: the entry loaded is found again by
    // its name and side, its place in the catalogue may have moved. With
    // RenamedTo, the entry loaded was renamed so: the document is of the
    // file under its new name from now on. An entry loaded that is gone
    // (removed) is forgotten: the document is of no file of the image, and a
    // save asks where it goes, as for a new file.
    void ReplaceImage(std::shared_ptr<OpenImage> Rewritten,
                      const std::optional<std::string>& RenamedTo = std::nullopt);

  signals:
    void Changed();

  private:
    VOByteArray LoadedBytes;
    DocumentKind LoadedKind = DocumentKind::None;
    DocumentSource LoadedSource;
    QString TextFileName;
    std::shared_ptr<OpenImage> OpenedImage;
    int Entry = -1;
};

} // namespace vo::app

#include "app/DocumentModel.h"

#include "app/ImageSave.h"
#include "app/ListingText.h"
#include "common/KitFiles.h"
#include "disk/DiscWrite.h"
#include "disk/ImageRef.h"

#include <functional>
#include <string>
#include <string_view>

namespace vo::app {

namespace {

// The name a kit file made from the document is proposed under: Made
// applied to the name of the file loaded. A file loaded from a disc image
// goes back into that image, on its side, as IMAGE:NAME; with NewName under
// a name that no other file of the image holds.
QString ProposedKitFile(const DocumentModel& Model,
                        const std::function<std::string(std::string_view)>& Made,
                        bool NewName = false) {
    if (const disk::CatalogueEntry* Entry = Model.LoadedImageEntry()) {
        const QString InImage = ProposedImageFile(
            *Model.Image(), *Entry, Made(disk::KindName(Entry->Directory, Entry->Name)), NewName);
        if (!InImage.isEmpty())
            return InImage;
    }
    return FromBytes(Made(ToBytes(Model.Source().KindName)));
}

} // namespace

QString ShownImageName(const OpenImage& Image, bool Folder) {
    const std::string Path = ToBytes(Image.Path);
    return FromBytes(disk::ImageName(Folder ? Path : FileNamePart(Path), Image.Disc));
}

DocumentSource ImageEntrySource(const OpenImage& Image, const disk::CatalogueEntry& Entry) {
    const QString Side = Image.Layout == disk::ImageLayout::DoubleSided
                             ? QString::number(Entry.Side) + QLatin1Char(':')
                             : QString();
    return {
        FromBytes(disk::ShowImageFile(ToBytes(ShownImageName(Image, true)), Image.Layout, Entry)),
        ShownImageName(Image) + QLatin1Char(':') + Side + ShowDiscName(Entry.FullName()),
        FromBytes(FolderPart(ToBytes(Image.Path))),
        FromBytes(HostFileName(disk::KindName(Entry.Directory, Entry.Name)))};
}

const disk::CatalogueEntry* DocumentModel::LoadedImageEntry() const {
    if (!OpenedImage || Entry < 0 ||
        static_cast<std::size_t>(Entry) >= OpenedImage->Catalogue.Entries.size())
        return nullptr;
    return &OpenedImage->Catalogue.Entries[static_cast<std::size_t>(Entry)];
}

QString DocumentModel::CaptionName() const {
    if (!TextFileName.isEmpty())
        return FromBytes(FileNamePart(ToBytes(TextFileName)));
    return LoadedSource.Shown;
}

QString DocumentModel::Description() const {
    QStringList What{DescribeKind(LoadedKind), DescribeVariant(LoadedKind)};
    What.removeAll(QString());
    return What.join(QStringLiteral(", "));
}

QString DocumentModel::ProposedTextFileName() const {
    // A listing is saved back under its own name.
    if (!TextFileName.isEmpty())
        return FromBytes(FileNamePart(ToBytes(TextFileName)));
    if (LoadedKind == DocumentKind::Listing)
        return LoadedSource.KindName;
    return FromBytes(ProposedTextName(ToBytes(LoadedSource.KindName)));
}

QString DocumentModel::ProposedTokenFileName() const {
    const bool Listing = LoadedKind == DocumentKind::Listing;
    // The token file of an object file's listing is a new file: the image's
    // token file of that name is the game's own source, not this listing's.
    const std::optional<FileKind> Kit = KitKindOf(LoadedKind);
    const bool NewName = Kit && IsObjectFile(*Kit);
    return ProposedKitFile(
        *this,
        [Listing](std::string_view Name) {
            return ProposedTokenName(Listing ? ListingSourceName(Name) : Name);
        },
        NewName);
}

QString DocumentModel::ProposedConvertedFileName() const {
    const std::optional<FileKind> Kit = KitKindOf(LoadedKind);
    if (!Kit || !IsObjectFile(*Kit))
        return {};
    const Variant From = VariantOf(*Kit);
    return ProposedKitFile(
        *this, [From](std::string_view Name) { return ProposedConvertedName(Name, From); });
}

QString DocumentModel::ProposedObjectFileName(Variant V) const {
    const bool Listing = LoadedKind == DocumentKind::Listing;
    return ProposedKitFile(*this, [Listing, V](std::string_view Name) {
        return ProposedObjectName(Listing ? ListingSourceName(Name) : Name, V);
    });
}

QString DocumentModel::TextFolder() const {
    if (TextFileName.isEmpty())
        return LoadedSource.Folder;
    return FromBytes(FolderPart(ToBytes(TextFileName)));
}

void DocumentModel::LoadHostFile(VOByteArray Bytes, DocumentSource Source, DocumentKind Kind) {
    LoadedBytes = std::move(Bytes);
    LoadedKind = Kind;
    TextFileName = Kind == DocumentKind::Listing ? Source.Path : QString();
    LoadedSource = std::move(Source);
    OpenedImage.reset();
    Entry = -1;
    emit Changed();
}

void DocumentModel::LoadImageEntry(std::shared_ptr<OpenImage> Opened, int Index, VOByteArray Bytes,
                                   DocumentSource Source, DocumentKind Kind) {
    LoadedBytes = std::move(Bytes);
    LoadedKind = Kind;
    LoadedSource = std::move(Source);
    // A listing of an image is saved beside the image, never in place.
    TextFileName.clear();
    OpenedImage = std::move(Opened);
    Entry = Index;
    emit Changed();
}

void DocumentModel::SetTextFile(const QString& Path) {
    TextFileName = Path;
    emit Changed();
}

void DocumentModel::ReplaceImage(std::shared_ptr<OpenImage> Rewritten,
                                 const std::optional<std::string>& RenamedTo) {
    int Found = -1;
    const disk::CatalogueEntry* Was = LoadedImageEntry();
    if (Was != nullptr) {
        const std::string Name =
            RenamedTo ? *RenamedTo : disk::DiscName{Was->Directory, Was->Name}.FullName();
        if (const disk::CatalogueEntry* Now =
                disk::FindEntry(Rewritten->Catalogue, Name, Was->Side)) {
            Found = static_cast<int>(Now - Rewritten->Catalogue.Entries.data());
            if (RenamedTo)
                LoadedSource = ImageEntrySource(*Rewritten, *Now);
        } else {
            LoadedSource.Shown += QStringLiteral(" (removed from the image)");
        }
    }
    // A save gives the disc's bytes alone: the MMB file's discs stay.
    if (OpenedImage && Rewritten->Mmb && Rewritten->Discs.empty())
        Rewritten->Discs = OpenedImage->Discs;
    OpenedImage = std::move(Rewritten);
    Entry = Found;
    emit Changed();
}

} // namespace vo::app

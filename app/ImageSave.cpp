/*
 * Works out what a disc image becomes when a file is saved into it or one of its files is changed,
 * and builds the names and messages for this. A trial save and a real one share PutInto: the first
 * gives it bytes just read, the second runs it inside UpdateDisc on the bytes found there. A
 * change to an entry takes the same road through Changed. A refusal throws before the new bytes
 * are handed over, and the catalogue returned is read from the new bytes.
 */
#include "app/ImageSave.h"

#include "app/ListingText.h"
#include "common/KitFiles.h"
#include "fileio/DiscPlace.h"

#include <QFileInfo>

#include <stdexcept>

#include <algorithm>
#include <string>
#include <vector>

namespace vo::app {

namespace {

QString Hex(std::uint32_t Value) {
    return QString::number(Value, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

[[noreturn]] void NotWritten(const QString& Image, const std::string& Reason) {
    throw std::runtime_error(
        QStringLiteral("Not written into the disc image \"%1\": %2; the image is unchanged")
            .arg(Image, FromBytes(Reason))
            .toStdString());
}

} // namespace

std::optional<disk::ImageRef> ImageFileOf(const QString& Path) {
    // An existing host file comes first, even if its name would also read as a file of an image.
    if (QFileInfo::exists(Path))
        return std::nullopt;
    return disk::ParseImageRef(ToBytes(Path));
}

std::optional<FileKind> KindSavedAs(const QString& Path) {
    return disk::KindOfTarget(ToBytes(Path), QFileInfo::exists(Path));
}

namespace {

// Puts Bytes into Old, the image Ref names as it is.
ImageSave PutInto(const disk::ImageRef& Ref, const VOByteArray& Bytes, const VOByteArray& Old) {
    const QString Path = FromBytes(disk::ImageName(Ref.Image, Ref.Disc));
    std::string Why;
    const std::optional<disk::DiscName> Name = disk::ParseDiscName(Ref.Name, Why);
    if (!Name)
        NotWritten(Path, Why);
    auto Image = std::make_shared<OpenImage>();
    Image->Path = QFileInfo(FromBytes(Ref.Image)).absoluteFilePath();
    Image->Layout = Ref.Layout;
    // A disc number below 0 means that the reference names no disc of an MMB file.
    Image->Mmb = Ref.Disc >= 0;
    Image->Disc = Ref.Disc;
    ImageSave Saved;
    Saved.Result = disk::SaveFile(Old, Image->Layout, Ref.Side, *Name, Bytes);
    if (!Saved.Result.Done())
        NotWritten(Path, Saved.Result.Reason);
    Image->Bytes = Saved.Result.Image;
    // Read back from the new bytes, since the save may have moved other files as well.
    Image->Catalogue = disk::ReadCatalogue(Image->Bytes, Image->Layout);
    Saved.Shown = FromBytes(disk::ShowImageFile(ToBytes(Path), Image->Layout, Saved.Result.Entry));
    Saved.Image = std::move(Image);
    return Saved;
}

} // namespace

ImageSave PutIntoImage(const disk::ImageRef& Ref, const VOByteArray& Bytes,
                       std::uint64_t ReadLimit) {
    return PutInto(Ref, Bytes, ReadDisc(PlaceOf(Ref), ReadLimit));
}

ImageSave SaveIntoImage(const disk::ImageRef& Ref, const VOByteArray& Bytes,
                        std::uint64_t ReadLimit) {
    ImageSave Saved;
    UpdateDisc(PlaceOf(Ref), ReadLimit, [&](VOByteArray& Image) {
        Saved = PutInto(Ref, Bytes, Image);
        // Image is UpdateDisc's own buffer, and assigning it hands over the new contents. If
        // PutInto throws, the buffer is still as it was read.
        Image = Saved.Image->Bytes;
    });
    return Saved;
}

namespace {

// The image Old with Change made to the file of Entry's name on its side.
VOByteArray Changed(const OpenImage& Image, const disk::CatalogueEntry& Entry, ImageChange Change,
                    const std::string& NewName, const VOByteArray& Old) {
    // The file is found by name and side in the bytes passed in, because the image may have
    // changed since Entry was listed.
    const std::string Name = Entry.FullName();
    disk::EditResult Result;
    switch (Change) {
    case ImageChange::Remove:
        Result = disk::DeleteFile(Old, Image.Layout, Entry.Side, Name);
        break;
    case ImageChange::Rename:
        Result = disk::RenameFile(Old, Image.Layout, Entry.Side, Name, NewName);
        break;
    case ImageChange::Lock:
    case ImageChange::Unlock:
        Result = disk::SetLocked(Old, Image.Layout, Entry.Side, Name, Change == ImageChange::Lock);
        break;
    }
    if (!Result.Done())
        NotWritten(ShownImageName(Image, true), Result.Reason);
    // Result.Image is a member, which a plain return would copy.
    return std::move(Result.Image);
}

} // namespace

std::shared_ptr<OpenImage> ChangeImageEntry(const OpenImage& Image,
                                            const disk::CatalogueEntry& Entry, ImageChange Change,
                                            const std::string& NewName, std::uint64_t ReadLimit) {
    const DiscPlace Place{ToBytes(Image.Path), Image.Disc, Image.Layout};
    // The copy carries over the path, layout and disc; its bytes and catalogue are replaced below.
    auto Rewritten = std::make_shared<OpenImage>(Image);
    UpdateDisc(Place, ReadLimit, [&](VOByteArray& Old) {
        Rewritten->Bytes = Changed(Image, Entry, Change, NewName, Old);
        Old = Rewritten->Bytes;
    });
    Rewritten->Catalogue = disk::ReadCatalogue(Rewritten->Bytes, Rewritten->Layout);
    return Rewritten;
}

QString DescribeImageSave(const disk::EditResult& Result) {
    const disk::CatalogueEntry& Entry = Result.Entry;
    QString Text = QStringLiteral("%1 bytes, load %2, exec %3")
                       .arg(Entry.Length)
                       .arg(Hex(Entry.Load), Hex(Entry.Exec));
    if (Entry.Locked)
        Text += QStringLiteral(", locked");
    if (Result.Replaced)
        Text += QStringLiteral(", replacing the file there");
    if (Result.Compacted)
        Text += QStringLiteral(", the side's files moved together to make room");
    return Text;
}

namespace {

// The names a new token file may take instead of Name, in order.
std::vector<std::string> NewTokenNames(std::string_view Name) {
    std::string_view Own = Name;
    // At most one prefix is taken off, that of the first rule that fits. If none fits, Own stays
    // the whole name.
    for (const FileKindRule& Rule : FileKindRules)
        if (Own.starts_with(Rule.Prefix)) {
            Own.remove_prefix(Rule.Prefix.size());
            break;
        }
    std::vector<std::string> Names{std::string(Name), "T." + std::string(Own)};
    // Six characters and a digit make seven at most, so "MYGAMES" leads to "T.MYGAME1".
    const std::string Stem(Own.substr(0, std::min<std::size_t>(Own.size(), 6)));
    for (char Digit = '1'; Digit <= '9'; ++Digit)
        Names.push_back("T." + Stem + Digit);
    return Names;
}

} // namespace

QString ProposedImageFile(const OpenImage& Image, const disk::CatalogueEntry& Entry,
                          std::string_view Name, bool NewName) {
    // A candidate must be a valid disc name and free on Entry's side. The call below leaves
    // NewName false, so it goes straight to the formatting. When no candidate will do, Name itself
    // is formatted.
    if (NewName)
        for (const std::string& Free : NewTokenNames(Name)) {
            std::string Why;
            if (disk::ParseDiscName(Free, Why) &&
                disk::FindEntry(Image.Catalogue, Free, Entry.Side) == nullptr)
                return ProposedImageFile(Image, Entry, Free);
        }
    std::string Why;
    const std::optional<disk::DiscName> Disc = disk::ParseDiscName(Name, Why);
    if (!Disc)
        return {};
    // Starting from a copy of Entry keeps its side, which the shown name may need.
    disk::CatalogueEntry Proposed = Entry;
    Proposed.Directory = Disc->Directory;
    Proposed.Name = Disc->Name;
    return FromBytes(disk::ShowImageFile(ToBytes(ShownImageName(Image)), Image.Layout, Proposed));
}

bool SameFile(const QString& A, const QString& B) {
    const QString Canonical = QFileInfo(A).canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so two missing files do not
    // count as the same.
    return !Canonical.isEmpty() && Canonical == QFileInfo(B).canonicalFilePath();
}

} // namespace vo::app

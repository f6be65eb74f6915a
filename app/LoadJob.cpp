/*
 * Carries a load from a path, or from bytes already at hand, to a finished display document, with
 * the results kept in the LoadJob passed along. RunLoadJob takes the steps in order and skips
 * those whose result the job already has: ReadBytes fills Bytes and Source, TellKind fills Kind or
 * only Suggested, and Decode turns Bytes into Shown. A job that comes back without a Kind can
 * therefore be given one and run again without a second read. The helpers report failure by
 * throwing, and RunLoadJob turns the exception into Error.
 */
#include "app/LoadJob.h"

#include "app/DisplayDocument.h"
#include "app/ListingText.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "fileio/DiscPlace.h"
#include "fileio/FileIO.h"
#include "objects/HeaderCheck.h"
#include "tokens/TokenFile.h"

#include <QTextDocument>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace vo::app {

namespace {

// A view into Bytes, not a copy, so it must not outlive them or be used after they change size.
std::string_view AsText(const VOByteArray& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// Ends the load with a message for the user: RunLoadJob catches the exception and puts its text in
// Job.Error.
[[noreturn]] void Fail(const QString& Message) {
    throw std::runtime_error(Message.toStdString());
}

// Takes the image's entry Job.Entry as the document.
void TakeImageEntry(LoadJob& Job) {
    const OpenImage& Image = *Job.Image;
    const disk::CatalogueEntry& Entry =
        Image.Catalogue.Entries[static_cast<std::size_t>(Job.Entry)];
    Job.Bytes =
        std::make_shared<VOByteArray>(disk::ReadEntryData(Image.Bytes, Image.Layout, Entry));
    Job.Source = ImageEntrySource(Image, Entry);
    // The min keeps the unsigned subtraction from wrapping: a Length of 1000 with 600 bytes read
    // gives 400 missing, and with 1000 or more read gives 0.
    Job.Missing = Entry.Length - std::min<std::size_t>(Entry.Length, Job.Bytes->size());
}

// Reads the disc image at Job.Path and picks the file to load: the one
// wanted, else the first kit file. An image with no kit file is the
// document itself, with nothing to show. An MMB file's index is read, and
// the disc wanted, if any, as the image; with none, the MMB file is the
// document, its discs listed.
void ReadImage(LoadJob& Job) {
    const std::string Path = ToBytes(Job.Path);
    auto Image = std::make_shared<OpenImage>();
    Image->Path = Job.Path;
    Image->Mmb = disk::IsMmbName(Path);
    // The dereference needs a path whose name tells a layout; for an MMB file the name is not
    // asked.
    Image->Layout = Image->Mmb ? disk::ImageLayout::SingleSided : *disk::ImageLayoutOf(Path);
    if (Image->Mmb) {
        Image->Discs = ReadMmbIndexOf(Path).Discs;
        Image->Disc = Job.Wanted ? Job.Wanted->Disc : -1;
    }
    // An MMB file with no disc wanted leaves the catalogue empty, so Pick below becomes -1 and the
    // end of this function makes the MMB file itself the document.
    if (!Image->Mmb || Image->Disc >= 0) {
        Image->Bytes = ReadDisc({Path, Image->Disc, Image->Layout}, Job.ReadLimit);
        Image->Catalogue = disk::ReadCatalogue(Image->Bytes, Image->Layout);
    }
    int Pick = FirstKitEntry(Image->Catalogue);
    if (Job.Wanted && !Job.Wanted->Name.empty()) {
        const disk::CatalogueEntry* Entry =
            disk::FindEntry(Image->Catalogue, Job.Wanted->Name, Job.Wanted->Side);
        if (Entry == nullptr)
            Fail(QStringLiteral("No file \"%1\" in the disc image \"%2\"")
                     .arg(ShowDiscName(Job.Wanted->Name), ShownImageName(*Image, true)));
        // FindEntry points into Entries, so the distance from their start is the index: the third
        // entry gives 2.
        Pick = static_cast<int>(Entry - Image->Catalogue.Entries.data());
    }
    Job.Image = std::move(Image);
    Job.Entry = Pick;
    if (Pick >= 0) {
        TakeImageEntry(Job);
        return;
    }
    Job.Bytes = std::make_shared<VOByteArray>();
    Job.Source = HostSource(Job.Path);
    Job.Source.Path = ShownImageName(*Job.Image, true);
    Job.Source.Shown = ShownImageName(*Job.Image);
    Job.Kind = DocumentKind::DiscImage;
}

void ReadBytes(LoadJob& Job) {
    // AsImage is tested first because an image job has a Path too, and would otherwise be read
    // whole as a host file.
    if (Job.AsImage) {
        ReadImage(Job);
    } else if (!Job.Path.isEmpty()) {
        Job.Bytes =
            std::make_shared<VOByteArray>(ReadWholeFile(ToBytes(Job.Path), {Job.ReadLimit, true}));
        Job.Source = HostSource(Job.Path);
    } else if (Job.Image && Job.Entry >= 0) {
        TakeImageEntry(Job);
    } else {
        Job.Bytes = std::make_shared<VOByteArray>();
    }
}

// What to read the bytes as: a listing when the name says so, a kit file by
// the prefix of its name, else a listing when the bytes are text. Anything
// else is for the user to say; the handler addresses of an object file
// suggest its variant.
void TellKind(LoadJob& Job) {
    const VOByteArray& Bytes = *Job.Bytes;
    const std::string Name = ToBytes(Job.Source.KindName);
    // A listing name over bytes that are not text tries no other branch: the kind stays open, and
    // the user gets a suggestion instead.
    if (IsListingName(Name)) {
        if (LooksLikeText(Bytes))
            Job.Kind = DocumentKind::Listing;
    } else if (const std::optional<FileKind> Kit = KindFromName(Name)) {
        Job.Kind = FromKitKind(*Kit);
    } else if (LooksLikeText(Bytes)) {
        Job.Kind = DocumentKind::Listing;
    }
    if (Job.Kind)
        return;
    const std::optional<FileKind> Object = ObjectKindFromHandlers(Bytes);
    Job.Suggested = Object ? FromKitKind(*Object) : DocumentKind::Token;
}

std::shared_ptr<ShownListing> Decode(const LoadJob& Job) {
    const VOByteArray& Bytes = *Job.Bytes;
    auto Shown = std::make_shared<ShownListing>();
    Listing Lines;
    std::vector<std::int64_t> Offsets;
    const std::optional<FileKind> Kit = KitKindOf(*Job.Kind);
    if (*Job.Kind == DocumentKind::Listing) {
        Lines = ReadListingText(AsText(Bytes));
    } else if (Kit && IsTokenFile(*Kit)) {
        Lines = Detokenise(Bytes);
    } else if (Kit) {
        ObjectListing Object = DecodeObject(Bytes, VariantOf(*Kit), {.Tidy = Job.Tidy});
        if (!Object.Refused.empty())
            Fail((Job.Tidy ? QStringLiteral("\"%1\": %2; untick Tidy Code to show it")
                           : QStringLiteral("\"%1\": %2"))
                     .arg(Job.Source.Path, QString::fromStdString(Object.Refused)));
        Lines = std::move(Object.Lines);
        Offsets = std::move(Object.Offsets);
        Shown->Warnings = std::move(Object.Warnings);
        Shown->HasOffsets = true;
    }
    // Checked before the outline and the document are built, so that a listing over the limit does
    // not cost that work; exactly LineLimit lines still pass.
    if (Lines.size() > Job.LineLimit)
        Fail(QStringLiteral("\"%1\" gives a listing of %2 lines, more than the %3 the window "
                            "shows; vo list prints it whole")
                 .arg(Job.Source.Path)
                 .arg(Lines.size())
                 .arg(Job.LineLimit));
    Shown->Outline = ReadOutline(HeldLines(Lines, Offsets));
    Shown->LineCount = Lines.size();
    Shown->Document = BuildDisplayDocument(Lines, Offsets, Job.Font, Job.Palette, Job.Owner);
    return Shown;
}

} // namespace

int FirstKitEntry(const disk::Catalogue& Catalogue) {
    for (std::size_t i = 0; i < Catalogue.Entries.size(); ++i) {
        const disk::CatalogueEntry& Entry = Catalogue.Entries[i];
        if (KindFromName(disk::KindName(Entry.Directory, Entry.Name)))
            return static_cast<int>(i);
    }
    return -1;
}

LoadJob RunLoadJob(LoadJob Job) {
    try {
        if (!Job.Bytes)
            ReadBytes(Job);
        if (!Job.Kind)
            TellKind(Job);
        if (Job.Kind)
            Job.Shown = Decode(Job);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception, so its handler must come before the general one.
        // Source.Path is still empty when the reading itself failed, hence the fall back to
        // Job.Path.
        Job.Error = QStringLiteral("Not enough memory to decode \"%1\"")
                        .arg(Job.Source.Path.isEmpty() ? Job.Path : Job.Source.Path);
    } catch (const FileError& Error) {
        Job.Error = QString::fromStdString(Error.WindowText());
    } catch (const std::exception& Error) {
        Job.Error = QString::fromUtf8(Error.what());
    }
    if (!Job.Error.isEmpty())
        Job.Shown.reset();
    return Job;
}

} // namespace vo::app

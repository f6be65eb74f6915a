// A load as it runs away from the event thread: reading a file or a disc
// image, telling what its bytes are, decoding them and making the display's
// document. The window hands a job to a worker, and back again when the
// user must say what a file is.
#pragma once

#include "app/Document.h"
#include "app/DocumentModel.h"
#include "common/VOTypes.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"
#include "objects/Decompile.h"
#include "objects/ListingReading.h"

#include <QFont>
#include <QPalette>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
class QThread;

namespace vo::app {

// A decoded listing, ready for the display.
struct ShownListing {
    std::unique_ptr<QTextDocument> Document;
    // The lines carry the file offsets of an object file's statements.
    bool HasOffsets = false;
    std::vector<OutlineEntry> Outline;
    std::vector<ListingWarning> Warnings;
    std::size_t LineCount = 0;
};

struct LoadJob {
    // What is asked: a host file or a disc image to read (Path); with Wanted,
    // the file of the image to load, else its first kit file.
    QString Path;
    bool AsImage = false;
    std::optional<disk::ImageRef> Wanted;
    // Decoding again the bytes already loaded: only the display changes.
    bool DecodeAgain = false;
    bool Tidy = true;
    std::uint64_t ReadLimit = 0;
    std::size_t LineLimit = 0;
    QFont Font;
    QPalette Palette;
    // The thread that shows the document.
    QThread* Owner = nullptr;

    // What is found on the way, or given: the image read and its entry
    // loaded (-1: none), the bytes of the document, where they came from,
    // what they are read as, and the listing.
    std::shared_ptr<OpenImage> Image;
    int Entry = -1;
    // Bytes of the entry that lie past the end of the image.
    std::size_t Missing = 0;
    std::shared_ptr<VOByteArray> Bytes;
    DocumentSource Source;
    // Unknown after a run: the user says; Suggested is what the bytes look
    // like.
    std::optional<DocumentKind> Kind;
    std::optional<DocumentKind> Suggested;
    std::shared_ptr<ShownListing> Shown;
    // Why the load failed; then nothing of it is kept.
    QString Error;
};

// Does what the job still needs, in order: reads the file or the image
// entry (unless Bytes are given), tells the kind (unless given), decodes and
// builds the document. Stops early, with Kind empty, when only the user can
// tell the kind, and with Error set when anything fails. Runs on any thread.
LoadJob RunLoadJob(LoadJob Job);

// The first catalogue entry whose name tells a kit kind, or -1.
int FirstKitEntry(const disk::Catalogue& Catalogue);

} // namespace vo::app

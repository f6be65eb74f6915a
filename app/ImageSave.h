// Saving kit files into disc images: a save whose path names no host file
// but reads as IMAGE:NAME or IMAGE:SIDE:NAME goes into that image, as vo's
// -o IMAGE:NAME does. The library gives the whole new image, which is then
// written as every other save is: atomically, or not at all, and under the
// image's lock from the read to the write.
#pragma once

#include "app/DocumentModel.h"
#include "common/VOTypes.h"
#include "disk/DiscWrite.h"
#include "disk/ImageRef.h"
#include "fileio/FileIO.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vo {
enum class FileKind; // common/KitFiles.h
}

namespace vo::app {

// How the window writes a file: as vo does, but a named pipe nobody reads
// is refused rather than waited for, and a reader that stalls is given up.
inline constexpr WriteRules WindowWrites{.WaitForReader = false};

// The file of a disc image that the save path Path names; nothing when Path
// names an existing host file or reads as no file of an image.
std::optional<disk::ImageRef> ImageFileOf(const QString& Path);

// The kind that the name a file is saved under tells: a host file's by its
// file-name part, a file of an image by its disc name.
std::optional<FileKind> KindSavedAs(const QString& Path);

// A kit file put into a disc image, the image not yet written.
struct ImageSave {
    // The image as it will be: its path, layout, bytes and catalogue.
    std::shared_ptr<OpenImage> Image;
    // What was put where, and whether it replaces a file of that name.
    disk::EditResult Result;
    // The file as IMAGE:D.NAME (IMAGE:SIDE:D.NAME on a .dsd).
    QString Shown;
};

// Reads the image Ref names (a regular file of at most ReadLimit bytes) and
// puts Bytes into it as Ref's file, as a kit file is saved into an image
// (disk::SaveFile: a replaced file keeps its addresses and lock), writing
// nothing: what a save would do, to ask about. Throws FileError when the
// image cannot be read, or with the library's reason and "the image is
// unchanged" when the name or the image cannot take the file.
ImageSave PutIntoImage(const disk::ImageRef& Ref, const VOByteArray& Bytes,
                       std::uint64_t ReadLimit);

// The same, done: the image is read again under its lock, the file put into
// it as it is then, and the image written back before the lock is let go.
// Throws as PutIntoImage, and FileError when another program holds the
// lock or the image cannot be written.
ImageSave SaveIntoImage(const disk::ImageRef& Ref, const VOByteArray& Bytes,
                        std::uint64_t ReadLimit);

// A few words on a file put into an image, for the messages: "1216 bytes,
// load 001900, exec 001900, replacing the file there".
QString DescribeImageSave(const disk::EditResult& Result);

// The save name proposed for a file named Name (a name that tells its kind,
// such as "T.GAME" or "eT.GAME") in the image that holds Entry, on Entry's
// side: the image's file name, ":", the side on a .dsd, and the disc name
// ("GAMES.ssd:T.GAME", "GAMES.dsd:1:$.eT.GAME"). Empty when a catalogue
// cannot hold the name. With NewName, never the name of a file the side
// holds: Name if no file has it, else a token file's name "T." with Name's
// own after its kind's prefix ("T.GAME" for "eT.GAME"), else that with a
// digit for its last letters ("T.GAME1"); Name when all are taken.
QString ProposedImageFile(const OpenImage& Image, const disk::CatalogueEntry& Entry,
                          std::string_view Name, bool NewName = false);

// What the image list's context menu does to one of the image's files.
enum class ImageChange { Remove, Rename, Lock, Unlock };

// Makes Change to the file Entry of the open Image (renaming it NewName),
// under the image's lock and on the image as it is then: the file of
// Entry's name on its side. Returns the image as written. Throws FileError
// with the library's reason and "the image is unchanged" when it is refused
// (a locked file, a name the catalogue cannot hold or another file has, a
// damaged catalogue), or when the image cannot be read or written.
std::shared_ptr<OpenImage> ChangeImageEntry(const OpenImage& Image,
                                            const disk::CatalogueEntry& Entry, ImageChange Change,
                                            const std::string& NewName, std::uint64_t ReadLimit);

// Whether two paths name the same existing file.
bool SameFile(const QString& A, const QString& B);

} // namespace vo::app

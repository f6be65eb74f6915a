// Naming disc images and the files in them: an image is told by its
// extension, and one file of an image is addressed as IMAGE:NAME or
// IMAGE:SIDE:NAME. The discs of an MMB file are images too: MMB:N is disc
// N of MMB, and MMB:N:NAME a file on it.
#pragma once

#include "disk/Catalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace vo {
enum class FileKind; // common/KitFiles.h
}

namespace vo::disk {

// The layout of a disc image told by its extension, .ssd or .dsd in any
// letter case; nothing for any other name.
std::optional<ImageLayout> ImageLayoutOf(std::string_view Path);

// Whether Path names an MMB file: it ends in .mmb, in any letter case.
bool IsMmbName(std::string_view Path);

// One file of a disc image: IMAGE:NAME, or IMAGE:SIDE:NAME with SIDE 0 or 1.
struct ImageRef {
    std::string Image; // the host file: the image, or the MMB file
    int Side = -1;     // -1: any side, side 0 first
    std::string Name;
    int Disc = -1; // the disc of an MMB file, or -1
    ImageLayout Layout = ImageLayout::SingleSided;
};

// Splits Text after its last ".ssd:" or ".dsd:" (in any letter case); a
// number and a colon after it give the side, and the rest is the catalogue
// name, taken whole; a rest of one to four digits alone is a side
// (IMAGE:SIDE, see ParseImageOperand), not a name. After ".mmb:" a number
// and a colon give the disc (a single-sided image), and the rest is the
// name. Nothing when Text holds none of them.
// A path that names an existing host file is that file, not a reference:
// the caller asks this only of text that names none.
std::optional<ImageRef> ParseImageRef(std::string_view Text);

// An image named whole or by one side: IMAGE, or IMAGE:SIDE with SIDE a
// number of at most four digits (whether the image has that side is the
// edit's to tell). Nothing for a name that tells no disc image.
// MMB:N names disc N of an MMB file.
struct ImageOperand {
    std::string Image;
    ImageLayout Layout = ImageLayout::SingleSided;
    int Side = -1; // -1: not given
    int Disc = -1; // the disc of an MMB file, or -1
};
std::optional<ImageOperand> ParseImageOperand(std::string_view Text);

// The kind that the name of a file to be written tells: for IMAGE:NAME its
// disc name's, else the file-name part's of the host path. NamesHostFile
// says that Target names an existing host file, which is that file whatever
// it reads as.
std::optional<FileKind> KindOfTarget(std::string_view Target, bool NamesHostFile);

// How an image is named in messages: IMAGE, or MMB:N for a disc of an MMB
// file.
std::string ImageName(std::string_view Image, int Disc);

// How a file of an image is shown: IMAGE:D.NAME, with the side for a
// double-sided image (IMAGE:1:D.NAME).
std::string ShowImageFile(std::string_view Image, ImageLayout Layout, const CatalogueEntry& Entry);

} // namespace vo::disk

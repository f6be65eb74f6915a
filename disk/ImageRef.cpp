/*
 * Tells a disc image by the last four characters of its name, and splits the text given for an
 * image, or for a file in one, into host file, disc, side and catalogue name. ParseImageRef takes
 * text that goes on to a file's name, ParseImageOperand text that stops at the image, a side or a
 * disc. Both rest on the same extension tests and on SideNumber, so a number alone after the colon
 * is refused by the first and left to the second. Whether that side or disc exists is not checked
 * here.
 */
#include "disk/ImageRef.h"

#include "common/KitFiles.h"
#include "common/Text.h"
#include "disk/DiscWrite.h"

namespace vo::disk {

std::optional<ImageLayout> ImageLayoutOf(std::string_view Path) {
    if (Path.size() < 4)
        return std::nullopt;
    const std::string Extension = LowerAscii(Path.substr(Path.size() - 4));
    if (Extension == ".ssd")
        return ImageLayout::SingleSided;
    if (Extension == ".dsd")
        return ImageLayout::DoubleSided;
    return std::nullopt;
}

namespace {

// A side as given after an image's name: one to four digits.
std::optional<int> SideNumber(std::string_view Text) {
    // Four digits keep Number at 9999 or less, so the sum below cannot overflow.
    if (Text.empty() || Text.size() > 4)
        return std::nullopt;
    int Number = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Number = Number * 10 + (C - '0');
    }
    return Number;
}

} // namespace

bool IsMmbName(std::string_view Path) {
    return Path.size() >= 4 && LowerAscii(Path.substr(Path.size() - 4)) == ".mmb";
}

std::string ImageName(std::string_view Image, int Disc) {
    return Disc < 0 ? std::string(Image) : std::string(Image) + ":" + std::to_string(Disc);
}

std::optional<ImageRef> ParseImageRef(std::string_view Text) {
    const std::string Lower = LowerAscii(Text);
    std::size_t Split = std::string::npos;
    // The extension furthest right wins: a.ssd:b.dsd:X is the file X of the image a.ssd:b.dsd.
    for (const char* Extension : {".ssd:", ".dsd:", ".mmb:"}) {
        const std::size_t At = Lower.rfind(Extension);
        if (At != std::string::npos && (Split == std::string::npos || At > Split))
            Split = At;
    }
    if (Split == std::string::npos)
        return std::nullopt;
    ImageRef Ref;
    Ref.Image = std::string(Text.substr(0, Split + 4));
    std::string_view Rest = Text.substr(Split + 5);
    if (IsMmbName(Ref.Image)) {
        const std::size_t Colon = Rest.find(':');
        const auto Disc =
            Colon == std::string_view::npos ? std::nullopt : SideNumber(Rest.substr(0, Colon));
        if (!Disc)
            return std::nullopt;
        Ref.Disc = *Disc;
        Ref.Name = std::string(Rest.substr(Colon + 1));
        return Ref;
    }
    // Image ends in .ssd or .dsd here, since .mmb has returned above, so the layout is there to
    // dereference.
    Ref.Layout = *ImageLayoutOf(Ref.Image);
    // IMAGE:1 is a side, not a file: a name of digits alone is given as $.1.
    if (SideNumber(Rest))
        return std::nullopt;
    const std::size_t Colon = Rest.find(':');
    // Only a number before the first colon is a side: 1:$.A gives side 1 and the name $.A, while
    // A:B stays whole as the name.
    if (Colon != std::string_view::npos)
        if (const auto Side = SideNumber(Rest.substr(0, Colon))) {
            Ref.Side = *Side;
            Rest.remove_prefix(Colon + 1);
        }
    Ref.Name = std::string(Rest);
    return Ref;
}

std::optional<ImageOperand> ParseImageOperand(std::string_view Text) {
    if (const auto Layout = ImageLayoutOf(Text))
        return ImageOperand{std::string(Text), *Layout, -1, -1};
    const std::size_t Colon = Text.rfind(':');
    if (Colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view Image = Text.substr(0, Colon);
    const auto Number = SideNumber(Text.substr(Colon + 1));
    if (!Number)
        return std::nullopt;
    // The number is a disc after .mmb but a side after .ssd or .dsd: x.mmb:12 gives disc 12 and
    // side -1, x.dsd:1 gives side 1 and disc -1.
    if (IsMmbName(Image))
        return ImageOperand{std::string(Image), ImageLayout::SingleSided, -1, *Number};
    if (const auto Layout = ImageLayoutOf(Image))
        return ImageOperand{std::string(Image), *Layout, *Number, -1};
    return std::nullopt;
}

std::optional<FileKind> KindOfTarget(std::string_view Target, bool NamesHostFile) {
    const std::optional<ImageRef> Ref = NamesHostFile ? std::nullopt : ParseImageRef(Target);
    if (!Ref)
        return KindFromName(Target);
    std::string Why;
    const std::optional<DiscName> Name = ParseDiscName(Ref->Name, Why);
    // A reference with a bad disc name tells no kind; it does not fall back to the host path's
    // name.
    if (!Name)
        return std::nullopt;
    return KindFromFileName(KindName(Name->Directory, Name->Name));
}

std::string ShowImageFile(std::string_view Image, ImageLayout Layout, const CatalogueEntry& Entry) {
    const std::string Side =
        Layout == ImageLayout::DoubleSided ? std::to_string(Entry.Side) + ":" : "";
    return std::string(Image) + ":" + Side + Entry.FullName();
}

} // namespace vo::disk

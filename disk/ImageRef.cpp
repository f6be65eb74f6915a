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

std::optional<ImageRef> ParseImageRef(std::string_view Text) {
    const std::string Lower = LowerAscii(Text);
    const std::size_t Ssd = Lower.rfind(".ssd:");
    const std::size_t Dsd = Lower.rfind(".dsd:");
    std::size_t Split = Ssd;
    if (Dsd != std::string::npos && (Split == std::string::npos || Dsd > Split))
        Split = Dsd;
    if (Split == std::string::npos)
        return std::nullopt;
    ImageRef Ref;
    Ref.Image = std::string(Text.substr(0, Split + 4));
    std::string_view Rest = Text.substr(Split + 5);
    const std::size_t Colon = Rest.find(':');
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
        return ImageOperand{std::string(Text), *Layout, -1};
    const std::size_t Colon = Text.rfind(':');
    if (Colon == std::string_view::npos)
        return std::nullopt;
    const auto Layout = ImageLayoutOf(Text.substr(0, Colon));
    const auto Side = SideNumber(Text.substr(Colon + 1));
    if (!Layout || !Side)
        return std::nullopt;
    return ImageOperand{std::string(Text.substr(0, Colon)), *Layout, *Side};
}

std::optional<FileKind> KindOfTarget(std::string_view Target, bool NamesHostFile) {
    const std::optional<ImageRef> Ref = NamesHostFile ? std::nullopt : ParseImageRef(Target);
    if (!Ref)
        return KindFromName(Target);
    std::string Why;
    const std::optional<DiscName> Name = ParseDiscName(Ref->Name, Why);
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

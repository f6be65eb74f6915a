#include "disk/ImageRef.h"

#include "common/Text.h"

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
    if (Rest.size() > 2 && (Rest[0] == '0' || Rest[0] == '1') && Rest[1] == ':') {
        Ref.Side = Rest[0] - '0';
        Rest.remove_prefix(2);
    }
    Ref.Name = std::string(Rest);
    return Ref;
}

std::string ShowImageFile(std::string_view Image, ImageLayout Layout, const CatalogueEntry& Entry) {
    const std::string Side =
        Layout == ImageLayout::DoubleSided ? std::to_string(Entry.Side) + ":" : "";
    return std::string(Image) + ":" + Side + Entry.FullName();
}

} // namespace vo::disk

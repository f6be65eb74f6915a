#include "cli/DiscFiles.h"

#include "cli/TerminalText.h"
#include "common/KitFiles.h"
#include "common/Text.h"
#include "disk/Catalogue.h"
#include "disk/DiscWrite.h"
#include "disk/ImageRef.h"
#include "disk/InfFile.h"
#include "fileio/FileIO.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;

std::string Hex(std::uint32_t Value, int Digits) {
    return HexText(Value, static_cast<std::size_t>(Digits));
}

std::string_view AsText(const VOByteArray& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// An image named to be written into, with the side given after it, if any.
struct ImageTarget {
    std::string Path;
    disk::ImageLayout Layout = disk::ImageLayout::SingleSided;
    int Side = -1; // -1: where a file of the name is, else side 0
};

// IMAGE, IMAGE:0 or IMAGE:1.
ImageTarget ParseImageOperand(const std::string& Arg) {
    ImageTarget Target;
    Target.Path = Arg;
    if (Arg.size() > 2 && Arg[Arg.size() - 2] == ':' && (Arg.back() == '0' || Arg.back() == '1') &&
        disk::ImageLayoutOf(std::string_view(Arg).substr(0, Arg.size() - 2))) {
        Target.Path = Arg.substr(0, Arg.size() - 2);
        Target.Side = Arg.back() - '0';
    }
    const auto Layout = disk::ImageLayoutOf(Target.Path);
    if (!Layout)
        throw UsageError(Arg + ": not a disc image: its name ends in neither .ssd nor .dsd");
    Target.Layout = *Layout;
    return Target;
}

disk::DiscName ParseName(std::string_view Text, std::string_view Shown) {
    std::string Why;
    const auto Name = disk::ParseDiscName(Text, Why);
    if (!Name)
        throw UsageError(std::string(Shown) + ": " + Why);
    return *Name;
}

// Throws the refusal of an edit: the image stays as it was.
[[noreturn]] void Refused(const std::string& Image, const disk::EditResult& Result) {
    std::string Reason = Result.Reason;
    if (Result.Why == disk::Refusal::Locked)
        Reason += ": give --force to replace it";
    if (Result.Why == disk::Refusal::NoSuchSide || Result.Why == disk::Refusal::BadName)
        throw UsageError(Image + ": " + Reason);
    throw FileError(Image, Reason + "; the image is unchanged");
}

// What a file's entry will hold: the .inf's fields where it has them, and
// otherwise what saving a kit file gives it.
disk::DiscFile FileFor(const disk::Catalogue& Cat, int Side, const disk::DiscName& Name,
                       const std::optional<disk::InfRecord>& Inf, VOByteArray Data) {
    disk::DiscFile File = disk::FileToSave(Cat, Side, Name, std::move(Data));
    if (Inf) {
        File.Load = Inf->Load.value_or(File.Load);
        File.Exec = Inf->Exec.value_or(File.Load);
        File.Locked = Inf->Locked;
    }
    return File;
}

// The sidecar FILE.inf beside a host file, when there is one.
std::optional<disk::InfRecord> SidecarOf(const std::string& Path) {
    const std::string Sidecar = Path + ".inf";
    std::error_code Error;
    if (Path == "-" || !fs::is_regular_file(Sidecar, Error))
        return std::nullopt;
    const VOByteArray Text = ReadWholeFile(Sidecar);
    std::string Problem;
    auto Record = disk::ParseInf(AsText(Text), &Problem);
    if (!Record)
        throw FileError(Sidecar, "holds no file name");
    if (!Problem.empty())
        throw FileError(Sidecar, Problem);
    return Record;
}

std::string InfText(const disk::CatalogueEntry& Entry) {
    return disk::InfLine({Entry.FullName(), Entry.Load, Entry.Exec, Entry.Length, Entry.Locked});
}

std::span<const std::uint8_t> AsBytes(std::string_view Text) {
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// For --dry-run: what putting the file would do.
std::string WouldDo(const std::string& Image, disk::ImageLayout Layout,
                    const disk::EditResult& Result) {
    const disk::CatalogueEntry& E = Result.Entry;
    std::string Text = Escaped(disk::ShowImageFile(Image, Layout, E)) + ": would " +
                       (Result.Replaced ? "replace the file there with " : "add ") +
                       std::to_string(E.Length) + " bytes at sector " + Hex(E.StartSector, 3);
    if (Result.InPlace)
        Text += " (its own sectors)";
    if (Result.Compacted)
        Text += ", after moving the side's files together to make room";
    Text += ", load " + Hex(E.Load, 6) + " exec " + Hex(E.Exec, 6);
    return Text + (E.Locked ? ", locked\n" : "\n");
}

// One file to extract.
struct Extracted {
    std::string Shown;
    disk::CatalogueEntry Entry;
    VOByteArray Data;
};

Extracted ExtractEntry(const std::string& Image, disk::ImageLayout Layout, const VOByteArray& Bytes,
                       const disk::CatalogueEntry& Entry) {
    const std::string Shown = disk::ShowImageFile(Image, Layout, Entry);
    if (Entry.OutsideImage)
        throw FileError(Shown, "not extracted: its catalogue entry places its data outside the "
                               "image");
    return {Shown, Entry, disk::ReadEntryData(Bytes, Layout, Entry)};
}

} // namespace

void WriteKitFile(const std::string& Target, std::span<const std::uint8_t> Bytes, bool Force,
                  std::ostream& Out) {
    std::error_code Error;
    const auto Ref =
        Target == "-" || fs::exists(Target, Error) ? std::nullopt : disk::ParseImageRef(Target);
    if (!Ref) {
        WriteOutput(Target, Bytes, Out);
        return;
    }
    const disk::ImageLayout Layout = *disk::ImageLayoutOf(Ref->Image);
    const disk::DiscName Name = ParseName(Ref->Name, Target);
    LockedFile Image = LockedFile::Open(Ref->Image, ReadLimit());
    const disk::EditResult Result = disk::SaveFile(Image.Bytes(), Layout, Ref->Side, Name,
                                                   VOByteArray(Bytes.begin(), Bytes.end()), Force);
    if (!Result.Done())
        Refused(Ref->Image, Result);
    Image.Replace(Result.Image);
}

int RunPut(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const ImageTarget Target = ParseImageOperand(Args.Operands.at(0));
    const std::vector<std::string> Files(Args.Operands.begin() + 1, Args.Operands.end());
    if (Args.Has("--as") && Files.size() > 1)
        throw UsageError("--as names one file: give it with one FILE only");
    for (const std::string& Path : Files)
        if (Path == "-" && !Args.Has("--as"))
            throw UsageError("putting standard input (\"-\") needs --as NAME, its disc name");
    const bool Force = Args.Has("--force");
    const bool DryRun = Args.Has("--dry-run");

    // The files are read before the image is locked, so that a slow input
    // keeps no other writer waiting.
    struct Input {
        std::optional<disk::InfRecord> Inf;
        disk::DiscName Name;
        VOByteArray Data;
    };
    std::vector<Input> Inputs;
    for (const std::string& Path : Files) {
        std::optional<disk::InfRecord> Inf = SidecarOf(Path);
        const std::string NameText = Args.Has("--as") ? Args.Value("--as")
                                     : Inf            ? Inf->Name
                                                      : std::string(FileNamePart(Path));
        const disk::DiscName Name = ParseName(NameText, Path == "-" ? StandardInputName : Path);
        Inputs.push_back({std::move(Inf), Name, ReadInput(Path, In)});
    }

    std::optional<LockedFile> Locked;
    VOByteArray Image;
    if (DryRun) {
        Image = ReadWholeFile(Target.Path, {ReadLimit(), true});
    } else {
        Locked.emplace(LockedFile::Open(Target.Path, ReadLimit()));
        Image = Locked->Bytes();
    }
    std::string Planned;
    for (Input& Put : Inputs) {
        const disk::DiscName& Name = Put.Name;
        const disk::Catalogue Cat = disk::ReadCatalogue(Image, Target.Layout);
        const int Side = disk::SideFor(Cat, Name, Target.Side);
        const disk::DiscFile File = FileFor(Cat, Side, Name, Put.Inf, std::move(Put.Data));
        disk::EditResult Result = disk::PutFile(Image, Target.Layout, Side, File, Force);
        if (!Result.Done())
            Refused(Target.Path, Result);
        Planned += WouldDo(Target.Path, Target.Layout, Result);
        Image = std::move(Result.Image);
    }
    if (DryRun) {
        WriteOutput("-", AsBytes(Planned), Out);
        return 0;
    }
    Locked->Replace(Image);
    (void)Err;
    return 0;
}

int RunExtract(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    (void)In;
    if (Args.Has("-o") && Args.Has("--out-dir"))
        throw UsageError("-o and --out-dir do not go together: -o names the one file to write, "
                         "--out-dir the folder every file is written to");
    int Failures = 0;
    const auto Fail = [&](const std::exception& Failure) {
        Err << "vo: " << Escaped(Failure.what()) << "\n";
        ++Failures;
    };

    if (Args.Has("-o")) {
        const std::string& Arg = Args.Operands.at(0);
        if (Args.Operands.size() > 1)
            throw UsageError("-o names one file: extract several with --out-dir DIR");
        const auto Ref = disk::ParseImageRef(Arg);
        if (!Ref)
            throw UsageError(Arg + ": give one file of a disc image, IMAGE:NAME");
        const disk::ImageLayout Layout = *disk::ImageLayoutOf(Ref->Image);
        const VOByteArray Bytes = ReadWholeFile(Ref->Image, {ReadLimit(), true});
        const disk::Catalogue Cat = disk::ReadCatalogue(Bytes, Layout);
        const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, Ref->Name, Ref->Side);
        if (!Entry)
            throw FileError(Ref->Image, "no file \"" + Ref->Name + "\" in the catalogue");
        const Extracted File = ExtractEntry(Ref->Image, Layout, Bytes, *Entry);
        const std::string Target = Args.Value("-o");
        std::error_code Error;
        if (Target == "-" || (!fs::exists(Target, Error) && disk::ParseImageRef(Target))) {
            WriteKitFile(Target, File.Data, false, Out);
            return 0;
        }
        WriteFileAtomically(Target, File.Data);
        OutputFile Inf = OutputFile::OpenEntry(Target + ".inf");
        Inf.Write(InfText(File.Entry));
        Inf.Commit();
        return 0;
    }

    const OutputFolder Top(Args.Value("--out-dir", "."));
    std::set<std::string> Written;
    // Each file and its sidecar, in Folder under the name that tells its kind.
    const auto Write = [&](const OutputFolder& Folder, const Extracted& File) {
        const std::string Name =
            HostFileName(disk::KindName(File.Entry.Directory, File.Entry.Name));
        const std::string Path = Folder.Path() + "/" + Name;
        // A file's name may be another's sidecar ($.x and $.x.inf): the one
        // that would replace what this run wrote is not written.
        for (const std::string& Taken : {Path, Path + ".inf"})
            if (Written.contains(Taken))
                throw FileError(File.Shown, "not written: " + Taken +
                                                " was already written, by another file of the "
                                                "image or its sidecar");
        Written.insert(Path);
        Written.insert(Path + ".inf");
        OutputFile Data = OutputFile::OpenIn(Folder, Name);
        Data.Write(File.Data);
        Data.Commit();
        OutputFile Inf = OutputFile::OpenIn(Folder, Name + ".inf");
        Inf.Write(InfText(File.Entry));
        Inf.Commit();
    };
    for (const std::string& Arg : Args.Operands) {
        try {
            std::error_code Error;
            const auto Ref = fs::exists(Arg, Error) ? std::nullopt : disk::ParseImageRef(Arg);
            const std::string ImagePath = Ref ? Ref->Image : Arg;
            const auto Layout = disk::ImageLayoutOf(ImagePath);
            if (!Layout)
                throw UsageError(Arg + ": not a disc image: give IMAGE, or one of its files as "
                                       "IMAGE:NAME");
            const VOByteArray Bytes = ReadWholeFile(ImagePath, {ReadLimit(), true});
            const disk::Catalogue Cat = disk::ReadCatalogue(Bytes, *Layout);
            if (Ref) {
                const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, Ref->Name, Ref->Side);
                if (!Entry)
                    throw FileError(ImagePath, "no file \"" + Ref->Name + "\" in the catalogue");
                Write(Top, ExtractEntry(ImagePath, *Layout, Bytes, *Entry));
                continue;
            }
            for (const disk::CatalogueProblem& Problem : Cat.Problems)
                Fail(FileError(ImagePath, Problem.Text));
            const bool Sides = *Layout == disk::ImageLayout::DoubleSided;
            std::unique_ptr<OutputFolder> SideFolders[2];
            for (const disk::CatalogueEntry& Entry : Cat.Entries) {
                if (Entry.OutsideImage)
                    continue; // named among the catalogue's problems, written nowhere
                try {
                    const Extracted File = ExtractEntry(ImagePath, *Layout, Bytes, Entry);
                    if (!Sides) {
                        Write(Top, File);
                        continue;
                    }
                    auto& Folder = SideFolders[Entry.Side];
                    if (!Folder)
                        Folder = std::make_unique<OutputFolder>(Top, std::to_string(Entry.Side));
                    Write(*Folder, File);
                } catch (const FileError& Failure) {
                    Fail(Failure);
                }
            }
        } catch (const FileError& Failure) {
            Fail(Failure);
        }
    }
    return Failures > 0 ? 1 : 0;
}

} // namespace vo::cli

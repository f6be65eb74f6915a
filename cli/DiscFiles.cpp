/*
 * Moves files between the host and disc images, and edits or lists an image's catalogue. An edit
 * runs inside UpdateDisc on the image's bytes: a callback asks the disk functions for an
 * EditResult and takes over its Image when Done() says so, while a refusal throws and ends the
 * whole command. Extraction and listing instead read the image, parse its catalogue and go on past
 * a catalogue's problems, reporting them and returning 1. A file's load and exec addresses and its
 * lock travel through the host in a sidecar, FILE.inf, which extraction writes and putting reads
 * back. A side or disc number of -1 stands for one not given.
 */
#include "cli/DiscFiles.h"

#include "cli/DiscPlace.h"
#include "cli/Operands.h"
#include "cli/TerminalText.h"
#include "common/KitFiles.h"
#include "common/Text.h"
#include "disk/Catalogue.h"
#include "disk/DiscWrite.h"
#include "disk/ImageRef.h"
#include "disk/InfFile.h"
#include "fileio/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

#include <sys/stat.h>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;

// The view borrows the array's bytes, so the array must outlive it.
std::string_view AsText(const VOByteArray& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// IMAGE, IMAGE:SIDE or MMB:N, an image to write into or to list.
disk::ImageOperand ParseImageOperand(const std::string& Arg) {
    // The layout comes from the operand's name alone; nothing is opened here, so a wrong name or
    // side is refused before any image is read.
    const auto Operand = disk::ParseImageOperand(Arg);
    if (!Operand)
        throw UsageError(Arg + ": not a disc image: its name ends in neither .ssd nor .dsd, nor "
                               "is it a disc of an MMB file (GAMES.mmb:N)");
    // The test for a negative side comes first because -1 means that no side was named, which
    // suits either layout.
    if (Operand->Side >= 0)
        if (const auto Why = disk::NoSuchSide(Operand->Layout, Operand->Side))
            throw UsageError(Arg + ": " + *Why);
    return *Operand;
}

// Shown is what the message blames, which may differ from Text: putting a host file whose sidecar
// holds a bad disc name blames the host path.
disk::DiscName ParseName(std::string_view Text, std::string_view Shown) {
    std::string Why;
    const auto Name = disk::ParseDiscName(Text, Why);
    if (!Name)
        throw UsageError(std::string(Shown) + ": " + Why);
    return *Name;
}

// Throws the refusal of an edit: the image stays as it was. Verb says what
// --force would let be done to a locked file.
[[noreturn]] void Refused(const std::string& Image, const disk::EditResult& Result,
                          std::string_view Verb = "replace") {
    std::string Reason = Result.Reason;
    // Only a lock can be overridden, so the hint about --force is added for that refusal and no
    // other.
    if (Result.Why == disk::Refusal::Locked)
        Reason += ": give --force to " + std::string(Verb) + " it";
    // A side or a name that cannot be comes from the command line, hence UsageError; the other
    // refusals depend on what the image holds and are a FileError.
    if (Result.Why == disk::Refusal::NoSuchSide || Result.Why == disk::Refusal::BadName)
        throw UsageError(Image + ": " + Reason);
    throw FileError(Image, Reason + "; the image is unchanged");
}

// What a file's entry will hold: the .inf's fields where it has them, and
// otherwise what saving a kit file gives it.
disk::DiscFile FileFor(const disk::Catalogue& Cat, int Side, const disk::DiscName& Name,
                       const std::optional<disk::InfRecord>& Inf, VOByteArray Data) {
    // FileToSave fills in every field first, so that each one the sidecar lacks already has a
    // value.
    disk::DiscFile File = disk::FileToSave(Cat, Side, Name, std::move(Data));
    if (Inf) {
        File.Load = Inf->Load.value_or(File.Load);
        // Exec falls back on the load address settled one line above, so the order of the two
        // matters. A sidecar with load 1900 and no exec gives exec 1900, not the exec that
        // FileToSave chose.
        File.Exec = Inf->Exec.value_or(File.Load);
        File.Locked = Inf->Locked;
    }
    return File;
}

// The sidecar FILE.inf beside a host file, when there is one.
std::optional<disk::InfRecord> SidecarOf(const std::string& Path) {
    const std::string Sidecar = Path + ".inf";
    std::error_code Error;
    // Standard input has no sidecar; without the test for "-", a file called "-.inf" in the
    // current folder would be taken for one. Passing Error makes a failed lookup count as no
    // sidecar instead of throwing.
    if (Path == "-" || !fs::is_regular_file(Sidecar, Error))
        return std::nullopt;
    const VOByteArray Text = ReadWholeFile(Sidecar);
    std::string Problem;
    // Parsing can fail in two ways: no record at all, or a record along with a Problem. Both are
    // refused, so a sidecar that was read only in part never decides a file's name or addresses.
    auto Record = disk::ParseInf(AsText(Text), &Problem);
    if (!Record)
        throw FileError(Sidecar, "holds no file name");
    if (!Problem.empty())
        throw FileError(Sidecar, Problem);
    return Record;
}

// The full disc name goes into the line, so a later put without --as can take the name from the
// sidecar rather than from the host file.
std::string InfText(const disk::CatalogueEntry& Entry) {
    return disk::InfLine({Entry.FullName(), Entry.Load, Entry.Exec, Entry.Length, Entry.Locked});
}

// Borrows the text's bytes, as AsText does the other way round; the string must stay alive and
// unchanged until the write is done.
std::span<const std::uint8_t> AsBytes(std::string_view Text) {
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// For --dry-run: what putting the file would do.
std::string WouldDo(const std::string& Image, disk::ImageLayout Layout,
                    const disk::EditResult& Result) {
    // The entry is the one the edit produced, so the sector and addresses shown are those the file
    // would get. An unlocked file of 512 bytes that fits where its old copy lies reads "would
    // replace the file there with 512 bytes at sector ... (its own sectors), load ... exec ...".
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
    // Kept beside the data because the sidecar's line is made from it after the data has been
    // written.
    disk::CatalogueEntry Entry;
    VOByteArray Data;
};

// The OutsideImage test must come before ReadEntryData, since such an entry's sectors do not lie
// within Bytes. Extracting a whole image skips these entries beforehand, so this refusal is met
// when a file is asked for by name.
Extracted ExtractEntry(const std::string& Image, disk::ImageLayout Layout, const VOByteArray& Bytes,
                       const disk::CatalogueEntry& Entry) {
    const std::string Shown = disk::ShowImageFile(Image, Layout, Entry);
    if (Entry.OutsideImage)
        throw FileError(Shown, "not extracted: its catalogue entry places its data outside the "
                               "image");
    return {Shown, Entry, disk::ReadEntryData(Bytes, Layout, Entry)};
}

} // namespace

// Writes one output to standard output, a host file or a file within a disc image, as Target
// tells. Force plays a part only in the last case, where it is handed to SaveFile.
void WriteKitFile(const std::string& Target, std::span<const std::uint8_t> Bytes, bool Force,
                  std::ostream& Out) {
    std::error_code Error;
    // An existing host file wins over the reading as IMAGE:NAME, so a file whose own name holds a
    // colon can still be written to.
    const auto Ref =
        Target == "-" || fs::exists(Target, Error) ? std::nullopt : disk::ParseImageRef(Target);
    if (!Ref) {
        WriteOutput(Target, Bytes, Out);
        return;
    }
    const DiscPlace Place = PlaceOf(*Ref);
    const disk::DiscName Name = ParseName(Ref->Name, Target);
    // The new bytes replace Image only after Done() has been tested; a refusal throws out of the
    // callback with Image as it was.
    UpdateDisc(Place, [&](VOByteArray& Image) {
        disk::EditResult Result = disk::SaveFile(Image, Place.Layout, Ref->Side, Name,
                                                 VOByteArray(Bytes.begin(), Bytes.end()), Force);
        if (!Result.Done())
            Refused(Place.Name(), Result);
        Image = std::move(Result.Image);
    });
}

// Works in three stages: check the operands, read every source with its name and sidecar, then put
// them all into one copy of the image. A fault in the last source therefore shows before the image
// is changed.
int RunPut(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const disk::ImageOperand Target = ParseImageOperand(Args.Operands.at(0));
    const DiscPlace Place = PlaceOf(Target);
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
    struct Source {
        // Kept until the put, because the addresses it lacks can be filled in only once the
        // image's catalogue and the side are known.
        std::optional<disk::InfRecord> Inf;
        disk::DiscName Name;
        VOByteArray Data;
    };
    std::vector<Source> Sources;
    for (const std::string& Path : Files) {
        Source From;
        From.Inf = SidecarOf(Path);
        // The disc name comes from --as, else from the sidecar, else from the last part of the
        // host path: out/O.GAME with neither goes in as O.GAME.
        const std::string NameText = Args.Has("--as") ? Args.Value("--as")
                                     : From.Inf       ? From.Inf->Name
                                                      : std::string(FileNamePart(Path));
        From.Name = ParseName(NameText, Path == "-" ? StandardInputName : Path);
        // Only --as can give a file a name that tells another kind than its own; otherwise the
        // name comes from the file or its sidecar. --force skips the comparison.
        if (Args.Has("--as") && !Force) {
            // The source's own kind is told by the sidecar's disc name before the host name.
            // Standard input without a sidecar has no name to tell it, so nothing is compared.
            const std::optional<FileKind> Own = From.Inf
                                                    ? KindFromFileName(disk::InfKindName(*From.Inf))
                                                : Path == "-" ? std::nullopt
                                                              : KindFromName(Path);
            if (Own)
                if (const auto Why = WrittenNameMismatch(
                        KindFromFileName(disk::KindName(From.Name.Directory, From.Name.Name)), *Own,
                        Path))
                    throw UsageError(NameText + ": " + *Why +
                                     ", or give --force to put it under this name");
        }
        // Read after the name checks, so that a bad name is refused without waiting for standard
        // input.
        From.Data = ReadInput(Path, In);
        Sources.push_back(std::move(From));
    }
    // Filled by PutAll on a real run too, but written out only for --dry-run.
    std::string Planned;
    const auto PutAll = [&](VOByteArray& Image) {
        for (Source& From : Sources) {
            // The catalogue is read anew for each file, because the put before it may have added
            // an entry or moved files. A catalogue kept from before the loop would give later
            // files a stale view of the side.
            const disk::Catalogue Cat = disk::ReadCatalogue(Image, Target.Layout);
            // The side is settled before FileFor, which takes the file's default addresses from
            // that side's catalogue.
            const int Side = disk::SideFor(Cat, From.Name, Target.Side);
            const disk::DiscFile File = FileFor(Cat, Side, From.Name, From.Inf, From.Data);
            disk::EditResult Result = disk::PutFile(Image, Target.Layout, Side, File, Force);
            // A refusal of the third file also drops the first two, whose edits exist only in the
            // array passed in.
            if (!Result.Done())
                Refused(Place.Name(), Result);
            Planned += WouldDo(Place.Name(), Target.Layout, Result);
            Image = std::move(Result.Image);
        }
    };
    // The dry run makes the very same edits on its own copy of the image, so it meets the same
    // refusals as a real put; the copy is then dropped and only the text is written.
    if (DryRun) {
        VOByteArray Image = ReadDisc(Place);
        PutAll(Image);
        WriteOutput("-", AsBytes(Planned), Out);
        return 0;
    }
    UpdateDisc(Place, PutAll);
    (void)Err;
    return 0;
}

// With -o, one file is written and any failure is thrown to the caller. Without it, files go into
// a folder, and a FileError is reported and counted while the rest are still extracted.
int RunExtract(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    (void)In;
    if (Args.Has("-o") && Args.Has("--out-dir"))
        throw UsageError("-o and --out-dir do not go together: -o names the one file to write, "
                         "--out-dir the folder every file is written to");
    int Failures = 0;
    // The message is escaped because it may quote names taken from a disc's catalogue.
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
        const DiscPlace Place = PlaceOf(*Ref);
        const VOByteArray Bytes = ReadDisc(Place);
        const disk::Catalogue Cat = disk::ReadCatalogue(Bytes, Place.Layout);
        const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, Ref->Name, Ref->Side);
        if (!Entry)
            throw FileError(Place.Name(), "no file \"" + Ref->Name + "\" in the catalogue");
        const Extracted File = ExtractEntry(Place.Name(), Place.Layout, Bytes, *Entry);
        const std::string Target = Args.Value("-o");
        std::error_code Error;
        const std::optional<FileKind> Kind =
            KindFromFileName(disk::KindName(Entry->Directory, Entry->Name));
        // The kind told by the disc name is compared with the one the target's name tells. A file
        // of no known kind, standard output and --force all pass without it.
        if (Kind && Target != "-" && !Args.Has("--force"))
            if (const auto Why = WrittenNameMismatch(
                    disk::KindOfTarget(Target, fs::exists(Target, Error)), *Kind, File.Shown))
                throw UsageError(Target + ": " + *Why +
                                 ", or give --force to write it under this name");
        // Neither of these targets gets a sidecar: standard output takes the bare data, and an
        // image keeps addresses in its own catalogue. A host file that exists is not read as
        // IMAGE:NAME, as in WriteKitFile.
        if (Target == "-" || (!fs::exists(Target, Error) && disk::ParseImageRef(Target))) {
            WriteKitFile(Target, File.Data, false, Out);
            return 0;
        }
        // Data first, sidecar second: if writing the data throws, no new sidecar is left
        // describing a file that was not written.
        WriteFileAtomically(Target, File.Data);
        OutputFile Inf = OutputFile::OpenEntry(Target + ".inf");
        Inf.Write(InfText(File.Entry));
        Inf.Commit();
        return 0;
    }

    const OutputFolder Top(Args.Value("--out-dir", "."));
    // Shared by all operands of the run, so two images that each hold a $.GAME clash in the same
    // folder: the first is written and the second refused.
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
        // Both paths are noted before anything is opened, so they stay taken even when the write
        // then fails.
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
        // The try encloses one operand, so an image that cannot be read does not keep the next
        // from being extracted.
        try {
            std::error_code Error;
            // A host file of exactly this name is taken as an image even when the name could be
            // read as IMAGE:NAME. Past the test below, exactly one of Ref and Whole is set, which
            // the choice of Place relies on.
            const auto Ref = fs::exists(Arg, Error) ? std::nullopt : disk::ParseImageRef(Arg);
            const auto Whole = Ref ? std::nullopt : disk::ParseImageOperand(Arg);
            if (!Ref && !Whole)
                throw UsageError(Arg + ": not a disc image: give IMAGE, or one of its files as "
                                       "IMAGE:NAME");
            // -1 extracts every side. It is also the value when one file was named, where the side
            // is in Ref instead.
            const int OnlySide = Whole ? Whole->Side : -1;
            if (OnlySide >= 0)
                if (const auto Why = disk::NoSuchSide(Whole->Layout, OnlySide))
                    throw UsageError(Arg + ": " + *Why);
            const DiscPlace Place = Ref ? PlaceOf(*Ref) : PlaceOf(*Whole);
            const std::string ImagePath = Place.Name();
            const std::optional<disk::ImageLayout> Layout = Place.Layout;
            const VOByteArray Bytes = ReadDisc(Place);
            const disk::Catalogue Cat = disk::ReadCatalogue(Bytes, *Layout);
            // A file asked for by name goes straight into the top folder, even from a double-sided
            // image, and the catalogue's other problems are not reported.
            if (Ref) {
                const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, Ref->Name, Ref->Side);
                if (!Entry)
                    throw FileError(ImagePath, "no file \"" + Ref->Name + "\" in the catalogue");
                Write(Top, ExtractEntry(ImagePath, *Layout, Bytes, *Entry));
                continue;
            }
            // Each problem counts as a failure, so the command returns 1 even if every readable
            // file was extracted. With a side given, the other side's problems are passed over.
            for (const disk::CatalogueProblem& Problem : Cat.Problems)
                if (OnlySide < 0 || Problem.Side == OnlySide)
                    Fail(FileError(ImagePath, Problem.Text));
            const bool Sides = *Layout == disk::ImageLayout::DoubleSided;
            // Files of a double-sided image go into folders 0 and 1 below the top one, so that the
            // same name on both sides does not clash. Each is set up at its side's first file; a
            // side with none gets no folder.
            std::unique_ptr<OutputFolder> SideFolders[2];
            for (const disk::CatalogueEntry& Entry : Cat.Entries) {
                if (Entry.OutsideImage || (OnlySide >= 0 && Entry.Side != OnlySide))
                    continue; // named among the catalogue's problems, written nowhere
                // A second try around the single file: its failure is counted and the image's
                // remaining files still go out.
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

namespace {

// The files IMAGE[:SIDE]:NAME... of one image.
struct ImageFiles {
    // Set from the first file; meaningful only while Files is not empty.
    DiscPlace Place;
    std::vector<disk::ImageRef> Files;
};

// The first operand fixes the image, and each later one must match both its path and its disc
// number, since two discs of one MMB file share a path. Sides may differ: the edit takes the side
// from each ref.
ImageFiles FilesOfOneImage(std::span<const std::string> Args) {
    ImageFiles Named;
    for (const std::string& Arg : Args) {
        const auto Ref = disk::ParseImageRef(Arg);
        if (!Ref)
            throw UsageError(Arg + ": give a file of a disc image, IMAGE:NAME or IMAGE:SIDE:NAME");
        if (Named.Files.empty()) {
            Named.Place = PlaceOf(*Ref);
        } else if (Ref->Image != Named.Place.Path || Ref->Disc != Named.Place.Disc) {
            throw UsageError(Arg + ": a file of another image than " + Named.Place.Name() +
                             ": give files of one image");
        }
        if (Ref->Side >= 0)
            if (const auto Why = disk::NoSuchSide(Named.Place.Layout, Ref->Side))
                throw UsageError(Arg + ": " + *Why);
        Named.Files.push_back(*Ref);
    }
    return Named;
}

using FileEdit = disk::EditResult (*)(const VOByteArray& Image, disk::ImageLayout Layout,
                                      const disk::ImageRef& File, const ParsedArgs& Args);

// Makes Edit to each named file of one image, and writes the image once, or
// not at all when any is refused.
int EditFiles(const ParsedArgs& Args, std::span<const std::string> Operands, FileEdit Edit,
              std::string_view Verb) {
    // Operands is passed apart from Args because not every operand need be a file to edit: rename
    // gives only its first. Args still reaches Edit, which reads --force and the new name from it.
    const ImageFiles Named = FilesOfOneImage(Operands);
    UpdateDisc(Named.Place, [&](VOByteArray& Image) {
        for (const disk::ImageRef& File : Named.Files) {
            // Each edit works on the result of the one before, in the order of the command line.
            disk::EditResult Result = Edit(Image, Named.Place.Layout, File, Args);
            if (!Result.Done())
                Refused(Named.Place.Name(), Result, Verb);
            Image = std::move(Result.Image);
        }
    });
    return 0;
}

// At most three digits are taken, which keeps std::stoi within range: "080" gives 80, while
// "1000", "-1" and an empty value are refused. Whether the number suits its option is left to the
// caller.
int Number(const ParsedArgs& Args, std::string_view Option, int Default) {
    if (!Args.Has(Option))
        return Default;
    const std::string Text = Args.Value(Option);
    if (Text.empty() || Text.size() > 3 ||
        !std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; }))
        throw UsageError(std::string(Option) + " takes a number, not " + Quoted(Text));
    return std::stoi(Text);
}

} // namespace

int RunListCatalogue(const ParsedArgs& Args, std::istream& In, std::ostream& Out,
                     std::ostream& Err) {
    const std::string& Arg = Args.Operands.at(0);
    // The starting operand takes the whole argument as the image's path, with no side or disc. It
    // stays so under --as, which sets just the layout; a side written after the path is then not
    // split off.
    disk::ImageOperand Operand{Arg, disk::ImageLayout::SingleSided, -1, -1};
    if (Args.Has("--as")) {
        const std::string Name = Args.Value("--as");
        if (Name != "ssd" && Name != "dsd")
            throw UsageError("--as takes ssd or dsd, not " + Quoted(Name));
        Operand.Layout =
            Name == "ssd" ? disk::ImageLayout::SingleSided : disk::ImageLayout::DoubleSided;
    } else if (Arg == "-") {
        throw UsageError("reading standard input (\"-\") needs --as ssd or dsd");
    } else if (disk::IsMmbName(Arg)) {
        // An MMB file named without a disc number has no single catalogue to show, so its listing
        // is made by ListMmb and the command ends here.
        return ListMmb(Arg, Out);
    } else if (disk::ParseImageOperand(Arg)) {
        Operand = ParseImageOperand(Arg);
    } else {
        throw UsageError(Arg + ": not a disc image: its name ends in neither .ssd nor .dsd (nor "
                               ".mmb); give the layout with --as ssd or dsd");
    }
    // A disc number of 0 or more means a disc inside an MMB file. LoadImage is handed In because
    // the image may be standard input.
    const auto Image = Operand.Disc >= 0 ? LoadMmbDisc(Operand.Image, Operand.Disc)
                                         : LoadImage(Operand.Image, Operand.Layout, In);
    const disk::Catalogue& Cat = Image->Catalogue;
    std::string Text;
    for (std::size_t Side = 0; Side < Cat.Sides.size(); ++Side) {
        if (Operand.Side >= 0 && static_cast<int>(Side) != Operand.Side)
            continue;
        const disk::SideCatalogue& Header = Cat.Sides[Side];
        // Testing the text rather than the side number puts the blank line between two sides only:
        // listing side 1 alone does not begin with one.
        if (!Text.empty())
            Text += "\n";
        Text += "Side " + std::to_string(Side) + ": \"" + Escaped(Header.Title) + "\", " +
                std::to_string(Header.DiscSectors) + " sectors, " +
                std::to_string(disk::FreeSectors(Cat, static_cast<int>(Side))) +
                " free, boot option " + std::to_string(Header.BootOption) + "\n";
        Text += "Name        Length  Load    Exec    Sector\n";
        for (const disk::CatalogueEntry& Entry : Cat.Entries) {
            if (Entry.Side != static_cast<int>(Side))
                continue;
            std::string Name = Escaped(Entry.FullName());
            // Pads to the 10 columns under "Name" but never cuts: $.GAME gains four spaces, while
            // a name that escaping made longer than 10 is kept whole and pushes its row to the
            // right.
            Name.resize(std::max<std::size_t>(Name.size(), 10), ' ');
            Text += Name + "  " + Hex(Entry.Length, 6) + "  " + Hex(Entry.Load, 6) + "  " +
                    Hex(Entry.Exec, 6) + "  " + Hex(Entry.StartSector, 3) +
                    (Entry.Locked ? "  locked" : "") + "\n";
        }
    }
    // The listing goes out before the problems are named on Err, so a damaged catalogue still
    // shows what could be read, and the return value of 1 tells of the damage.
    WriteOutput("-", AsBytes(Text), Out);
    int Problems = 0;
    for (const disk::CatalogueProblem& Problem : Cat.Problems) {
        if (Operand.Side >= 0 && Problem.Side != Operand.Side)
            continue;
        Err << "vo: " << Escaped(Image->Path + ": " + Problem.Text) << "\n";
        ++Problems;
    }
    return Problems > 0 ? 1 : 0;
}

int RunRemove(const ParsedArgs& Args, std::ostream& Err) {
    (void)Err;
    // FileEdit is a plain function pointer, so the lambda can capture nothing; it gets --force
    // through the ParsedArgs that EditFiles hands on.
    return EditFiles(
        Args, Args.Operands,
        [](const VOByteArray& Image, disk::ImageLayout Layout, const disk::ImageRef& File,
           const ParsedArgs& A) {
            return disk::DeleteFile(Image, Layout, File.Side, File.Name, A.Has("--force"));
        },
        "remove");
}

int RunRename(const ParsedArgs& Args, std::ostream& Err) {
    (void)Err;
    const std::string& Old = Args.Operands.at(0);
    std::string New = Args.Operands.at(1);
    // The new name may be given as a file of the same image.
    const auto OldRef = disk::ParseImageRef(Old);
    // Both "NEW" and "disc.ssd:NEW" are accepted for the new name. The second form must name the
    // old file's image and disc, and is cut down to the bare name for the check below.
    if (const auto NewRef = disk::ParseImageRef(New)) {
        if (!OldRef || NewRef->Image != OldRef->Image || NewRef->Disc != OldRef->Disc)
            throw UsageError(New + ": a file of another image: vo rename renames a file in its "
                                   "own image; give the new name alone");
        New = NewRef->Name;
    }
    std::string Why;
    // Tried here, before EditFiles opens the image, so that an impossible name is a usage error
    // with nothing read or locked.
    if (!disk::ParseDiscName(New, Why))
        throw UsageError(Why);
    struct Renaming {
        static disk::EditResult Run(const VOByteArray& Image, disk::ImageLayout Layout,
                                    const disk::ImageRef& File, const ParsedArgs& A) {
            // The new name is worked out again from the operand, since a static function cannot
            // see the local New.
            const std::string& To = A.Operands.at(1);
            const auto Ref = disk::ParseImageRef(To);
            return disk::RenameFile(Image, Layout, File.Side, File.Name, Ref ? Ref->Name : To,
                                    A.Has("--force"));
        }
    };
    // Only the first operand is a file to edit; the second is the new name and must not reach
    // FilesOfOneImage.
    return EditFiles(Args, std::span(Args.Operands).first(1), Renaming::Run, "rename");
}

int RunLock(const ParsedArgs& Args, bool Locked, std::ostream& Err) {
    (void)Err;
    // Two functions that differ in one value, because a FileEdit pointer cannot carry Locked with
    // it.
    struct Locking {
        static disk::EditResult Lock(const VOByteArray& Image, disk::ImageLayout Layout,
                                     const disk::ImageRef& File, const ParsedArgs&) {
            return disk::SetLocked(Image, Layout, File.Side, File.Name, true);
        }
        static disk::EditResult Unlock(const VOByteArray& Image, disk::ImageLayout Layout,
                                       const disk::ImageRef& File, const ParsedArgs&) {
            return disk::SetLocked(Image, Layout, File.Side, File.Name, false);
        }
    };
    return EditFiles(Args, Args.Operands, Locked ? Locking::Lock : Locking::Unlock, "change");
}

int RunNew(const ParsedArgs& Args, std::ostream& Err) {
    (void)Err;
    const std::string& Path = Args.Operands.at(0);
    const auto Layout = disk::ImageLayoutOf(Path);
    if (!Layout)
        throw UsageError(Path + ": not a disc image name: give one ending in .ssd (single-sided) "
                                "or .dsd (double-sided)");
    // BlankImage judges the title, boot option and track count. All three come from the command
    // line or its defaults, so its refusal is a usage error.
    const disk::EditResult Blank = disk::BlankImage(
        *Layout, Args.Value("--title"), Number(Args, "--boot", 0), Number(Args, "--tracks", 80));
    if (!Blank.Done())
        throw UsageError(Blank.Reason);
    struct stat Status;
    // lstat does not follow links, so a symbolic link that points nowhere still counts as
    // existing. Any error but ENOENT also refuses, because it does not show that the path is free.
    // errno is read only once lstat has failed, when it is set.
    if (::lstat(Path.c_str(), &Status) == 0 || errno != ENOENT)
        throw FileError(Path, "exists already: vo new makes a new image and replaces none "
                              "(remove it first to start again)");
    // NewFileOnly holds the write itself to a new file, for the case that one appears at the path
    // after the lstat.
    WriteFileAtomically(Path, Blank.Image, {.NewFileOnly = true});
    return 0;
}

} // namespace vo::cli

// Commands over whole collections. Every FILE operand is first expanded into
// the kit files it stands for (a folder into the kit files below it and in
// the disc images there, a disc image into the kit files in its catalogue);
// each of those is then read, told by its name and decoded or checked on its
// own, so that one bad file never stops the others. Whatever an operand
// holds that is not taken is named on standard error with the reason.
#include "cli/Collections.h"
#include "cli/WorkingMemory.h"

#include "check/RoundTrip.h"
#include "cli/FileIO.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "common/Text.h"
#include "convert/Convert.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"
#include "disk/InfFile.h"
#include "objects/Decompile.h"
#include "objects/HeaderCheck.h"
#include "tokens/TokenFile.h"
#include "tokens/TokeniseFindings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

namespace vo::cli {
namespace {

namespace fs = std::filesystem;

std::string Quoted(std::string_view Text) {
    std::string Shown;
    Shown.reserve(Text.size() + 2);
    Shown += '"';
    Shown += Text;
    Shown += '"';
    return Shown;
}

std::string Hex(std::uint32_t Value, int Digits) {
    return HexText(Value, static_cast<std::size_t>(Digits));
}

// A message on standard error, its names escaped.
void ReportFailure(std::ostream& Err, std::string_view Message) {
    Err << "vo: " << Escaped(Message) << "\n";
}

// "vo: FILE: REASON" for a failure that the command goes on past.
void Report(std::string_view File, std::string_view Reason, std::ostream& Err) {
    ReportFailure(Err, std::string(File) + ": " + std::string(Reason));
}

void Skipped(std::string_view File, std::string_view Why, std::ostream& Err) {
    Report(File, "skipped: " + std::string(Why), Err);
}

// ---------------------------------------------------------------------------
// Disc images

// A disc image as far as its catalogue is read: the catalogue sectors (all
// of it when read from standard input). Its files' data is read when they
// are come to (ImageBytes).
struct DiscImage {
    std::string Path;
    disk::ImageLayout Layout;
    VOByteArray Bytes;
    disk::Catalogue Catalogue;
    bool Whole = false; // Bytes hold the whole image (standard input)
};

// Path "-" is standard input, read whole.
std::shared_ptr<const DiscImage> LoadImage(const std::string& Path, disk::ImageLayout Layout,
                                           std::istream& In) {
    FileStart Start;
    if (Path == "-") {
        Start.Bytes = ReadWholeStream(In, StandardInputName);
        Start.Size = Start.Bytes.size();
    } else {
        std::vector<FilePart> Parts;
        for (const disk::ImagePart& Part : disk::CatalogueParts(Layout))
            Parts.push_back({Part.Offset, Part.Size});
        Start = ReadFileParts(Path, Parts);
    }
    auto Image = std::make_shared<DiscImage>();
    Image->Path = Path == "-" ? std::string(StandardInputName) : Path;
    Image->Layout = Layout;
    Image->Whole = Path == "-";
    Image->Catalogue = disk::ReadCatalogue(Start.Bytes, Layout, Start.Size);
    Image->Bytes = std::move(Start.Bytes);
    return Image;
}

// The part of one image that any catalogue can reach (about 1 MiB at most,
// whatever the image's size), read when its first file is come to and given
// up when the next image's is: a walk over many images holds one at a time.
class ImageBytes {
  public:
    const VOByteArray& Of(const DiscImage& Image);

  private:
    const DiscImage* Current = nullptr;
    VOByteArray Bytes;
};

const VOByteArray& ImageBytes::Of(const DiscImage& Image) {
    if (Image.Whole)
        return Image.Bytes;
    if (Current != &Image) {
        Bytes.clear();
        Bytes.shrink_to_fit();
        Current = nullptr;
        const FilePart Reach{0, static_cast<std::size_t>(disk::ReachableSize(Image.Layout))};
        FileStart Start = ReadFileParts(Image.Path, {&Reach, 1});
        // The catalogue that named the files must still be the one there.
        for (const disk::ImagePart& Part : disk::CatalogueParts(Image.Layout)) {
            for (std::size_t i = 0; i < Part.Size; ++i) {
                const std::size_t At = static_cast<std::size_t>(Part.Offset) + i;
                const std::uint8_t Was = At < Image.Bytes.size() ? Image.Bytes[At] : 0;
                const std::uint8_t Is = At < Start.Bytes.size() ? Start.Bytes[At] : 0;
                if (Was != Is)
                    throw FileError(Image.Path, "its catalogue changed while it was read");
            }
        }
        Bytes = std::move(Start.Bytes);
        Current = &Image;
    }
    return Bytes;
}

// IMAGE:NAME or IMAGE:SIDE:NAME, unless Arg names a host file.
std::optional<disk::ImageRef> SplitImageRef(const std::string& Arg) {
    std::error_code Error;
    if (fs::exists(Arg, Error))
        return std::nullopt;
    return disk::ParseImageRef(Arg);
}

// A message line for each catalogue problem, naming the image.
int ReportProblems(const DiscImage& Image, std::ostream& Err, int Side = -1, int Entry = -2) {
    int Count = 0;
    for (const disk::CatalogueProblem& Problem : Image.Catalogue.Problems) {
        if (Side >= 0 && (Problem.Side != Side || (Problem.Entry != -1 && Problem.Entry != Entry)))
            continue;
        Report(Image.Path, Problem.Text, Err);
        ++Count;
    }
    return Count;
}

// ---------------------------------------------------------------------------
// The files an operand stands for

struct Item {
    std::string Shown;      // in messages: the path, "standard input", or IMAGE:D.NAME
    std::string KindName;   // the name whose prefix tells the kind
    bool WholeName = false; // KindName is a disc name: "/" and "\\" do not split it
    fs::path Mirror;        // where its listing goes under --out-dir, without ".txt"
    bool Named = false;     // named on the command line: --as applies
    std::string Path;       // a host file, or "-"
    std::shared_ptr<const DiscImage> Image;
    disk::CatalogueEntry Entry;
};

struct Options {
    std::optional<FileKind> As;
    bool Inf = false;
    bool Raw = false;
    bool Offsets = false;
};

struct Gathered {
    std::vector<Item> Items;
    int Failures = 0;
};

std::string SafeFileName(std::string_view Name) {
    std::string Safe;
    for (const char c : Name) {
        const auto Byte = static_cast<unsigned char>(c);
        Safe += Byte < 32 || Byte > 126 || c == '/' || c == '\\' ? '_' : c;
    }
    return Safe.empty() || Safe == "." || Safe == ".." ? "_" + Safe : Safe;
}

// The name an operand keeps under --out-dir: its last part, as cp -r keeps
// it ("games/" and "games/." give "games").
fs::path OperandName(const std::string& Arg) {
    fs::path Path = fs::path(Arg).lexically_normal();
    if (!Path.has_filename())
        Path = Path.parent_path();
    if (Path.filename() == "." || Path.filename() == ".." || Path.filename().empty()) {
        std::error_code Error;
        const fs::path Absolute = fs::weakly_canonical(Arg, Error);
        if (!Error)
            Path = Absolute;
    }
    const std::string Name = Path.filename().string();
    return Name.empty() ? fs::path() : fs::path(SafeFileName(Name));
}

// The kind told by the item's name alone.
std::optional<FileKind> NameKind(const Item& It) {
    return It.WholeName ? KindFromFileName(It.KindName) : KindFromName(It.KindName);
}

// The kind name of a host file: its path (the kind is told by its file-name
// part), or with --inf the disc name in its sidecar PATH.inf when there is
// one. Sets WholeName for a disc name.
std::string HostKindName(const std::string& Path, const Options& Opts, bool& WholeName) {
    WholeName = false;
    if (Opts.Inf) {
        const std::string Sidecar = Path + ".inf";
        std::error_code Error;
        if (fs::is_regular_file(Sidecar, Error)) {
            const VOByteArray Text = ReadWholeFile(Sidecar);
            const auto Record = disk::ParseInf(
                std::string_view(reinterpret_cast<const char*>(Text.data()), Text.size()));
            if (!Record)
                throw FileError(Sidecar, "holds no file name");
            WholeName = true;
            return disk::InfKindName(*Record);
        }
    }
    return Path;
}

Item HostItem(const std::string& Path, const Options& Opts, bool Named, fs::path Mirror) {
    Item It;
    It.Shown = Path;
    It.Path = Path;
    It.Named = Named;
    It.KindName = HostKindName(Path, Opts, It.WholeName);
    It.Mirror = std::move(Mirror);
    return It;
}

Item EntryItem(const std::shared_ptr<const DiscImage>& Image, const disk::CatalogueEntry& Entry,
               bool Named, const fs::path& Mirror) {
    Item It;
    It.Image = Image;
    It.Entry = Entry;
    It.Named = Named;
    It.Shown = disk::ShowImageFile(Image->Path, Image->Layout, Entry);
    It.KindName = disk::KindName(Entry.Directory, Entry.Name);
    It.WholeName = true;
    It.Mirror = Mirror / SafeFileName(It.KindName);
    return It;
}

// Every kit file of an image; its listings go below Mirror, a folder for each
// side of a double-sided image.
void AddImage(const std::shared_ptr<const DiscImage>& Image, const fs::path& Mirror, Gathered& G,
              std::ostream& Err) {
    G.Failures += ReportProblems(*Image, Err) > 0 ? 1 : 0;
    const bool Sides = Image->Layout == disk::ImageLayout::DoubleSided;
    for (const disk::CatalogueEntry& Entry : Image->Catalogue.Entries) {
        const fs::path Under = Sides ? Mirror / std::to_string(Entry.Side) : Mirror;
        Item It = EntryItem(Image, Entry, false, Under);
        if (Entry.OutsideImage)
            continue; // reported with the catalogue's problems, read nowhere
        if (NameKind(It))
            G.Items.push_back(std::move(It));
        else
            Skipped(It.Shown, "its name tells no kit kind", Err);
    }
}

// Why a file met in a folder is not taken, or nothing when it is a kit file.
std::optional<std::string> WhyNotTaken(const std::string& Path, const Item& It,
                                       const Options& Opts) {
    if (NameKind(It))
        return std::nullopt;
    std::error_code Error;
    if (!Opts.Inf && fs::is_regular_file(Path + ".inf", Error))
        return "its name tells no kit kind (its sidecar " + Quoted(Path + ".inf") +
               " may: try --inf)";
    return std::string("its name tells no kit kind");
}

// A sidecar goes with the file beside it; alone it is skipped.
bool IsSidecarOfAFile(const std::string& Path) {
    std::error_code Error;
    return Path.ends_with(".inf") && fs::is_regular_file(Path.substr(0, Path.size() - 4), Error);
}

void AddFolderFile(const fs::path& File, const fs::path& Mirror, const Options& Opts, Gathered& G,
                   std::istream& In, std::ostream& Err) {
    const std::string Path = File.string();
    if (const auto Layout = disk::ImageLayoutOf(Path)) {
        AddImage(LoadImage(Path, *Layout, In), Mirror, G, Err);
        return;
    }
    if (IsSidecarOfAFile(Path))
        return;
    if (Path.ends_with(".inf"))
        return Skipped(Path, "a sidecar with no file beside it", Err);
    // Listings (ours among them: T.GAME.txt) are no kit files.
    if (Path.ends_with(".txt"))
        return Skipped(Path, "a listing (.txt), not a kit file", Err);
    Item It = HostItem(Path, Opts, false, Mirror);
    if (const auto Why = WhyNotTaken(Path, It, Opts))
        return Skipped(Path, *Why, Err);
    G.Items.push_back(std::move(It));
}

// The regular files below Folder (and links to them). Linked folders are not
// entered, and other entries (pipes, sockets, devices) not read: each is
// named with the reason. Each folder or entry that cannot be read is named
// with its reason and counted as a failure; the walk goes on with the rest.
// Folders wait in a list of their own rather than in a chain of open
// iterators, so that a deep tree takes memory for its paths only.
void WalkFolder(const fs::path& Top, std::vector<fs::path>& Files, Gathered& G, std::ostream& Err) {
    std::vector<fs::path> Folders{Top};
    while (!Folders.empty()) {
        const fs::path Folder = std::move(Folders.back());
        Folders.pop_back();
        std::error_code Error;
        fs::directory_iterator Entries(Folder, Error);
        for (; !Error && Entries != fs::directory_iterator(); Entries.increment(Error)) {
            const fs::directory_entry& Entry = *Entries;
            std::error_code TypeError;
            const bool Link = Entry.is_symlink(TypeError);
            if (Entry.is_directory(TypeError) && !Link) {
                Folders.push_back(Entry.path());
                continue;
            }
            const fs::file_status Status = Entry.status(TypeError);
            if (TypeError && Status.type() != fs::file_type::not_found) {
                Report(Entry.path().string(), "cannot read the entry: " + TypeError.message(), Err);
                ++G.Failures;
            } else if (fs::is_regular_file(Status)) {
                Files.push_back(Entry.path());
            } else if (fs::is_directory(Status)) {
                Skipped(Entry.path().string(), "a link to a folder, not followed", Err);
            } else {
                Skipped(Entry.path().string(),
                        Status.type() == fs::file_type::not_found ? "a link to nothing"
                                                                  : "not a regular file",
                        Err);
            }
        }
        if (Error) {
            Report(Folder.string(), "cannot read the folder: " + Error.message(), Err);
            ++G.Failures;
        }
    }
}

// Where a file found below Folder goes below Mirror: its path below the folder.
fs::path MirrorOf(const fs::path& File, const fs::path& Folder, const fs::path& Mirror) {
    fs::path Under = Mirror;
    for (const fs::path& Part : File.lexically_relative(Folder))
        if (Part != ".")
            Under /= SafeFileName(Part.string());
    return Under;
}

// Every kit file below the folder and in the disc images there, in order of
// their paths; each listing's place below Mirror is the file's path below
// the folder.
void AddFolder(const std::string& Folder, const fs::path& Mirror, const Options& Opts, Gathered& G,
               std::istream& In, std::ostream& Err) {
    std::vector<fs::path> Files;
    WalkFolder(Folder, Files, G, Err);
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files) {
        const fs::path Under = MirrorOf(File, Folder, Mirror);
        try {
            AddFolderFile(File, Under, Opts, G, In, Err);
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
}

void AddImageEntry(const disk::ImageRef& Ref, Gathered& G, std::istream& In, std::ostream& Err) {
    const auto Layout = disk::ImageLayoutOf(Ref.Image);
    const auto Image = LoadImage(Ref.Image, *Layout, In);
    const disk::CatalogueEntry* Entry = disk::FindEntry(Image->Catalogue, Ref.Name, Ref.Side);
    if (!Entry) {
        ReportProblems(*Image, Err);
        throw FileError(Ref.Image, "no file " + Quoted(Ref.Name) +
                                       (Ref.Side >= 0 ? " on side " + std::to_string(Ref.Side)
                                                      : std::string()) +
                                       " in the catalogue");
    }
    G.Failures += ReportProblems(*Image, Err, Entry->Side, Entry->Index) > 0 ? 1 : 0;
    G.Items.push_back(EntryItem(Image, *Entry, true, {}));
}

// Expands one operand. Whole: folders and disc images stand for the files in
// them (batch commands); otherwise a folder is read as a file and fails, and
// a whole disc image is a usage error. Throws FileError when it cannot be
// read at all.
void AddOperand(const std::string& Arg, const Options& Opts, bool Whole, Gathered& G,
                std::istream& In, std::ostream& Err) {
    if (Arg == "-") {
        Item It;
        It.Shown = StandardInputName;
        It.Path = "-";
        It.Named = true;
        It.Mirror = "stdin";
        G.Items.push_back(std::move(It));
        return;
    }
    if (const auto Ref = SplitImageRef(Arg)) {
        AddImageEntry(*Ref, G, In, Err);
        return;
    }
    std::error_code Error;
    if (Whole && fs::is_directory(Arg, Error)) {
        AddFolder(Arg, OperandName(Arg), Opts, G, In, Err);
        return;
    }
    if (const auto Layout = disk::ImageLayoutOf(Arg)) {
        if (!Whole)
            throw UsageError(Arg + ": a disc image: see its files with vo ls " + Arg +
                             ", list one with " + Arg + ":NAME, or all with --out-dir DIR");
        AddImage(LoadImage(Arg, *Layout, In), OperandName(Arg), G, Err);
        return;
    }
    G.Items.push_back(HostItem(Arg, Opts, true, OperandName(Arg)));
}

std::optional<FileKind> AsOption(const ParsedArgs& Args) {
    if (!Args.Has("--as"))
        return std::nullopt;
    const std::string AsName = Args.Value("--as");
    if (const auto Kind = KindFromAsName(AsName))
        return Kind;
    throw UsageError("--as takes " + std::string(AcceptedAsNames) + ", not " + Quoted(AsName));
}

Options ReadOptions(const ParsedArgs& Args) {
    Options Opts;
    Opts.Inf = Args.Has("--inf");
    Opts.Raw = Args.Has("--raw");
    Opts.Offsets = Args.Has("--offsets");
    Opts.As = AsOption(Args);
    const auto Dashes = std::count(Args.Operands.begin(), Args.Operands.end(), "-");
    if (Dashes > 1)
        throw UsageError("standard input (\"-\") can be read only once");
    if (Dashes > 0 && !Opts.As)
        throw UsageError("reading standard input (\"-\") needs --as " +
                         std::string(AcceptedAsNames));
    return Opts;
}

// Expands every operand; a failure is reported and the rest go on. An
// operand that stands for no kit file at all counts as a failure: a run over
// nothing must not look like a run that went well.
Gathered Gather(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Err) {
    Gathered G;
    for (const std::string& Arg : Args.Operands) {
        const std::size_t ItemsBefore = G.Items.size();
        const int FailuresBefore = G.Failures;
        try {
            AddOperand(Arg, Opts, true, G, In, Err);
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
        if (G.Items.size() == ItemsBefore && G.Failures == FailuresBefore) {
            Report(Arg, "holds no kit file: nothing to do", Err);
            ++G.Failures;
        }
    }
    return G;
}

// ---------------------------------------------------------------------------
// Reading, telling and decoding one file

VOByteArray Load(const Item& It, std::istream& In, ImageBytes& Images) {
    if (It.Image) {
        if (It.Entry.OutsideImage)
            throw FileError(It.Shown, "not read: its catalogue entry places its data outside "
                                      "the image");
        return disk::ReadEntryData(Images.Of(*It.Image), It.Image->Layout, It.Entry);
    }
    return ReadInput(It.Path, In);
}

std::string CannotTell(const Item& It) {
    const std::string_view Name = It.WholeName ? It.KindName : FileNamePart(It.KindName);
    return "cannot tell its kind: its name " + Quoted(Name) + " begins with none of " +
           std::string(AcceptedPrefixes) + "; give the kind with --as " +
           std::string(AcceptedAsNames);
}

// The kind, or nothing when the name does not tell it.
std::optional<FileKind> KindOf(const Item& It, const Options& Opts) {
    if (It.Named && Opts.As)
        return Opts.As;
    return NameKind(It);
}

struct KnownFile {
    VOByteArray Data;
    FileKind Kind;
};

// A file of a collection with its kind; a file whose kind cannot be told
// fails like one that cannot be read.
KnownFile LoadKnown(const Item& It, const Options& Opts, std::istream& In, ImageBytes& Images,
                    std::ostream& Err) {
    const auto Kind = KindOf(It, Opts);
    if (!Kind)
        throw FileError(It.Shown, CannotTell(It));
    VOByteArray Data = Load(It, In, Images);
    WarnIfUnlikeKind(It.Shown, Data, *Kind, Err);
    return {std::move(Data), *Kind};
}

// The object file variant told by the handler addresses of a file whose name
// tells no kind, said on Err; nothing when they do not tell it.
std::optional<FileKind> KindFromHandlers(const Item& It, const VOByteArray& Data,
                                         std::ostream& Err) {
    const std::optional<FileKind> Found = ObjectKindFromHandlers(Data);
    if (!Found)
        return std::nullopt;
    const FileKind Kind = *Found;
    const Variant Fits = VariantOf(Kind);
    const int Handlers = CheckHeader(Data, Fits).Handlers;
    Report(It.Shown,
           "its name tells no kind; read as an " + std::string(Describe(Kind)) + ", since " +
               (Handlers == 1 ? std::string("its one handler points")
                              : "all its " + std::to_string(Handlers) + " handlers point") +
               " into its code only when it is loaded at 0x" +
               Hex(LoadBase(VariantNumber(Fits)), 4) + " (--as " + std::string(AsNameOf(Kind)) +
               " says so)",
           Err);
    return Kind;
}

using TextSink = std::function<void(std::string_view)>;

// What vo says beside an object file's listing: each warning, up to a
// number of them.
void ReportListingWarnings(std::string_view Name, const std::vector<ListingWarning>& Warnings,
                           std::ostream& Err) {
    constexpr std::size_t MostShown = 20;
    for (std::size_t k = 0; k < Warnings.size() && k < MostShown; ++k)
        Warn(Name, Warnings[k].Text, Err);
    if (Warnings.size() > MostShown)
        Warn(Name, "and " + std::to_string(Warnings.size() - MostShown) + " more such warnings",
             Err);
}

// The listing of a file as text, every line ended by a line feed, handed to
// Write a piece at a time; warnings about an object file's listing go to
// Err. A tidied listing that the tidy step refuses is refused before
// anything is written.
void DecodeText(std::string_view Name, const VOByteArray& Data, FileKind Kind, const Options& Opts,
                const TextSink& Write, std::ostream& Err) {
    const std::uint8_t Variant = VariantNumber(VariantOf(Kind));
    if (IsTokenFile(Kind)) {
        DetokeniseText(Data, Write);
        return;
    }
    const ObjectListing Listed =
        WriteObjectListing(Data, Variant, {.Tidy = !Opts.Raw, .Offsets = Opts.Offsets}, Write);
    if (!Listed.NotTidied.empty())
        throw FileError(Name, Listed.NotTidied);
    ReportListingWarnings(Name, Listed.Warnings, Err);
}

std::span<const std::uint8_t> AsBytes(std::string_view Text) {
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// Where the listing of vo list goes: standard output, or with -o a file
// written whole or not at all.
void WriteListing(std::string_view Name, const VOByteArray& Data, FileKind Kind,
                  const Options& Opts, const std::string& Target, std::ostream& Out,
                  std::ostream& Err) {
    if (Target != "-") {
        OutputFile File = OutputFile::Open(Target);
        DecodeText(
            Name, Data, Kind, Opts, [&](std::string_view Text) { File.Write(Text); }, Err);
        File.Commit();
        return;
    }
    DecodeText(
        Name, Data, Kind, Opts,
        [&](std::string_view Text) {
            Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
            if (!Out)
                throw FileError(StandardOutputName, "cannot write");
        },
        Err);
    Out.flush();
    if (!Out)
        throw FileError(StandardOutputName, "cannot write");
}

// The folder a listing goes to under --out-dir: each part of Mirror but the
// last a folder inside the one before, created when missing and never
// followed when a link.
std::unique_ptr<OutputFolder> FolderFor(const OutputFolder& Top, const fs::path& Mirror) {
    std::unique_ptr<OutputFolder> Folder;
    for (const fs::path& Part : Mirror.parent_path())
        Folder = std::make_unique<OutputFolder>(Folder ? *Folder : Top, Part.string());
    return Folder;
}

// The output files of --out-dir: each in the folder its mirrored path names
// below DIR, and never two of one run in the same place.
class MirroredFiles {
  public:
    explicit MirroredFiles(const std::string& Folder) : Top(Folder) {}

    // Writes the file Mirror below the folder, its bytes given by Fill.
    // Throws FileError naming From when a file of this run is already there.
    void Write(const fs::path& Mirror, const std::string& From,
               const std::function<void(OutputFile&)>& Fill) {
        const std::string Target = (fs::path(Top.Path()) / Mirror).string();
        if (const auto Before = Written.find(Target); Before != Written.end())
            throw FileError(From, "not written: " + Target + " was already written from " +
                                      Before->second);
        const auto Folder = FolderFor(Top, Mirror);
        OutputFile File = OutputFile::OpenIn(Folder ? *Folder : Top, Mirror.filename().string());
        Fill(File);
        File.Commit();
        Written.emplace(Target, From);
    }

  private:
    OutputFolder Top;
    std::map<std::string, std::string> Written; // output file, from what
};

int ListOne(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Out,
            std::ostream& Err) {
    Gathered G;
    AddOperand(Args.Operands[0], Opts, false, G, In, Err);
    const Item& It = G.Items.at(0);
    auto Kind = KindOf(It, Opts);
    ImageBytes Images;
    const VOByteArray Data = Load(It, In, Images);
    if (!Opts.As && !Data.empty() && LooksLikeText(Data))
        throw UsageError(It.Shown + ": a listing (text), not a token or object file: vo tokenise " +
                         It.Shown + " -o T.NAME writes it as a token file");
    if (!Kind)
        Kind = KindFromHandlers(It, Data, Err);
    if (!Kind)
        throw UsageError(It.Shown + ": " + CannotTell(It));
    WarnIfUnlikeKind(It.Shown, Data, *Kind, Err);
    // The memory the tidy step surely takes is made present at once.
    if (!IsTokenFile(*Kind) && !Opts.Raw)
        PrepareWorkingMemory(TidyWorkingMemory(Data.size()));
    WriteListing(It.Shown, Data, *Kind, Opts, Args.Value("-o", "-"), Out, Err);
    return G.Failures > 0 ? 1 : 0;
}

int ListIntoFolder(const ParsedArgs& Args, const Options& Opts, std::istream& In,
                   std::ostream& Err) {
    MirroredFiles Outputs(Args.Value("--out-dir"));
    Gathered G = Gather(Args, Opts, In, Err);
    ImageBytes Images;
    for (const Item& It : G.Items) {
        try {
            // Named apart: a lambda may not take a structured binding (clang 14).
            const KnownFile Loaded = LoadKnown(It, Opts, In, Images, Err);
            const VOByteArray& Data = Loaded.Data;
            const FileKind Kind = Loaded.Kind;
            fs::path Mirror = It.Mirror;
            Mirror += ".txt";
            Outputs.Write(Mirror, It.Shown, [&](OutputFile& File) {
                DecodeText(
                    It.Shown, Data, Kind, Opts, [&](std::string_view Text) { File.Write(Text); },
                    Err);
            });
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
    return G.Failures > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Round-trip reports

std::string DescribeRun(const check::Difference& D) {
    if (check::IsInsertion(D.Why))
        return "0x" + Hex(static_cast<std::uint32_t>(D.Offset), 4) + " (" +
               std::to_string(D.Length) + (D.Length == 1 ? " byte" : " bytes") + " added)";
    std::string Range = "0x" + Hex(static_cast<std::uint32_t>(D.Offset), 4);
    if (D.Length > 1)
        Range += "-0x" + Hex(static_cast<std::uint32_t>(D.Offset + D.Length - 1), 4);
    return Range + " (" + std::to_string(D.Length) + (D.Length == 1 ? " byte" : " bytes") + ")";
}

// The control-flow part of an object file's report: whether its tidied
// listing keeps the control flow of its code, and which handlers needed
// explicit jumps for it. Token files have no such part. Returns whether the
// listing keeps the flow.
bool ReportFlow(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    if (IsTokenFile(Kind))
        return true;
    const std::uint8_t Variant = VariantNumber(VariantOf(Kind));
    for (const ListingWarning& W : HandlersOutOfOrder(Data, Variant))
        Out << Escaped(It.Shown) << ": " << W.Text << "\n";
    if (const std::optional<std::string> Why = TidyRefused(Data, Variant)) {
        Out << Escaped(It.Shown) << ": its tidied listing is not checked: " << *Why << "\n";
        return false;
    }
    const ObjectFlow Flow = CheckObjectFlow(Data, Variant);
    if (!Flow.Verdict.Kept()) {
        Out << Escaped(It.Shown)
            << ": its tidied listing does not keep the control flow of the code\n";
        for (const tidy::FlowParting& P : Flow.Verdict.Partings)
            Out << "  " << Escaped(tidy::Describe(P)) << "\n";
        return false;
    }
    Out << Escaped(It.Shown) << ": its tidied listing keeps the control flow of the code";
    if (Flow.Explicit.empty()) {
        Out << "\n";
        return true;
    }
    Out << ", with explicit jumps in " << Flow.Explicit.size() << " of " << Flow.Verdict.Handlers
        << (Flow.Verdict.Handlers == 1 ? " handler" : " handlers")
        << " whose blocks would have parted from it:\n";
    for (const tidy::FlowParting& P : Flow.Explicit)
        Out << "  " << Escaped(tidy::Describe(P)) << "\n";
    return true;
}

// The round trip's part of a file's report: a first line "FILE: verdict",
// then a line for each run of bytes that changes. Returns whether the file
// survives.
bool ReportRoundTrip(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    const bool Token = IsTokenFile(Kind);
    const check::Verdict V = Token ? check::CheckTokenFile(Data)
                                   : check::CheckObjectFile(Data, VariantNumber(VariantOf(Kind)));
    const std::string Trip =
        Token ? "written back from its listing"
              : std::string("converted to the ") +
                    (VariantOf(Kind) == Variant::Base ? "e variant" : "base variant") + " and back";
    if (V.Survives) {
        Out << Escaped(It.Shown) << ": survives being " << Trip << "\n";
        return true;
    }
    Out << Escaped(It.Shown) << ": changes when " << Trip << " (" << Data.size() << " bytes, "
        << V.RewrittenSize << " after)\n";
    for (const check::Difference& D : V.Differences)
        Out << "  " << DescribeRun(D) << ": " << check::Describe(D.Why) << "\n";
    if (V.RunsLeftOut > 0)
        Out << "  and " << V.RunsLeftOut << " more runs of changed bytes\n";
    return false;
}

// The findings of a listing as lines of a report, "FILE: WHAT line N: TEXT".
void ReportFindings(const std::string& Shown, std::string_view What,
                    const std::vector<TokeniseFinding>& Found, std::ostream& Out) {
    for (const TokeniseFinding& F : Found)
        Out << Escaped(Shown) << ": " << What << "line " << F.Line << ": " << Escaped(F.Text)
            << "\n";
}

// A token file's listing, written back, loses what the tokeniser's findings
// name (fewer than 32 sections, a keyword stored as plain characters that
// is misspelt): they are listed after the round trip's lines. They tell why
// a file changes, and do not fail it of themselves. The listing is read a
// piece at a time, as vo list writes it.
bool ReportTokenFindings(const Item& It, FileKind Kind, const VOByteArray& Data,
                         std::ostream& Out) {
    if (!IsTokenFile(Kind))
        return true;
    TokeniseChecker Checker;
    std::string Pending;
    DetokeniseText(Data, [&](std::string_view Piece) {
        for (std::size_t End; (End = Piece.find('\n')) != std::string_view::npos;) {
            Pending += Piece.substr(0, End);
            Checker.AddLine(Pending);
            Pending.clear();
            Piece.remove_prefix(End + 1);
        }
        Pending += Piece;
    });
    ReportFindings(It.Shown, "its listing, ", Checker.Finish(), Out);
    return true;
}

// vo check of a listing named on the command line: does writing it as a
// token file lose or change anything?
bool ReportListing(const Item& It, const VOByteArray& Text, std::ostream& Out) {
    const std::vector<TokeniseFinding> Found = FindTokeniseLosses(
        std::string_view(reinterpret_cast<const char*>(Text.data()), Text.size()));
    if (Found.empty()) {
        Out << Escaped(It.Shown) << ": a listing: written as a token file, it keeps every line\n";
        return true;
    }
    Out << Escaped(It.Shown) << ": a listing: written as a token file, it loses text or changes ("
        << Found.size() << (Found.size() == 1 ? " finding" : " findings") << ")\n";
    for (const TokeniseFinding& F : Found)
        Out << "  line " << F.Line << ": " << Escaped(F.Text) << "\n";
    return false;
}

// One check of vo check: writes its lines of a file's report and returns
// whether the file passes. A file's report is the lines of every check in
// turn; a new check is one more row here.
using FileCheck = bool (*)(const Item& It, FileKind Kind, const VOByteArray& Data,
                           std::ostream& Out);
constexpr FileCheck FileChecks[] = {ReportFlow, ReportRoundTrip, ReportTokenFindings};

// Runs every check on the file; whether it passes them all.
bool ReportChecks(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    bool Passes = true;
    for (const FileCheck Check : FileChecks)
        Passes = Check(It, Kind, Data, Out) && Passes;
    return Passes;
}

disk::ImageLayout LayoutOf(const std::string& Path, const ParsedArgs& Args) {
    if (Args.Has("--as")) {
        const std::string Name = Args.Value("--as");
        if (Name == "ssd")
            return disk::ImageLayout::SingleSided;
        if (Name == "dsd")
            return disk::ImageLayout::DoubleSided;
        throw UsageError("--as takes ssd or dsd, not " + Quoted(Name));
    }
    if (const auto Layout = disk::ImageLayoutOf(Path))
        return *Layout;
    throw UsageError(Path == "-"
                         ? std::string("reading standard input (\"-\") needs --as ssd or dsd")
                         : Path + ": not a disc image: its name ends in neither .ssd nor "
                                  ".dsd; give the layout with --as ssd or dsd");
}

} // namespace

int RunListFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    if (Args.Has("--out-dir")) {
        if (Args.Has("-o"))
            throw UsageError("-o and --out-dir do not go together: --out-dir names the folder "
                             "every listing is written to");
        return ListIntoFolder(Args, Opts, In, Err);
    }
    if (Args.Operands.size() != 1)
        throw UsageError("unexpected argument " + Quoted(Args.Operands[1]) +
                         ": several files are listed with --out-dir DIR");
    return ListOne(Args, Opts, In, Out, Err);
}

int RunListCatalogue(const ParsedArgs& Args, std::istream& In, std::ostream& Out,
                     std::ostream& Err) {
    const std::string& Path = Args.Operands.at(0);
    const auto Image = LoadImage(Path, LayoutOf(Path, Args), In);
    const disk::Catalogue& Cat = Image->Catalogue;
    std::string Text;
    for (std::size_t Side = 0; Side < Cat.Sides.size(); ++Side) {
        const disk::SideCatalogue& Header = Cat.Sides[Side];
        const std::string Title = Escaped(Header.Title);
        Text += (Side > 0 ? "\n" : "") + std::string("Side ") + std::to_string(Side) + ": \"" +
                Title + "\", " + std::to_string(Header.DiscSectors) + " sectors, boot option " +
                std::to_string(Header.BootOption) + "\n";
        Text += "Name        Length  Load    Exec    Sector\n";
        for (const disk::CatalogueEntry& Entry : Cat.Entries) {
            if (Entry.Side != static_cast<int>(Side))
                continue;
            std::string Name = Escaped(Entry.FullName());
            Name.resize(std::max<std::size_t>(Name.size(), 10), ' ');
            Text += Name + "  " + Hex(Entry.Length, 6) + "  " + Hex(Entry.Load, 6) + "  " +
                    Hex(Entry.Exec, 6) + "  " + Hex(Entry.StartSector, 3) +
                    (Entry.Locked ? "  locked" : "") + "\n";
        }
    }
    WriteOutput("-", AsBytes(Text), Out);
    return ReportProblems(*Image, Err) > 0 ? 1 : 0;
}

int RunCheck(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    Gathered G = Gather(Args, Opts, In, Err);
    bool AllSurvive = G.Failures == 0;
    ImageBytes Images;
    for (const Item& It : G.Items) {
        try {
            // A listing named on the command line is checked as the tokeniser
            // would write it.
            if (It.Named && !Opts.As && !NameKind(It)) {
                const VOByteArray Data = Load(It, In, Images);
                if (LooksLikeText(Data)) {
                    AllSurvive = ReportListing(It, Data, Out) && AllSurvive;
                    continue;
                }
            }
            const auto [Data, Kind] = LoadKnown(It, Opts, In, Images, Err);
            AllSurvive = ReportChecks(It, Kind, Data, Out) && AllSurvive;
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            AllSurvive = false;
        }
    }
    Out.flush();
    return AllSurvive && Out ? 0 : 1;
}

NamedFile ReadNamedFile(const std::string& Arg, std::istream& In, std::ostream& Err) {
    Gathered G;
    AddOperand(Arg, Options{}, false, G, In, Err);
    const Item& It = G.Items.at(0);
    ImageBytes Images;
    return {It.Shown, It.KindName, It.WholeName, Load(It, In, Images)};
}

std::optional<FileKind> KindOfName(const NamedFile& File) {
    return File.WholeName ? KindFromFileName(File.KindName) : KindFromName(File.KindName);
}

int RunConvertFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    if (Opts.As && !IsObjectFile(*Opts.As))
        throw UsageError("--as takes O or eO: only object files are converted");
    MirroredFiles Outputs(Args.Value("--out-dir"));
    Gathered G = Gather(Args, Opts, In, Err);
    ImageBytes Images;
    for (const Item& It : G.Items) {
        try {
            if (const auto Named = KindOf(It, Opts); Named && IsTokenFile(*Named)) {
                Skipped(It.Shown, "a token file; only object files are converted", Err);
                continue;
            }
            const auto [Data, Kind] = LoadKnown(It, Opts, In, Images, Err);
            VOByteArray Output;
            Convert(Output, Data, VariantNumber(VariantOf(Kind)));
            Outputs.Write(It.Mirror.parent_path() /
                              ProposedConvertedName(It.Mirror.filename().string(), VariantOf(Kind)),
                          It.Shown, [&](OutputFile& File) { File.Write(Output); });
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
    return G.Failures > 0 ? 1 : 0;
}

int RunTokeniseFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Err) {
    MirroredFiles Outputs(Args.Value("--out-dir"));
    // The listings: each operand, and every listing (*.txt) below a folder.
    struct Listed {
        std::string Arg; // the operand, or a file found below it
        fs::path Mirror; // where its token file goes, without the ".txt"
    };
    std::vector<Listed> Listings;
    Gathered G;
    for (const std::string& Arg : Args.Operands) {
        std::error_code Error;
        if (Arg != "-" && fs::is_directory(Arg, Error)) {
            std::vector<fs::path> Files;
            WalkFolder(Arg, Files, G, Err);
            std::sort(Files.begin(), Files.end());
            const std::size_t Before = Listings.size();
            for (const fs::path& File : Files)
                if (IsListingName(File.string()))
                    Listings.push_back({File.string(), MirrorOf(File, Arg, OperandName(Arg))});
            if (Listings.size() == Before) {
                Report(Arg, "holds no listing (*.txt): nothing to do", Err);
                ++G.Failures;
            }
            continue;
        }
        const auto Ref = SplitImageRef(Arg);
        if (!Ref && disk::ImageLayoutOf(Arg))
            throw UsageError(Arg + ": a disc image, which holds kit files, not listings: give "
                                   "the listings, or the folder they are in");
        Listings.push_back({Arg, Arg == "-" ? fs::path("stdin")
                                 : Ref      ? fs::path(SafeFileName(Ref->Name))
                                            : OperandName(Arg)});
    }
    for (const Listed& L : Listings) {
        try {
            const NamedFile Listing = ReadNamedFile(L.Arg, In, Err);
            const VOByteArray Output = TokeniseListing(Listing, Err);
            Outputs.Write(L.Mirror.parent_path() /
                              std::string(ListingSourceName(L.Mirror.filename().string())),
                          Listing.Shown, [&](OutputFile& File) { File.Write(Output); });
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
    return G.Failures > 0 ? 1 : 0;
}

VOByteArray TokeniseListing(const NamedFile& Listing, std::ostream& Err) {
    const std::string_view Text(reinterpret_cast<const char*>(Listing.Data.data()),
                                Listing.Data.size());
    // A file that is no text at all gets one warning, not one for each line.
    if (LooksLikeText(Listing.Data))
        WarnOfTokeniseLosses(Listing.Shown, FindTokeniseLosses(Text), Err);
    else
        WarnIfNotText(Listing.Shown, Listing.Data, Err);
    VOByteArray Output;
    if (TokeniseText(Output, Text) == 0)
        throw FileError(Listing.Shown, "holds no lines: there is nothing to tokenise");
    return Output;
}

} // namespace vo::cli

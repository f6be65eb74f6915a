// Commands over whole collections. Every FILE operand is first expanded into
// the kit files it stands for (a folder into the kit files below it and in
// the disc images there, a disc image into the kit files in its catalogue);
// each of those is then read, told by its name and decoded or checked on its
// own, so that one bad file never stops the others. Whatever an operand
// holds that is not taken is named on standard error with the reason.
#include "cli/Collections.h"

#include "check/RoundTrip.h"
#include "cli/FileIO.h"
#include "cli/Warnings.h"
#include "cli/WorkingMemory.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"
#include "disk/InfFile.h"
#include "objects/Decompile.h"
#include "objects/HeaderCheck.h"
#include "tokens/TokenFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
    char Text[16];
    std::snprintf(Text, sizeof Text, "%0*X", Digits, Value);
    return Text;
}

// "vo: FILE: REASON" for a failure that the command goes on past.
void Report(std::string_view File, std::string_view Reason, std::ostream& Err) {
    Err << "vo: " << File << ": " << Reason << "\n";
}

void Skipped(std::string_view File, std::string_view Why, std::ostream& Err) {
    Report(File, "skipped: " + std::string(Why), Err);
}

// ---------------------------------------------------------------------------
// Disc images

struct DiscImage {
    std::string Path;
    disk::ImageLayout Layout;
    VOByteArray Bytes;
    disk::Catalogue Catalogue;
};

std::shared_ptr<const DiscImage> LoadImage(const std::string& Path, disk::ImageLayout Layout,
                                           std::istream& In) {
    auto Image = std::make_shared<DiscImage>();
    Image->Path = Path == "-" ? std::string(StandardInputName) : Path;
    Image->Layout = Layout;
    Image->Bytes = ReadInput(Path, In);
    Image->Catalogue = disk::ReadCatalogue(Image->Bytes, Layout);
    return Image;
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
    std::string Shown;    // in messages: the path, "standard input", or IMAGE:D.NAME
    std::string KindName; // the name whose prefix tells the kind
    fs::path Mirror;      // where its listing goes under --out-dir, without ".txt"
    bool Named = false;   // named on the command line: --as applies
    std::string Path;     // a host file, or "-"
    std::shared_ptr<const DiscImage> Image;
    disk::CatalogueEntry Entry;
};

struct Options {
    std::optional<FileKind> As;
    bool Inf = false;
    bool Raw = false;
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

// The kind name of a host file: its file-name part, or with --inf the name
// in its sidecar PATH.inf when there is one.
std::string HostKindName(const std::string& Path, const Options& Opts) {
    if (Opts.Inf) {
        const std::string Sidecar = Path + ".inf";
        std::error_code Error;
        if (fs::is_regular_file(Sidecar, Error)) {
            const VOByteArray Text = ReadWholeFile(Sidecar);
            const auto Record = disk::ParseInf(
                std::string_view(reinterpret_cast<const char*>(Text.data()), Text.size()));
            if (!Record)
                throw FileError(Sidecar, "holds no file name");
            return disk::InfKindName(*Record);
        }
    }
    return std::string(FileNamePart(Path));
}

Item HostItem(const std::string& Path, const Options& Opts, bool Named, fs::path Mirror) {
    Item It;
    It.Shown = Path;
    It.Path = Path;
    It.Named = Named;
    It.KindName = HostKindName(Path, Opts);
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
        if (KindFromName(It.KindName))
            G.Items.push_back(std::move(It));
        else
            Skipped(It.Shown, "its name tells no kit kind", Err);
    }
}

// Why a file met in a folder is not taken, or nothing when it is a kit file.
std::optional<std::string> WhyNotTaken(const std::string& Path, const Item& It,
                                       const Options& Opts) {
    if (KindFromName(It.KindName))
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

// Every kit file below the folder and in the disc images there, in order of
// their paths; each listing's place below Mirror is the file's path below
// the folder.
void AddFolder(const std::string& Folder, const fs::path& Mirror, const Options& Opts, Gathered& G,
               std::istream& In, std::ostream& Err) {
    std::vector<fs::path> Files;
    std::error_code Error;
    fs::recursive_directory_iterator Walk(Folder, Error);
    for (; !Error && Walk != fs::recursive_directory_iterator(); Walk.increment(Error)) {
        std::error_code TypeError;
        if (Walk->is_regular_file(TypeError))
            Files.push_back(Walk->path());
        else if (!Walk->is_directory(TypeError))
            Skipped(Walk->path().string(), "not a regular file", Err);
    }
    if (Error) {
        Report(Folder, "cannot read the folder: " + Error.message(), Err);
        ++G.Failures;
    }
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files) {
        fs::path Under = Mirror;
        for (const fs::path& Part : File.lexically_relative(Folder))
            if (Part != ".")
                Under /= SafeFileName(Part.string());
        try {
            AddFolderFile(File, Under, Opts, G, In, Err);
        } catch (const FileError& Failure) {
            Err << "vo: " << Failure.what() << "\n";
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
            Err << "vo: " << Failure.what() << "\n";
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

VOByteArray Load(const Item& It, std::istream& In) {
    if (It.Image)
        return disk::ReadEntryData(It.Image->Bytes, It.Image->Layout, It.Entry);
    return ReadInput(It.Path, In);
}

std::string CannotTell(const Item& It) {
    return "cannot tell its kind: its name " + Quoted(It.KindName) + " begins with none of " +
           std::string(AcceptedPrefixes) + "; give the kind with --as " +
           std::string(AcceptedAsNames);
}

// The kind, or nothing when the name does not tell it.
std::optional<FileKind> KindOf(const Item& It, const Options& Opts) {
    if (It.Named && Opts.As)
        return Opts.As;
    return KindFromName(It.KindName);
}

struct KnownFile {
    VOByteArray Data;
    FileKind Kind;
};

// A file of a collection with its kind; a file whose kind cannot be told
// fails like one that cannot be read.
KnownFile LoadKnown(const Item& It, const Options& Opts, std::istream& In, std::ostream& Err) {
    const auto Kind = KindOf(It, Opts);
    if (!Kind)
        throw FileError(It.Shown, CannotTell(It));
    VOByteArray Data = Load(It, In);
    WarnIfUnlikeKind(It.Shown, Data, *Kind, Err);
    return {std::move(Data), *Kind};
}

// The object file variant told by the handler addresses of a file whose name
// tells no kind, said on Err; nothing when they do not tell it.
std::optional<FileKind> KindFromHandlers(const Item& It, const VOByteArray& Data,
                                         std::ostream& Err) {
    if (Data.size() < ObjectHeaderSize)
        return std::nullopt;
    const auto Fits = VariantFromHandlers(Data);
    if (!Fits)
        return std::nullopt;
    const FileKind Kind = ObjectKindOf(*Fits);
    const int Handlers = CheckHeader(Data, *Fits).Handlers;
    Report(It.Shown,
           "its name tells no kind; read as an " + std::string(Describe(Kind)) + ", since " +
               (Handlers == 1 ? std::string("its one handler points")
                              : "all its " + std::to_string(Handlers) + " handlers point") +
               " into its code only when it is loaded at 0x" +
               Hex(LoadBase(VariantNumber(*Fits)), 4) + " (--as " + std::string(AsNameOf(Kind)) +
               " says so)",
           Err);
    return Kind;
}

// About the most heap that decoding a file of Size bytes takes: a tidied
// object listing needs some 45 bytes for every byte of the file.
std::size_t WorkingMemoryFor(std::size_t Size, FileKind Kind, bool Raw) {
    return Size * (IsTokenFile(Kind) ? 16 : Raw ? 24 : 48);
}

// The listing of a file as text, every line ended by a line feed.
std::string DecodeText(const VOByteArray& Data, FileKind Kind, bool Raw) {
    return IsTokenFile(Kind) ? WriteListingText(Detokenise(Data))
                             : DecompileText(Data, VariantNumber(VariantOf(Kind)), !Raw);
}

std::span<const std::uint8_t> AsBytes(std::string_view Text) {
    return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

int ListOne(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Out,
            std::ostream& Err) {
    Gathered G;
    AddOperand(Args.Operands[0], Opts, false, G, In, Err);
    const Item& It = G.Items.at(0);
    auto Kind = KindOf(It, Opts);
    const VOByteArray Data = Load(It, In);
    if (!Kind)
        Kind = KindFromHandlers(It, Data, Err);
    if (!Kind)
        throw UsageError(It.Shown + ": " + CannotTell(It));
    WarnIfUnlikeKind(It.Shown, Data, *Kind, Err);
    PrepareWorkingMemory(WorkingMemoryFor(Data.size(), *Kind, Opts.Raw));
    const std::string Text = DecodeText(Data, *Kind, Opts.Raw);
    WriteOutput(Args.Value("-o", "-"), AsBytes(Text), Out);
    return G.Failures > 0 ? 1 : 0;
}

int ListIntoFolder(const ParsedArgs& Args, const Options& Opts, std::istream& In,
                   std::ostream& Err) {
    const fs::path Folder = Args.Value("--out-dir");
    std::error_code Error;
    fs::create_directories(Folder, Error);
    if (Error || !fs::is_directory(Folder))
        throw FileError(Folder.string(),
                        "cannot create the folder: " + (Error ? Error.message() : "not a folder"));
    Gathered G = Gather(Args, Opts, In, Err);
    std::map<std::string, std::string> Written; // output file, from what
    for (const Item& It : G.Items) {
        try {
            const auto [Data, Kind] = LoadKnown(It, Opts, In, Err);
            fs::path Target = Folder / It.Mirror;
            Target += ".txt";
            if (const auto Before = Written.find(Target.string()); Before != Written.end())
                throw FileError(It.Shown, "not written: " + Target.string() +
                                              " was already written from " + Before->second);
            const std::string Text = DecodeText(Data, Kind, Opts.Raw);
            fs::create_directories(Target.parent_path(), Error);
            if (Error)
                throw FileError(Target.parent_path().string(),
                                "cannot create the folder: " + Error.message());
            WriteFileAtomically(Target.string(), AsBytes(Text));
            Written.emplace(Target.string(), It.Shown);
        } catch (const FileError& Failure) {
            Err << "vo: " << Failure.what() << "\n";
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

// The report of one file: a first line "FILE: verdict", then a line for each
// run of bytes that changes. Returns whether the file survives.
bool ReportVerdict(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    const bool Token = IsTokenFile(Kind);
    const check::Verdict V = Token ? check::CheckTokenFile(Data)
                                   : check::CheckObjectFile(Data, VariantNumber(VariantOf(Kind)));
    const std::string Trip =
        Token ? "written back from its listing"
              : std::string("converted to the ") +
                    (VariantOf(Kind) == Variant::Base ? "e variant" : "base variant") + " and back";
    if (V.Survives) {
        Out << It.Shown << ": survives being " << Trip << "\n";
        return true;
    }
    Out << It.Shown << ": changes when " << Trip << " (" << Data.size() << " bytes, "
        << V.RewrittenSize << " after)\n";
    for (const check::Difference& D : V.Differences)
        Out << "  " << DescribeRun(D) << ": " << check::Describe(D.Why) << "\n";
    return false;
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
        std::string Title;
        for (const char c : Header.Title)
            Title += c >= 32 && c <= 126 ? c : '?';
        Text += (Side > 0 ? "\n" : "") + std::string("Side ") + std::to_string(Side) + ": \"" +
                Title + "\", " + std::to_string(Header.DiscSectors) + " sectors, boot option " +
                std::to_string(Header.BootOption) + "\n";
        Text += "Name        Length  Load    Exec    Sector\n";
        for (const disk::CatalogueEntry& Entry : Cat.Entries) {
            if (Entry.Side != static_cast<int>(Side))
                continue;
            std::string Name;
            for (const char c : Entry.FullName())
                Name += c >= 32 && c <= 126 ? c : '?';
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
    for (const Item& It : G.Items) {
        try {
            const auto [Data, Kind] = LoadKnown(It, Opts, In, Err);
            AllSurvive = ReportVerdict(It, Kind, Data, Out) && AllSurvive;
        } catch (const FileError& Failure) {
            Err << "vo: " << Failure.what() << "\n";
            AllSurvive = false;
        }
    }
    Out.flush();
    return AllSurvive && Out ? 0 : 1;
}

} // namespace vo::cli

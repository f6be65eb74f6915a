// Commands over whole collections. Every FILE operand is first expanded into
// the kit files it stands for (a folder into the kit files below it, a disc
// image into the kit files in its catalogue); each of those is then read,
// told by its name and decoded or checked on its own, so that one bad file
// never stops the others.
#include "cli/Collections.h"

#include "check/ControlFlow.h"
#include "check/RoundTrip.h"
#include "cli/FileIO.h"
#include "common/ListingText.h"
#include "cli/WorkingMemory.h"
#include "common/KitFiles.h"
#include "disk/Catalogue.h"
#include "disk/ImageRef.h"
#include "disk/InfFile.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <iterator>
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

// ---------------------------------------------------------------------------
// Disc images

struct DiscImage {
    std::string Path;
    disk::ImageLayout Layout;
    VOByteArray Bytes;
    disk::Catalogue Catalogue;
};

std::shared_ptr<const DiscImage> LoadImage(const std::string& Path, disk::ImageLayout Layout) {
    auto Image = std::make_shared<DiscImage>();
    Image->Path = Path;
    Image->Layout = Layout;
    Image->Bytes = ReadWholeFile(Path);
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
        Err << "vo: " << Image.Path << ": " << Problem.Text << "\n";
        ++Count;
    }
    return Count;
}

// ---------------------------------------------------------------------------
// The files an operand stands for

struct Item {
    std::string Shown;      // in messages: the path, "-", or IMAGE:D.NAME
    std::string KindName;   // the name whose prefix tells the kind
    std::string OutputName; // DIR/OutputName.txt
    bool Named = false;     // named on the command line: --as applies
    std::string Path;       // a host file, or "-"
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
    return Safe.empty() ? "_" : Safe;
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
                throw FileError("the sidecar " + Quoted(Sidecar) + " holds no file name");
            return disk::InfKindName(*Record);
        }
    }
    return std::string(FileNamePart(Path));
}

Item HostItem(const std::string& Path, const Options& Opts, bool Named) {
    Item It;
    It.Shown = Path;
    It.Path = Path;
    It.Named = Named;
    It.KindName = HostKindName(Path, Opts);
    It.OutputName = SafeFileName(FileNamePart(Path));
    return It;
}

Item EntryItem(const std::shared_ptr<const DiscImage>& Image, const disk::CatalogueEntry& Entry,
               bool Named) {
    Item It;
    It.Image = Image;
    It.Entry = Entry;
    It.Named = Named;
    It.Shown = disk::ShowImageFile(Image->Path, Image->Layout, Entry);
    It.KindName = disk::KindName(Entry.Directory, Entry.Name);
    It.OutputName = SafeFileName(It.KindName);
    return It;
}

void AddFolder(const std::string& Folder, const Options& Opts, Gathered& G, std::ostream& Err) {
    std::vector<std::string> Paths;
    std::error_code Error;
    fs::recursive_directory_iterator Walk(Folder, Error);
    for (; !Error && Walk != fs::recursive_directory_iterator(); Walk.increment(Error)) {
        std::error_code TypeError;
        if (Walk->is_regular_file(TypeError))
            Paths.push_back(Walk->path().string());
    }
    if (Error) {
        Err << "vo: cannot walk the folder " << Quoted(Folder) << ": " << Error.message() << "\n";
        ++G.Failures;
    }
    std::sort(Paths.begin(), Paths.end());
    for (const std::string& Path : Paths) {
        // Sidecars and listings (ours among them: T.GAME.txt) are no kit files.
        if (Path.ends_with(".inf") || Path.ends_with(".txt"))
            continue;
        try {
            Item It = HostItem(Path, Opts, false);
            if (KindFromName(It.KindName))
                G.Items.push_back(std::move(It));
        } catch (const FileError& Failure) {
            Err << "vo: " << Failure.what() << "\n";
            ++G.Failures;
        }
    }
}

void AddImage(const std::string& Path, disk::ImageLayout Layout, Gathered& G, std::ostream& Err) {
    const auto Image = LoadImage(Path, Layout);
    G.Failures += ReportProblems(*Image, Err) > 0 ? 1 : 0;
    for (const disk::CatalogueEntry& Entry : Image->Catalogue.Entries)
        if (KindFromName(disk::KindName(Entry.Directory, Entry.Name)))
            G.Items.push_back(EntryItem(Image, Entry, false));
}

void AddImageEntry(const disk::ImageRef& Ref, Gathered& G, std::ostream& Err) {
    const auto Layout = disk::ImageLayoutOf(Ref.Image);
    const auto Image = LoadImage(Ref.Image, *Layout);
    const disk::CatalogueEntry* Entry = disk::FindEntry(Image->Catalogue, Ref.Name, Ref.Side);
    if (!Entry) {
        ReportProblems(*Image, Err);
        throw FileError(Ref.Image + ": no file " + Quoted(Ref.Name) +
                        (Ref.Side >= 0 ? " on side " + std::to_string(Ref.Side) : "") +
                        " in the catalogue");
    }
    G.Failures += ReportProblems(*Image, Err, Entry->Side, Entry->Index) > 0 ? 1 : 0;
    G.Items.push_back(EntryItem(Image, *Entry, true));
}

// Expands one operand. Whole: folders and disc images stand for the files in
// them (batch commands); otherwise a folder is read as a file and fails, and
// a whole disc image is a usage error. Throws FileError when it cannot be
// read at all.
void AddOperand(const std::string& Arg, const Options& Opts, bool Whole, Gathered& G,
                std::ostream& Err) {
    if (Arg == "-") {
        Item It;
        It.Shown = "-";
        It.Path = "-";
        It.Named = true;
        It.OutputName = "stdin";
        G.Items.push_back(std::move(It));
        return;
    }
    if (const auto Ref = SplitImageRef(Arg)) {
        AddImageEntry(*Ref, G, Err);
        return;
    }
    std::error_code Error;
    if (Whole && fs::is_directory(Arg, Error)) {
        AddFolder(Arg, Opts, G, Err);
        return;
    }
    if (const auto Layout = disk::ImageLayoutOf(Arg)) {
        if (!Whole)
            throw UsageError(Quoted(Arg) + " is a disc image: see its files with vo ls " + Arg +
                             ", list one with " + Arg + ":NAME, or all with --out-dir DIR");
        AddImage(Arg, *Layout, G, Err);
        return;
    }
    G.Items.push_back(HostItem(Arg, Opts, true));
}

Options ReadOptions(const ParsedArgs& Args) {
    Options Opts;
    Opts.Inf = Args.Has("--inf");
    Opts.Raw = Args.Has("--raw");
    if (Args.Has("--as")) {
        const std::string AsName = Args.Value("--as");
        Opts.As = KindFromAsName(AsName);
        if (!Opts.As)
            throw UsageError("--as takes " + std::string(AcceptedAsNames) + ", not " +
                             Quoted(AsName));
    }
    if (std::count(Args.Operands.begin(), Args.Operands.end(), "-") > 1)
        throw UsageError("standard input (\"-\") can be read only once");
    if (!Opts.As &&
        std::find(Args.Operands.begin(), Args.Operands.end(), "-") != Args.Operands.end())
        throw UsageError("reading standard input (\"-\") needs --as " +
                         std::string(AcceptedAsNames));
    return Opts;
}

// Expands every operand; a failure is reported and the rest go on.
Gathered Gather(const ParsedArgs& Args, const Options& Opts, std::ostream& Err) {
    Gathered G;
    for (const std::string& Arg : Args.Operands) {
        try {
            AddOperand(Arg, Opts, true, G, Err);
        } catch (const FileError& Failure) {
            Err << "vo: " << Failure.what() << "\n";
            ++G.Failures;
        }
    }
    return G;
}

// ---------------------------------------------------------------------------
// Reading, telling and decoding one file

VOByteArray ReadStream(std::istream& In) {
    VOByteArray Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    if (In.bad())
        throw FileError("Stream read error on standard input");
    return Bytes;
}

VOByteArray Load(const Item& It, std::istream& In) {
    if (It.Image)
        return disk::ReadEntryData(It.Image->Bytes, It.Image->Layout, It.Entry);
    if (It.Path == "-")
        return ReadStream(In);
    return ReadWholeFile(It.Path);
}

// The kind, or nothing with the reason in Why.
std::optional<FileKind> KindOf(const Item& It, const Options& Opts, std::string& Why) {
    if (It.Named && Opts.As)
        return Opts.As;
    if (const auto Kind = KindFromName(It.KindName))
        return Kind;
    Why = "cannot tell the kind of " + Quoted(It.Shown) + ": its name " + Quoted(It.KindName) +
          " begins with none of " + std::string(AcceptedPrefixes) + "; give the kind with --as " +
          std::string(AcceptedAsNames);
    return std::nullopt;
}

struct KnownFile {
    VOByteArray Data;
    FileKind Kind;
};

// A file of a collection with its kind; a file whose kind cannot be told
// fails like one that cannot be read.
KnownFile LoadKnown(const Item& It, const Options& Opts, std::istream& In) {
    VOByteArray Data = Load(It, In);
    std::string Why;
    const auto Kind = KindOf(It, Opts, Why);
    if (!Kind)
        throw FileError(Why);
    return {std::move(Data), *Kind};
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
    AddOperand(Args.Operands[0], Opts, false, G, Err);
    const Item& It = G.Items.at(0);
    std::string Why;
    const auto Kind = KindOf(It, Opts, Why);
    if (!Kind)
        throw UsageError(Why);
    const VOByteArray Data = Load(It, In);
    PrepareWorkingMemory(WorkingMemoryFor(Data.size(), *Kind, Opts.Raw));
    const std::string Text = DecodeText(Data, *Kind, Opts.Raw);
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    Out.flush();
    if (!Out)
        throw FileError("Stream write error on standard output");
    return G.Failures > 0 ? 1 : 0;
}

int ListIntoFolder(const ParsedArgs& Args, const Options& Opts, std::istream& In,
                   std::ostream& Err) {
    const fs::path Folder = Args.Value("--out-dir");
    std::error_code Error;
    fs::create_directories(Folder, Error);
    if (Error || !fs::is_directory(Folder))
        throw FileError("Unable to create folder " + Quoted(Folder.string()) + ": " +
                        (Error ? Error.message() : "not a folder"));
    Gathered G = Gather(Args, Opts, Err);
    std::map<std::string, std::string> Written; // output file, from what
    for (const Item& It : G.Items) {
        try {
            const auto [Data, Kind] = LoadKnown(It, Opts, In);
            const std::string Target = (Folder / (It.OutputName + ".txt")).string();
            if (const auto Before = Written.find(Target); Before != Written.end())
                throw FileError(Quoted(It.Shown) + " is not written: " + Quoted(Before->second) +
                                " was already written as " + Quoted(Target));
            const std::string Text = DecodeText(Data, Kind, Opts.Raw);
            WriteFileAtomically(Target, AsBytes(Text));
            Written.emplace(Target, It.Shown);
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

// Whether the tidied listing of an object file keeps the control flow of its
// code, and which handlers needed explicit jumps for it.
bool ReportFlow(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    const check::ObjectFlow Flow = check::CheckObjectFlow(Data, VariantNumber(VariantOf(Kind)));
    if (!Flow.Verdict.Kept()) {
        Out << It.Shown << ": its tidied listing does not keep the control flow of the code\n";
        for (const check::FlowParting& P : Flow.Verdict.Partings)
            Out << "  " << check::Describe(P) << "\n";
        return false;
    }
    Out << It.Shown << ": its tidied listing keeps the control flow of the code";
    if (Flow.Explicit.empty()) {
        Out << "\n";
        return true;
    }
    const std::size_t Count = Flow.Explicit.size();
    Out << ", with explicit jumps in " << Count << " of " << Flow.Verdict.Handlers
        << (Flow.Verdict.Handlers == 1 ? " handler" : " handlers")
        << " whose blocks would have parted from it:\n";
    for (const check::FlowParting& P : Flow.Explicit)
        Out << "  " << check::Describe(P) << "\n";
    return true;
}

bool ReportVerdict(const Item& It, FileKind Kind, const VOByteArray& Data, std::ostream& Out) {
    const bool Token = IsTokenFile(Kind);
    const bool FlowKept = Token || ReportFlow(It, Kind, Data, Out);
    const check::Verdict V = Token ? check::CheckTokenFile(Data)
                                   : check::CheckObjectFile(Data, VariantNumber(VariantOf(Kind)));
    const std::string Trip =
        Token ? "written back from its listing"
              : std::string("converted to the ") +
                    (VariantOf(Kind) == Variant::Base ? "e variant" : "base variant") + " and back";
    if (V.Survives) {
        Out << It.Shown << ": survives being " << Trip << "\n";
        return FlowKept;
    }
    Out << It.Shown << ": changes when " << Trip << " (" << Data.size() << " bytes, "
        << V.RewrittenSize << " after)\n";
    for (const check::Difference& D : V.Differences)
        Out << "  " << DescribeRun(D) << ": " << check::Describe(D.Why) << "\n";
    return false;
}

} // namespace

int RunListFiles(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    const Options Opts = ReadOptions(Args);
    if (Args.Has("--out-dir"))
        return ListIntoFolder(Args, Opts, In, Err);
    if (Args.Operands.size() != 1)
        throw UsageError("unexpected argument " + Quoted(Args.Operands[1]) +
                         ": several files are listed with --out-dir DIR");
    return ListOne(Args, Opts, In, Out, Err);
}

int RunListCatalogue(const ParsedArgs& Args, std::istream&, std::ostream& Out, std::ostream& Err) {
    const std::string& Path = Args.Operands.at(0);
    const auto Layout = disk::ImageLayoutOf(Path);
    if (!Layout)
        throw UsageError(Quoted(Path) +
                         " is not a disc image: its name ends in neither .ssd nor .dsd");
    const auto Image = LoadImage(Path, *Layout);
    const disk::Catalogue& Cat = Image->Catalogue;
    for (std::size_t Side = 0; Side < Cat.Sides.size(); ++Side) {
        const disk::SideCatalogue& Header = Cat.Sides[Side];
        std::string Title;
        for (const char c : Header.Title)
            Title += c >= 32 && c <= 126 ? c : '?';
        Out << (Side > 0 ? "\n" : "") << "Side " << Side << ": \"" << Title << "\", "
            << Header.DiscSectors << " sectors, boot option " << int(Header.BootOption) << "\n";
        Out << "Name        Length  Load    Exec    Sector\n";
        for (const disk::CatalogueEntry& Entry : Cat.Entries) {
            if (Entry.Side != static_cast<int>(Side))
                continue;
            std::string Name;
            for (const char c : Entry.FullName())
                Name += c >= 32 && c <= 126 ? c : '?';
            Name.resize(std::max<std::size_t>(Name.size(), 10), ' ');
            Out << Name << "  " << Hex(Entry.Length, 6) << "  " << Hex(Entry.Load, 6) << "  "
                << Hex(Entry.Exec, 6) << "  " << Hex(Entry.StartSector, 3)
                << (Entry.Locked ? "  locked" : "") << "\n";
        }
    }
    Out.flush();
    if (!Out)
        throw FileError("Stream write error on standard output");
    return ReportProblems(*Image, Err) > 0 ? 1 : 0;
}

int RunCheck(const ParsedArgs& Args, std::istream& In, std::ostream& Out, std::ostream& Err) {
    if (Args.Operands.empty())
        throw UsageError("missing FILE");
    const Options Opts = ReadOptions(Args);
    Gathered G = Gather(Args, Opts, Err);
    bool AllSurvive = G.Failures == 0;
    for (const Item& It : G.Items) {
        try {
            const auto [Data, Kind] = LoadKnown(It, Opts, In);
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

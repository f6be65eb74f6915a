// Expanding the operands of a command over a collection into the files they
// stand for, and reading each.
#include "cli/Operands.h"

#include "cli/Collections.h"
#include "cli/DiscPlace.h"
#include "cli/TerminalText.h"
#include "cli/Warnings.h"
#include "cli/WorkingMemory.h"
#include "common/Text.h"
#include "disk/DiscWrite.h"
#include "disk/InfFile.h"
#include "fileio/FileIO.h"
#include "objects/Decompile.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <system_error>
#include <utility>

namespace vo::cli {

namespace fs = std::filesystem;

std::string Quoted(std::string_view Text) {
    std::string Shown;
    Shown.reserve(Text.size() + 2);
    Shown += '"';
    Shown += Text;
    Shown += '"';
    return Shown;
}

// Digits must not be negative: the cast to std::size_t would turn -1 into the largest width there
// is.
std::string Hex(std::uint32_t Value, int Digits) {
    return HexText(Value, static_cast<std::size_t>(Digits));
}

void ReportFailure(std::ostream& Err, std::string_view Message) {
    // The line feed is added after Escaped has run, so it ends the line as a real line feed
    // whatever Message holds.
    Err << "vo: " + Escaped(Message) + "\n";
}

void Report(std::string_view File, std::string_view Reason, std::ostream& Err) {
    ReportFailure(Err, std::string(File) + ": " + std::string(Reason));
}

// Only prints. No failure is counted here, so an operand whose files are all skipped is left for
// Gather to count as one.
void Skipped(std::string_view File, std::string_view Why, std::ostream& Err) {
    Report(File, "skipped: " + std::string(Why), Err);
}

// ---------------------------------------------------------------------------
// Disc images

std::shared_ptr<const DiscImage> LoadImage(const std::string& Path, disk::ImageLayout Layout,
                                           std::istream& In) {
    FileStart Start;
    if (Path == "-") {
        Start.Bytes = ReadWholeStream(In, StandardInputName);
        Start.Size = Start.Bytes.size();
    } else {
        // A host file is read only where its layout puts the catalogue; ImageBytes::Of reads the
        // file again when the data of an entry is wanted.
        std::vector<FilePart> Parts;
        for (const disk::ImagePart& Part : disk::CatalogueParts(Layout))
            Parts.push_back({Part.Offset, Part.Size});
        Start = ReadFileParts(Path, Parts);
    }
    auto Image = std::make_shared<DiscImage>();
    Image->Path = Path == "-" ? std::string(StandardInputName) : Path;
    Image->Layout = Layout;
    // Tells ImageBytes::Of to use these bytes as they are. Standard input cannot be read a second
    // time, and Path now holds only a name for messages.
    Image->Whole = Path == "-";
    // Must run before the bytes are moved out below. The size goes in separately because Bytes may
    // hold only part of the image.
    Image->Catalogue = disk::ReadCatalogue(Start.Bytes, Layout, Start.Size);
    Image->Bytes = std::move(Start.Bytes);
    return Image;
}

std::shared_ptr<const DiscImage> LoadMmbDisc(const std::string& Path, int Disc) {
    auto Image = std::make_shared<DiscImage>();
    Image->Path = disk::ImageName(Path, Disc);
    Image->Layout = disk::ImageLayout::SingleSided;
    // Needed because Path is a name of the form MMB:N here, not a file that ImageBytes::Of could
    // open.
    Image->Whole = true;
    Image->Bytes = ReadDisc({Path, Disc, Image->Layout});
    Image->Catalogue = disk::ReadCatalogue(Image->Bytes, Image->Layout);
    return Image;
}

// The reference is either to the image's own bytes or to the one shared buffer, so it holds only
// until the next call for another image. Images are told apart by address: one read here must stay
// alive while this object is in use, which the shared pointer in each Item sees to.
const VOByteArray& ImageBytes::Of(const DiscImage& Image) {
    if (Image.Whole)
        return Image.Bytes;
    if (Current != &Image) {
        // The old buffer is given up before the new read, so that two images need not be in memory
        // together. Current is cleared at once and set again only after the catalogue check: if
        // the read or the check throws, the next call for this image reads again instead of
        // returning an empty buffer.
        Bytes.clear();
        Bytes.shrink_to_fit();
        Current = nullptr;
        // A single part starting at offset 0 makes an index into the buffer the same as an offset
        // in the image.
        const FilePart Reach{0, static_cast<std::size_t>(disk::ReachableSize(Image.Layout))};
        FileStart Start = ReadFileParts(Image.Path, {&Reach, 1});
        // The catalogue that named the files must still be the one there.
        for (const disk::ImagePart& Part : disk::CatalogueParts(Image.Layout)) {
            for (std::size_t i = 0; i < Part.Size; ++i) {
                const std::size_t At = static_cast<std::size_t>(Part.Offset) + i;
                // A byte past the end counts as 0 on both sides, so a short image still matches
                // itself. With 300 bytes read and a part of 512, index 400 compares 0 with 0; if
                // the file has since grown and holds another value there, the check fails.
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

std::optional<disk::ImageRef> SplitImageRef(const std::string& Arg) {
    // With an error code, exists returns false instead of throwing, so an Arg that cannot be
    // looked up is still tried as an image reference.
    std::error_code Error;
    if (fs::exists(Arg, Error))
        return std::nullopt;
    return disk::ParseImageRef(Arg);
}

int ReportProblems(const DiscImage& Image, std::ostream& Err, int Side, int Entry) {
    int Count = 0;
    for (const disk::CatalogueProblem& Problem : Image.Catalogue.Problems) {
        // A negative Side lets everything through. Otherwise a problem with Entry -1 belongs to
        // the side as a whole and is shown whichever entry is asked for. With Side 0 and Entry 3,
        // problems (0, -1) and (0, 3) are shown, (0, 4) and (2, 3) are not. The default Entry of
        // -2 leaves only the problems of the whole side.
        if (Side >= 0 && (Problem.Side != Side || (Problem.Entry != -1 && Problem.Entry != Entry)))
            continue;
        Report(Image.Path, Problem.Text, Err);
        ++Count;
    }
    return Count;
}

// ---------------------------------------------------------------------------
// The files an operand stands for

std::string SafeFileName(std::string_view Name) {
    std::string Safe;
    for (const char c : Name) {
        const auto Byte = static_cast<unsigned char>(c);
        // One byte becomes one "_", so the length stays the same, but two names can become equal:
        // "A/B" and "A_B" both give "A_B". A character of two UTF-8 bytes gives "__".
        Safe += Byte < 32 || Byte > 126 || c == '/' || c == '\\' ? '_' : c;
    }
    // An empty name, "." and ".." would stand for the folder itself or its parent once joined to a
    // path, so they become "_", "_." and "_..".
    return Safe.empty() || Safe == "." || Safe == ".." ? "_" + Safe : Safe;
}

fs::path OperandName(const std::string& Arg) {
    // "games/." is normalised to "games/", which has no file name; its parent path is then
    // "games".
    fs::path Path = fs::path(Arg).lexically_normal();
    if (!Path.has_filename())
        Path = Path.parent_path();
    // These have no name of their own, so the real path is looked up: "." inside /data/kits gives
    // "kits". If the lookup fails, the path stays as it is and SafeFileName turns ".." into "_..".
    if (Path.filename() == "." || Path.filename() == ".." || Path.filename().empty()) {
        std::error_code Error;
        const fs::path Absolute = fs::weakly_canonical(Arg, Error);
        if (!Error)
            Path = Absolute;
    }
    const std::string Name = Path.filename().string();
    // A root folder has no last part even now. The empty path is returned as such, since
    // SafeFileName would make a folder "_" of it.
    return Name.empty() ? fs::path() : fs::path(SafeFileName(Name));
}

// A disc name is judged as a whole, a host path by its last part. KindOfName makes the same choice
// for a NamedFile, so the two must change together.
std::optional<FileKind> NameKind(const Item& It) {
    return It.WholeName ? KindFromFileName(It.KindName) : KindFromName(It.KindName);
}

namespace {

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
            // A sidecar without a name fails its file instead of falling back to the path.
            // AddFolder or Gather catches the error, counts it and goes on.
            if (!Record)
                throw FileError(Sidecar, "holds no file name");
            WholeName = true;
            return disk::InfKindName(*Record);
        }
    }
    return Path;
}

// Sets up the names only and reads no data of the file. Image stays null, which is how Load knows
// to read Path.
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
    // Sharing the image keeps its catalogue and bytes alive as long as any item refers to them.
    // Path stays empty for such an item.
    It.Image = Image;
    It.Entry = Entry;
    It.Named = Named;
    It.Shown = disk::ShowImageFile(Image->Path, Image->Layout, Entry);
    It.KindName = disk::KindName(Entry.Directory, Entry.Name);
    It.WholeName = true;
    // A disc name may hold a slash, which must not open a further folder below Mirror.
    It.Mirror = Mirror / SafeFileName(It.KindName);
    return It;
}

// Every kit file of an image; its listings go below Mirror, a folder for each
// side of a double-sided image.
// The kit files of the image, or of its side OnlySide alone.
void AddImage(const std::shared_ptr<const DiscImage>& Image, const fs::path& Mirror, Gathered& G,
              std::ostream& Err, int OnlySide = -1) {
    int Problems = 0;
    for (const disk::CatalogueProblem& Problem : Image->Catalogue.Problems)
        if (OnlySide < 0 || Problem.Side == OnlySide) {
            Report(Image->Path, Problem.Text, Err);
            ++Problems;
        }
    // However many problems are printed, the image counts as one failure: three problems add 1,
    // not 3.
    G.Failures += Problems > 0 ? 1 : 0;
    // This depends on the layout alone, so listings go below the side's number even when OnlySide
    // picks a single side.
    const bool Sides = Image->Layout == disk::ImageLayout::DoubleSided;
    for (const disk::CatalogueEntry& Entry : Image->Catalogue.Entries) {
        if (OnlySide >= 0 && Entry.Side != OnlySide)
            continue;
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
    // The hint about --inf is given only when that option is off and a sidecar exists. With --inf
    // on, HostItem has already taken the name from the sidecar, and that name told nothing.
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
    // Images are looked for first, so that their contents are taken and their own names are not
    // judged as names of kit files.
    if (const auto Layout = disk::ImageLayoutOf(Path)) {
        AddImage(LoadImage(Path, *Layout, In), Mirror, G, Err);
        return;
    }
    // Passed over without a message: the walk finds the file beside it separately, and HostItem
    // reads the sidecar from there under --inf.
    if (IsSidecarOfAFile(Path))
        return;
    // The suffixes are tested before the kind is looked for, because the start of a name such as
    // T.GAME.inf could pass for that of a kit file.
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

} // namespace

// Folders wait in a list of their own rather than in a chain of open
// iterators, so that a deep tree takes memory for its paths only.
void WalkFolder(const fs::path& Top, std::vector<fs::path>& Files, Gathered& G, std::ostream& Err) {
    // The folder added last is read first, and a directory's own order is unspecified, so Files
    // comes out in no useful order; AddFolder sorts it.
    std::vector<fs::path> Folders{Top};
    while (!Folders.empty()) {
        const fs::path Folder = std::move(Folders.back());
        Folders.pop_back();
        std::error_code Error;
        fs::directory_iterator Entries(Folder, Error);
        // An error from opening the folder or from stepping on ends the loop. The files found up
        // to then are kept, and the error is reported after the loop.
        for (; !Error && Entries != fs::directory_iterator(); Entries.increment(Error)) {
            const fs::directory_entry& Entry = *Entries;
            std::error_code TypeError;
            const bool Link = Entry.is_symlink(TypeError);
            // is_directory follows links, so the test for a link is what keeps a link to a parent
            // folder from sending the walk round for ever. A linked folder falls through to the
            // skip below.
            if (Entry.is_directory(TypeError) && !Link) {
                Folders.push_back(Entry.path());
                continue;
            }
            const fs::file_status Status = Entry.status(TypeError);
            // status follows links, and for a link to nothing it may set an error code as well.
            // Letting not_found past makes that case a skip, not a failure.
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

// Compares the paths as text, so File must be spelled as lying below Folder, as WalkFolder gives
// it. With Folder "games" and Mirror "out", "games/a/T.X" goes to "out/a/T.X". Each part is
// cleaned separately, so the separators between folders survive.
fs::path MirrorOf(const fs::path& File, const fs::path& Folder, const fs::path& Mirror) {
    fs::path Under = Mirror;
    for (const fs::path& Part : File.lexically_relative(Folder))
        if (Part != ".")
            Under /= SafeFileName(Part.string());
    return Under;
}

namespace {

// Every kit file below the folder and in the disc images there, in order of
// their paths; each listing's place below Mirror is the file's path below
// the folder.
void AddFolder(const std::string& Folder, const fs::path& Mirror, const Options& Opts, Gathered& G,
               std::istream& In, std::ostream& Err) {
    std::vector<fs::path> Files;
    WalkFolder(Folder, Files, G, Err);
    // Gives the same order of files on each run, whatever order the file system lists them in.
    std::sort(Files.begin(), Files.end());
    for (const fs::path& File : Files) {
        const fs::path Under = MirrorOf(File, Folder, Mirror);
        // The try block is inside the loop, so a FileError ends this file alone; items already
        // gathered stay in G.
        try {
            AddFolderFile(File, Under, Opts, G, In, Err);
        } catch (const FileError& Failure) {
            ReportFailure(Err, Failure.what());
            ++G.Failures;
        }
    }
}

void AddImageEntry(const disk::ImageRef& Ref, Gathered& G, std::istream& In, std::ostream& Err) {
    const auto Image =
        Ref.Disc >= 0 ? LoadMmbDisc(Ref.Image, Ref.Disc) : LoadImage(Ref.Image, Ref.Layout, In);
    const disk::CatalogueEntry* Entry = disk::FindEntry(Image->Catalogue, Ref.Name, Ref.Side);
    if (!Entry) {
        // All problems of the catalogue are printed here, as any of them may explain the missing
        // name. Their number is not used: the exception stands for the failure.
        ReportProblems(*Image, Err);
        throw FileError(Image->Path, "no file " + Quoted(Ref.Name) +
                                         (Ref.Side >= 0 ? " on side " + std::to_string(Ref.Side)
                                                        : std::string()) +
                                         " in the catalogue");
    }
    // Only problems of this entry or of its whole side count, so a fault in another file of the
    // image does not make this one fail.
    G.Failures += ReportProblems(*Image, Err, Entry->Side, Entry->Index) > 0 ? 1 : 0;
    G.Items.push_back(EntryItem(Image, *Entry, true, {}));
}

} // namespace

// The order of the tests settles what Arg means: standard input, a file in an image, a folder, a
// whole image, and last a host file. Except for folders and whole images, a call that returns has
// added exactly one item.
void AddOperand(const std::string& Arg, const Options& Opts, bool Whole, Gathered& G,
                std::istream& In, std::ostream& Err) {
    if (Arg == "-") {
        Item It;
        It.Shown = StandardInputName;
        It.Path = "-";
        // Standard input has no name to tell a kind by, and KindName stays empty. Named lets
        // KindOf use --as, which ReadOptions requires for "-".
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
    // IMAGE, IMAGE:SIDE or MMB:N, unless a host file has that name.
    const auto Image = disk::ImageLayoutOf(Arg) || !fs::exists(Arg, Error)
                           ? disk::ParseImageOperand(Arg)
                           : std::nullopt;
    if (Image) {
        if (!Whole)
            throw UsageError(Arg + ": a disc image: see its files with vo ls " + Arg +
                             ", list one with " + Arg + ":NAME, or all with --out-dir DIR");
        // The side is checked against the layout before anything is read.
        if (Image->Side >= 0)
            if (const auto Why = disk::NoSuchSide(Image->Layout, Image->Side))
                throw UsageError(Arg + ": " + *Why);
        // Discs of one MMB file get a folder each, named by number: disc 5 of games.mmb goes below
        // games.mmb/5. A Side of -1 takes all sides.
        AddImage(Image->Disc >= 0 ? LoadMmbDisc(Image->Image, Image->Disc)
                                  : LoadImage(Image->Image, Image->Layout, In),
                 Image->Disc >= 0 ? OperandName(Image->Image) / std::to_string(Image->Disc)
                                  : OperandName(Image->Image),
                 G, Err, Image->Side);
        return;
    }
    // Nothing here tests whether the file exists; that comes out when Load reads it.
    G.Items.push_back(HostItem(Arg, Opts, true, OperandName(Arg)));
}

namespace {

std::optional<FileKind> AsOption(const ParsedArgs& Args) {
    if (!Args.Has("--as"))
        return std::nullopt;
    const std::string AsName = Args.Value("--as");
    // An unknown name is an error and not an empty result, which would mean that --as was not
    // given and leave the choice to the file names.
    if (const auto Kind = KindFromAsName(AsName))
        return Kind;
    throw UsageError("--as takes " + std::string(AcceptedAsNames) + ", not " + Quoted(AsName));
}

} // namespace

Options ReadOptions(const ParsedArgs& Args) {
    Options Opts;
    Opts.Inf = Args.Has("--inf");
    Opts.Raw = Args.Has("--raw");
    Opts.Offsets = Args.Has("--offsets");
    Opts.As = AsOption(Args);
    // The stream is used up by the first "-", so a second one would find nothing left to read.
    const auto Dashes = std::count(Args.Operands.begin(), Args.Operands.end(), "-");
    if (Dashes > 1)
        throw UsageError("standard input (\"-\") can be read only once");
    if (Dashes > 0 && !Opts.As)
        throw UsageError("reading standard input (\"-\") needs --as " +
                         std::string(AcceptedAsNames));
    return Opts;
}

Gathered Gather(const ParsedArgs& Args, const Options& Opts, std::istream& In, std::ostream& Err) {
    Gathered G;
    for (const std::string& Arg : Args.Operands) {
        // Both counts are kept to spot an operand that gave neither an item nor a failure. A
        // folder holding only .txt files leaves both unchanged and is counted as one failure here;
        // an operand that has already failed is not counted again.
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
// Reading and telling one file

VOByteArray Load(const Item& It, std::istream& In, ImageBytes& Images) {
    if (It.Image) {
        // AddImage leaves such entries out, but one named directly as IMAGE:NAME gets this far and
        // must fail before its data is looked up.
        if (It.Entry.OutsideImage)
            throw FileError(It.Shown, "not read: its catalogue entry places its data outside "
                                      "the image");
        // Gather puts the entries of one image next to each other, so taking the items in that
        // order reads each run of them from a single load of the image.
        return disk::ReadEntryData(Images.Of(*It.Image), It.Image->Layout, It.Entry);
    }
    return ReadInput(It.Path, In);
}

std::string CannotTell(const Item& It) {
    // Shows the part of the name that was judged: for the host path kits/GAME that is GAME, for a
    // disc name all of it.
    const std::string_view Name = It.WholeName ? It.KindName : FileNamePart(It.KindName);
    return "cannot tell its kind: its name " + Quoted(Name) + " begins with none of " +
           std::string(AcceptedPrefixes) + "; give the kind with --as " +
           std::string(AcceptedAsNames);
}

std::optional<FileKind> KindOf(const Item& It, const Options& Opts) {
    // --as applies only to what was named on the command line. Files found in a folder or a whole
    // image are still told by their own names.
    if (It.Named && Opts.As)
        return Opts.As;
    return NameKind(It);
}

KnownFile LoadKnown(const Item& It, const Options& Opts, std::istream& In, ImageBytes& Images,
                    std::ostream& Err) {
    // The kind is settled first, so a file that cannot be told is not read at all.
    const auto Kind = KindOf(It, Opts);
    if (!Kind)
        throw FileError(It.Shown, CannotTell(It));
    VOByteArray Data = Load(It, In, Images);
    // Must come before Data is moved into the result. Its outcome is not used here: the chosen
    // kind is returned as it is.
    WarnIfUnlikeKind(It.Shown, Data, *Kind, Err);
    return {std::move(Data), *Kind};
}

std::size_t MemoryToDecode(const KnownFile& File, bool Tidied) {
    // The walk over the data is made only for an object file whose listing is tidied; otherwise 0
    // is passed for it.
    const bool Walked = Tidied && IsObjectFile(File.Kind);
    return WorkingMemoryOf(File.Data.size(),
                           Walked ? ListingWalk(File.Data, VariantOf(File.Kind)) : 0);
}

NamedFile ReadNamedFile(const std::string& Arg, std::istream& In, std::ostream& Err) {
    Gathered G;
    AddOperand(Arg, Options{}, false, G, In, Err);
    // With Whole false, AddOperand either adds one item or throws, so there is an item 0.
    // Catalogue problems counted in G.Failures have been printed but do not stop the read.
    const Item& It = G.Items.at(0);
    ImageBytes Images;
    return {It.Shown, It.KindName, It.WholeName, Load(It, In, Images)};
}

std::optional<FileKind> KindOfName(const NamedFile& File) {
    return File.WholeName ? KindFromFileName(File.KindName) : KindFromName(File.KindName);
}

} // namespace vo::cli

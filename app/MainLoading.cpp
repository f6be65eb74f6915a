// Loading files, disc images and files of an image, and decoding the loaded
// file again: each load is handed to the worker thread and shown when it
// comes back, unless the user gave it up or started another meanwhile.
#include "app/VOMainUnit.h"

#include "app/DisplayDocument.h"
#include "app/ImageList.h"
#include "app/ImageSave.h"
#include "app/JumpList.h"
#include "app/ListingEditor.h"
#include "app/ListingText.h"
#include "app/MessageLog.h"
#include "app/OutlinePane.h"
#include "app/RecentFiles.h"
#include "disk/DiscWrite.h"
#include "disk/ImageRef.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vo::app {

namespace {

constexpr std::size_t MostWarningsLogged = 100;

// Pads to at least four digits and never cuts: 26 gives 0x001A and 74565 gives 0x12345. Only the
// digits are made upper case, as the prefix is put in front separately.
QString Hex(std::int64_t Value) {
    return QStringLiteral("0x") +
           QString::number(Value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString LinesText(std::size_t Count) {
    return Count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(Count);
}

} // namespace

// Loads the first name only and ignores the others. The name alone decides between a disc image
// and a host file; the contents are looked at later, by the worker.
void TVOMainForm::FormDropFiles(const QStringList& FileNames) {
    if (FileNames.isEmpty())
        return;
    // Named on the command line, a path may be relative: the document and
    // the messages name the file in full.
    const QString Path = QFileInfo(FileNames.constFirst()).absoluteFilePath();
    if (disk::ImageLayoutOf(ToBytes(Path)) || disk::IsMmbName(ToBytes(Path)))
        OpenImageFile(Path, std::nullopt);
    else
        LoadHostFile(Path);
}

// A path that exists is opened as it stands, even if it could also be read as an image reference.
// Text that is neither goes on to FormDropFiles as a plain path.
void TVOMainForm::OpenPath(const QString& PathOrImageFile) {
    if (!QFileInfo::exists(PathOrImageFile)) {
        // IMAGE:NAME, MMB:N:NAME: that file of the image; MMB:N: that disc.
        const std::string Text = ToBytes(PathOrImageFile);
        if (const auto Ref = disk::ParseImageRef(Text)) {
            OpenImageFile(QFileInfo(FromBytes(Ref->Image)).absoluteFilePath(), *Ref);
            return;
        }
        if (const auto Disc = disk::ParseImageOperand(Text); Disc && Disc->Disc >= 0) {
            // The empty name makes ReadImage keep its own pick, the first kit file of that disc,
            // and the side of -1 names none.
            OpenImageFile(QFileInfo(FromBytes(Disc->Image)).absoluteFilePath(),
                          disk::ImageRef{Disc->Image, -1, {}, Disc->Disc, Disc->Layout});
            return;
        }
    }
    FormDropFiles({PathOrImageFile});
}

void TVOMainForm::btnLoadFileClick() {
    const QString Path = OpenDialog->Run(this, LastFolder(*Settings));
    if (!Path.isEmpty())
        FormDropFiles({Path});
}

// Copies the settings and the display's looks out of the widgets on the event thread, so that
// RunLoadJob never has to touch a widget. A tick changed later does not alter a job already made.
// The caller adds what is to be loaded.
LoadJob TVOMainForm::NewJob() const {
    LoadJob Job;
    Job.Tidy = cbTidyCode->isChecked();
    Job.ReadLimit = ReadLimit;
    Job.LineLimit = DisplayLineLimit;
    Job.Font = OutputDisplay->font();
    Job.Palette = OutputDisplay->palette();
    Job.Owner = thread();
    return Job;
}

// The unsaved edits are settled before anything starts, so a refusal leaves both the display and a
// load under way alone. Source serves only for its shown name here; the job works out its own.
// Kind is left empty for TellKind to find.
void TVOMainForm::LoadHostFile(const QString& Path) {
    const DocumentSource Source = HostSource(Path);
    if (!ConfirmEditsMayGo(QStringLiteral("load \"%1\"").arg(Source.Shown)))
        return;
    LoadJob Job = NewJob();
    Job.Path = Path;
    StartLoad(std::move(Job), Source.Shown);
}

void TVOMainForm::OpenImageFile(const QString& Path, std::optional<disk::ImageRef> Wanted) {
    const DocumentSource Source = HostSource(Path);
    if (!ConfirmEditsMayGo(QStringLiteral("open \"%1\"").arg(Source.Shown)))
        return;
    LoadJob Job = NewJob();
    Job.Path = Path;
    Job.AsImage = true;
    Job.Wanted = std::move(Wanted);
    StartLoad(std::move(Job), Source.Shown);
}

void TVOMainForm::PickImageEntry(int Index) {
    const std::shared_ptr<OpenImage>& Image = Model.Image();
    if (!Image || Index < 0 || static_cast<std::size_t>(Index) >= Image->Catalogue.Entries.size())
        return;
    const QString Name =
        ShowDiscName(Image->Catalogue.Entries[static_cast<std::size_t>(Index)].FullName());
    if (!ConfirmEditsMayGo(QStringLiteral("load \"%1\"").arg(Name))) {
        ImagePane->MarkLoaded(Model.ImageEntry());
        return;
    }
    LoadJob Job = NewJob();
    // With Path empty and AsImage false, ReadBytes takes the entry from the image already in
    // memory. ShowLoaded then meets the image it already shows and does not list it anew.
    Job.Image = Image;
    Job.Entry = Index;
    StartLoad(std::move(Job), Name);
}

void TVOMainForm::PickImageDisc(int Disc) {
    const std::shared_ptr<OpenImage>& Image = Model.Image();
    if (!Image || !Image->Mmb)
        return;
    const QString Path = Image->Path;
    // Goes through a full image load, so the MMB file is read again with Disc as the one wanted;
    // the empty name leaves the choice of file to ReadImage.
    OpenImageFile(Path,
                  disk::ImageRef{ToBytes(Path), -1, {}, Disc, disk::ImageLayout::SingleSided});
    // Not opened (edits kept): the list stays as it was.
    if (!Pending)
        ImagePane->MarkLoaded(Model.ImageEntry());
}

// Asks first where the change needs it: a removal must be confirmed and a renaming needs a name,
// while locking and unlocking go straight ahead. Only then is a load from the same image given up,
// so backing out of a question does not disturb it.
void TVOMainForm::ChangeImageFile(int Index, ImageChange Change) {
    // Held by a shared pointer of its own, not a reference: ShowImageAgain replaces the model's
    // image, and the last message still names the old one.
    const std::shared_ptr<OpenImage> Image = Model.Image();
    if (!Image || Index < 0 || static_cast<std::size_t>(Index) >= Image->Catalogue.Entries.size())
        return;
    const disk::CatalogueEntry Entry = Image->Catalogue.Entries[static_cast<std::size_t>(Index)];
    const QString Shown =
        FromBytes(disk::ShowImageFile(ToBytes(ShownImageName(*Image)), Image->Layout, Entry));
    std::string NewName;
    if (Change == ImageChange::Remove && !Questions->AskRemove(this, Shown)) {
        ShowMessage(QStringLiteral("Nothing removed: \"%1\" stays as it was").arg(Shown));
        return;
    }
    if (Change == ImageChange::Rename) {
        const QString Name = Questions->AskNewName(this, Shown, ShowDiscName(Entry.FullName()));
        if (Name.isEmpty())
            return;
        NewName = ToBytes(Name);
    }
    // A load from the image under way would show it as it was.
    if (Pending && SameFile(Pending->ImagePath, Image->Path))
        CancelLoad();
    // The file loaded, renamed, is the document's under its new name.
    const bool Loaded = Index == Model.ImageEntry();
    // Loaded is worked out before this call because the call changes which entry the model has as
    // loaded. Only a renaming hands a name on; the other changes pass none.
    ShowImageAgain(ChangeImageEntry(*Image, Entry, Change, NewName, ReadLimit),
                   Loaded && Change == ImageChange::Rename ? std::optional(NewName) : std::nullopt);
    // Indexed by the value of Change, so these texts must stay in the order of the ImageChange
    // values. All four are built each time; for changes other than a renaming the second has an
    // empty name and is not used.
    const QString Done[] = {QStringLiteral("removed"),
                            QStringLiteral("renamed %1").arg(FromBytes(NewName)),
                            QStringLiteral("locked"), QStringLiteral("unlocked")};
    ShowMessage(QStringLiteral("\"%1\" %2").arg(Shown, Done[static_cast<int>(Change)]));
    if (Loaded && Change == ImageChange::Remove)
        ShowMessage(QStringLiteral("The listing shown is of no file of \"%1\" now: a save "
                                   "asks where it goes, as for a new file")
                        .arg(ShownImageName(*Image)));
}

void TVOMainForm::cbTidyCodeClick() {
    UpdateStatus();
    if (!Model.TidyApplies())
        return;
    // The tick has already changed when this runs, so Tidy is what is asked for and !Tidy is how
    // the listing shown was decoded. That is why both refusals below set !Tidy, and why the
    // message says "not tidied" when Tidy is true.
    const bool Tidy = cbTidyCode->isChecked();
    const QString Shown = Model.Source().Shown;
    if (!Questions->AskDecodeAgain(this, Shown, Tidy)) {
        SetTidyTick(!Tidy);
        ShowMessage(QStringLiteral("\"Tidy Code\" is as it was: the listing of \"%1\" shown is %2")
                        .arg(LoadedFileName,
                             Tidy ? QStringLiteral("not tidied") : QStringLiteral("tidied")));
        return;
    }
    if (!ConfirmEditsMayGo(QStringLiteral("decode \"%1\" again").arg(Shown))) {
        SetTidyTick(!Tidy);
        return;
    }
    LoadJob Job = NewJob();
    Job.DecodeAgain = true;
    // The worker gets a copy, so the window can go on using LoadedData meanwhile. As Bytes and
    // Kind are both given, RunLoadJob neither reads nor tells the kind and goes straight to
    // Decode.
    Job.Bytes = std::make_shared<VOByteArray>(LoadedData);
    Job.Kind = Model.Kind();
    Job.Source = Model.Source();
    StartLoad(std::move(Job), Shown);
    // StartLoad has just made Pending without these two, which LoadCameToNothing needs to put the
    // tick back. The result arrives through the event loop, so Pending cannot have been cleared
    // yet.
    Pending->DecodeAgain = true;
    Pending->TidyBefore = !Tidy;
}

void TVOMainForm::SetTidyTick(bool Tidy) {
    cbTidyCode->setChecked(Tidy);
    UpdateStatus();
}

// Hands the job to the worker; a load under way is given up for it. The
// display is read-only until the load ends, so that no edit made meanwhile
// is lost to it.
void TVOMainForm::StartLoad(LoadJob Job, const QString& Shown) {
    // Must come before Pending is set anew, as CancelLoad clears it and makes the display editable
    // again.
    if (Pending)
        CancelLoad();
    const bool Again = Job.DecodeAgain;
    // A new number for every run, also for the second run of a job whose kind the user gave.
    // LoadDone compares it with Pending's to tell a result still awaited from one given up.
    const int Id = ++LastJobId;
    // The image this load depends on, whether already open or still to be read; empty for a host
    // file and for decoding again. Commands that rewrite an image compare it with theirs to see
    // whether the load must be given up.
    const QString ImagePath = Job.Image ? Job.Image->Path : Job.AsImage ? Job.Path : QString();
    Pending = PendingLoad{Id, Shown, false, true, ImagePath};
    auto* Watcher = new QFutureWatcher<LoadJob>(this);
    // Connected before setFuture, so that a job that ends at once is not missed.
    connect(Watcher, &QFutureWatcherBase::finished, this, [this, Id, Watcher] {
        // result() gives a copy of the job, but Bytes, Image and Shown are shared pointers, so
        // neither the data nor the document is copied.
        LoadJob Done = Watcher->result();
        Watcher->deleteLater();
        LoadDone(Id, std::move(Done));
    });
    // CancelLoad does not stop the worker: a job given up runs to its end, and LoadDone then drops
    // what it found.
    Watcher->setFuture(QtConcurrent::run(&Worker, RunLoadJob, std::move(Job)));
    lblLoading->setText(Again ? QStringLiteral("Decoding \"%1\" again...").arg(Shown)
                              : QStringLiteral("Loading \"%1\"...").arg(Shown));
    ProgressTimer->start(ProgressDelay);
    OutputDisplay->setReadOnly(true);
    UpdateActions();
}

// Takes back what StartLoad did to the window. Both callers clear Pending first, so that
// UpdateActions runs with no load pending.
void TVOMainForm::EndLoad() {
    ProgressTimer->stop();
    LoadPanel->hide();
    OutputDisplay->setReadOnly(false);
    UpdateActions();
}

void TVOMainForm::CancelLoad() {
    if (!Pending)
        return;
    // A copy, because Pending is cleared before the tick is put back and the message is written.
    const PendingLoad Was = *Pending;
    Pending.reset();
    EndLoad();
    LoadCameToNothing(Was);
    ShowMessage(QStringLiteral("Gave up loading \"%1\"; the listing shown stays").arg(Was.Shown));
    emit LoadFinished();
}

// A load that failed or was given up leaves the window as it was.
void TVOMainForm::LoadCameToNothing(const PendingLoad& Was) {
    ImagePane->MarkLoaded(Model.ImageEntry());
    if (Was.DecodeAgain)
        SetTidyTick(Was.TidyBefore);
}

// Every job ends up here, on the event thread, and leaves in one of four ways: dropped as given
// up, failed, sent back to the worker with the kind the user told, or shown. Pending is cleared
// before the question is asked, so the StartLoad below finds nothing to cancel.
void TVOMainForm::LoadDone(int Id, LoadJob Job) {
    if (!Pending || Pending->Id != Id)
        return; // given up: what it found is dropped
    const PendingLoad Was = *Pending;
    Pending.reset();
    EndLoad();
    RunCommand([&] {
        if (!Job.Error.isEmpty()) {
            LoadCameToNothing(Was);
            throw std::runtime_error(Job.Error.toStdString());
        }
        if (!Job.Kind) {
            const std::optional<DocumentKind> Kind = Questions->AskKind(
                this, Job.Source.Shown, Job.Suggested.value_or(DocumentKind::Token));
            if (Kind) {
                Job.Kind = Kind;
                // The job still has its Bytes and Source, so the second run only decodes.
                StartLoad(std::move(Job), Was.Shown);
                return;
            }
            // Refusing to name the kind of a host file, or of a file in the open image, changes
            // nothing. An image just read is opened all the same, so that another of its files can
            // be picked.
            if (!Job.AsImage) {
                LoadCameToNothing(Was);
                return;
            }
            // The image opens with nothing of it loaded.
            Job.Entry = -1;
            // Stands in for a run of Decode: ShowLoaded dereferences Bytes, Kind and Shown, so
            // each must be filled, if only with empty contents.
            Job.Bytes = std::make_shared<VOByteArray>();
            Job.Source = HostSource(Job.Path);
            Job.Kind = DocumentKind::DiscImage;
            Job.Shown = std::make_shared<ShownListing>();
            Job.Shown->Document = BuildDisplayDocument({}, {}, OutputDisplay->font(),
                                                       OutputDisplay->palette(), nullptr);
        }
        ShowLoaded(Job);
    });
    // A second run started above sets Pending again; the signal then waits until that run ends.
    if (!Pending)
        emit LoadFinished();
}

// Needs Kind and Shown to be set, and Bytes too unless the job decodes again; the bytes are moved
// into the model, leaving the job's empty. The model is filled before the widgets, because the
// names, the description and the listing's load address shown below are asked of it.
void TVOMainForm::ShowLoaded(LoadJob& Job) {
    ShownListing& Shown = *Job.Shown;
    // The bytes and their source are the same as before, so the model, the image list and the
    // recent files are left alone.
    if (Job.DecodeAgain) {
        ShowListing(Shown);
        ShowMessage(QStringLiteral("Decoded \"%1\" again, %2: %3")
                        .arg(LoadedFileName,
                             cbTidyCode->isChecked() ? QStringLiteral("tidied")
                                                     : QStringLiteral("not tidied"),
                             LinesText(Shown.LineCount)));
        return;
    }
    // Must be asked before the model takes the job's image, after which the two would be equal.
    const bool NewImage = Job.Image && Job.Image != Model.Image();
    if (Job.Image)
        Model.LoadImageEntry(Job.Image, Job.Entry, std::move(*Job.Bytes), Job.Source, *Job.Kind);
    else
        Model.LoadHostFile(std::move(*Job.Bytes), Job.Source, *Job.Kind);
    lblFileName->setText(QStringLiteral("Current file: ") + Job.Source.Shown);
    LayOutPanel();

    const std::shared_ptr<OpenImage>& Image = Model.Image();
    std::size_t Problems = 0;
    if (!Job.Image) {
        CloseImage();
        Remember(Job.Path);
    } else if (NewImage) {
        ShowImageList(*Image);
        // Counted only for an image new to the window, so picking another of its files does not
        // report the same problems again.
        Problems = Image->Catalogue.Problems.size();
        if (ImageDockWanted)
            ImageDock->show();
        Remember(Image->Path);
    }
    if (Job.Image)
        ImagePane->MarkLoaded(Job.Entry);
    // Moves the document and the outline out of Shown; LineCount and Warnings stay and are used
    // below.
    ShowListing(Shown);

    QString Loaded = QStringLiteral("Loaded \"%1\" (%2)").arg(LoadedFileName, Model.Description());
    if (Model.Kind() != DocumentKind::DiscImage)
        Loaded += QStringLiteral(": %1").arg(LinesText(Shown.LineCount));
    const std::size_t Warnings = Shown.Warnings.size();
    if (Warnings > 0)
        Loaded += QStringLiteral("; %1 warning(s) follow in the messages").arg(Warnings);
    ShowMessage(Loaded);
    // A damaged file may warn of thousands of jumps; the first ones tell.
    const std::size_t Logged = std::min(Warnings, MostWarningsLogged);
    for (std::size_t i = 0; i < Logged; ++i) {
        const ListingWarning& Warning = Shown.Warnings[i];
        Messages->Add(QStringLiteral("%1: %2%3")
                          .arg(LoadedFileName,
                               Warning.Offset == NoOffset ? QString() : Hex(Warning.Offset) + ": ",
                               QString::fromStdString(Warning.Text)));
    }
    // With 250 warnings the first 100 are listed, and this line tells of 150 more.
    if (Warnings > Logged)
        Messages->Add(
            QStringLiteral("%1: and %2 more warnings").arg(LoadedFileName).arg(Warnings - Logged));
    if (Problems > 0)
        ShowMessage(QStringLiteral("The catalogue of \"%1\" has %2 problem(s); they are listed "
                                   "under its files")
                        .arg(Image->Path)
                        .arg(Problems));
    if (Job.Missing > 0)
        ShowMessage(QStringLiteral("The image ends %1 bytes before the end of \"%2\"; what it "
                                   "holds is shown")
                        .arg(Job.Missing)
                        .arg(LoadedFileName));
}

// Puts a decoded listing in the display: a new document, with nothing to
// undo, no folds or marks, and no places to go back to.
void TVOMainForm::ShowListing(ShownListing& Shown) {
    {
        // Replacing is true only within this block and gets its old value back on leaving it, even
        // by an exception.
        const QScopedValueRollback Quiet(Replacing, true);
        OutputDisplay->ShowDocument(std::move(Shown.Document), Shown.HasOffsets);
        OutputDisplay->SetMachine(LoadBaseShown(), &LoadedData);
    }
    OutlineTimer->stop();
    Places.Clear();
    Outline->ShowOutline(std::move(Shown.Outline));
    JumpsHere->ShowJumps({}, {}, {});
    UpdateTitle();
    UpdateStatus();
    UpdateActions();
    FollowCursor();
}

Listing TVOMainForm::DisplayLines() const {
    return TextToListing(ListingTextOf(*OutputDisplay->document()));
}

// Builds the document here and not on the worker. Without offsets HasOffsets stays false, and the
// model is not told, so it goes on naming the same file.
void TVOMainForm::SetDisplayLines(const Listing& Lines) {
    ShownListing Shown;
    Shown.Document =
        BuildDisplayDocument(Lines, {}, OutputDisplay->font(), OutputDisplay->palette(), nullptr);
    Shown.Outline = ReadOutline(HeldLines(Lines));
    Shown.LineCount = Lines.size();
    ShowListing(Shown);
}

// An emptied display counts as nothing to save, as in SaveInPlace, so loading over it asks no
// question.
bool TVOMainForm::HasUnsavedEdits() const {
    const QTextDocument* Document = OutputDisplay->document();
    return Document->isModified() && !Document->isEmpty();
}

// Shows the open disc image as it was rewritten by a save: its files
// listed again, the one loaded still marked (its place in the catalogue may
// have moved), and its entries read from the new bytes from now on.
void TVOMainForm::ShowImageAgain(std::shared_ptr<OpenImage> Rewritten,
                                 const std::optional<std::string>& LoadedRenamedTo) {
    // The model comes first: the entry to mark and the name to show are then those of the
    // rewritten image.
    Model.ReplaceImage(std::move(Rewritten), LoadedRenamedTo);
    ShowImageList(*Model.Image());
    ImagePane->MarkLoaded(Model.ImageEntry());
    // A file renamed or removed is named so.
    lblFileName->setText(QStringLiteral("Current file: ") + Model.Source().Shown);
    UpdateTitle();
}

// The list of discs is passed only for an MMB file; any other image gives null.
void TVOMainForm::ShowImageList(const OpenImage& Image) {
    ImagePane->ShowCatalogue(ShownImageName(Image), Image.Catalogue, Image.Layout,
                             Image.Mmb ? &Image.Discs : nullptr, Image.Disc);
}

void TVOMainForm::CloseImage() {
    ImageDock->hide();
}

// For a file within an image the caller passes the image's own path, so the recent files hold the
// image and not the entry. "/g/a.ssd" is remembered as that path, with "/g" as the last folder.
void TVOMainForm::Remember(const QString& Path) {
    const QFileInfo Info(Path);
    AddRecentFile(*Settings, Info.absoluteFilePath());
    SetLastFolder(*Settings, Info.absolutePath());
}

void TVOMainForm::FillRecentMenu() {
    menuRecentFiles->clear();
    const QStringList Files = RecentFiles(*Settings);
    if (Files.isEmpty())
        menuRecentFiles->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    for (const QString& Path : Files) {
        QAction* Action = menuRecentFiles->addAction(Path);
        // Path is captured by value, since Files is gone when the action is triggered.
        connect(Action, &QAction::triggered, this, [this, Path] {
            RunCommand([this, &Path] {
                if (!QFileInfo::exists(Path))
                    RemoveRecentFile(*Settings, Path);
                // Runs even for a path just taken off the list as no longer there.
                OpenPath(Path);
            });
        });
    }
}

} // namespace vo::app

#include "app/VOMainUnit.h"

#include "app/FileAccess.h"
#include "app/FindBar.h"
#include "app/ImageList.h"
#include "app/ListingEditor.h"
#include "app/ListingHighlighter.h"
#include "app/ListingText.h"
#include "app/RecentFiles.h"
#include "common/KitFiles.h"
#include "common/ListingText.h"
#include "convert/Convert.h"
#include "disk/ImageRef.h"
#include "objects/Decompile.h"
#include "objects/ListingPlaces.h"
#include "tokens/TokenFile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <string_view>

namespace vo::app {

namespace {

constexpr int PanelHeight = 50;
constexpr int LabelWidth = 192;
constexpr int ImageListWidth = 150;
constexpr int MessageTime = 15000; // ms a status message stays

const char* const ConvertTip =
    "\"Convert O file\" converts the loaded file as it was read, not the edited text";

QPushButton* MakeButton(QWidget* Panel, const char* Name, const char* Text, const char* Hint,
                        QRect Placement) {
    auto* Button = new QPushButton(QString::fromUtf8(Text), Panel);
    Button->setObjectName(QString::fromUtf8(Name));
    Button->setToolTip(QString::fromUtf8(Hint));
    Button->setGeometry(Placement);
    return Button;
}

QLabel* MakeStatusLabel(QWidget* Parent, const char* Name) {
    auto* Label = new QLabel(Parent);
    Label->setObjectName(QString::fromUtf8(Name));
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

// The monospace font of the display: Courier New where installed, otherwise
// the system's fixed-width font.
QFont DisplayFont() {
    QFont Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QString Courier = QStringLiteral("Courier New");
    if (QFontDatabase::families().contains(Courier))
        Font.setFamily(Courier);
    Font.setStyleHint(QFont::Monospace);
    return Font;
}

// The local paths of a drag's files, in the order the desktop gives them.
QStringList DroppedFiles(const QMimeData* Data) {
    QStringList Paths;
    if (Data == nullptr || !Data->hasUrls())
        return Paths;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile())
            Paths.append(Url.toLocalFile());
    return Paths;
}

std::string_view AsText(const VOByteArray& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// The first entry whose name tells a kit kind, or -1.
int FirstKitEntry(const disk::Catalogue& Catalogue) {
    for (std::size_t i = 0; i < Catalogue.Entries.size(); ++i) {
        const disk::CatalogueEntry& Entry = Catalogue.Entries[i];
        if (KindFromName(disk::KindName(Entry.Directory, Entry.Name)))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

QString FileNamePart(const QString& Path) {
    return FromBytes(vo::FileNamePart(ToBytes(Path)));
}

QString FolderPart(const QString& Path) {
    return FromBytes(vo::FolderPart(ToBytes(Path)));
}

TVOMainForm::TVOMainForm(QWidget* Parent)
    : QWidget(Parent), OpenDialog(std::make_unique<QtOpenFileDialog>()),
      SaveDialog(std::make_unique<QtSaveFileDialog>()), Questions(std::make_unique<QtPrompts>()),
      Settings(std::make_unique<QSettings>(QStringLiteral("Vardek Olmarine"),
                                           QStringLiteral("File Decoder"))),
      ReadLimit(ReadLimitInForce()) {
    ErrorReport = [this](const QString& Message) {
        QMessageBox::critical(this, QGuiApplication::applicationName(), Message);
    };
    setAcceptDrops(true);
    CreateWidgets();
    CreateActions();
    ConnectActions();
    SetTabOrder();
    UpdateTitle();
    UpdateStatus();
    resize(573, 452);
    if (const QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
}

TVOMainForm::~TVOMainForm() = default;

void TVOMainForm::CreatePanel() {
    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    TopPanel->setFixedHeight(PanelHeight);

    btnConvert = MakeButton(TopPanel, "btnConvert", "Convert O file",
                            "Converts a loaded 'O.' file to 'eO.' file and vice versa.",
                            QRect(0, 0, 104, 25));
    btnConvert->setStatusTip(QString::fromUtf8(ConvertTip));
    btnSaveAsText = MakeButton(TopPanel, "btnSaveAsText", "Save Text File",
                               "Saves the output as a text file", QRect(0, 24, 104, 25));
    btnSaveAsText->setStatusTip(QStringLiteral("Saves the text in the display, edits and all"));
    btnLoadFile = MakeButton(TopPanel, "btnLoadFile", "Load File", "Loads either a 'O' or 'T' file",
                             QRect(104, 0, 112, 25));
    btnLoadFile->setStatusTip(
        QStringLiteral("Loads a token, object or listing file, or a disc image"));
    btnSaveAsToken = MakeButton(TopPanel, "btnSaveAsToken", "Save Token File",
                                "Saves the output as a 'T' file", QRect(104, 24, 112, 25));
    btnSaveAsToken->setStatusTip(
        QStringLiteral("Writes the text in the display, edits and all, as a token file"));

    cbTidyCode = new QCheckBox(QStringLiteral("Tidy Code"), TopPanel);
    cbTidyCode->setObjectName(QStringLiteral("cbTidyCode"));
    cbTidyCode->setToolTip(QStringLiteral("Tidy up the code or leave as direct decompile"));
    cbTidyCode->setGeometry(220, 4, 80, 18);
    cbTidyCode->setChecked(true);

    btnRecentFiles = new QToolButton(TopPanel);
    btnRecentFiles->setObjectName(QStringLiteral("btnRecentFiles"));
    btnRecentFiles->setText(QStringLiteral("Recent Files"));
    btnRecentFiles->setToolTip(QStringLiteral("Loads a file loaded before"));
    btnRecentFiles->setPopupMode(QToolButton::InstantPopup);
    btnRecentFiles->setMenu(new QMenu(btnRecentFiles));
    btnRecentFiles->setGeometry(304, 0, 104, 25);

    lblFileName = new QLabel(QStringLiteral("Drag a 'T' or 'O' file here to load"), TopPanel);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setGeometry(220, 26, LabelWidth, 16);
    lblFileName->resize(std::max(LabelWidth, lblFileName->sizeHint().width()), 16);
}

void TVOMainForm::CreateStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPath = MakeStatusLabel(StatusBar, "StatusPath");
    // A long path is cut off rather than widening the window.
    StatusPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusKind = MakeStatusLabel(StatusBar, "StatusKind");
    StatusVariant = MakeStatusLabel(StatusBar, "StatusVariant");
    StatusLines = MakeStatusLabel(StatusBar, "StatusLines");
    StatusTidy = MakeStatusLabel(StatusBar, "StatusTidy");
    StatusBar->addWidget(StatusPath, 1);
    for (QLabel* Label : {StatusKind, StatusVariant, StatusLines, StatusTidy})
        StatusBar->addPermanentWidget(Label);
}

void TVOMainForm::CreateWidgets() {
    CreatePanel();

    OutputDisplay = new ListingEditor(this);
    OutputDisplay->setObjectName(QStringLiteral("OutputDisplay"));
    OutputDisplay->setFont(DisplayFont());
    OutputDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
    OutputDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OutputDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the panel's controls, as in the focus order below;
    // the token file has no code for a tab anyway.
    OutputDisplay->setTabChangesFocus(true);
    OutputDisplay->viewport()->installEventFilter(this);
    Highlighter = OutputDisplay->Highlighter();

    ImagePane = new ImageList(this);
    ImagePane->lstImageFiles->viewport()->installEventFilter(this);
    ImagePane->hide();

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(ImagePane);
    Splitter->addWidget(OutputDisplay);
    Splitter->setStretchFactor(1, 1);

    FindPanel = new FindBar(OutputDisplay, this);
    CreateStatusBar();

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(TopPanel);
    Layout->addWidget(Splitter, 1);
    Layout->addWidget(FindPanel);
    Layout->addWidget(StatusBar);
    OutputDisplay->setFocus();
}

void TVOMainForm::SetTabOrder() {
    setTabOrder(OutputDisplay, btnConvert);
    setTabOrder(btnConvert, btnSaveAsText);
    setTabOrder(btnSaveAsText, btnLoadFile);
    setTabOrder(btnLoadFile, cbTidyCode);
    setTabOrder(cbTidyCode, btnSaveAsToken);
    setTabOrder(btnSaveAsToken, btnRecentFiles);
    setTabOrder(btnRecentFiles, ImagePane->lstImageFiles);
    setTabOrder(ImagePane->lstImageFiles, FindPanel->findEdit);
}

void TVOMainForm::CreateActions() {
    const auto MakeAction = [this](const char* Name, const char* Text, QKeySequence Key) {
        auto* Action = new QAction(QString::fromUtf8(Text), this);
        Action->setObjectName(QString::fromUtf8(Name));
        Action->setShortcut(Key);
        Action->setShortcutContext(Qt::WindowShortcut);
        addAction(Action);
        return Action;
    };
    actFind = MakeAction("actFind", "Find...", QKeySequence::Find);
    actFindNext = MakeAction("actFindNext", "Find Next", QKeySequence::FindNext);
    actFindPrevious = MakeAction("actFindPrevious", "Find Previous", QKeySequence::FindPrevious);
    actGoTo = MakeAction("actGoTo", "Go to Label...", QKeySequence(Qt::CTRL | Qt::Key_L));

    // The display's own menu, with finding and going to a label below.
    OutputDisplay->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(OutputDisplay, &QWidget::customContextMenuRequested, this, [this](QPoint At) {
        QMenu* Menu = OutputDisplay->createStandardContextMenu(At);
        Menu->addSeparator();
        Menu->addActions({actFind, actFindNext, actFindPrevious, actGoTo});
        Menu->setAttribute(Qt::WA_DeleteOnClose);
        Menu->popup(OutputDisplay->viewport()->mapToGlobal(At));
    });
}

void TVOMainForm::ConnectActions() {
    const auto Command = [this](void (TVOMainForm::*Handler)()) {
        return [this, Handler] { RunCommand([this, Handler] { (this->*Handler)(); }); };
    };
    connect(btnConvert, &QPushButton::clicked, this, Command(&TVOMainForm::btnConvertClick));
    connect(btnSaveAsText, &QPushButton::clicked, this, Command(&TVOMainForm::btnSaveAsTextClick));
    connect(btnLoadFile, &QPushButton::clicked, this, Command(&TVOMainForm::btnLoadFileClick));
    connect(btnSaveAsToken, &QPushButton::clicked, this,
            Command(&TVOMainForm::btnSaveAsTokenClick));
    // Clicked, not toggled: only the user's tick offers to decode again.
    connect(cbTidyCode, &QCheckBox::clicked, this, Command(&TVOMainForm::cbTidyCodeClick));
    new QShortcut(QKeySequence(QKeySequence::Open), this, Command(&TVOMainForm::btnLoadFileClick));
    new QShortcut(QKeySequence(QKeySequence::Save), this,
                  Command(&TVOMainForm::btnSaveAsTextClick));

    connect(actFind, &QAction::triggered, FindPanel, &FindBar::Open);
    connect(actFindNext, &QAction::triggered, FindPanel, &FindBar::FindNext);
    connect(actFindPrevious, &QAction::triggered, FindPanel, &FindBar::FindPrevious);
    connect(actGoTo, &QAction::triggered, this, Command(&TVOMainForm::GoToClick));
    connect(FindPanel, &FindBar::Reported, this, &TVOMainForm::ShowMessage);

    connect(btnRecentFiles->menu(), &QMenu::aboutToShow, this, &TVOMainForm::FillRecentMenu);
    connect(ImagePane, &ImageList::EntryPicked, this,
            [this](int Index) { RunCommand([this, Index] { PickImageEntry(Index); }); });

    connect(OutputDisplay->document(), &QTextDocument::modificationChanged, this,
            [this](bool Modified) {
                UpdateTitle();
                if (Modified && !Replacing && IsObjectDocument(LoadedKind))
                    ShowMessage(QString::fromUtf8(ConvertTip));
            });
    connect(OutputDisplay, &QPlainTextEdit::blockCountChanged, this, &TVOMainForm::UpdateStatus);
}

void TVOMainForm::RunCommand(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& Error) {
        ErrorReport(QString::fromUtf8(Error.what()));
    }
}

Listing TVOMainForm::DisplayLines() const {
    return TextToListing(OutputDisplay->document()->toRawText());
}

void TVOMainForm::SetDisplayLines(const Listing& Lines) {
    const QScopedValueRollback Quiet(Replacing, true);
    OutputDisplay->setPlainText(ListingToText(Lines));
    OutputDisplay->document()->setModified(false);
    UpdateStatus();
}

bool TVOMainForm::HasUnsavedEdits() const {
    const QTextDocument* Document = OutputDisplay->document();
    return Document->isModified() && !Document->isEmpty();
}

// Asks what to do with unsaved edits before Action would lose them; true
// when it may go ahead.
bool TVOMainForm::ConfirmEditsMayGo(const QString& Action) {
    if (!HasUnsavedEdits())
        return true;
    switch (Questions->AskUnsavedEdits(this, Action)) {
    case UnsavedChoice::Save:
        return SaveText();
    case UnsavedChoice::Discard:
        return true;
    case UnsavedChoice::Cancel:
        break;
    }
    return false;
}

void TVOMainForm::FormDropFiles(const QStringList& FileNames) {
    if (FileNames.isEmpty())
        return;
    const QString Path = FileNames.constFirst();
    if (disk::ImageLayoutOf(ToBytes(Path)))
        OpenImageFile(Path, nullptr);
    else
        LoadHostFile(Path);
}

void TVOMainForm::OpenPath(const QString& PathOrImageFile) {
    if (!QFileInfo::exists(PathOrImageFile)) {
        if (const auto Ref = disk::ParseImageRef(ToBytes(PathOrImageFile))) {
            OpenImageFile(FromBytes(Ref->Image), &*Ref);
            return;
        }
    }
    FormDropFiles({PathOrImageFile});
}

void TVOMainForm::LoadHostFile(const QString& Path) {
    const DocumentSource Source = HostSource(Path);
    if (!ConfirmEditsMayGo(QStringLiteral("load \"%1\"").arg(Source.Shown)))
        return;
    // Read first: a file that cannot be read whole leaves everything as it was.
    VOByteArray Bytes = ReadWholeFile(Path, ReadLimit);
    const std::optional<DocumentKind> Kind = ChooseKind(Source, Bytes);
    if (!Kind)
        return;
    SetDocument(std::move(Bytes), Source, *Kind);
    CloseImage();
    Remember(Path);
}

void TVOMainForm::OpenImageFile(const QString& Path, const disk::ImageRef* Wanted) {
    const DocumentSource Source = HostSource(Path);
    if (!ConfirmEditsMayGo(QStringLiteral("open \"%1\"").arg(Source.Shown)))
        return;
    const disk::ImageLayout Layout = *disk::ImageLayoutOf(ToBytes(Path));
    VOByteArray Bytes = ReadWholeFile(Path, ReadLimit);
    disk::Catalogue Catalogue = disk::ReadCatalogue(Bytes, Layout);
    int Pick = FirstKitEntry(Catalogue);
    if (Wanted != nullptr) {
        const disk::CatalogueEntry* Entry = disk::FindEntry(Catalogue, Wanted->Name, Wanted->Side);
        if (Entry == nullptr)
            throw FileError(QStringLiteral("No file \"%1\" in the disc image \"%2\"")
                                .arg(ShowDiscName(Wanted->Name), Path)
                                .toStdString());
        Pick = static_cast<int>(Entry - Catalogue.Entries.data());
    }

    ImagePane->ShowCatalogue(Source.Shown, Catalogue, Layout);
    const std::size_t Problems = Catalogue.Problems.size();
    Image = OpenImage{Path, Layout, std::move(Bytes), std::move(Catalogue)};
    if (!ImagePane->isVisible()) {
        ImagePane->show();
        Splitter->setSizes({ImageListWidth, std::max(1, Splitter->width() - ImageListWidth)});
    }
    Remember(Path);
    SetDocument({}, Source, DocumentKind::DiscImage);
    if (Pick >= 0)
        LoadImageEntry(Pick);
    if (Problems > 0)
        ShowMessage(QStringLiteral("The catalogue of \"%1\" has %2 problem(s); they are listed "
                                   "under its files")
                        .arg(Source.Shown)
                        .arg(Problems));
}

void TVOMainForm::PickImageEntry(int Index) {
    if (!Image || Index < 0 || static_cast<std::size_t>(Index) >= Image->Catalogue.Entries.size())
        return;
    const QString Name =
        ShowDiscName(Image->Catalogue.Entries[static_cast<std::size_t>(Index)].FullName());
    if (ConfirmEditsMayGo(QStringLiteral("load \"%1\"").arg(Name)))
        LoadImageEntry(Index);
    else
        ImagePane->MarkLoaded(ImagePane->LoadedEntry());
}

void TVOMainForm::LoadImageEntry(int Index) {
    const disk::CatalogueEntry& Entry = Image->Catalogue.Entries[static_cast<std::size_t>(Index)];
    VOByteArray Bytes = disk::ReadEntryData(Image->Bytes, Image->Layout, Entry);
    const QString Side = Image->Layout == disk::ImageLayout::DoubleSided
                             ? QString::number(Entry.Side) + QLatin1Char(':')
                             : QString();
    const DocumentSource Source{
        FromBytes(disk::ShowImageFile(ToBytes(Image->Path), Image->Layout, Entry)),
        FileNamePart(Image->Path) + QLatin1Char(':') + Side + ShowDiscName(Entry.FullName()),
        FolderPart(Image->Path),
        FromBytes(HostFileName(disk::KindName(Entry.Directory, Entry.Name)))};
    const std::optional<DocumentKind> Kind = ChooseKind(Source, Bytes);
    if (!Kind) {
        ImagePane->MarkLoaded(ImagePane->LoadedEntry());
        return;
    }
    const std::size_t Missing = Entry.Length - std::min<std::size_t>(Entry.Length, Bytes.size());
    SetDocument(std::move(Bytes), Source, *Kind);
    ImagePane->MarkLoaded(Index);
    if (Missing > 0)
        ShowMessage(QStringLiteral("The image ends %1 bytes before the end of \"%2\"; what it "
                                   "holds is shown")
                        .arg(Missing)
                        .arg(Source.Shown));
}

void TVOMainForm::CloseImage() {
    Image.reset();
    ImagePane->hide();
}

// What to read the bytes as: a listing when the name says so, a kit file by
// the prefix of its name, else a listing when the bytes are text; the user
// is asked about anything else. Nothing when the user cancels.
std::optional<DocumentKind> TVOMainForm::ChooseKind(const DocumentSource& Source,
                                                    const VOByteArray& Bytes) {
    const std::string Name = ToBytes(Source.KindName);
    if (IsListingName(Name)) {
        if (LooksLikeText(Bytes))
            return DocumentKind::Listing;
    } else if (const std::optional<FileKind> Kit = KindFromName(Name)) {
        return FromKitKind(*Kit);
    } else if (LooksLikeText(Bytes)) {
        return DocumentKind::Listing;
    }
    return Questions->AskKind(this, Source.Shown);
}

// Decodes first: bytes that give no listing the window can show leave the
// document and the display as they were.
void TVOMainForm::SetDocument(VOByteArray Bytes, const DocumentSource& Source, DocumentKind Kind) {
    const Listing Lines = Decode(Bytes, Kind, Source.Shown);
    LoadedData = std::move(Bytes);
    LoadedFileName = Source.Path;
    LoadedKind = Kind;
    LoadedSource = Source;
    lblFileName->setText(QStringLiteral("Current file: ") + Source.Shown);
    lblFileName->resize(std::max(LabelWidth, lblFileName->sizeHint().width()), 16);
    SetDisplayLines(Lines);
    UpdateTitle();
}

// The listing of bytes read as Kind: none for a disc image or nothing.
// Refuses one longer than the display shows in reasonable time.
Listing TVOMainForm::Decode(const VOByteArray& Bytes, DocumentKind Kind,
                            const QString& Shown) const {
    Listing Lines;
    const std::optional<FileKind> Kit = KitKindOf(Kind);
    if (Kind == DocumentKind::Listing)
        Lines = ReadListingText(AsText(Bytes));
    else if (Kit && IsTokenFile(*Kit))
        Lines = Detokenise(Bytes);
    else if (Kit) {
        const std::uint8_t Variant = VariantNumber(VariantOf(*Kit));
        // Files past what the machine addresses may hold too much code to
        // tidy.
        const std::optional<std::string> Why =
            cbTidyCode->isChecked() ? TidyRefused(Bytes, Variant) : std::nullopt;
        if (Why)
            throw FileError(QStringLiteral("\"%1\": %2; untick Tidy Code to show it")
                                .arg(Shown, QString::fromStdString(*Why))
                                .toStdString());
        Lines = Decompile(Bytes, Variant, cbTidyCode->isChecked());
    }
    if (Lines.size() > DisplayLineLimit)
        throw FileError(QStringLiteral("\"%1\" gives a listing of %2 lines, more than the %3 the "
                                       "window shows; vo list prints it whole")
                            .arg(Shown)
                            .arg(Lines.size())
                            .arg(DisplayLineLimit)
                            .toStdString());
    return Lines;
}

void TVOMainForm::Remember(const QString& Path) {
    const QFileInfo Info(Path);
    AddRecentFile(*Settings, Info.absoluteFilePath());
    SetLastFolder(*Settings, Info.absolutePath());
}

void TVOMainForm::FillRecentMenu() {
    QMenu* Menu = btnRecentFiles->menu();
    Menu->clear();
    const QStringList Files = RecentFiles(*Settings);
    if (Files.isEmpty())
        Menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    for (const QString& Path : Files) {
        QAction* Action = Menu->addAction(Path);
        connect(Action, &QAction::triggered, this, [this, Path] {
            RunCommand([this, &Path] {
                if (!QFileInfo::exists(Path))
                    RemoveRecentFile(*Settings, Path);
                OpenPath(Path);
            });
        });
    }
}

void TVOMainForm::btnLoadFileClick() {
    const QString Path = OpenDialog->Run(this, LastFolder(*Settings));
    if (!Path.isEmpty())
        FormDropFiles({Path});
}

QString TVOMainForm::ProposedTextFileName() const {
    // A listing is saved back under its own name.
    if (LoadedKind == DocumentKind::Listing)
        return LoadedSource.KindName;
    return FromBytes(ProposedTextName(ToBytes(LoadedSource.KindName)));
}

QString TVOMainForm::ProposedTokenFileName() const {
    const std::string Name = ToBytes(LoadedSource.KindName);
    if (LoadedKind == DocumentKind::Listing)
        return FromBytes(ProposedTokenName(ListingSourceName(Name)));
    return FromBytes(ProposedTokenName(Name));
}

// Saves the display as text; false when the user cancelled. An empty
// display has nothing to save.
bool TVOMainForm::SaveText() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return true;
    const QString Path = SaveDialog->Run(this, LoadedSource.Folder, ProposedTextFileName());
    if (Path.isEmpty())
        return false;
    WriteTextFile(Path, Lines);
    OutputDisplay->document()->setModified(false);
    ShowMessage(QStringLiteral("Saved the listing as \"%1\"").arg(Path));
    return true;
}

void TVOMainForm::btnSaveAsTextClick() {
    SaveText();
}

void TVOMainForm::btnSaveAsTokenClick() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return;
    const QString Path = SaveDialog->Run(this, LoadedSource.Folder, ProposedTokenFileName());
    if (Path.isEmpty())
        return;
    VOByteArray Output;
    Tokenise(Output, Lines);
    WriteWholeFile(Path, Output);
    OutputDisplay->document()->setModified(false);
    ShowMessage(QStringLiteral("Saved the listing as the token file \"%1\"").arg(Path));
}

void TVOMainForm::btnConvertClick() {
    const std::optional<FileKind> Kit = KitKindOf(LoadedKind);
    if (!Kit || !IsObjectFile(*Kit)) {
        if (LoadedKind != DocumentKind::None)
            ShowMessage(QStringLiteral("Nothing to convert: \"Convert O file\" converts a loaded "
                                       "object file, and \"%1\" is a %2")
                            .arg(LoadedSource.Shown, DescribeKind(LoadedKind)));
        return;
    }
    VOByteArray Output;
    Convert(Output, LoadedData, VariantNumber(VariantOf(*Kit)));
    if (Output.empty())
        return;
    const QString Proposed =
        FromBytes(ProposedConvertedName(ToBytes(LoadedSource.KindName), VariantOf(*Kit)));
    const QString Path = SaveDialog->Run(this, LoadedSource.Folder, Proposed);
    if (Path.isEmpty())
        return;
    WriteWholeFile(Path, Output);
    if (HasUnsavedEdits())
        ShowMessage(QStringLiteral("Converted \"%1\" as it was loaded into \"%2\"; the edits in "
                                   "the display are not in it")
                        .arg(LoadedSource.Shown, Path));
    else
        ShowMessage(QStringLiteral("Converted \"%1\" into \"%2\"").arg(LoadedSource.Shown, Path));
}

void TVOMainForm::cbTidyCodeClick() {
    UpdateStatus();
    if (!IsObjectDocument(LoadedKind))
        return;
    const bool Tidy = cbTidyCode->isChecked();
    if (!Questions->AskDecodeAgain(this, LoadedSource.Shown, Tidy)) {
        ShowMessage(Tidy ? QStringLiteral("The listing shown is not tidied; load it again to "
                                          "tidy it")
                         : QStringLiteral("The listing shown stays tidied; load it again to "
                                          "see it untidied"));
        return;
    }
    if (!ConfirmEditsMayGo(QStringLiteral("decode \"%1\" again").arg(LoadedSource.Shown)))
        return;
    SetDisplayLines(Decode(LoadedData, LoadedKind, LoadedSource.Shown));
}

void TVOMainForm::GoToClick() {
    const QString Target = Questions->AskGoTo(this);
    if (Target.isEmpty())
        return;
    const std::optional<std::size_t> Line = FindPlace(DisplayLines(), ToBytes(Target));
    if (!Line) {
        ShowMessage(QStringLiteral("No label or statement \"%1\" in this listing").arg(Target));
        return;
    }
    OutputDisplay->GoToLine(static_cast<int>(*Line));
    OutputDisplay->setFocus();
    ShowMessage(QStringLiteral("\"%1\" is at line %2").arg(Target).arg(*Line + 1));
}

void TVOMainForm::ShowMessage(const QString& Message) {
    StatusBar->showMessage(Message, MessageTime);
}

void TVOMainForm::UpdateTitle() {
    const QString Caption = QString::fromUtf8(MainWindowCaption);
    if (LoadedFileName.isEmpty()) {
        setWindowTitle(Caption);
        return;
    }
    const QString Edited = HasUnsavedEdits() ? QStringLiteral("*") : QString();
    setWindowTitle(LoadedSource.Shown + Edited + QStringLiteral(" - ") + Caption);
}

int TVOMainForm::LineCount() const {
    return OutputDisplay->document()->isEmpty() ? 0 : OutputDisplay->blockCount();
}

void TVOMainForm::UpdateStatus() {
    StatusPath->setText(LoadedFileName.isEmpty() ? QStringLiteral("No file loaded")
                                                 : LoadedFileName);
    StatusPath->setToolTip(LoadedFileName);
    StatusKind->setText(DescribeKind(LoadedKind));
    StatusVariant->setText(DescribeVariant(LoadedKind));
    const int Lines = LineCount();
    StatusLines->setText(Lines == 1 ? QStringLiteral("1 line")
                                    : QStringLiteral("%1 lines").arg(Lines));
    StatusTidy->setText(cbTidyCode->isChecked() ? QStringLiteral("Tidy on")
                                                : QStringLiteral("Tidy off"));
    for (QLabel* Label : {StatusKind, StatusVariant})
        Label->setVisible(!Label->text().isEmpty());
}

void TVOMainForm::closeEvent(QCloseEvent* Event) {
    bool MayClose = false;
    RunCommand(
        [this, &MayClose] { MayClose = ConfirmEditsMayGo(QStringLiteral("close the window")); });
    if (MayClose)
        Event->accept();
    else
        Event->ignore();
}

bool TVOMainForm::event(QEvent* Event) {
    // Status tips of the buttons show in the status bar.
    if (Event->type() == QEvent::StatusTip) {
        StatusBar->showMessage(static_cast<QStatusTipEvent*>(Event)->tip());
        return true;
    }
    return QWidget::event(Event);
}

bool TVOMainForm::TakeFileDrop(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* Drag = static_cast<QDragMoveEvent*>(Event);
        if (DroppedFiles(Drag->mimeData()).isEmpty())
            return false;
        Drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* Drop = static_cast<QDropEvent*>(Event);
        const QStringList Files = DroppedFiles(Drop->mimeData());
        if (Files.isEmpty())
            return false;
        Drop->acceptProposedAction();
        RunCommand([this, &Files] { FormDropFiles(Files); });
        return true;
    }
    default:
        return false;
    }
}

void TVOMainForm::dragEnterEvent(QDragEnterEvent* Event) {
    TakeFileDrop(Event);
}

void TVOMainForm::dragMoveEvent(QDragMoveEvent* Event) {
    TakeFileDrop(Event);
}

void TVOMainForm::dropEvent(QDropEvent* Event) {
    TakeFileDrop(Event);
}

bool TVOMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    // Files dropped on the display or the image's list load like files
    // dropped on the window; any other drop (plain text) is the editor's.
    const bool FileTarget =
        Watched == OutputDisplay->viewport() || Watched == ImagePane->lstImageFiles->viewport();
    if (FileTarget && TakeFileDrop(Event))
        return true;
    return QWidget::eventFilter(Watched, Event);
}

} // namespace vo::app

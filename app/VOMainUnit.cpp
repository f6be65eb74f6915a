// The window's parts: the panel, the display, the docks, the status bar and
// the menus, their layout and what they are connected to. Loading lives in
// MainLoading.cpp, the save and convert commands in MainCommands.cpp, and
// moving through the listing in MainReading.cpp.
#include "app/VOMainUnit.h"

#include "app/DisplayDocument.h"
#include "app/FindBar.h"
#include "app/ImageList.h"
#include "app/ImageSave.h"
#include "app/JumpList.h"
#include "app/ListingEditor.h"
#include "app/ListingText.h"
#include "app/MessageLog.h"
#include "app/OutlinePane.h"
#include "app/RecentFiles.h"
#include "app/StatusField.h"
#include "common/KitFiles.h"
#include "fileio/FileIO.h"
#include "objects/ObjectFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vo::app {

namespace {

// The design sizes of the panel; controls grow past them when the style or
// font needs more room, and the ones to their right move along.
constexpr int PanelHeight = 50;
constexpr int ButtonHeight = 25;
constexpr int FirstColumnWidth = 104;
constexpr int SecondColumnWidth = 112;
constexpr int TidyBoxWidth = 80;
constexpr int TidyBoxHeight = 18;
constexpr int LabelWidth = 192;
constexpr int LabelHeight = 16;
// The docks' first sizes leave the listing two thirds of the window's width
// and most of its height.
constexpr int LeftDocksWidth = 300;
// Both dock sizes apply until a saved window state, if there is one, replaces them in
// RestoreLayout.
constexpr int MessagesHeight = 90;
// Where the pool thread that decodes finds room for deep listings.
constexpr uint WorkerStack = 16u << 20;

// Shared by the button, the action and the message shown when an object file's listing is first
// edited, so the three read the same.
const char* const ConvertTip =
    "\"Convert O file\" converts the loaded file as it was read, not the edited text";

// The panel owns the button and LayOutPanel places it. Name is the object name by which the button
// can be found among the window's children.
QPushButton* MakeButton(QWidget* Panel, const char* Name, const char* Text, const char* Hint) {
    auto* Button = new QPushButton(QString::fromUtf8(Text), Panel);
    Button->setObjectName(QString::fromUtf8(Name));
    Button->setToolTip(QString::fromUtf8(Hint));
    return Button;
}

QLabel* MakeStatusLabel(QWidget* Parent, const char* Name) {
    auto* Label = new QLabel(Parent);
    Label->setObjectName(QString::fromUtf8(Name));
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

// saveState() and restoreState() know a dock by its object name: a dock renamed here loses the
// place the user gave it in an earlier run.
QDockWidget* MakeDock(QMainWindow* Window, const char* Name, const QString& Title,
                      QWidget* Content) {
    auto* Dock = new QDockWidget(Title, Window);
    Dock->setObjectName(QString::fromUtf8(Name));
    Dock->setWidget(Content);
    return Dock;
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
    // An empty list means that the drag holds no local file, and TakeFileDrop then leaves the
    // event alone. Web addresses among the URLs are skipped.
    QStringList Paths;
    if (Data == nullptr || !Data->hasUrls())
        return Paths;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile())
            Paths.append(Url.toLocalFile());
    return Paths;
}

// Compares width and height apart: 80 x 18 with 75 x 22 gives 80 x 22.
QSize Larger(QSize A, QSize B) {
    return A.expandedTo(B);
}

// Renaming a key makes RestoreLayout miss what earlier runs stored, so it falls back to its
// defaults.
const QString GeometryKey = QStringLiteral("Window/Geometry");
const QString StateKey = QStringLiteral("Window/State");
const QString ImageDockKey = QStringLiteral("Window/ImageFilesShown");
const QString ShowAllKey = QStringLiteral("Window/OutlineShowsAll");
const QString AddressesKey = QStringLiteral("View/MachineAddresses");
const QString BytesKey = QStringLiteral("View/StatementBytes");

} // namespace

// The vo:: picks the byte-based function of the outer namespace rather than this one; the name
// goes to bytes and back on the way.
QString FileNamePart(const QString& Path) {
    return FromBytes(vo::FileNamePart(ToBytes(Path)));
}

QString FolderPart(const QString& Path) {
    return FromBytes(vo::FolderPart(ToBytes(Path)));
}

// Caps each side apart at nine tenths of the screen's free area, in whole pixels: 1920 x 1040
// keeps 1120 x 780, 1366 x 768 gives 1120 x 691, and 1024 x 768 gives 921 x 691.
QSize DefaultWindowSize(const QSize& Available) {
    const QSize Wanted(1120, 780);
    return Wanted.boundedTo(QSize(Available.width() * 9 / 10, Available.height() * 9 / 10));
}

// The order of the steps matters. CreateActions reads cbTidyCode and sets up the display's menu,
// CreateMenus puts the actions and the docks' toggles into menus, and ConnectActions ties all of
// them together, so each needs what the earlier ones made. The three updates come last, when the
// widgets they write to exist.
TVOMainForm::TVOMainForm(QWidget* Parent)
    : QMainWindow(Parent), LoadedData(Model.Bytes()), LoadedFileName(Model.Path()),
      OpenDialog(std::make_unique<QtOpenFileDialog>()),
      SaveDialog(std::make_unique<QtSaveFileDialog>()), Questions(std::make_unique<QtPrompts>()),
      Settings(std::make_unique<QSettings>(QStringLiteral("Vardek Olmarine"),
                                           QStringLiteral("File Decoder"))),
      ReadLimit(ReadLimitInForce()) {
    ErrorReport = [this](const QString& Message) {
        QMessageBox::critical(this, QGuiApplication::applicationName(), Message);
    };
    setObjectName(QStringLiteral("VOMainForm"));
    setAcceptDrops(true);
    // One thread means that decodes run one after another: a new load waits in the pool until a
    // load given up has ended.
    Worker.setMaxThreadCount(1);
    // 16u << 20 is 16,777,216 bytes. The pool gives the size to threads it starts from now on, so
    // this has to come before the first load.
    Worker.setStackSize(WorkerStack);
    CreateWidgets();
    CreateActions();
    CreateMenus();
    ConnectActions();
    SetTabOrder();
    UpdateTitle();
    UpdateStatus();
    UpdateActions();
    // The frame around the window is not counted. With 1920 x 1040 free at the origin, the centres
    // (959, 519) and (559, 389) put a window of 1120 x 780 at (400, 130). Geometry saved by an
    // earlier run replaces this when the window is first shown.
    if (const QScreen* Screen = screen()) {
        const QRect Room = Screen->availableGeometry();
        resize(DefaultWindowSize(Room.size()));
        move(Room.center() - rect().center());
    }
}

TVOMainForm::~TVOMainForm() {
    // A load given up may still run; it ends before the window's parts go.
    Pending.reset();
    // Members are destroyed after this body, so waiting here, with no time limit, keeps them alive
    // for the task still running.
    Worker.waitForDone();
}

// The controls have no layout object: LayOutPanel sets their geometry by hand and so comes last,
// once all of them exist. It is run again when the style or font changes.
void TVOMainForm::CreatePanel() {
    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    btnConvert = MakeButton(TopPanel, "btnConvert", "Convert O file",
                            "Converts a loaded 'O.' file to 'eO.' file and vice versa.");
    btnConvert->setStatusTip(QString::fromUtf8(ConvertTip));
    btnSaveAsText =
        MakeButton(TopPanel, "btnSaveAsText", "Save Text File", "Saves the output as a text file");
    btnSaveAsText->setStatusTip(QStringLiteral("Saves the text in the display, edits and all"));
    btnLoadFile =
        MakeButton(TopPanel, "btnLoadFile", "Load File", "Loads either a 'O' or 'T' file");
    btnLoadFile->setStatusTip(
        QStringLiteral("Loads a token, object or listing file, or a disc image"));
    btnSaveAsToken =
        MakeButton(TopPanel, "btnSaveAsToken", "Save Token File", "Saves the output as a 'T' file");
    btnSaveAsToken->setStatusTip(
        QStringLiteral("Writes the text in the display, edits and all, as a token file"));

    cbTidyCode = new QCheckBox(QStringLiteral("Tidy Code"), TopPanel);
    cbTidyCode->setObjectName(QStringLiteral("cbTidyCode"));
    cbTidyCode->setToolTip(QStringLiteral("Tidy up the code or leave as direct decompile"));
    // CreateActions copies this first state to the menu's item; from then on the connections in
    // ConnectActions keep the two alike.
    cbTidyCode->setChecked(true);

    lblFileName = new QLabel(QStringLiteral("Drag a 'T' or 'O' file here to load"), TopPanel);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    LayOutPanel();
}

// Places the panel's controls where the design puts them, each at least as
// large as its text needs in the style and font in use.
void TVOMainForm::LayOutPanel() {
    // The two buttons of a column share its width, and all four share the row height. If "Convert
    // O file" needs 120 pixels, the first column becomes 120, the second starts there, and the
    // tick box moves from 220 to 236.
    int First = FirstColumnWidth;
    int Second = SecondColumnWidth;
    int Row = ButtonHeight;
    for (QPushButton* Button : {btnConvert, btnSaveAsText}) {
        First = std::max(First, Button->sizeHint().width());
        Row = std::max(Row, Button->sizeHint().height());
    }
    for (QPushButton* Button : {btnLoadFile, btnSaveAsToken}) {
        Second = std::max(Second, Button->sizeHint().width());
        Row = std::max(Row, Button->sizeHint().height());
    }
    // The second row overlaps the first by one pixel, as designed.
    btnConvert->setGeometry(0, 0, First, Row);
    btnSaveAsText->setGeometry(0, Row - 1, First, Row);
    btnLoadFile->setGeometry(First, 0, Second, Row);
    btnSaveAsToken->setGeometry(First, Row - 1, Second, Row);

    const int Third = First + Second + 4;
    const QSize Box = Larger({TidyBoxWidth, TidyBoxHeight}, cbTidyCode->sizeHint());
    cbTidyCode->setGeometry(Third, 4, Box.width(), Box.height());
    const QSize Label = Larger({LabelWidth, LabelHeight}, lblFileName->sizeHint());
    // At least 2 pixels under the tick box and not above 26: a box 18 high gives max(26, 24) = 26,
    // one 24 high gives 30.
    const int LabelTop = std::max(26, 4 + Box.height() + 2);
    lblFileName->setGeometry(Third, LabelTop, Label.width(), Label.height());
    // At the design sizes the three agree: 50, 2 * 25 = 50, and 26 + 16 + 8 = 50. Whichever part
    // grows most sets the height.
    TopPanel->setFixedHeight(std::max({PanelHeight, 2 * Row, LabelTop + Label.height() + 8}));
}

// Built hidden. ConnectActions lets ProgressTimer show it, so a timer stopped before it runs out
// leaves the panel unseen.
void TVOMainForm::CreateLoadPanel() {
    LoadPanel = new QFrame(this);
    LoadPanel->setObjectName(QStringLiteral("LoadPanel"));
    LoadPanel->setFrameStyle(QFrame::StyledPanel);
    lblLoading = new QLabel(LoadPanel);
    lblLoading->setObjectName(QStringLiteral("lblLoading"));
    lblLoading->setTextFormat(Qt::PlainText);
    LoadProgress = new QProgressBar(LoadPanel);
    LoadProgress->setObjectName(QStringLiteral("LoadProgress"));
    // The decoders tell no progress: the bar shows that work goes on.
    LoadProgress->setRange(0, 0);
    LoadProgress->setTextVisible(false);
    btnCancelLoad = new QPushButton(QStringLiteral("Cancel"), LoadPanel);
    btnCancelLoad->setObjectName(QStringLiteral("btnCancelLoad"));
    btnCancelLoad->setToolTip(
        QStringLiteral("Stops waiting for this load; the listing shown stays (Esc)"));
    // A shortcut of a hidden button does not fire, so Escape stays free for other uses while the
    // load panel is hidden.
    btnCancelLoad->setShortcut(QKeySequence(Qt::Key_Escape));
    auto* Layout = new QHBoxLayout(LoadPanel);
    Layout->setContentsMargins(6, 3, 6, 3);
    Layout->addWidget(lblLoading);
    Layout->addWidget(LoadProgress, 1);
    Layout->addWidget(btnCancelLoad);
    LoadPanel->hide();
    ProgressTimer = new QTimer(this);
    ProgressTimer->setSingleShot(true);
}

void TVOMainForm::CreateStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Takes all the room the permanent fields leave, and as a StatusField it can shrink, so a long
    // message does not widen the window.
    StatusMessage = new StatusField(Qt::ElideRight, 0, StatusBar);
    StatusMessage->setObjectName(QStringLiteral("StatusMessage"));
    StatusKind = MakeStatusLabel(StatusBar, "StatusKind");
    StatusVariant = MakeStatusLabel(StatusBar, "StatusVariant");
    StatusLines = MakeStatusLabel(StatusBar, "StatusLines");
    StatusTidy = MakeStatusLabel(StatusBar, "StatusTidy");
    StatusPlace = MakeStatusLabel(StatusBar, "StatusPlace");
    StatusBar->addWidget(StatusMessage, 1);
    for (QLabel* Label : {StatusKind, StatusVariant, StatusLines, StatusTidy, StatusPlace})
        StatusBar->addPermanentWidget(Label);
    setStatusBar(StatusBar);
}

// ImagePane has to exist by now, as its dock wraps it. The image dock starts hidden and shares the
// left side with the outline, one above the other; the messages and the jumps share the bottom as
// tabs.
void TVOMainForm::CreateDocks() {
    ImageDock = MakeDock(this, "ImageDock", QStringLiteral("Image Files"), ImagePane);
    addDockWidget(Qt::LeftDockWidgetArea, ImageDock);
    ImageDock->hide();
    Outline = new OutlinePane(this);
    OutlineDock = MakeDock(this, "OutlineDock", QStringLiteral("Outline"), Outline);
    addDockWidget(Qt::LeftDockWidgetArea, OutlineDock);
    splitDockWidget(ImageDock, OutlineDock, Qt::Vertical);

    Messages = new MessageLog(this);
    MessagesDock = MakeDock(this, "MessagesDock", QStringLiteral("Messages"), Messages);
    addDockWidget(Qt::BottomDockWidgetArea, MessagesDock);

    JumpsHere = new JumpList(this);
    JumpsDock = MakeDock(this, "JumpsDock", QStringLiteral("Jumps Here"), JumpsHere);
    addDockWidget(Qt::BottomDockWidgetArea, JumpsDock);
    tabifyDockWidget(MessagesDock, JumpsDock);
    // tabifyDockWidget() lays the second dock over the first, so the messages have to be brought
    // back to the front.
    MessagesDock->raise();
    resizeDocks({OutlineDock}, {LeftDocksWidth}, Qt::Horizontal);
    resizeDocks({MessagesDock}, {MessagesHeight}, Qt::Vertical);
}

void TVOMainForm::CreateWidgets() {
    CreatePanel();
    CreateLoadPanel();

    OutputDisplay = new ListingEditor(this);
    OutputDisplay->setObjectName(QStringLiteral("OutputDisplay"));
    OutputDisplay->setFont(DisplayFont());
    OutputDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
    OutputDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OutputDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the panel's controls, as in the focus order below;
    // the token file has no code for a tab anyway.
    OutputDisplay->setTabChangesFocus(true);
    // Drags over a scroll area reach its viewport, not the widget itself, so the filter has to sit
    // there; the same holds for the image list.
    OutputDisplay->viewport()->installEventFilter(this);

    ImagePane = new ImageList(this);
    ImagePane->lstImageFiles->viewport()->installEventFilter(this);

    FindPanel = new FindBar(OutputDisplay, this);

    auto* Central = new QWidget(this);
    Central->setObjectName(QStringLiteral("Central"));
    auto* Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(TopPanel);
    Layout->addWidget(LoadPanel);
    Layout->addWidget(OutputDisplay, 1);
    Layout->addWidget(FindPanel);
    setCentralWidget(Central);

    CreateDocks();
    CreateStatusBar();
    OutlineTimer = new QTimer(this);
    OutlineTimer->setSingleShot(true);
    // An edit starts the timer afresh, so the outline is read again once typing has paused for 400
    // ms, not at each key.
    OutlineTimer->setInterval(400);
    OutputDisplay->setFocus();
}

// Each call puts its second widget right after its first, so the pairs have to form one chain in
// this order. The tick box comes before btnSaveAsToken although it is made after it.
void TVOMainForm::SetTabOrder() {
    setTabOrder(OutputDisplay, btnConvert);
    setTabOrder(btnConvert, btnSaveAsText);
    setTabOrder(btnSaveAsText, btnLoadFile);
    setTabOrder(btnLoadFile, cbTidyCode);
    setTabOrder(cbTidyCode, btnSaveAsToken);
    setTabOrder(btnSaveAsToken, ImagePane->lstImageFiles);
    setTabOrder(ImagePane->lstImageFiles, FindPanel->findEdit);
}

void TVOMainForm::CreateActions() {
    // Adding the action to the window makes its shortcut work anywhere in the window, menus or
    // not. The object name is what Command() looks up, and Tip reaches the status field through
    // event().
    const auto MakeAction = [this](const char* Name, const char* Text, const QKeySequence& Key,
                                   const char* Tip) {
        auto* Action = new QAction(QString::fromUtf8(Text), this);
        Action->setObjectName(QString::fromUtf8(Name));
        Action->setShortcut(Key);
        Action->setShortcutContext(Qt::WindowShortcut);
        Action->setStatusTip(QString::fromUtf8(Tip));
        addAction(Action);
        return Action;
    };
    actLoadFile = MakeAction("actLoadFile", "&Load File...", QKeySequence::Open,
                             "Loads a token, object or listing file, or a disc image");
    actSave = MakeAction("actSave", "&Save", QKeySequence::Save,
                         "Saves the listing in place when it came from a listing file, into "
                         "its disc image as a token file when it came from one, else asks "
                         "where");
    actSaveTextAs = MakeAction("actSaveTextAs", "Save &Text File As...", QKeySequence::SaveAs,
                               "Saves the text in the display, edits and all");
    // Some desktops bind no key to Save As; Ctrl+Shift+S is the usual one.
    if (actSaveTextAs->shortcut().isEmpty())
        actSaveTextAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    actSaveToken =
        MakeAction("actSaveToken", "Save T&oken File...", QKeySequence(Qt::CTRL | Qt::Key_T),
                   "Writes the text in the display, edits and all, as a token file");
    actSaveObject = MakeAction("actSaveObject", "Save O&bject File...",
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                               "Compiles the text in the display, edits and all, into an object "
                               "file and writes it");
    actConvert = MakeAction("actConvert", "&Convert O file...", QKeySequence(Qt::CTRL | Qt::Key_E),
                            ConvertTip);
    actQuit = MakeAction("actQuit", "&Quit", QKeySequence::Quit, "Closes the window");

    actUndo = MakeAction("actUndo", "&Undo", QKeySequence::Undo, "Undoes the last edit");
    actRedo = MakeAction("actRedo", "&Redo", QKeySequence::Redo, "Does the undone edit again");
    actCut = MakeAction("actCut", "Cu&t", QKeySequence::Cut, "Cuts the selected text");
    actCopy = MakeAction("actCopy", "&Copy", QKeySequence::Copy, "Copies the selected text");
    actPaste = MakeAction("actPaste", "&Paste", QKeySequence::Paste, "Pastes text");
    actSelectAll =
        MakeAction("actSelectAll", "Select &All", QKeySequence::SelectAll, "Selects the listing");
    actCopyOffset =
        MakeAction("actCopyOffset", "Copy &Offset", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                   "Copies the file offset of the line, as 0x0123");
    actRenameLabel = MakeAction("actRenameLabel", "&Rename Label...", QKeySequence(Qt::Key_F2),
                                "Renames the label of this LABEL or GOTO line everywhere");
    actFind = MakeAction("actFind", "&Find...", QKeySequence::Find, "Finds text in the listing");
    actFindNext =
        MakeAction("actFindNext", "Find &Next", QKeySequence::FindNext, "Finds the next place");
    actFindPrevious = MakeAction("actFindPrevious", "Find Pre&vious", QKeySequence::FindPrevious,
                                 "Finds the place before");

    actTidyCode =
        MakeAction("actTidyCode", "&Tidy Code", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y),
                   "Tidy up the code or leave as direct decompile");
    actTidyCode->setCheckable(true);
    actTidyCode->setChecked(cbTidyCode->isChecked());
    actShowAddresses = MakeAction("actShowAddresses", "Machine &Addresses",
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                                  "Shows the machine address of each statement beside its offset");
    actShowAddresses->setCheckable(true);
    actShowBytes = MakeAction("actShowBytes", "Statement &Bytes",
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                              "Shows the bytes of each statement in hexadecimal");
    actShowBytes->setCheckable(true);
    actFold = MakeAction("actFold", "&Fold", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                         "Folds the IF block, handler or character at the cursor");
    actUnfold = MakeAction("actUnfold", "&Unfold", QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                           "Unfolds the fold at the cursor");
    actFoldAll = MakeAction("actFoldAll", "Fold All &Characters",
                            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft),
                            "Folds every character's section");
    actUnfoldAll =
        MakeAction("actUnfoldAll", "Unfold &All",
                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight), "Unfolds everything");

    actGoTo = MakeAction("actGoTo", "&Go to Label or Offset...", QKeySequence(Qt::CTRL | Qt::Key_L),
                         "Goes to a label (Label0123) or a file offset (0x0123)");
    actFollowJump = MakeAction("actFollowJump", "&Follow Jump", QKeySequence(Qt::Key_F12),
                               "Goes to the label the GOTO on this line names (or Ctrl+click)");
    actJumpsHere = MakeAction("actJumpsHere", "&Jumps Here", QKeySequence(Qt::SHIFT | Qt::Key_F12),
                              "Lists the lines that jump to this label or statement");
    actBack = MakeAction("actBack", "&Back", QKeySequence::Back, "Goes back to the place left");
    actForward = MakeAction("actForward", "F&orward", QKeySequence::Forward, "Goes forward again");
    actAbout = MakeAction("actAbout", "&About", QKeySequence::HelpContents,
                          "Tells the program's name and version");

    // The display's own menu, with reading commands below.
    OutputDisplay->setContextMenuPolicy(Qt::CustomContextMenu);
    // The standard menu is made afresh for each request and extended. popup() returns at once, so
    // the menu must outlive this lambda and deletes itself on closing. At is in the viewport's
    // coordinates, as for any scroll area, and is mapped from there.
    connect(OutputDisplay, &QWidget::customContextMenuRequested, this, [this](QPoint At) {
        QMenu* Menu = OutputDisplay->createStandardContextMenu(At);
        Menu->addSeparator();
        Menu->addActions(
            {actCopyOffset, actRenameLabel, actFollowJump, actJumpsHere, actFold, actUnfold});
        Menu->addSeparator();
        Menu->addActions({actFind, actFindNext, actFindPrevious, actGoTo});
        Menu->setAttribute(Qt::WA_DeleteOnClose);
        Menu->popup(OutputDisplay->viewport()->mapToGlobal(At));
    });
}

void TVOMainForm::CreateMenus() {
    menuFile = menuBar()->addMenu(QStringLiteral("&File"));
    menuFile->addAction(actLoadFile);
    // Stays empty here; FillRecentMenu fills it each time it is about to open.
    menuRecentFiles = menuFile->addMenu(QStringLiteral("Recent &Files"));
    menuRecentFiles->setObjectName(QStringLiteral("menuRecentFiles"));
    menuRecentFiles->setStatusTip(QStringLiteral("Loads a file loaded before"));
    menuFile->addSeparator();
    menuFile->addActions({actSave, actSaveTextAs, actSaveToken, actSaveObject, actConvert});
    menuFile->addSeparator();
    menuFile->addAction(actQuit);

    menuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    menuEdit->addActions({actUndo, actRedo});
    menuEdit->addSeparator();
    menuEdit->addActions({actCut, actCopy, actPaste, actSelectAll, actCopyOffset});
    menuEdit->addAction(actRenameLabel);
    menuEdit->addSeparator();
    menuEdit->addActions({actFind, actFindNext, actFindPrevious});

    menuView = menuBar()->addMenu(QStringLiteral("&View"));
    menuView->addAction(actTidyCode);
    menuView->addSeparator();
    // A dock's toggle action belongs to the dock and follows its visibility by itself. The object
    // names set below make these four reachable through Command() like the window's own actions.
    QAction* ShowOutline = OutlineDock->toggleViewAction();
    ShowOutline->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QAction* ShowMessages = MessagesDock->toggleViewAction();
    ShowMessages->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    QAction* ShowJumps = JumpsDock->toggleViewAction();
    ShowJumps->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    QAction* ShowImage = ImageDock->toggleViewAction();
    ShowImage->setObjectName(QStringLiteral("actShowImageFiles"));
    ShowImage->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    ShowOutline->setObjectName(QStringLiteral("actShowOutline"));
    ShowMessages->setObjectName(QStringLiteral("actShowMessages"));
    ShowJumps->setObjectName(QStringLiteral("actShowJumps"));
    menuView->addActions({ShowImage, ShowOutline, ShowMessages, ShowJumps});
    menuView->addSeparator();
    menuView->addActions({actShowAddresses, actShowBytes});
    menuView->addSeparator();
    menuView->addActions({actFold, actUnfold, actFoldAll, actUnfoldAll});

    menuGo = menuBar()->addMenu(QStringLiteral("&Go"));
    menuGo->addActions({actGoTo, actFollowJump, actJumpsHere});
    menuGo->addSeparator();
    menuGo->addActions({actBack, actForward});

    menuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    menuHelp->addAction(actAbout);
    menuHelp->addAction(QStringLiteral("About &Qt"), qApp, &QApplication::aboutQt);
}

void TVOMainForm::ConnectActions() {
    // Turns a member function into a slot that runs it through RunCommand, so that an exception
    // ends in a report instead of passing through Qt's event loop. The slot takes no arguments, so
    // the checked flag of clicked and triggered is dropped. In this function the name hides the
    // member Command.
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
    // The pair does not loop. Picking the menu item flips the action, then clicks the box; the box
    // flips, sets the action to the state it already has, and cbTidyCodeClick runs once. Setting
    // the action from the box emits toggled but not triggered, so the box is not clicked again.
    connect(cbTidyCode, &QCheckBox::toggled, actTidyCode, &QAction::setChecked);
    connect(actTidyCode, &QAction::triggered, cbTidyCode, &QCheckBox::click);

    const std::pair<QAction*, void (TVOMainForm::*)()> Handlers[] = {
        {actLoadFile, &TVOMainForm::btnLoadFileClick},
        {actSave, &TVOMainForm::SaveClick},
        {actSaveTextAs, &TVOMainForm::btnSaveAsTextClick},
        {actSaveToken, &TVOMainForm::btnSaveAsTokenClick},
        {actConvert, &TVOMainForm::btnConvertClick},
        {actGoTo, &TVOMainForm::GoToClick},
        {actFollowJump, &TVOMainForm::FollowJumpClick},
        {actJumpsHere, &TVOMainForm::JumpsHereClick},
        {actBack, &TVOMainForm::BackClick},
        {actForward, &TVOMainForm::ForwardClick},
        {actCopyOffset, &TVOMainForm::CopyOffsetClick},
        {actRenameLabel, &TVOMainForm::RenameLabelClick},
        {actSaveObject, &TVOMainForm::SaveObjectClick},
    };
    for (const auto& [Action, Handler] : Handlers)
        connect(Action, &QAction::triggered, this, Command(Handler));
    // close() goes through closeEvent, so quitting asks about unsaved edits like the window's own
    // close button.
    connect(actQuit, &QAction::triggered, this, &QWidget::close);
    connect(actAbout, &QAction::triggered, this, [this] {
        QMessageBox::about(this, QStringLiteral("About"),
                           QStringLiteral("%1\n\nDecodes the token and object files of the game "
                                          "construction kit and writes them back.")
                               .arg(QString::fromUtf8(MainWindowCaption)));
    });

    connect(actUndo, &QAction::triggered, OutputDisplay, &QPlainTextEdit::undo);
    connect(actRedo, &QAction::triggered, OutputDisplay, &QPlainTextEdit::redo);
    connect(actCut, &QAction::triggered, OutputDisplay, &QPlainTextEdit::cut);
    connect(actCopy, &QAction::triggered, OutputDisplay, &QPlainTextEdit::copy);
    connect(actPaste, &QAction::triggered, OutputDisplay, &QPlainTextEdit::paste);
    connect(actSelectAll, &QAction::triggered, OutputDisplay, &QPlainTextEdit::selectAll);
    connect(OutputDisplay, &QPlainTextEdit::undoAvailable, actUndo, &QAction::setEnabled);
    connect(OutputDisplay, &QPlainTextEdit::redoAvailable, actRedo, &QAction::setEnabled);
    connect(OutputDisplay, &QPlainTextEdit::copyAvailable, actCopy, &QAction::setEnabled);
    connect(OutputDisplay, &QPlainTextEdit::copyAvailable, actCut, &QAction::setEnabled);
    // The signals above tell changes only, so the first state, with nothing to undo or copy, is
    // set by hand.
    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
    actCut->setEnabled(false);
    actCopy->setEnabled(false);

    // Both states go along whichever one changed, as the call sets the two columns together.
    // toggled also fires for setChecked, which is how RestoreLayout brings the columns back.
    for (QAction* Column : {actShowAddresses, actShowBytes})
        connect(Column, &QAction::toggled, this, [this] {
            OutputDisplay->ShowMachineColumns(actShowAddresses->isChecked(),
                                              actShowBytes->isChecked());
        });
    connect(actFold, &QAction::triggered, this, [this] {
        const DocumentLines Lines(*OutputDisplay->document());
        // When FoldAround finds no fold for the cursor's line it gives nothing, and the command
        // then does nothing.
        if (const auto Head = FoldAround(Lines, static_cast<std::size_t>(CursorLine())))
            OutputDisplay->Fold(static_cast<int>(*Head));
    });
    connect(actUnfold, &QAction::triggered, this, [this] { OutputDisplay->Unfold(CursorLine()); });
    connect(actFoldAll, &QAction::triggered, OutputDisplay, &ListingEditor::FoldAllCharacters);
    connect(actUnfoldAll, &QAction::triggered, OutputDisplay, &ListingEditor::UnfoldAll);

    connect(actFind, &QAction::triggered, FindPanel, &FindBar::Open);
    connect(actFindNext, &QAction::triggered, FindPanel, &FindBar::FindNext);
    connect(actFindPrevious, &QAction::triggered, FindPanel, &FindBar::FindPrevious);
    // These reports skip ShowMessage: they enter neither the message log nor LastMessage, so the
    // next status tip that ends puts the older message back.
    connect(FindPanel, &FindBar::Reported, StatusMessage, &StatusField::SetText);

    connect(menuRecentFiles, &QMenu::aboutToShow, this, &TVOMainForm::FillRecentMenu);
    connect(ImagePane, &ImageList::EntryPicked, this,
            [this](int Index) { RunCommand([this, Index] { PickImageEntry(Index); }); });
    connect(ImagePane, &ImageList::DiscPicked, this,
            [this](int Disc) { RunCommand([this, Disc] { PickImageDisc(Disc); }); });
    // Captures this alone, so the three lambdas below can keep copies of it after the function has
    // returned.
    const auto Change = [this](int Index, ImageChange What) {
        RunCommand([this, Index, What] { ChangeImageFile(Index, What); });
    };
    connect(ImagePane, &ImageList::RemoveRequested, this,
            [Change](int Index) { Change(Index, ImageChange::Remove); });
    connect(ImagePane, &ImageList::RenameRequested, this,
            [Change](int Index) { Change(Index, ImageChange::Rename); });
    connect(ImagePane, &ImageList::LockRequested, this, [Change](int Index, bool Locked) {
        Change(Index, Locked ? ImageChange::Lock : ImageChange::Unlock);
    });
    // The user's choice to see the image's files or not holds for the
    // images opened later; a host file hides the dock without changing it.
    connect(ImageDock->toggleViewAction(), &QAction::triggered, this,
            [this](bool Shown) { ImageDockWanted = Shown; });
    // Found by name, so the name has to match the one the outline gives its action. A toggle does
    // not move the cursor, so FollowCursor is not called by it and the line is passed on here.
    connect(Outline->findChild<QAction*>(QStringLiteral("actShowAllCharacters")), &QAction::toggled,
            this, [this] { Outline->FollowLine(CursorLine()); });

    connect(ProgressTimer, &QTimer::timeout, LoadPanel, &QWidget::show);
    connect(btnCancelLoad, &QPushButton::clicked, this, &TVOMainForm::CancelLoad);

    // Fires when the document turns modified or unmodified, not at each key, so the tip about
    // converting appears once per such turn. While Replacing is set the change is not taken for
    // the user's edit.
    connect(OutputDisplay, &QPlainTextEdit::modificationChanged, this, [this](bool Modified) {
        UpdateTitle();
        if (Modified && !Replacing && Model.IsObject())
            ShowMessage(QString::fromUtf8(ConvertTip));
    });
    connect(OutputDisplay, &QPlainTextEdit::blockCountChanged, this, &TVOMainForm::UpdateStatus);
    // UpdateActions runs even while Replacing is set, as a new text can turn the display from
    // empty to filled; the outline's delayed reading is for edits.
    connect(OutputDisplay, &QPlainTextEdit::textChanged, this, [this] {
        UpdateActions();
        if (!Replacing)
            OutlineTimer->start();
    });
    connect(OutlineTimer, &QTimer::timeout, this, &TVOMainForm::ReadOutlineAgain);
    connect(OutputDisplay, &QPlainTextEdit::cursorPositionChanged, this,
            &TVOMainForm::FollowCursor);
    connect(OutputDisplay, &ListingEditor::FollowRequested, this,
            [this] { RunCommand([this] { FollowJumpClick(); }); });
    connect(Outline, &OutlinePane::LinePicked, this, &TVOMainForm::VisitLine);
    connect(JumpsHere, &JumpList::LinePicked, this, &TVOMainForm::VisitLine);
}

// Runs a command to its end before it returns, so handlers may capture locals by reference.
// FileError comes first because its text is taken from WindowText() rather than what(). The
// message is put in the status field and the log before ErrorReport, which by default blocks in a
// box. Exceptions of other types pass through to the caller.
void TVOMainForm::RunCommand(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const FileError& Error) {
        const QString Message = QString::fromStdString(Error.WindowText());
        ShowMessage(Message);
        ErrorReport(Message);
    } catch (const std::exception& Error) {
        const QString Message = QString::fromUtf8(Error.what());
        ShowMessage(Message);
        ErrorReport(Message);
    }
}

// LastMessage lets event() bring the message back after a status tip has covered it.
void TVOMainForm::ShowMessage(const QString& Message) {
    LastMessage = Message;
    StatusMessage->SetText(Message);
    Messages->Add(Message);
}

// Takes ownership and destroys the former object, so it must not be called while one of its
// questions is open.
void TVOMainForm::SetPrompts(std::unique_ptr<Prompts> Asking) {
    Questions = std::move(Asking);
}

// Has to come before the window is first shown: RestoreLayout reads the settings once, then.
// SaveLayout writes to whatever object is held at closing.
void TVOMainForm::SetSettings(std::unique_ptr<QSettings> Kept) {
    Settings = std::move(Kept);
}

void TVOMainForm::SetErrorReport(std::function<void(const QString& Message)> Report) {
    ErrorReport = std::move(Report);
}

StatusView TVOMainForm::Status() const {
    // isVisibleTo() asks whether the label itself is hidden, so the answer holds before the window
    // is on screen, where isVisible() would be false for all of them. A hidden field reads as
    // empty.
    const auto Shown = [](const QLabel* Label) {
        return Label->isVisibleTo(Label->parentWidget()) ? Label->text() : QString();
    };
    return {StatusMessage->text(), Shown(StatusKind), Shown(StatusVariant),
            Shown(StatusLines),    Shown(StatusTidy), Shown(StatusPlace)};
}

QStringList TVOMainForm::MessagesKept() const {
    return Messages->Messages();
}

// Looks through all descendants, the docks' own actions included; an unknown name gives null.
QAction* TVOMainForm::Command(const QString& Name) const {
    return findChild<QAction*>(Name);
}

void TVOMainForm::UpdateTitle() {
    const QString Caption = QString::fromUtf8(MainWindowCaption);
    const QString Name = Model.CaptionName();
    if (Name.isEmpty() && LoadedFileName.isEmpty()) {
        setWindowTitle(Caption);
        return;
    }
    const QString Edited = HasUnsavedEdits() ? QStringLiteral("*") : QString();
    setWindowTitle(Name + Edited + QStringLiteral(" - ") + Caption);
}

// An empty document still has one block, which would count as 1 line.
int TVOMainForm::LineCount() const {
    return OutputDisplay->document()->isEmpty() ? 0 : OutputDisplay->blockCount();
}

// No value for kinds that KitKindOf cannot map and for kit files that are not object files; for an
// object file the base follows from its variant.
std::optional<std::uint16_t> TVOMainForm::LoadBaseShown() const {
    const std::optional<FileKind> Kit = KitKindOf(Model.Kind());
    if (!Kit || !IsObjectFile(*Kit))
        return std::nullopt;
    return LoadBase(VariantOf(*Kit));
}

int TVOMainForm::CursorLine() const {
    return OutputDisplay->textCursor().blockNumber();
}

void TVOMainForm::UpdateStatus() {
    StatusKind->setText(DescribeKind(Model.Kind()));
    StatusVariant->setText(DescribeVariant(Model.Kind()));
    const int Lines = LineCount();
    StatusLines->setText(Lines == 1 ? QStringLiteral("1 line")
                                    : QStringLiteral("%1 lines").arg(Lines));
    // "Tidy Code" tells how an object file is decompiled, nothing else.
    StatusTidy->setText(!Model.TidyApplies()      ? QString()
                        : cbTidyCode->isChecked() ? QStringLiteral("Tidy on")
                                                  : QStringLiteral("Tidy off"));
    // A field without text is hidden so that it leaves no gap; StatusLines is not in the list
    // since it has text in all cases.
    for (QLabel* Label : {StatusKind, StatusVariant, StatusTidy})
        Label->setVisible(!Label->text().isEmpty());
}

// What can be done now: saves need text, converting an object file, going
// back and forward places to go, ticking "Tidy Code" no load under way.
void TVOMainForm::UpdateActions() {
    const bool HasText = !OutputDisplay->document()->isEmpty();
    const bool Object = Model.IsObject();
    for (QWidget* Button :
         {static_cast<QWidget*>(btnSaveAsText), static_cast<QWidget*>(btnSaveAsToken)})
        Button->setEnabled(HasText);
    for (QAction* Action : {actSave, actSaveTextAs, actSaveToken, actSaveObject})
        Action->setEnabled(HasText);
    btnConvert->setEnabled(Object);
    actConvert->setEnabled(Object);
    actBack->setEnabled(Places.CanGoBack());
    actForward->setEnabled(Places.CanGoForward());
    // Its tick stays for the next object file while it means nothing.
    const bool Tidies = !IsLoading() && (Model.TidyApplies() || !Model.IsLoaded());
    // With nothing loaded the tick can be set ahead for the first file; with a file loaded that
    // tidying does not apply to it is grey, and during a load it is grey whatever is shown.
    cbTidyCode->setEnabled(Tidies);
    actTidyCode->setEnabled(Tidies);
}

// Missing values leave the constructor's sizes and docks as they are. Setting the two column
// actions emits toggled when the state changes, and that sets up the display.
void TVOMainForm::RestoreLayout() {
    const QByteArray Geometry = Settings->value(GeometryKey).toByteArray();
    if (!Geometry.isEmpty())
        restoreGeometry(Geometry);
    const QByteArray State = Settings->value(StateKey).toByteArray();
    if (!State.isEmpty())
        restoreState(State);
    // restoreState() above may have shown the image dock as it stood at the last closing; the last
    // line here decides anew, from the user's wish and the open image.
    ImageDockWanted = Settings->value(ImageDockKey, true).toBool();
    Outline->SetShowAll(Settings->value(ShowAllKey, false).toBool());
    actShowAddresses->setChecked(Settings->value(AddressesKey, false).toBool());
    actShowBytes->setChecked(Settings->value(BytesKey, false).toBool());
    // The image's files show when an image is open.
    ImageDock->setVisible(ImageDockWanted && Model.Image() != nullptr);
}

void TVOMainForm::SaveLayout() {
    Settings->setValue(GeometryKey, saveGeometry());
    Settings->setValue(StateKey, saveState());
    // The wish is stored rather than the dock's visibility, as a dock hidden for want of an image
    // says nothing about what the user chose.
    Settings->setValue(ImageDockKey, ImageDockWanted);
    Settings->setValue(ShowAllKey, Outline->ShowsAll());
    Settings->setValue(AddressesKey, actShowAddresses->isChecked());
    Settings->setValue(BytesKey, actShowBytes->isChecked());
}

void TVOMainForm::showEvent(QShowEvent* Event) {
    // Show events come again, for example after the window was minimised, and a second restore
    // would undo the moves made since. The flag is set first so that a show event raised by the
    // restoring itself does not start another.
    if (!LayoutRestored) {
        LayoutRestored = true;
        RestoreLayout();
    }
    QMainWindow::showEvent(Event);
}

void TVOMainForm::closeEvent(QCloseEvent* Event) {
    // Starts as false: if asking throws, RunCommand reports it, the assignment is skipped and the
    // window stays open with its edits.
    bool MayClose = false;
    RunCommand(
        [this, &MayClose] { MayClose = ConfirmEditsMayGo(QStringLiteral("close the window")); });
    if (!MayClose) {
        Event->ignore();
        return;
    }
    SaveLayout();
    Event->accept();
}

bool TVOMainForm::event(QEvent* Event) {
    // Help on hover shows in place of the last message, which comes back
    // when the pointer moves on.
    if (Event->type() == QEvent::StatusTip) {
        // An empty tip marks the pointer leaving. SetText is called directly so that tips stay out
        // of the log and of LastMessage, and returning true keeps QMainWindow from sending the tip
        // to the status bar, where it would be shown over the fields.
        const QString Tip = static_cast<QStatusTipEvent*>(Event)->tip();
        StatusMessage->SetText(Tip.isEmpty() ? LastMessage : Tip);
        return true;
    }
    if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::FontChange)
        LayOutPanel();
    return QMainWindow::event(Event);
}

// True tells eventFilter that the event was used up. Drags without local files are left unaccepted
// and return false, so the widget under them can treat them as its own.
bool TVOMainForm::TakeFileDrop(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Moves need
        // accepting as well as the entry, or the drop is refused.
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

// The display is compared first because its filter is set before ImagePane is made; an event
// arriving in between must not reach the second comparison. Returning true keeps the widget from
// handling a file drop itself, for example by pasting its address as text.
bool TVOMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    // Files dropped on the display or the image's list load like files
    // dropped on the window; any other drop (plain text) is the editor's.
    const bool FileTarget =
        Watched == OutputDisplay->viewport() || Watched == ImagePane->lstImageFiles->viewport();
    if (FileTarget && TakeFileDrop(Event))
        return true;
    return QMainWindow::eventFilter(Watched, Event);
}

} // namespace vo::app

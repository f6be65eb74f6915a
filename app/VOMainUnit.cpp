#include "app/VOMainUnit.h"

#include "app/FileAccess.h"
#include "app/ListingHighlighter.h"
#include "app/ListingText.h"
#include "common/KitFiles.h"
#include "convert/Convert.h"
#include "objects/Decompile.h"
#include "tokens/TokenFile.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace vo::app {

namespace {

constexpr int PanelHeight = 50;
constexpr int LabelWidth = 192;

std::string ToBytes(const QString& Text) {
    return Text.toStdString();
}

QString FromBytes(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

QPushButton* MakeButton(QWidget* Panel, const char* Name, const char* Text, const char* Hint,
                        QRect Placement) {
    auto* Button = new QPushButton(QString::fromUtf8(Text), Panel);
    Button->setObjectName(QString::fromUtf8(Name));
    Button->setToolTip(QString::fromUtf8(Hint));
    Button->setGeometry(Placement);
    return Button;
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

} // namespace

QString FileNamePart(const QString& Path) {
    return FromBytes(vo::FileNamePart(ToBytes(Path)));
}

QString FolderPart(const QString& Path) {
    return FromBytes(vo::FolderPart(ToBytes(Path)));
}

TVOMainForm::TVOMainForm(QWidget* Parent)
    : QWidget(Parent), OpenDialog(std::make_unique<QtOpenFileDialog>()),
      SaveDialog(std::make_unique<QtSaveFileDialog>()) {
    ErrorReport = [this](const QString& Message) {
        QMessageBox::critical(this, QGuiApplication::applicationName(), Message);
    };
    setWindowTitle(QString::fromUtf8(MainWindowCaption));
    setAcceptDrops(true);
    CreateWidgets();
    ConnectActions();
    resize(573, 452);
    if (const QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
}

TVOMainForm::~TVOMainForm() = default;

void TVOMainForm::CreateWidgets() {
    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    TopPanel->setFixedHeight(PanelHeight);

    btnConvert = MakeButton(TopPanel, "btnConvert", "Convert O file",
                            "Converts a loaded 'O.' file to 'eO.' file and vice versa.",
                            QRect(0, 0, 104, 25));
    btnSaveAsText = MakeButton(TopPanel, "btnSaveAsText", "Save Text File",
                               "Saves the output as a text file", QRect(0, 24, 104, 25));
    btnLoadFile = MakeButton(TopPanel, "btnLoadFile", "Load File", "Loads either a 'O' or 'T' file",
                             QRect(104, 0, 112, 25));
    btnSaveAsToken = MakeButton(TopPanel, "btnSaveAsToken", "Save Token File",
                                "Saves the output as a 'T' file", QRect(104, 24, 112, 25));

    cbTidyCode = new QCheckBox(QStringLiteral("Tidy Code"), TopPanel);
    cbTidyCode->setObjectName(QStringLiteral("cbTidyCode"));
    cbTidyCode->setToolTip(QStringLiteral("Tidy up the code or leave as direct decompile"));
    cbTidyCode->setGeometry(220, 4, 80, 18);
    cbTidyCode->setChecked(true);

    lblFileName = new QLabel(QStringLiteral("Drag a 'T' or 'O' file here to load"), TopPanel);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setGeometry(220, 26, LabelWidth, 16);
    lblFileName->resize(std::max(LabelWidth, lblFileName->sizeHint().width()), 16);

    OutputDisplay = new QPlainTextEdit(this);
    OutputDisplay->setObjectName(QStringLiteral("OutputDisplay"));
    OutputDisplay->setFont(DisplayFont());
    OutputDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
    OutputDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OutputDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the panel's controls, as in the focus order below;
    // the token file has no code for a tab anyway.
    OutputDisplay->setTabChangesFocus(true);
    OutputDisplay->viewport()->installEventFilter(this);
    Highlighter = new ListingHighlighter(OutputDisplay->document());

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(TopPanel);
    Layout->addWidget(OutputDisplay, 1);

    setTabOrder(OutputDisplay, btnConvert);
    setTabOrder(btnConvert, btnSaveAsText);
    setTabOrder(btnSaveAsText, btnLoadFile);
    setTabOrder(btnLoadFile, cbTidyCode);
    setTabOrder(cbTidyCode, btnSaveAsToken);
    OutputDisplay->setFocus();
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
    new QShortcut(QKeySequence(QKeySequence::Open), this, Command(&TVOMainForm::btnLoadFileClick));
    new QShortcut(QKeySequence(QKeySequence::Save), this,
                  Command(&TVOMainForm::btnSaveAsTextClick));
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
    OutputDisplay->setPlainText(ListingToText(Lines));
}

void TVOMainForm::FormDropFiles(const QStringList& FileNames) {
    if (FileNames.isEmpty())
        return;
    const QString Path = FileNames.constFirst();
    // Read first: a file that cannot be read whole leaves everything as it was.
    LoadedData = ReadWholeFile(Path);
    OutputDisplay->clear();
    LoadedFileName = Path;
    const QString Name = FileNamePart(Path);
    lblFileName->setText(QStringLiteral("Current file: ") + Name);
    lblFileName->resize(std::max(LabelWidth, lblFileName->sizeHint().width()), 16);

    const std::optional<FileKind> Kind = KindFromName(ToBytes(Name));
    if (!Kind)
        return;
    if (IsTokenFile(*Kind))
        SetDisplayLines(Detokenise(LoadedData));
    else
        SetDisplayLines(
            Decompile(LoadedData, VariantNumber(VariantOf(*Kind)), cbTidyCode->isChecked()));
}

void TVOMainForm::btnLoadFileClick() {
    const QString Path = OpenDialog->Run(this);
    if (!Path.isEmpty())
        FormDropFiles({Path});
}

void TVOMainForm::btnSaveAsTextClick() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return;
    const QString Path =
        SaveDialog->Run(this, FolderPart(LoadedFileName),
                        FromBytes(ProposedTextName(ToBytes(FileNamePart(LoadedFileName)))));
    if (!Path.isEmpty())
        WriteTextFile(Path, Lines);
}

void TVOMainForm::btnSaveAsTokenClick() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return;
    const QString Name = FromBytes(ProposedTokenName(ToBytes(FileNamePart(LoadedFileName))));
    const QString Path = SaveDialog->Run(this, FolderPart(LoadedFileName), Name);
    if (Path.isEmpty())
        return;
    VOByteArray Output;
    Tokenise(Output, Lines);
    WriteWholeFile(Path, Output);
}

void TVOMainForm::btnConvertClick() {
    VOByteArray Output;
    const std::string Name = ToBytes(FileNamePart(LoadedFileName));
    const std::optional<FileKind> Kind = KindFromName(Name);
    if (!Kind || !IsObjectFile(*Kind))
        return;
    Convert(Output, LoadedData, VariantNumber(VariantOf(*Kind)));
    if (Output.empty())
        return;
    const QString Proposed = FromBytes(ProposedConvertedName(Name).value_or(Name));
    const QString Path = SaveDialog->Run(this, FolderPart(LoadedFileName), Proposed);
    if (!Path.isEmpty())
        WriteWholeFile(Path, Output);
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
    // Files dropped on the display load like files dropped on the window;
    // any other drop (plain text) is the editor's.
    if (Watched == OutputDisplay->viewport() && TakeFileDrop(Event))
        return true;
    return QWidget::eventFilter(Watched, Event);
}

} // namespace vo::app

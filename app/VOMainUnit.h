// The main window: the loaded document, the display of its listing, the
// files of an open disc image, and the load, save and convert commands.
#pragma once

#include "app/Document.h"
#include "app/FileDialogs.h"
#include "app/Prompts.h"
#include "common/VOTypes.h"
#include "disk/Catalogue.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSettings;
class QSplitter;
class QStatusBar;
class QToolButton;

namespace vo::disk {
struct ImageRef;
}

namespace vo::app {

class FindBar;
class ImageList;
class ListingEditor;
class ListingHighlighter;

// The window's caption and the application's title.
inline constexpr const char* MainWindowCaption = "Vardek Olmarine File Decoder V1.00";
inline constexpr const char* ApplicationTitle = "Vardek Olmarine Decoder";

class TVOMainForm : public QWidget {
    Q_OBJECT
  public:
    explicit TVOMainForm(QWidget* Parent = nullptr);
    ~TVOMainForm() override;

    // The loaded document: the bytes and the full path of the last file
    // loaded (IMAGE:NAME for a file of a disc image), what it is read as and
    // where it came from. Only a load that read the whole file replaces them.
    VOByteArray LoadedData;
    QString LoadedFileName;
    DocumentKind LoadedKind = DocumentKind::None;
    DocumentSource LoadedSource;

    QFrame* TopPanel;
    QPushButton* btnConvert;
    QPushButton* btnSaveAsText;
    QPushButton* btnLoadFile;
    QPushButton* btnSaveAsToken;
    QCheckBox* cbTidyCode;
    QLabel* lblFileName;
    QToolButton* btnRecentFiles;
    QSplitter* Splitter;
    ImageList* ImagePane;
    ListingEditor* OutputDisplay;
    ListingHighlighter* Highlighter;
    FindBar* FindPanel;
    QStatusBar* StatusBar;
    QLabel* StatusPath;
    QLabel* StatusKind;
    QLabel* StatusVariant;
    QLabel* StatusLines;
    QLabel* StatusTidy;
    QAction* actFind;
    QAction* actFindNext;
    QAction* actFindPrevious;
    QAction* actGoTo;

    std::unique_ptr<OpenFileDialog> OpenDialog;
    std::unique_ptr<SaveFileDialog> SaveDialog;
    std::unique_ptr<Prompts> Questions;
    // Recent files and the open dialog's folder live here.
    std::unique_ptr<QSettings> Settings;
    // Files larger than this are refused before they are read.
    std::uint64_t ReadLimit;
    // A listing longer than this is not shown: the display would take many
    // seconds and gigabytes for it (no kit file comes near it; the densest
    // 64 KiB object file gives some 20,000 lines).
    std::size_t DisplayLineLimit = 200000;

    // The top-level error report: every error a handler meets ends the
    // command and is shown here. By default a message box.
    std::function<void(const QString& Message)> ErrorReport;

    // The handlers. They throw on file errors; user actions reach them
    // through RunCommand, which hands the error to ErrorReport.
    void FormDropFiles(const QStringList& FileNames);
    void btnLoadFileClick();
    void btnSaveAsTextClick();
    void btnSaveAsTokenClick();
    void btnConvertClick();
    void cbTidyCodeClick();
    void GoToClick();
    // Loads a host file, a disc image, or one file of a disc image given as
    // IMAGE:NAME or IMAGE:SIDE:NAME (a host file of that name comes first).
    void OpenPath(const QString& PathOrImageFile);
    // Loads entry Index of the open disc image's catalogue, after asking
    // about unsaved edits.
    void PickImageEntry(int Index);

    // Runs one handler to its end; an error goes to ErrorReport.
    void RunCommand(const std::function<void()>& Handler);

    // The display's lines, and replacing them (which leaves no edits).
    Listing DisplayLines() const;
    void SetDisplayLines(const Listing& Lines);
    // The display holds edits that no save has written.
    bool HasUnsavedEdits() const;

  protected:
    void closeEvent(QCloseEvent* Event) override;
    bool event(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    struct OpenImage {
        QString Path;
        disk::ImageLayout Layout;
        VOByteArray Bytes;
        disk::Catalogue Catalogue;
    };

    void CreateWidgets();
    void CreatePanel();
    void CreateStatusBar();
    void CreateActions();
    void ConnectActions();
    void SetTabOrder();
    bool TakeFileDrop(QEvent* Event);

    bool ConfirmEditsMayGo(const QString& Action);
    bool SaveText();
    void LoadHostFile(const QString& Path);
    void OpenImageFile(const QString& Path, const disk::ImageRef* Wanted);
    void LoadImageEntry(int Index);
    void CloseImage();
    std::optional<DocumentKind> ChooseKind(const DocumentSource& Source, const VOByteArray& Bytes);
    void SetDocument(VOByteArray Bytes, const DocumentSource& Source, DocumentKind Kind);
    Listing Decode(const VOByteArray& Bytes, DocumentKind Kind, const QString& Shown) const;
    void Remember(const QString& Path);
    void FillRecentMenu();

    void ShowMessage(const QString& Message);
    void UpdateTitle();
    void UpdateStatus();
    int LineCount() const;

    QString ProposedTextFileName() const;
    QString ProposedTokenFileName() const;

    std::optional<OpenImage> Image;
    // Set while the window itself replaces the display's text.
    bool Replacing = false;
};

// The file-name part of a path: the text after its last slash or backslash.
QString FileNamePart(const QString& Path);
// The folder part: the path up to and including its last slash or backslash.
QString FolderPart(const QString& Path);

} // namespace vo::app

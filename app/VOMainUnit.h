// The main window: the loaded document, the display of its listing, the
// files of an open disc image, the outline, the messages, and the load,
// save, convert and reading commands in its menus and panel. Files are read
// and decoded away from the event thread, so that the window always
// answers.
#pragma once

#include "app/DocumentModel.h"
#include "app/FileDialogs.h"
#include "app/LoadJob.h"
#include "app/PlaceHistory.h"
#include "app/Prompts.h"
#include "common/VOTypes.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QCheckBox;
class QDockWidget;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSettings;
class QStatusBar;
class QTimer;

namespace vo::app {

class FindBar;
class ImageList;
enum class ImageChange; // app/ImageSave.h
class JumpList;
class ListingEditor;
class MessageLog;
class OutlinePane;
class StatusField;

// The window's caption and the application's title.
inline constexpr const char* MainWindowCaption = "Vardek Olmarine File Decoder V1.00";
inline constexpr const char* ApplicationTitle = "Vardek Olmarine Decoder";

// The size the window opens at on a screen with Available room: large
// enough to read a listing beside its outline, never larger than the room.
QSize DefaultWindowSize(const QSize& Available);

// What the status bar shows, field by field (empty: not shown).
struct StatusView {
    QString Message; // the last message, or the help the pointer is on
    QString Kind;
    QString Variant;
    QString Lines;
    QString Tidy;
    QString Place;
};

class TVOMainForm : public QMainWindow {
    Q_OBJECT
  private:
    // The loaded document; LoadedData and LoadedFileName below read it.
    DocumentModel Model;

  public:
    explicit TVOMainForm(QWidget* Parent = nullptr);
    ~TVOMainForm() override;

    // The loaded document: the bytes and the full path of the last file
    // loaded (IMAGE:NAME for a file of a disc image). Only a load that read
    // the whole file replaces them; Document() tells the rest.
    const VOByteArray& LoadedData;
    const QString& LoadedFileName;
    const DocumentModel& Document() const { return Model; }

    QFrame* TopPanel;
    QPushButton* btnConvert;
    QPushButton* btnSaveAsText;
    QPushButton* btnLoadFile;
    QPushButton* btnSaveAsToken;
    QCheckBox* cbTidyCode;
    QLabel* lblFileName;
    ListingEditor* OutputDisplay;
    std::unique_ptr<OpenFileDialog> OpenDialog;
    std::unique_ptr<SaveFileDialog> SaveDialog;

    // What the window asks the user, where it keeps its settings (recent
    // files, the open dialog's folder, its size and docks), and its
    // top-level error report: every error a handler meets ends the command
    // and is shown there, and kept in the messages. By default message
    // boxes and the user's settings.
    void SetPrompts(std::unique_ptr<Prompts> Asking);
    void SetSettings(std::unique_ptr<QSettings> Kept);
    void SetErrorReport(std::function<void(const QString& Message)> Report);
    // Files larger than Bytes are refused before they are read.
    void SetReadLimit(std::uint64_t Bytes) { ReadLimit = Bytes; }
    std::uint64_t FileReadLimit() const { return ReadLimit; }
    // A listing longer than Lines is not shown.
    void SetDisplayLineLimit(std::size_t Lines) { DisplayLineLimit = Lines; }
    // A load that takes longer than Ms shows its progress and Cancel.
    void SetProgressDelay(int Ms) { ProgressDelay = Ms; }
    int ProgressDelayMs() const { return ProgressDelay; }

    // The handlers. They throw on file errors; user actions reach them
    // through RunCommand, which hands the error to the error report. Loads
    // start here and end later (see IsLoading).
    void FormDropFiles(const QStringList& FileNames);
    void btnLoadFileClick();
    void btnSaveAsTextClick();
    void btnSaveAsTokenClick();
    void btnConvertClick();
    void cbTidyCodeClick();
    // Saves the display in place when it came from (or was saved as) a
    // listing file, else asks where, as "Save Text File" does.
    void SaveClick();
    void GoToClick();
    void FollowJumpClick();
    void JumpsHereClick();
    void BackClick();
    void ForwardClick();
    void CopyOffsetClick();
    // Renames the label of the cursor's LABEL or GOTO line everywhere in the
    // listing, in one step Undo takes back.
    void RenameLabelClick();
    // Compiles the listing into an object file and saves it: against the
    // object file loaded, in its variant, else for the variant the user
    // picks. What stops the compile is marked in the listing and listed in
    // the messages, and nothing is written.
    void SaveObjectClick();
    // Loads a host file, a disc image, or one file of a disc image given as
    // IMAGE:NAME or IMAGE:SIDE:NAME (a host file of that name comes first);
    // an MMB file lists its discs, MMB:N opens disc N, MMB:N:NAME loads
    // that file of it.
    void OpenPath(const QString& PathOrImageFile);
    // Loads entry Index of the open disc image's catalogue, after asking
    // about unsaved edits.
    void PickImageEntry(int Index);
    // Opens disc Disc of the MMB file open, its files listed under its row.
    void PickImageDisc(int Disc);
    // Removes, renames (asking for the new name), locks or unlocks entry
    // Index of the open disc image, in the image file; a removal is asked
    // about first. The list then shows the image as written.
    void ChangeImageFile(int Index, ImageChange Change);
    // Goes to Line (from 0) as a jump does: the place left is remembered for
    // Back, and the line is marked.
    void VisitLine(int Line);

    // Runs one handler to its end; an error goes to the error report.
    void RunCommand(const std::function<void()>& Handler);

    // A load or decode is under way: its result is still to come.
    bool IsLoading() const { return Pending.has_value(); }
    // Gives up the load under way: the document and display stay as they
    // are, and what the load finds is dropped.
    void CancelLoad();

    // The display's lines, and replacing them (which leaves no edits).
    Listing DisplayLines() const;
    void SetDisplayLines(const Listing& Lines);
    // The display holds edits that no save has written.
    bool HasUnsavedEdits() const;
    // Tells the user Message: in the status bar until the next message, and
    // in the messages.
    void ShowMessage(const QString& Message);
    // What the status bar shows now, and the messages kept, oldest first.
    StatusView Status() const;
    QStringList MessagesKept() const;
    // The window's command of that object name ("actGoTo"), or none.
    QAction* Command(const QString& Name) const;

  signals:
    // A load or decode ended: shown, refused, failed or cancelled.
    void LoadFinished();

  protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    QFrame* LoadPanel;
    QLabel* lblLoading;
    QProgressBar* LoadProgress;
    QPushButton* btnCancelLoad;
    ImageList* ImagePane;
    FindBar* FindPanel;
    OutlinePane* Outline;
    MessageLog* Messages;
    JumpList* JumpsHere;
    QDockWidget* ImageDock;
    QDockWidget* OutlineDock;
    QDockWidget* MessagesDock;
    QDockWidget* JumpsDock;
    QStatusBar* StatusBar;
    StatusField* StatusMessage;
    QLabel* StatusKind;
    QLabel* StatusVariant;
    QLabel* StatusLines;
    QLabel* StatusTidy;
    QLabel* StatusPlace;

    QMenu* menuFile;
    QMenu* menuRecentFiles;
    QMenu* menuEdit;
    QMenu* menuView;
    QMenu* menuGo;
    QMenu* menuHelp;
    QAction* actLoadFile;
    QAction* actSave;
    QAction* actSaveTextAs;
    QAction* actSaveToken;
    QAction* actConvert;
    QAction* actSaveObject;
    QAction* actQuit;
    QAction* actUndo;
    QAction* actRedo;
    QAction* actCut;
    QAction* actCopy;
    QAction* actPaste;
    QAction* actSelectAll;
    QAction* actCopyOffset;
    QAction* actRenameLabel;
    QAction* actFind;
    QAction* actFindNext;
    QAction* actFindPrevious;
    QAction* actTidyCode;
    QAction* actShowAddresses;
    QAction* actShowBytes;
    QAction* actFold;
    QAction* actUnfold;
    QAction* actFoldAll;
    QAction* actUnfoldAll;
    QAction* actGoTo;
    QAction* actFollowJump;
    QAction* actJumpsHere;
    QAction* actBack;
    QAction* actForward;
    QAction* actAbout;

    std::unique_ptr<Prompts> Questions;
    std::unique_ptr<QSettings> Settings;
    std::function<void(const QString& Message)> ErrorReport;
    std::uint64_t ReadLimit;
    // No kit file comes near it (the densest 64 KiB object file gives some
    // 20,000 lines); a longer listing would take the display many seconds
    // and gigabytes.
    std::size_t DisplayLineLimit = 200000;
    int ProgressDelay = 400;

    // A load handed to the worker, and what to do when it comes back.
    struct PendingLoad {
        int Id = 0;
        QString Shown; // what is loaded, for the progress and messages
        // Decoding again: the tick of "Tidy Code" to put back when the
        // decode fails or is given up.
        bool DecodeAgain = false;
        bool TidyBefore = true;
        // The disc image the load reads, if any.
        QString ImagePath;
    };

    void CreateWidgets();
    void CreatePanel();
    void LayOutPanel();
    void CreateLoadPanel();
    void CreateDocks();
    void CreateStatusBar();
    void CreateActions();
    void CreateMenus();
    void ConnectActions();
    void SetTabOrder();
    bool TakeFileDrop(QEvent* Event);

    bool ConfirmEditsMayGo(const QString& Action);
    bool SaveText();
    bool SaveToken();
    bool SaveInPlace();
    void SaveTextTo(const QString& Path);
    void LoadHostFile(const QString& Path);
    void OpenImageFile(const QString& Path, std::optional<disk::ImageRef> Wanted);
    void CloseImage();
    LoadJob NewJob() const;
    void StartLoad(LoadJob Job, const QString& Shown);
    void LoadDone(int Id, LoadJob Job);
    void EndLoad();
    void LoadCameToNothing(const PendingLoad& Was);
    void ShowLoaded(LoadJob& Job);
    void ShowListing(ShownListing& Shown);
    void SetTidyTick(bool Tidy);
    void Remember(const QString& Path);
    void FillRecentMenu();
    void RestoreLayout();
    void SaveLayout();

    void UpdateTitle();
    void UpdateStatus();
    void UpdateActions();
    void UpdatePlace();
    // Goes back (or forward) to a place visited, if there is one.
    void ReturnTo(const std::optional<QTextCursor>& Visited);
    void FollowCursor();
    void ReadOutlineAgain();
    int LineCount() const;
    // Where the loaded object file loads; nothing for any other document.
    std::optional<std::uint16_t> LoadBaseShown() const;
    int CursorLine() const;

    std::optional<std::size_t> ConfirmTokenise(const Listing& Lines, const QString& Path);
    std::optional<QString> WriteKitFile(const QString& Path, const VOByteArray& Bytes);
    // The image's files (an MMB file's discs) in the image list.
    void ShowImageList(const OpenImage& Image);
    void ShowImageAgain(std::shared_ptr<OpenImage> Rewritten,
                        const std::optional<std::string>& LoadedRenamedTo = std::nullopt);

    PlaceHistory Places;
    // Loads run here, one at a time; a load given up still ends here.
    QThreadPool Worker;
    std::optional<PendingLoad> Pending;
    int LastJobId = 0;
    QTimer* ProgressTimer;
    QTimer* OutlineTimer;
    QString LastMessage;
    // The user wants the image's files shown while an image is open.
    bool ImageDockWanted = true;
    bool LayoutRestored = false;
    // Set while the window itself replaces the display's text.
    bool Replacing = false;
};

// The file-name part of a path: the text after its last slash or backslash.
QString FileNamePart(const QString& Path);
// The folder part: the path up to and including its last slash or backslash.
QString FolderPart(const QString& Path);

} // namespace vo::app

// The main window: the loaded document, the display of its listing, and the
// load, save and convert commands.
#pragma once

#include "app/FileDialogs.h"
#include "common/VOTypes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vo::app {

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
    // loaded. Only a load that read the whole file replaces them.
    VOByteArray LoadedData;
    QString LoadedFileName;

    QFrame* TopPanel;
    QPushButton* btnConvert;
    QPushButton* btnSaveAsText;
    QPushButton* btnLoadFile;
    QPushButton* btnSaveAsToken;
    QCheckBox* cbTidyCode;
    QLabel* lblFileName;
    QPlainTextEdit* OutputDisplay;
    ListingHighlighter* Highlighter;

    std::unique_ptr<OpenFileDialog> OpenDialog;
    std::unique_ptr<SaveFileDialog> SaveDialog;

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

    // Runs one handler to its end; an error goes to ErrorReport.
    void RunCommand(const std::function<void()>& Handler);

    // The display's lines, and replacing them.
    Listing DisplayLines() const;
    void SetDisplayLines(const Listing& Lines);

  protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    void CreateWidgets();
    void ConnectActions();
    bool TakeFileDrop(QEvent* Event);
};

// The file-name part of a path: the text after its last slash or backslash.
QString FileNamePart(const QString& Path);
// The folder part: the path up to and including its last slash or backslash.
QString FolderPart(const QString& Path);

} // namespace vo::app

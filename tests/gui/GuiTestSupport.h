// Helpers for driving the main window in tests: dialogs and questions that
// answer as told, a recorded error report, settings of its own, file drops,
// and file fixtures.
#pragma once

#include "app/FileDialogs.h"
#include "app/FindBar.h"
#include "app/ImageList.h"
#include "app/JumpList.h"
#include "app/ListingEditor.h"
#include "app/OutlinePane.h"
#include "app/Prompts.h"
#include "app/VOMainUnit.h"
#include "common/VOTypes.h"

#include <QAction>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace vo::app::test {

struct SaveRequest {
    QString Folder;
    QString FileName;
};

// What the fake dialogs and questions were asked and what they answer
// (an empty path or nothing: cancel).
struct DialogScript {
    int OpenRuns = 0;
    QStringList OpenFolders;
    QString OpenAnswer;
    std::vector<SaveRequest> SaveRequests;
    QString SaveAnswer;

    QStringList UnsavedActions;
    UnsavedChoice UnsavedAnswer = UnsavedChoice::Cancel;
    QStringList KindQuestions;
    std::vector<DocumentKind> KindSuggestions;
    std::optional<DocumentKind> KindAnswer;
    QStringList DecodeAgainQuestions;
    bool DecodeAgainAnswer = false;
    int GoToRuns = 0;
    QString GoToAnswer;
    QStringList RenameQuestions;
    QString RenameAnswer;
    QStringList VariantQuestions;
    std::optional<Variant> VariantAnswer;
    QStringList WriteAnywayQuestions;
    bool WriteAnywayAnswer = false;
    QStringList ReplaceQuestions;
    bool ReplaceAnswer = false;
    // The findings each "Save Token File" asked about, and the answer:
    // write all the same (true) or go back. Most tests save small listings,
    // of fewer than 32 sections, and write them.
    std::vector<QStringList> TokeniseQuestions;
    bool TokeniseAnswer = true;
    QStringList RemoveQuestions;
    bool RemoveAnswer = false;
    QStringList NewNameQuestions;
    QString NewNameAnswer;
};

// A window whose dialogs, questions and error report are fakes: they answer
// from Script, errors are collected in Errors instead of a message box. Its
// settings live in SettingsFile (by default a file of its own that goes
// with it), never in the user's.
struct DrivenForm {
    explicit DrivenForm(const QString& SettingsFile = QString());
    QTemporaryDir SettingsDir;
    std::unique_ptr<TVOMainForm> Form;
    std::shared_ptr<DialogScript> Script;
    QStringList Errors;
};

// The window's command of that object name ("actGoTo"); the test ends when
// there is none.
QAction* Act(const TVOMainForm& Form, const char* Name);

// A part of the window of that type (and object name), for tests of the part
// itself: the image's file list, the find bar, a dock. The test ends when
// there is none.
template <class Wanted> Wanted* Part(const TVOMainForm& Form, const char* Name = nullptr) {
    Wanted* Found = Name == nullptr ? Form.findChild<Wanted*>()
                                    : Form.findChild<Wanted*>(QString::fromUtf8(Name));
    if (Found == nullptr)
        qFatal("the window has no %s %s", Wanted::staticMetaObject.className(),
               Name == nullptr ? "" : Name);
    return Found;
}

// The first line from From on of the display's listing (as saved: a raw
// statement line with its offset prefix) that holds Text, or -1.
int LineOf(const TVOMainForm& Form, const QString& Text, int From = 0);
// The display's cursor line, and putting the cursor at the start of Line.
int CursorLine(const TVOMainForm& Form);
void PutCursorOn(TVOMainForm& Form, int Line);

// Waits until the window's load under way, if any, has ended (shown,
// refused or given up); false when it did not end in time.
bool WaitForLoad(TVOMainForm& Form, int TimeoutMs = 120000);

// Sends drag enter, move and drop of Paths (as file URLs) to Target. When
// Target is (in) the main window, waits for the load it starts to end.
void DropFiles(QWidget* Target, const QStringList& Paths);
// The same with plain text.
void DropText(QWidget* Target, const QString& Text);

VOByteArray ReadBytes(const QString& Path);
void WriteBytes(const QString& Path, const VOByteArray& Bytes);
// Writes Bytes to RelativePath under Dir, making its folders; the full path.
QString PlaceFile(const QTemporaryDir& Dir, const QString& RelativePath, const VOByteArray& Bytes);
// The bytes of a text.
VOByteArray TextBytes(std::string_view Text);

// A small token file: author JO and a few lines with keywords and indents.
VOByteArray SampleTokenFile();
// A small object file of the variant, made by the dense generator: many
// blocks and jumps, read differently in the two variants.
VOByteArray ObjectFile(std::uint8_t Variant);

} // namespace vo::app::test

/*
 * Drives the main window from tests with no user at the screen. A DrivenForm gives its window
 * scripted dialogs and prompts that share one DialogScript: each call records what was asked there
 * and returns the answer the test has set, so no dialog blocks the run. The free functions act on
 * the window as a user would, by dropping files or text and placing the cursor, and read back its
 * lines. Others write and read files and build sample contents for them. Loading can outlast the
 * call that starts it, so checks on a loaded file have to come after WaitForLoad.
 */
#include "GuiTestSupport.h"

#include "tools/DenseObject.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace vo::app::test {

namespace {

class ScriptedOpenDialog : public OpenFileDialog {
  public:
    explicit ScriptedOpenDialog(std::shared_ptr<DialogScript> S) : Script(std::move(S)) {}
    QString Run(QWidget*, const QString& Folder) override {
        ++Script->OpenRuns;
        Script->OpenFolders.append(Folder);
        return Script->OpenAnswer;
    }

  private:
    std::shared_ptr<DialogScript> Script;
};

class ScriptedSaveDialog : public SaveFileDialog {
  public:
    explicit ScriptedSaveDialog(std::shared_ptr<DialogScript> S) : Script(std::move(S)) {}
    QString Run(QWidget*, const QString& Folder, const QString& FileName) override {
        Script->SaveRequests.push_back({Folder, FileName});
        return Script->SaveAnswer;
    }

  private:
    std::shared_ptr<DialogScript> Script;
};

// Answers stay in force until the test changes them, so one answer serves every later question of
// its kind. The recorded lists grow in call order, and their size tells how often a question was
// asked.
class ScriptedPrompts : public Prompts {
  public:
    explicit ScriptedPrompts(std::shared_ptr<DialogScript> S) : Script(std::move(S)) {}
    UnsavedChoice AskUnsavedEdits(QWidget*, const QString& Action) override {
        Script->UnsavedActions.append(Action);
        return Script->UnsavedAnswer;
    }
    std::optional<DocumentKind> AskKind(QWidget*, const QString& FileName,
                                        DocumentKind Suggested) override {
        Script->KindQuestions.append(FileName);
        Script->KindSuggestions.push_back(Suggested);
        return Script->KindAnswer;
    }
    bool AskDecodeAgain(QWidget*, const QString& FileName, bool) override {
        Script->DecodeAgainQuestions.append(FileName);
        return Script->DecodeAgainAnswer;
    }
    QString AskGoTo(QWidget*) override {
        ++Script->GoToRuns;
        return Script->GoToAnswer;
    }
    QString AskLabelName(QWidget*, const QString& Old) override {
        Script->RenameQuestions.append(Old);
        return Script->RenameAnswer;
    }
    std::optional<Variant> AskVariant(QWidget*, const QString& FileName) override {
        Script->VariantQuestions.append(FileName);
        return Script->VariantAnswer;
    }
    bool AskWriteAnyway(QWidget*, const QString& Path, const QString& Why) override {
        Script->WriteAnywayQuestions.append(Path + ": " + Why);
        return Script->WriteAnywayAnswer;
    }
    bool AskReplace(QWidget*, const QString& Path) override {
        Script->ReplaceQuestions.append(Path);
        return Script->ReplaceAnswer;
    }
    // Each question adds its whole list of findings as one entry, so the number of entries counts
    // questions, not findings.
    bool AskTokeniseAnyway(QWidget*, const QString&, const QStringList& Findings) override {
        Script->TokeniseQuestions.push_back(Findings);
        return Script->TokeniseAnswer;
    }
    bool AskRemove(QWidget*, const QString& Path) override {
        Script->RemoveQuestions.append(Path);
        return Script->RemoveAnswer;
    }
    QString AskNewName(QWidget*, const QString& Path, const QString& Current) override {
        Script->NewNameQuestions.append(Path + " " + Current);
        return Script->NewNameAnswer;
    }

  private:
    std::shared_ptr<DialogScript> Script;
};

// Qt passes move and drop events on to the widget that accepted the enter, so the three must go
// out in this order. sendEvent returns only after delivery, which lets the caller keep Data on its
// stack.
void SendDrop(QWidget* Target, QMimeData& Data) {
    const QPoint Centre = Target->rect().center();
    QDragEnterEvent Enter(Centre, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Enter);
    QDragMoveEvent Move(Centre, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Move);
    QDropEvent Drop(Centre, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &Drop);
}

} // namespace

DrivenForm::DrivenForm(const QString& SettingsFile)
    : Form(std::make_unique<TVOMainForm>()), Script(std::make_shared<DialogScript>()) {
    Form->OpenDialog = std::make_unique<ScriptedOpenDialog>(Script);
    Form->SaveDialog = std::make_unique<ScriptedSaveDialog>(Script);
    Form->SetPrompts(std::make_unique<ScriptedPrompts>(Script));
    // An explicit INI path keeps the tests away from the user's own settings. Passing the same
    // SettingsFile to two forms lets the second read what the first stored.
    Form->SetSettings(std::make_unique<QSettings>(
        SettingsFile.isEmpty() ? SettingsDir.filePath(QStringLiteral("settings.ini"))
                               : SettingsFile,
        QSettings::IniFormat));
    // The callback holds this, so the DrivenForm must stay at its address for as long as the
    // window can report errors.
    Form->SetErrorReport([this](const QString& Message) { Errors.append(Message); });
}

QAction* Act(const TVOMainForm& Form, const char* Name) {
    QAction* Found = Form.Command(QString::fromUtf8(Name));
    // qFatal ends the whole test program, so callers can use the result without a null check.
    if (Found == nullptr)
        qFatal("the window has no command %s", Name);
    return Found;
}

int LineOf(const TVOMainForm& Form, const QString& Text, int From) {
    const Listing Lines = Form.DisplayLines();
    for (std::size_t i = static_cast<std::size_t>(std::max(0, From)); i < Lines.size(); ++i)
        if (QString::fromStdString(Lines[i]).contains(Text))
            return static_cast<int>(i);
    return -1;
}

int CursorLine(const TVOMainForm& Form) {
    return Form.OutputDisplay->textCursor().blockNumber();
}

// Line must exist in the display, so a -1 from LineOf has to be caught before it gets here.
void PutCursorOn(TVOMainForm& Form, int Line) {
    Form.OutputDisplay->setTextCursor(
        QTextCursor(Form.OutputDisplay->document()->findBlockByNumber(Line)));
}

// qWaitFor keeps processing events while it waits, so the load can finish. It returns at once when
// nothing is loading, and false on timeout.
bool WaitForLoad(TVOMainForm& Form, int TimeoutMs) {
    return QTest::qWaitFor([&Form] { return !Form.IsLoading(); }, TimeoutMs);
}

void DropFiles(QWidget* Target, const QStringList& Paths) {
    QMimeData Data;
    QList<QUrl> Urls;
    for (const QString& Path : Paths)
        Urls.append(QUrl::fromLocalFile(Path));
    Data.setUrls(Urls);
    SendDrop(Target, Data);
    // Target may be a child widget, hence the look at its window. The wait's result is dropped, so
    // a load that times out shows only in the test's later checks.
    if (auto* Form = qobject_cast<TVOMainForm*>(Target->window()))
        WaitForLoad(*Form);
}

void DropText(QWidget* Target, const QString& Text) {
    QMimeData Data;
    Data.setText(Text);
    SendDrop(Target, Data);
}

// A file that can't be opened reads as empty, just like a file of no bytes.
VOByteArray ReadBytes(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    const QByteArray Bytes = File.readAll();
    return VOByteArray(Bytes.begin(), Bytes.end());
}

void WriteBytes(const QString& Path, const VOByteArray& Bytes) {
    QFile File(Path);
    if (File.open(QIODevice::WriteOnly))
        File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<qint64>(Bytes.size()));
}

QString PlaceFile(const QTemporaryDir& Dir, const QString& RelativePath, const VOByteArray& Bytes) {
    const QString Path = Dir.filePath(RelativePath);
    // RelativePath may name folders, as in "title/T.GAME", and opening a file for writing doesn't
    // create them.
    QDir().mkpath(QFileInfo(Path).path());
    WriteBytes(Path, Bytes);
    return Path;
}

VOByteArray TextBytes(std::string_view Text) {
    return VOByteArray(Text.begin(), Text.end());
}

// Tests call this again to work out the expected listing, so equal variants must give equal bytes.
VOByteArray ObjectFile(std::uint8_t Variant) {
    return tools::MakeDenseObject(2048, Variant);
}

// The result is 34 bytes: 16 at the front, zero after the first three, then 18 of body. The body's
// last line has no closing 13.
VOByteArray SampleTokenFile() {
    VOByteArray Data(16, 0);
    Data[0] = 'J';
    Data[1] = 'O';
    Data[2] = 13;
    const VOByteArray Body{128, ' ', 'X', 13, 131, ' ', 153, 13, 202,
                           137, ' ', '1', 13, 254, 13,  254, 13, 254};
    Data.insert(Data.end(), Body.begin(), Body.end());
    return Data;
}

} // namespace vo::app::test

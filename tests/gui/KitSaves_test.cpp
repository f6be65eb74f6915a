// Saving kit files from the window: into the disc image a file came from,
// with the image's list shown as written and every refusal leaving the image
// as it was; and a token file written only after what it cannot hold of the
// listing has been shown, marked at its lines.
#include "GuiTestSupport.h"

#include "app/ImageList.h"
#include "app/MessageLog.h"
#include "app/StatusField.h"
#include "common/ListingText.h"
#include "convert/Convert.h"
#include "disk/Catalogue.h"
#include "disk/Mmb.h"
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"
#include "tokens/TokeniseFindings.h"
#include "tools/DiscImage.h"
#include "tools/SampleGame.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vo;
using namespace vo::app;
using namespace vo::app::test;

namespace {

QString Hex6(std::size_t Value) {
    return QString::number(Value, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

// The list row showing the file Name, or nullptr.
QTreeWidgetItem* Row(TVOMainForm& Form, const QString& Name) {
    const QList<QTreeWidgetItem*> Items =
        Part<ImageList>(Form)->lstImageFiles->findItems(Name, Qt::MatchExactly);
    return Items.size() == 1 ? Items.constFirst() : nullptr;
}

// Picks the row of Name, as a click does, and waits for the load.
bool Pick(TVOMainForm& Form, const QString& Name) {
    QTreeWidgetItem* Item = Row(Form, Name);
    if (Item == nullptr)
        return false;
    Part<ImageList>(Form)->lstImageFiles->setCurrentItem(Item);
    return WaitForLoad(Form);
}

// The length, load, exec and lock columns of a row, as one text.
QString Columns(QTreeWidgetItem* Item) {
    if (Item == nullptr)
        return QStringLiteral("(no row)");
    QStringList Texts;
    for (int Column = ImageList::LengthColumn; Column < ImageList::ColumnCount; ++Column)
        Texts.append(Item->text(Column));
    return Texts.join(QLatin1Char(' '));
}

// The file Name on Side of the image at Path: its entry and its bytes.
struct DiscEntry {
    disk::CatalogueEntry Entry;
    VOByteArray Data;
};
std::optional<DiscEntry> ReadDiscFile(const QString& Path, std::string_view Name, int Side = -1) {
    const VOByteArray Image = ReadBytes(Path);
    const disk::ImageLayout Layout =
        Path.endsWith(".dsd") ? disk::ImageLayout::DoubleSided : disk::ImageLayout::SingleSided;
    const disk::Catalogue Cat = disk::ReadCatalogue(Image, Layout);
    const disk::CatalogueEntry* Entry = disk::FindEntry(Cat, Name, Side);
    if (Entry == nullptr)
        return std::nullopt;
    return DiscEntry{*Entry, disk::ReadEntryData(Image, Layout, *Entry)};
}

// Adds Text at the end of the display, as typing or pasting would.
void AddAtEnd(TVOMainForm& Form, const QString& Text) {
    QTextCursor Cursor(Form.OutputDisplay->document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(Text);
}

bool Logged(const DrivenForm& Driven, const QString& Text) {
    for (const QString& Message : Driven.Form->MessagesKept())
        if (Message.contains(Text))
            return true;
    return false;
}

// A listing the token file holds whole: the header and 32 sections, the
// first with a character's lines.
Listing WholeListing() {
    const std::string Separator(SeparatorLine);
    Listing Lines{"Author: JO", Separator,       "NAME Hero", "DEFINE ACTION",
                  "  IF KEY",   "    SCORE(10)", "  ENDIF",   Separator};
    for (int i = 1; i < 32; ++i)
        Lines.push_back(Separator);
    return Lines;
}

VOByteArray TokenFileOf(const Listing& Lines) {
    VOByteArray Bytes;
    Tokenise(Bytes, Lines);
    return Bytes;
}

} // namespace

class KitSavesTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

  private slots:
    // A token file loaded from an image is saved back into it: the image's
    // entry is proposed, replacing it is asked, the entry keeps its
    // addresses, the list shows the new length, and the file loads back
    // with the bytes written. A new file gets its kind's load address.
    void tokenFileIsSavedBackIntoItsImage() {
        const VOByteArray Game = tools::MakeSampleGame(BaseVariant);
        const QString Path =
            PlaceFile(Dir, "save/GAMES.ssd",
                      tools::MakeDiscImage({{'T', "GAME", 0x1234, 0x1300, SampleTokenFile()},
                                            {'O', "GAME", 0x5AC0, 0x5AC0, Game}},
                                           {false, 40, "SAVES", true}));
        const QString Folder = Dir.filePath("save/");
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Path});
        QVERIFY(Pick(Form, "T.GAME"));
        AddAtEnd(Form, "\n  SOUND(2)");
        const Listing Edited = Form.DisplayLines();
        const VOByteArray Expected = TokenFileOf(Edited);

        Driven.Script->SaveAnswer = Folder + "GAMES.ssd:T.GAME";
        Driven.Script->ReplaceAnswer = true;
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Script->SaveRequests.back().Folder, Folder);
        QCOMPARE(Driven.Script->SaveRequests.back().FileName, QStringLiteral("GAMES.ssd:T.GAME"));
        QCOMPARE(Driven.Script->ReplaceQuestions, QStringList{Path + ":T.GAME"});
        QVERIFY(!Form.HasUnsavedEdits());
        QVERIFY2(Form.Status().Message.startsWith("Saved the listing as the token file \"" + Path +
                                                  ":T.GAME\""),
                 qPrintable(Form.Status().Message));

        const std::optional<DiscEntry> Saved = ReadDiscFile(Path, "T.GAME");
        QVERIFY(Saved);
        QVERIFY(Saved->Data == Expected);
        QCOMPARE(Saved->Entry.Load, 0x1234u);
        QCOMPARE(Saved->Entry.Exec, 0x1300u);
        QVERIFY(ReadDiscFile(Path, "O.GAME")->Data == Game);
        // The list shows the image as written, the file loaded still marked.
        QCOMPARE(Columns(Row(Form, "T.GAME")), Hex6(Expected.size()) + " 001234 001300 ");
        QCOMPARE(Columns(Row(Form, "O.GAME")), Hex6(Game.size()) + " 005AC0 005AC0 ");
        QCOMPARE(Part<ImageList>(Form)->lstImageFiles->currentItem(), Row(Form, "T.GAME"));

        // It loads back from the image as written, in this window and anew.
        QVERIFY(Pick(Form, "O.GAME"));
        QVERIFY(Pick(Form, "T.GAME"));
        QVERIFY(Form.LoadedData == Expected);
        QVERIFY(Form.DisplayLines() == Detokenise(Expected));
        DrivenForm Again;
        Again.Form->OpenPath(Path + ":T.GAME");
        QVERIFY(WaitForLoad(*Again.Form));
        QVERIFY(Again.Form->LoadedData == Expected);

        // A new file: no question, the load address of its kind.
        const VOByteArray Copy = TokenFileOf(Form.DisplayLines());
        Driven.Script->SaveAnswer = Folder + "GAMES.ssd:T.COPY";
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Script->ReplaceQuestions.size(), qsizetype{1});
        QVERIFY(ReadDiscFile(Path, "T.COPY")->Data == Copy);
        QCOMPARE(Columns(Row(Form, "T.COPY")), Hex6(Copy.size()) + " 001900 001900 ");

        // A save while a file of the image still loads gives that load up:
        // it would show the image as it was.
        Part<ImageList>(Form)->lstImageFiles->setCurrentItem(Row(Form, "O.GAME"));
        QVERIFY(Form.IsLoading());
        Driven.Script->SaveAnswer = Folder + "GAMES.ssd:T.THIRD";
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Form.LoadedFileName, Path + ":T.GAME");
        QVERIFY(Row(Form, "T.THIRD"));
        QCOMPARE(Part<ImageList>(Form)->lstImageFiles->currentItem(), Row(Form, "T.GAME"));
    }

    // An object file of the second side of a .dsd is converted into the same
    // side, as a new file with the other variant's load address.
    void objectFileIsConvertedIntoItsImage() {
        const VOByteArray Game = tools::MakeSampleGame(BaseVariant);
        const QString Path =
            PlaceFile(Dir, "convert/GAMES.dsd",
                      tools::MakeDiscImage({{'T', "GAME", 0x1900, 0x1900, SampleTokenFile(), 0},
                                            {'O', "GAME", 0x5AC0, 0x5AC0, Game, 1}},
                                           {true, 40, "BOTH", true}));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.OpenPath(Path + ":1:O.GAME");
        QVERIFY(WaitForLoad(Form));
        const VOByteArray Before = ReadBytes(Path);
        // A disc name that tells the other variant is asked about, as a
        // host file's name is; No writes nothing.
        Driven.Script->SaveAnswer = Dir.filePath("convert/GAMES.dsd:1:O.COPY");
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        QCOMPARE(Driven.Script->WriteAnywayQuestions.size(), qsizetype{1});
        QVERIFY(ReadBytes(Path) == Before);

        Driven.Script->SaveAnswer = Dir.filePath("convert/GAMES.dsd:1:$.eO.GAME");
        QTest::mouseClick(Form.btnConvert, Qt::LeftButton);
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Script->SaveRequests.back().FileName,
                 QStringLiteral("GAMES.dsd:1:$.eO.GAME"));
        QCOMPARE(Driven.Script->WriteAnywayQuestions.size(), qsizetype{1});
        QVERIFY(Driven.Script->ReplaceQuestions.isEmpty());

        VOByteArray Converted;
        Convert(Converted, Game, 0);
        const std::optional<DiscEntry> Written = ReadDiscFile(Path, "eO.GAME", 1);
        QVERIFY(Written);
        QVERIFY(Written->Data == Converted);
        QCOMPARE(Written->Entry.Load, 0x4990u);
        QVERIFY(!ReadDiscFile(Path, "eO.GAME", 0));
        QCOMPARE(Columns(Row(Form, "$.eO.GAME")), Hex6(Converted.size()) + " 004990 004990 ");
        QCOMPARE(Part<ImageList>(Form)->lstImageFiles->currentItem(), Row(Form, "O.GAME"));
        QCOMPARE(Form.LoadedFileName, Path + ":1:O.GAME");
        QVERIFY(Logged(Driven,
                       "Converted \"" + Path + ":1:O.GAME\" into \"" + Path + ":1:$.eO.GAME\""));
    }

    // What the image cannot take is refused with the library's reason, and
    // a replace the user declines writes nothing: the image stays byte for
    // byte as it was, and the edits stay unsaved.
    void refusalsLeaveTheImageAsItWas() {
        const VOByteArray Token = SampleTokenFile();
        std::vector<tools::DiscFile> Many{{'T', "GAME", 0x1900, 0x1900, Token}};
        for (int i = 0; i < 30; ++i)
            Many.push_back({'$', std::string("F").append(std::to_string(i)), 0, 0, {1}});
        const struct {
            const char* Case;
            std::vector<tools::DiscFile> Files;
            std::uint32_t Tracks;
            const char* Target;
            const char* Says; // in the error; empty: no error
            QString Locked;   // the lock column of T.GAME
        } Cases[] = {
            {"locked",
             {{'T', "GAME", 0x1900, 0x1900, Token, 0, true}},
             40,
             "T.GAME",
             "side 0: \"T.GAME\" is locked",
             "L"},
            {"side full",
             {{'T', "GAME", 0x1900, 0x1900, Token}, {'$', "BIG", 0, 0, VOByteArray(17 * 256, 7)}},
             2,
             "T.GAME",
             "side 0 is full: \"T.GAME\" needs 3 sectors, and 1 are free",
             ""},
            {"31 files", Many, 40, "T.NEW", "side 0 holds 31 files", ""},
            {"name too long",
             {{'T', "GAME", 0x1900, 0x1900, Token}},
             40,
             "T.TOOLONG8",
             "at most 7 characters after its directory",
             ""},
            {"replace declined", {{'T', "GAME", 0x1900, 0x1900, Token}}, 40, "T.GAME", "", ""},
        };
        for (const auto& C : Cases) {
            const QString Path = PlaceFile(Dir, QStringLiteral("refused/%1/GAMES.ssd").arg(C.Case),
                                           tools::MakeDiscImage(C.Files, {false, C.Tracks, "NO"}));
            const VOByteArray Before = ReadBytes(Path);
            DrivenForm Driven;
            TVOMainForm& Form = *Driven.Form;
            Form.OpenPath(Path + ":T.GAME");
            QVERIFY(WaitForLoad(*Driven.Form));
            QCOMPARE(Columns(Row(Form, "T.GAME")),
                     Hex6(Token.size()) + " 001900 001900 " + C.Locked);
            // Long enough to need a second sector.
            AddAtEnd(Form, QString("\n  SOUND(2)").repeated(100));
            const QString Text = Form.OutputDisplay->toPlainText();
            Driven.Script->SaveAnswer =
                Dir.filePath(QStringLiteral("refused/%1/GAMES.ssd:%2").arg(C.Case, C.Target));
            QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);

            QVERIFY2(ReadBytes(Path) == Before, C.Case);
            QVERIFY2(Form.HasUnsavedEdits(), C.Case);
            QCOMPARE(Form.OutputDisplay->toPlainText(), Text);
            if (*C.Says == '\0') {
                QCOMPARE(Driven.Errors, QStringList());
                QCOMPARE(Driven.Script->ReplaceQuestions, QStringList{Path + ":T.GAME"});
                QVERIFY2(Logged(Driven, "Nothing written: \"" + Path + ":T.GAME\" stays as it was"),
                         C.Case);
                continue;
            }
            QCOMPARE(Driven.Errors.size(), qsizetype{1});
            const QString Error = Driven.Errors.constFirst();
            QVERIFY2(Error.startsWith("Not written into the disc image \"" + Path + "\": "),
                     qPrintable(Error));
            QVERIFY2(Error.contains(C.Says), qPrintable(Error));
            QVERIFY2(Error.endsWith("; the image is unchanged"), qPrintable(Error));
            QVERIFY2(Driven.Script->ReplaceQuestions.isEmpty(), C.Case);
        }
    }

    // The token file of an object file's listing is proposed under a new
    // name, never over the image's own token file (the game's source); a
    // name that tells an object file is asked about, No by default.
    void aTokenSaveOfAnObjectListingTakesANewName() {
        const VOByteArray Game = tools::MakeSampleGame(1);
        const VOByteArray Source = SampleTokenFile();
        for (const bool TDirectoryTaken : {false, true}) {
            std::vector<tools::DiscFile> Files{{'$', "eT.GAME", 0x1900, 0x1900, Source},
                                               {'$', "eO.GAME", 0x4990, 0x4990, Game}};
            if (TDirectoryTaken)
                Files.push_back({'T', "GAME", 0x1900, 0x1900, Source});
            const QString Path =
                PlaceFile(Dir, QStringLiteral("new%1/GAMES.ssd").arg(TDirectoryTaken),
                          tools::MakeDiscImage(Files, {false, 40, "NEW", true}));
            DrivenForm Driven;
            TVOMainForm& Form = *Driven.Form;
            Form.OpenPath(Path + ":$.eO.GAME");
            QVERIFY(WaitForLoad(Form));
            const VOByteArray Before = ReadBytes(Path);
            QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton); // cancelled
            QCOMPARE(Driven.Script->SaveRequests.back().FileName,
                     TDirectoryTaken ? QStringLiteral("GAMES.ssd:T.GAME1")
                                     : QStringLiteral("GAMES.ssd:T.GAME"));

            Driven.Script->SaveAnswer = Path + ":O.GAME";
            QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
            QCOMPARE(Driven.Script->WriteAnywayQuestions.size(), qsizetype{1});
            QVERIFY2(Driven.Script->WriteAnywayQuestions[0].contains(
                         "its name tells an object file (base variant), but the token file is a "
                         "token file; name it with \"T.\""),
                     qPrintable(Driven.Script->WriteAnywayQuestions[0]));
            QVERIFY(ReadBytes(Path) == Before);
            QVERIFY(ReadDiscFile(Path, "$.eT.GAME")->Data == Source);
            QCOMPARE(Driven.Errors, QStringList());
        }
    }

    // Ctrl+S of a kit file loaded from an image, and Save when closing with
    // edits, offer the image: the token file goes back into it.
    void saveInPlaceOfAFileOfAnImageOffersTheImage() {
        const QString Path =
            PlaceFile(Dir, "inplace/GAMES.ssd",
                      tools::MakeDiscImage({{'T', "GAME", 0x1900, 0x1900, SampleTokenFile()}},
                                           {false, 40, "INPLACE", true}));
        for (const bool Closing : {false, true}) {
            DrivenForm Driven;
            TVOMainForm& Form = *Driven.Form;
            Form.show();
            QVERIFY(QTest::qWaitForWindowActive(&Form));
            Form.OpenPath(Path + ":T.GAME");
            QVERIFY(WaitForLoad(Form));
            AddAtEnd(Form, Closing ? "\n  SOUND(3)" : "\n  SOUND(2)");
            const VOByteArray Expected = TokenFileOf(Form.DisplayLines());
            Driven.Script->SaveAnswer = Path + ":T.GAME";
            Driven.Script->ReplaceAnswer = true;
            if (Closing) {
                Driven.Script->UnsavedAnswer = UnsavedChoice::Save;
                QVERIFY(Form.close());
            } else {
                QTest::keySequence(&Form, QKeySequence::Save);
            }
            QCOMPARE(Driven.Errors, QStringList());
            QCOMPARE(Driven.Script->SaveRequests.size(), std::size_t{1});
            QCOMPARE(Driven.Script->SaveRequests.back().FileName,
                     QStringLiteral("GAMES.ssd:T.GAME"));
            const std::optional<DiscEntry> Saved = ReadDiscFile(Path, "T.GAME");
            QVERIFY(Saved);
            QVERIFY(Saved->Data == Expected);
            QVERIFY(!Form.HasUnsavedEdits());
        }
    }

    // A save into an image that another program is writing waits for it a
    // moment, then is refused with the reason; the image stays as it was.
    void aSaveIntoAnImageAnotherProgramHoldsIsRefused() {
        const VOByteArray Token = SampleTokenFile();
        const QString Path = PlaceFile(
            Dir, "held/GAMES.ssd",
            tools::MakeDiscImage({{'T', "GAME", 0x1900, 0x1900, Token}}, {false, 40, "HELD"}));
        const VOByteArray Before = ReadBytes(Path);
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        Form.OpenPath(Path + ":T.GAME");
        QVERIFY(WaitForLoad(Form));
        AddAtEnd(Form, QStringLiteral("\n  SOUND(2)"));
        const int Holder = ::open(QFile::encodeName(Path).constData(), O_RDONLY);
        QVERIFY(Holder >= 0);
        QCOMPARE(::flock(Holder, LOCK_EX), 0);
        Driven.Script->SaveAnswer = Path + ":T.NEW";
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        ::close(Holder);

        QCOMPARE(Driven.Errors,
                 QStringList{"Unable to open file \"" + Path +
                             "\": another program is writing it (it holds the image's lock); it "
                             "is unchanged: try again when that is done"});
        QVERIFY(ReadBytes(Path) == Before);
        QVERIFY(Form.HasUnsavedEdits());
    }

    // Each thing a token file cannot hold is shown before anything is
    // written: marked at its line and listed in the messages and the
    // question. Going back writes nothing, leaves the listing as it was and
    // puts the cursor on the first line marked; writing anyway writes the
    // listing tokenised. A listing with nothing to tell is written unasked.
    void findingsAreShownBeforeTheTokenFileIsWritten() {
        const Listing Whole = WholeListing();
        QVERIFY(FindTokeniseLosses(Whole).empty());
        const auto Changed = [&Whole](std::size_t Line, const char* Text) {
            Listing Lines = Whole;
            Lines[Line - 1] = Text;
            return Lines;
        };
        Listing After = Whole;
        After.push_back("  LOST");
        const Listing Few(Whole.begin(), Whole.begin() + 10);
        const struct {
            const char* Case;
            Listing Lines;
            bool TypeByteOrderMark; // put before the first line, as a paste would
            std::size_t Line;       // of the finding; 0: none
            const char* Says;
        } Cases[] = {
            {"nothing to tell", Whole, false, 0, ""},
            {"after the 32nd section", After, false, After.size(),
             "this line follows the 32nd section end"},
            {"tab", Changed(5, "\tIF KEY"), false, 5, "a tab is left out"},
            {"outside ASCII", Changed(3, "NAME Vard\xC3\xA9k"), false, 3,
             "\xC3\xA9 (U+00E9) is left out"},
            {"byte-order mark", Whole, true, 1, "a byte-order mark (EF BB BF) begins the listing"},
            {"misspelt keyword", Changed(6, "    SCROE(10)"), false, 6,
             "SCROE( looks like the keyword SCORE( misspelt"},
            {"fewer than 32 sections", Few, false, Few.size(),
             "the listing has 3 of a game's 32 section ends"},
            {"author name too long", Changed(1, "Author: A NAME OF MANY LETTERS"), false, 1,
             "the author name is cut to its first 16 characters"},
        };
        for (const auto& C : Cases) {
            const QString Case = QString::fromUtf8(C.Case);
            const QString Listed = PlaceFile(Dir, "findings/" + Case + "/T.GAME.txt",
                                             TextBytes(WriteListingText(C.Lines)));
            const QString Target = Dir.filePath("findings/" + Case + "/T.GAME");
            DrivenForm Driven;
            TVOMainForm& Form = *Driven.Form;
            DropFiles(&Form, {Listed});
            if (C.TypeByteOrderMark)
                QTextCursor(Form.OutputDisplay->document()).insertText(QString(QChar(0xFEFF)));
            const Listing Shown = Form.DisplayLines();
            const QString Text = Form.OutputDisplay->toPlainText();
            const bool Edited = Form.HasUnsavedEdits();
            Form.OutputDisplay->moveCursor(QTextCursor::End);
            Driven.Script->SaveAnswer = Target;
            Driven.Script->TokeniseAnswer = false;
            QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
            QCOMPARE(Driven.Errors, QStringList());

            if (C.Line == 0) {
                QVERIFY(Driven.Script->TokeniseQuestions.empty());
                QVERIFY(Form.OutputDisplay->FindingLines().empty());
                QVERIFY(ReadBytes(Target) == TokenFileOf(Shown));
                continue;
            }
            // Shown, marked and listed; nothing written, nothing changed.
            const QString Finding = QStringLiteral("line %1: ").arg(C.Line) + C.Says;
            QCOMPARE(Driven.Script->TokeniseQuestions.size(), std::size_t{1});
            const QStringList Asked = Driven.Script->TokeniseQuestions.front();
            QVERIFY2(Asked.size() == 1 && Asked.front().startsWith(Finding),
                     qPrintable(Case + ": " + Asked.join(" | ")));
            QCOMPARE(Form.OutputDisplay->FindingLines(), std::vector<int>{int(C.Line) - 1});
            QVERIFY2(Logged(Driven, Finding), C.Case);
            QVERIFY2(!QFileInfo::exists(Target), C.Case);
            QCOMPARE(Form.OutputDisplay->toPlainText(), Text);
            QCOMPARE(Form.HasUnsavedEdits(), Edited);
            QCOMPARE(Form.OutputDisplay->textCursor().blockNumber(), int(C.Line) - 1);

            // Written all the same when the user says so.
            Driven.Script->TokeniseAnswer = true;
            QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
            QCOMPARE(Driven.Script->TokeniseQuestions.size(), std::size_t{2});
            QVERIFY2(ReadBytes(Target) == TokenFileOf(Shown), C.Case);
            QVERIFY2(Form.Status().Message.contains("all the same"),
                     qPrintable(Form.Status().Message));
        }
    }

    // A decompiled object listing ends without a separator line after its
    // last character, as every one does: saving it as a token file says what
    // the token file adds and writes it unasked.
    void aDecompiledListingIsWrittenUnasked() {
        const QString Path = PlaceFile(Dir, "decompiled/O.GAME", ObjectFile(BaseVariant));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Path});
        const QString Target = Dir.filePath("decompiled/T.GAME");
        Driven.Script->SaveAnswer = Target;
        Driven.Script->TokeniseAnswer = false;
        QTest::mouseClick(Form.btnSaveAsToken, Qt::LeftButton);
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(Driven.Script->TokeniseQuestions.empty());
        QVERIFY(Form.OutputDisplay->FindingLines().empty());
        QVERIFY(ReadBytes(Target) == TokenFileOf(Form.DisplayLines()));
        QVERIFY(Logged(Driven, QStringLiteral("line %1: the last character has no separator line "
                                              "after it: an empty line will be added at the end "
                                              "of the last character")
                                   .arg(Form.DisplayLines().size())));
        QVERIFY2(Form.Status().Message.startsWith("Saved the listing as the token file"),
                 qPrintable(Form.Status().Message));
    }

    // The image list's context menu removes, renames, locks and unlocks a
    // file in the image file itself; the list then shows the image as
    // written, and a refusal leaves it byte for byte.
    void imageFilesAreChangedFromTheListsMenu() {
        const QString Path =
            PlaceFile(Dir, "menu/GAMES.ssd",
                      tools::MakeDiscImage(
                          {{'T', "GAME", 0x1900, 0x1900, SampleTokenFile()},
                           {'T', "OTHER", 0x1900, 0x1900, SampleTokenFile()},
                           {'O', "GAME", 0x5AC0, 0x5AC0, tools::MakeSampleGame(BaseVariant)}},
                          {false, 40, "MENU", true}));
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Path});
        QVERIFY(WaitForLoad(Form));
        ImageList* List = Part<ImageList>(Form);
        const auto Select = [&](const QString& Name) {
            QTreeWidgetItem* Item = Row(Form, Name);
            QVERIFY(Item != nullptr);
            List->lstImageFiles->setCurrentItem(Item);
            QVERIFY(WaitForLoad(Form));
        };
        QCOMPARE(List->lstImageFiles->contextMenuPolicy(), Qt::ActionsContextMenu);

        Select("T.OTHER");
        QVERIFY(List->actLockImageFile->isEnabled());
        QVERIFY(!List->actUnlockImageFile->isEnabled());
        List->actLockImageFile->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(ReadDiscFile(Path, "T.OTHER")->Entry.Locked);
        QCOMPARE(Row(Form, "T.OTHER")->text(ImageList::LockedColumn), QStringLiteral("L"));
        QVERIFY(List->actUnlockImageFile->isEnabled());

        // Locked, it is neither removed nor renamed: the reason is told.
        const VOByteArray Locked = ReadBytes(Path);
        Driven.Script->RemoveAnswer = true;
        List->actRemoveImageFile->trigger();
        QCOMPARE(Driven.Script->RemoveQuestions, QStringList{"GAMES.ssd:T.OTHER"});
        QCOMPARE(Driven.Errors.size(), 1);
        QVERIFY2(Driven.Errors.back().contains("\"T.OTHER\" is locked"),
                 qPrintable(Driven.Errors.back()));
        QVERIFY(ReadBytes(Path) == Locked);
        List->actUnlockImageFile->trigger();
        QVERIFY(!ReadDiscFile(Path, "T.OTHER")->Entry.Locked);

        // Renamed: onto another file's name refused, to a new name done.
        Driven.Script->NewNameAnswer = "t.game";
        const VOByteArray Before = ReadBytes(Path);
        List->actRenameImageFile->trigger();
        QCOMPARE(Driven.Errors.size(), 2);
        QVERIFY(ReadBytes(Path) == Before);
        Select("T.OTHER");
        Driven.Script->NewNameAnswer = "T.LEVEL2";
        List->actRenameImageFile->trigger();
        QCOMPARE(Driven.Errors.size(), 2);
        QVERIFY(!ReadDiscFile(Path, "T.OTHER"));
        QVERIFY(ReadDiscFile(Path, "T.LEVEL2")->Data == SampleTokenFile());
        QVERIFY(Row(Form, "T.LEVEL2") != nullptr);

        // Removing is asked first: No keeps it, Yes removes it.
        Select("T.LEVEL2");
        Driven.Script->RemoveAnswer = false;
        List->actRemoveImageFile->trigger();
        QVERIFY(ReadDiscFile(Path, "T.LEVEL2"));
        Driven.Script->RemoveAnswer = true;
        List->actRemoveImageFile->trigger();
        QCOMPARE(Driven.Errors.size(), 2);
        QVERIFY(!ReadDiscFile(Path, "T.LEVEL2"));
        QVERIFY(Row(Form, "T.LEVEL2") == nullptr);
        const disk::Catalogue Cat =
            disk::ReadCatalogue(ReadBytes(Path), disk::ImageLayout::SingleSided);
        QVERIFY(Cat.Problems.empty());
        QCOMPARE(Cat.Entries.size(), std::size_t{2});
        QVERIFY(Logged(Driven, QStringLiteral("\"GAMES.ssd:T.LEVEL2\" removed")));
    }

    // The file loaded, renamed from the list's menu, is the document's under
    // its new name: caption, marked row, and the save that replaces it. The
    // file loaded, removed, is forgotten: a save then asks where it goes and
    // puts nothing back into the image unasked.
    void theFileLoadedFollowsItsRenameAndIsForgottenWhenRemoved() {
        const QString Path =
            PlaceFile(Dir, "follow/GAMES.ssd",
                      tools::MakeDiscImage({{'T', "GAME", 0x1234, 0x1300, SampleTokenFile()},
                                            {'T', "OTHER", 0x1900, 0x1900, SampleTokenFile()}},
                                           {false, 40, "FOLLOW", true}));
        const QString Folder = Dir.filePath("follow/");
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        DropFiles(&Form, {Path});
        QVERIFY(Pick(Form, "T.GAME"));
        ImageList* List = Part<ImageList>(Form);

        Driven.Script->NewNameAnswer = "T.LEVEL";
        List->actRenameImageFile->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(!Form.IsLoading());
        QCOMPARE(Form.LoadedFileName, Path + ":T.LEVEL");
        QVERIFY2(Form.windowTitle().startsWith("GAMES.ssd:T.LEVEL - "),
                 qPrintable(Form.windowTitle()));
        QCOMPARE(Form.lblFileName->text(), QStringLiteral("Current file: GAMES.ssd:T.LEVEL"));
        QCOMPARE(List->lstImageFiles->currentItem(), Row(Form, "T.LEVEL"));
        QCOMPARE(List->LoadedEntry(),
                 List->lstImageFiles->currentItem()->data(0, Qt::UserRole).toInt());

        // Ctrl+S proposes the renamed file and replaces it; no T.GAME comes back.
        AddAtEnd(Form, "\n  SOUND(2)");
        const VOByteArray Expected = TokenFileOf(Form.DisplayLines());
        Driven.Script->SaveAnswer = Folder + "GAMES.ssd:T.LEVEL";
        Driven.Script->ReplaceAnswer = true;
        Form.SaveClick();
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Script->SaveRequests.back().FileName, QStringLiteral("GAMES.ssd:T.LEVEL"));
        QCOMPARE(Driven.Script->ReplaceQuestions, QStringList{Path + ":T.LEVEL"});
        QVERIFY(ReadDiscFile(Path, "T.LEVEL")->Data == Expected);
        QCOMPARE(ReadDiscFile(Path, "T.LEVEL")->Entry.Load, 0x1234u);
        QVERIFY(!ReadDiscFile(Path, "T.GAME"));
        QCOMPARE(List->lstImageFiles->currentItem(), Row(Form, "T.LEVEL"));

        // Removed, the document is of no file of the image: Ctrl+S asks for a
        // text file, proposed beside the image, and the image keeps no T.LEVEL.
        AddAtEnd(Form, "\n  SOUND(3)");
        Driven.Script->RemoveAnswer = true;
        List->actRemoveImageFile->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        QVERIFY(!ReadDiscFile(Path, "T.LEVEL"));
        QCOMPARE(List->LoadedEntry(), -1);
        QVERIFY(
            Logged(Driven, QStringLiteral("The listing shown is of no file of \"GAMES.ssd\" "
                                          "now: a save asks where it goes, as for a new file")));
        QVERIFY2(Form.windowTitle().contains("removed"), qPrintable(Form.windowTitle()));
        const VOByteArray Removed = ReadBytes(Path);
        const std::size_t Asked = Driven.Script->SaveRequests.size();
        Driven.Script->SaveAnswer.clear();
        Form.SaveClick();
        QCOMPARE(Driven.Script->SaveRequests.size(), Asked + 1);
        QVERIFY(!Driven.Script->SaveRequests.back().FileName.contains(':'));
        QVERIFY(ReadBytes(Path) == Removed);
        QVERIFY(Form.HasUnsavedEdits());
        Form.btnSaveAsTokenClick();
        QCOMPARE(Driven.Script->SaveRequests.size(), Asked + 2);
        QVERIFY(!Driven.Script->SaveRequests.back().FileName.contains(':'));
        QVERIFY(ReadBytes(Path) == Removed);
        QCOMPARE(Driven.Script->ReplaceQuestions.size(), qsizetype{1});
    }

    // An MMB file lists its discs with their titles and states; a disc
    // picked lists its files and loads its first kit file, a token file
    // saved goes back into that disc, read back by the library's reader with
    // the rest of the file as it was; a locked disc refuses the save and an
    // unformatted one the load, with the reason, the file byte for byte.
    void filesOfAnMmbDiscAreLoadedAndSavedBack() {
        const auto Disc = [](const std::string& Title, const VOByteArray& Token) {
            return tools::MakeDiscImage(
                {{'T', "GAME", 0x1900, 0x1900, Token},
                 {'O', "GAME", 0x5AC0, 0x5AC0, tools::MakeSampleGame(BaseVariant)}},
                {.TracksPerSide = 80, .Title = Title});
        };
        const QString Path = PlaceFile(
            Dir, "mmb/GAMES.mmb",
            tools::MakeMmbFile({{"GAMES", disk::MmbUnlockedByte, Disc("GAMES", SampleTokenFile())},
                                {"READ ONLY", disk::MmbLockedByte, Disc("READ ONLY", {})},
                                {"", disk::MmbUnformattedByte, {}}}));
        const QString Folder = Dir.filePath("mmb/");
        DrivenForm Driven;
        TVOMainForm& Form = *Driven.Form;
        ImageList* List = Part<ImageList>(Form);
        DropFiles(&Form, {Path});
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(List->lblImageTitle->text(), QStringLiteral("GAMES.mmb"));
        QStringList Rows;
        for (int Row = 0; Row < List->lstImageFiles->topLevelItemCount(); ++Row) {
            const QTreeWidgetItem* Item = List->lstImageFiles->topLevelItem(Row);
            Rows.append(Item->text(ImageList::NameColumn) + " " +
                        Item->text(ImageList::LockedColumn));
        }
        QCOMPARE(Rows,
                 (QStringList{"Disc 0: \"GAMES\", unlocked ", "Disc 1: \"READ ONLY\", locked L",
                              "Disc 2: \"\", unformatted "}));

        // Disc 0 picked: its files under its row, its token file loaded.
        List->lstImageFiles->setCurrentItem(List->lstImageFiles->topLevelItem(List->RowOfDisc(0)));
        QVERIFY(WaitForLoad(Form));
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(List->lblImageTitle->text(), QStringLiteral("GAMES.mmb:0"));
        QCOMPARE(Form.LoadedFileName, Path + ":0:O.GAME");
        QCOMPARE(List->RowOf(List->LoadedEntry()), List->RowOfDisc(0) + 1);
        QCOMPARE(List->RowOfDisc(1), List->RowOfDisc(0) + 3);
        QVERIFY(Pick(Form, "T.GAME"));
        QCOMPARE(Form.LoadedFileName, Path + ":0:T.GAME");
        QVERIFY(Form.LoadedData == SampleTokenFile());

        AddAtEnd(Form, "\n  SOUND(2)");
        const VOByteArray Expected = TokenFileOf(Form.DisplayLines());
        const VOByteArray Before = ReadBytes(Path);
        Driven.Script->SaveAnswer = Folder + "GAMES.mmb:0:T.GAME";
        Driven.Script->ReplaceAnswer = true;
        Form.RunCommand([&] { Form.SaveClick(); });
        QCOMPARE(Driven.Errors, QStringList());
        QCOMPARE(Driven.Script->SaveRequests.back().FileName, QStringLiteral("GAMES.mmb:0:T.GAME"));
        QCOMPARE(Driven.Script->ReplaceQuestions, QStringList{Path + ":0:T.GAME"});
        const VOByteArray After = ReadBytes(Path);
        QCOMPARE(After.size(), Before.size());
        // The index and disc 1 as they were; disc 0 holds the new token file.
        QVERIFY(std::equal(After.begin(), After.begin() + disk::MmbIndexSize, Before.begin()));
        QVERIFY(disk::MmbDiscBytes(After, 1) == disk::MmbDiscBytes(Before, 1));
        const VOByteArray Disc0 = disk::MmbDiscBytes(After, 0);
        const disk::Catalogue Cat = disk::ReadCatalogue(Disc0, disk::ImageLayout::SingleSided);
        QVERIFY(Cat.Problems.empty());
        const disk::CatalogueEntry* Saved = disk::FindEntry(Cat, "T.GAME", -1);
        QVERIFY(Saved != nullptr);
        QVERIFY(disk::ReadEntryData(Disc0, disk::ImageLayout::SingleSided, *Saved) == Expected);
        QCOMPARE(Columns(Row(Form, "T.GAME")), Hex6(Expected.size()) + " 001900 001900 ");

        // The list's menu changes the file in that disc alone.
        List->actLockImageFile->trigger();
        QCOMPARE(Driven.Errors, QStringList());
        const VOByteArray LockedFile = ReadBytes(Path);
        const VOByteArray LockedDisc = disk::MmbDiscBytes(LockedFile, 0);
        QVERIFY(disk::FindEntry(disk::ReadCatalogue(LockedDisc, disk::ImageLayout::SingleSided),
                                "T.GAME", -1)
                    ->Locked);
        QVERIFY(disk::MmbDiscBytes(LockedFile, 1) == disk::MmbDiscBytes(Before, 1));
        QCOMPARE(Row(Form, "T.GAME")->text(ImageList::LockedColumn), QStringLiteral("L"));

        // A locked disc loads, but refuses the save; an unformatted one
        // refuses the load.
        DrivenForm Locked;
        Locked.Form->RunCommand([&] { Locked.Form->OpenPath(Path + ":1:O.GAME"); });
        QVERIFY(WaitForLoad(*Locked.Form));
        QCOMPARE(Locked.Errors, QStringList());
        QCOMPARE(Locked.Form->LoadedFileName, Path + ":1:O.GAME");
        Locked.Script->SaveAnswer = Folder + "GAMES.mmb:1:T.NEW";
        Locked.Form->RunCommand([&] { Locked.Form->btnSaveAsTokenClick(); });
        QCOMPARE(Locked.Errors.size(), 1);
        QVERIFY2(Locked.Errors.back().contains("disc 1 is locked in the MMB file's index"),
                 qPrintable(Locked.Errors.back()));
        Part<ImageList>(*Locked.Form)->actLockImageFile->trigger();
        QCOMPARE(Locked.Errors.size(), 2);
        QVERIFY2(Locked.Errors.back().contains("disc 1 is locked in the MMB file's index"),
                 qPrintable(Locked.Errors.back()));
        QVERIFY(ReadBytes(Path) == LockedFile);
        Locked.Form->RunCommand([&] { Locked.Form->OpenPath(Path + ":2"); });
        QVERIFY(WaitForLoad(*Locked.Form));
        QCOMPARE(Locked.Errors.size(), 3);
        QVERIFY2(Locked.Errors.back().contains("disc 2 is unformatted"),
                 qPrintable(Locked.Errors.back()));
        QVERIFY(ReadBytes(Path) == LockedFile);
    }
};

QTEST_MAIN(KitSavesTest)
#include "KitSaves_test.moc"

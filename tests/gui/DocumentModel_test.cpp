// The loaded document without a window: what a load, a save as text and a
// rewritten disc image make of it, and what the window reads from it (the
// caption's name, the kind, whether "Tidy Code" applies, the names saves
// propose).
#include "app/DocumentModel.h"
#include "common/VOTypes.h"
#include "disk/Catalogue.h"
#include "disk/DiscWrite.h"
#include "tools/DiscImage.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vo;
using namespace vo::app;

namespace {

std::shared_ptr<OpenImage> Image(const QString& Path, const VOByteArray& Bytes) {
    auto Opened = std::make_shared<OpenImage>();
    Opened->Path = Path;
    Opened->Bytes = Bytes;
    Opened->Catalogue = disk::ReadCatalogue(Opened->Bytes, Opened->Layout);
    return Opened;
}

// Loads the file Name ("$.O.GAME") of Opened as the window does: its
// source, the kind its disc name tells.
void LoadEntry(DocumentModel& Model, std::shared_ptr<OpenImage> Opened, const std::string& Name,
               DocumentKind Kind) {
    const std::vector<disk::CatalogueEntry>& Entries = Opened->Catalogue.Entries;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i].FullName() != Name)
            continue;
        const DocumentSource Source = ImageEntrySource(*Opened, Entries[i]);
        Model.LoadImageEntry(std::move(Opened), static_cast<int>(i), VOByteArray{1, 2, 3}, Source,
                             Kind);
        return;
    }
    QFAIL("no such file in the image");
}

} // namespace

class DocumentModelTest : public QObject {
    Q_OBJECT

  private slots:
    // Nothing loaded: nothing to name, tidy or convert; a text typed in is
    // proposed as ".txt" with no folder, its token file with no name.
    void startsEmpty() {
        const DocumentModel Model;
        QVERIFY(!Model.IsLoaded());
        QVERIFY(Model.Bytes().empty());
        QCOMPARE(Model.Path(), QString());
        QCOMPARE(Model.CaptionName(), QString());
        QCOMPARE(Model.Description(), QString());
        QVERIFY(!Model.TidyApplies());
        QCOMPARE(Model.ProposedTextFileName(), QStringLiteral(".txt"));
        QCOMPARE(Model.ProposedTokenFileName(), QString());
        QCOMPARE(Model.ProposedConvertedFileName(), QString());
        QCOMPARE(Model.TextFolder(), QString());
    }

    // Each kind of host file: what it is called, whether "Tidy Code" means
    // anything for it, and the names saves propose beside it.
    void hostFiles_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<DocumentKind>("Kind");
        QTest::addColumn<QString>("Description");
        QTest::addColumn<bool>("Tidies");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Token");
        QTest::addColumn<QString>("Converted");
        QTest::newRow("O.") << "O.GAME" << DocumentKind::Object << "object file, base variant"
                            << true << "O.GAME.txt"
                            << "T.GAME"
                            << "eO.GAME";
        QTest::newRow("eO.") << "eO.GAME" << DocumentKind::EObject << "object file, e variant"
                             << true << "eO.GAME.txt"
                             << "eT.GAME"
                             << "O.GAME";
        QTest::newRow("T.") << "T.GAME" << DocumentKind::Token << "token file, base variant"
                            << false << "T.GAME.txt"
                            << "T.GAME"
                            << "";
        QTest::newRow("listing") << "T.GAME.txt" << DocumentKind::Listing << "listing" << false
                                 << "T.GAME.txt"
                                 << "T.GAME"
                                 << "";
    }

    void hostFiles() {
        QFETCH(QString, Name);
        QFETCH(DocumentKind, Kind);
        QFETCH(QString, Description);
        QFETCH(bool, Tidies);
        QFETCH(QString, Text);
        QFETCH(QString, Token);
        QFETCH(QString, Converted);
        DocumentModel Model;
        QSignalSpy Changed(&Model, &DocumentModel::Changed);
        const QString Path = "/games/" + Name;
        Model.LoadHostFile(VOByteArray{7, 8}, HostSource(Path), Kind);
        QCOMPARE(Changed.size(), 1);
        QVERIFY(Model.Bytes() == (VOByteArray{7, 8}));
        QCOMPARE(Model.Path(), Path);
        QCOMPARE(Model.CaptionName(), Name);
        QCOMPARE(Model.Description(), Description);
        QCOMPARE(Model.TidyApplies(), Tidies);
        QCOMPARE(Model.ProposedTextFileName(), Text);
        QCOMPARE(Model.ProposedTokenFileName(), Token);
        QCOMPARE(Model.ProposedConvertedFileName(), Converted);
        QCOMPARE(Model.TextFolder(), QStringLiteral("/games/"));
        // A listing is saved back in place; a kit file has no text file yet.
        QCOMPARE(Model.TextFile(), Kind == DocumentKind::Listing ? Path : QString());
        QVERIFY(!Model.Image());
    }

    // Saved as text, the document is that file's: the caption, the name and
    // folder proposed follow it; the kit file's own proposals stay.
    void savedAsText() {
        DocumentModel Model;
        Model.LoadHostFile({}, HostSource("/games/O.GAME"), DocumentKind::Object);
        Model.SetTextFile("/notes/mine.txt");
        QCOMPARE(Model.CaptionName(), QStringLiteral("mine.txt"));
        QCOMPARE(Model.ProposedTextFileName(), QStringLiteral("mine.txt"));
        QCOMPARE(Model.TextFolder(), QStringLiteral("/notes/"));
        QCOMPARE(Model.ProposedTokenFileName(), QStringLiteral("T.GAME"));
        QCOMPARE(Model.Path(), QStringLiteral("/games/O.GAME"));
    }

    // A file of a disc image is named by the image and its disc name, and
    // kit files made of it go back into the image, on its side. Another
    // host file closes the image.
    void fileOfAnImage() {
        const VOByteArray Bytes =
            tools::MakeDiscImage({{'$', "eO.GAME", 0x1900, 0x1900, VOByteArray(300, 0x60)},
                                  {'$', "T.OTHER", 0x1900, 0x1900, VOByteArray(10, 0)}},
                                 {});
        DocumentModel Model;
        LoadEntry(Model, Image("/games/GAMES.ssd", Bytes), "$.eO.GAME", DocumentKind::EObject);
        QCOMPARE(Model.Path(), QStringLiteral("/games/GAMES.ssd:$.eO.GAME"));
        QCOMPARE(Model.CaptionName(), QStringLiteral("GAMES.ssd:$.eO.GAME"));
        QVERIFY(Model.LoadedImageEntry() != nullptr);
        QCOMPARE(Model.TextFile(), QString());
        QCOMPARE(Model.TextFolder(), QStringLiteral("/games/"));
        QCOMPARE(Model.ProposedTextFileName(), QStringLiteral("eO.GAME.txt"));
        QCOMPARE(Model.ProposedTokenFileName(), QStringLiteral("GAMES.ssd:$.eT.GAME"));
        QCOMPARE(Model.ProposedConvertedFileName(), QStringLiteral("GAMES.ssd:O.GAME"));

        Model.LoadHostFile({}, HostSource("/games/T.GAME"), DocumentKind::Token);
        QVERIFY(!Model.Image());
        QCOMPARE(Model.ImageEntry(), -1);
        QVERIFY(Model.LoadedImageEntry() == nullptr);
    }

    // An image rewritten by a save keeps the entry loaded, found again by
    // its name where the catalogue moved it.
    void rewrittenImageKeepsTheEntry() {
        const VOByteArray Bytes = tools::MakeDiscImage(
            {{'$', "T.B", 0, 0, VOByteArray(10, 1)}, {'$', "O.C", 0, 0, VOByteArray(300, 0x60)}},
            {});
        DocumentModel Model;
        LoadEntry(Model, Image("/g/GAMES.ssd", Bytes), "$.O.C", DocumentKind::Object);
        const int Before = Model.ImageEntry();
        const disk::CatalogueEntry Was = *Model.LoadedImageEntry();
        const disk::EditResult Saved =
            disk::SaveFile(Bytes, disk::ImageLayout::SingleSided, 0, disk::DiscName{'$', "T.A"},
                           VOByteArray(20, 2));
        QVERIFY(Saved.Done());
        Model.ReplaceImage(Image("/g/GAMES.ssd", Saved.Image));
        const disk::CatalogueEntry* Now = Model.LoadedImageEntry();
        QVERIFY(Now != nullptr);
        QCOMPARE(QString::fromStdString(Now->FullName()), QString::fromStdString(Was.FullName()));
        QCOMPARE(Model.Image()->Catalogue.Entries.size(), std::size_t{3});
        // T.A's entry comes before O.C's: O.C moved in the catalogue.
        QVERIFY(Model.ImageEntry() != Before);
    }
};

QTEST_GUILESS_MAIN(DocumentModelTest)
#include "DocumentModel_test.moc"

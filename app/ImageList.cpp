/*
 * Shows a disc image's catalogue as rows of a tree and turns picks and menu commands into signals.
 * Rows carry hidden numbers in their name column, and the handlers and lookups go by these, since
 * disc and heading rows make a row's position differ from its entry's index. ShowCatalogue
 * rebuilds all rows and forgets the loaded entry, so MarkLoaded has to come after it. Both block
 * the tree's signals while they work, so only a change of row from outside them asks for a load.
 */
#include "app/ImageList.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vo::app {

namespace {

// A file's row holds its index in the catalogue's entries here, other rows hold -1. Only disc rows
// have a DiscRole value, so its being valid tells a disc row from the rest.
constexpr int EntryRole = Qt::UserRole;
constexpr int DiscRole = Qt::UserRole + 1;

QString SideHeading(const disk::Catalogue& Catalogue, int Side) {
    // A side without a record in the catalogue gets an empty title instead of an access past the
    // end.
    const auto Index = static_cast<std::size_t>(Side);
    const QString Title =
        Index < Catalogue.Sides.size() ? ShowDiscName(Catalogue.Sides[Index].Title) : QString();
    return QStringLiteral("Side %1: \"%2\"").arg(Side).arg(Title);
}

QString StateText(disk::MmbState State) {
    const std::string_view Name = disk::MmbStateName(State);
    // The size is passed along because a string_view need not end in a zero.
    return QString::fromLatin1(Name.data(), static_cast<qsizetype>(Name.size()));
}

QString Hex(std::uint32_t Value, int Digits) {
    // Digits is a minimum: 0x1900 with 6 gives "001900", while a longer number keeps all its
    // digits.
    return QString::number(Value, 16).toUpper().rightJustified(Digits, QLatin1Char('0'));
}

QString EntryHint(const disk::CatalogueEntry& Entry) {
    // Length and sector are decimal here, unlike the list's Length column: a file shown there as
    // 0004C0 has 1216 bytes in the hint.
    return QStringLiteral("%1 bytes, load %2, exec %3, sector %4%5")
        .arg(Entry.Length)
        .arg(Hex(Entry.Load, 6), Hex(Entry.Exec, 6))
        .arg(Entry.StartSector)
        .arg(Entry.Locked ? QStringLiteral(", locked") : QString());
}

} // namespace

ImageList::ImageList(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("ImageList"));
    lblImageTitle = new QLabel(this);
    lblImageTitle->setObjectName(QStringLiteral("lblImageTitle"));
    lstImageFiles = new QTreeWidget(this);
    lstImageFiles->setObjectName(QStringLiteral("lstImageFiles"));
    lstImageFiles->setToolTip(QStringLiteral("The files of the disc image; pick one to load it"));
    lstImageFiles->setColumnCount(ColumnCount);
    lstImageFiles->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Length"),
                                    QStringLiteral("Load"), QStringLiteral("Exec"),
                                    QStringLiteral("Locked")});
    QTreeWidgetItem* Header = lstImageFiles->headerItem();
    Header->setToolTip(LengthColumn, QStringLiteral("The file's length in bytes, hexadecimal"));
    Header->setToolTip(LoadColumn, QStringLiteral("The address the file loads at, hexadecimal"));
    Header->setToolTip(ExecColumn, QStringLiteral("The address the file is run from, hexadecimal"));
    Header->setToolTip(LockedColumn,
                       QStringLiteral("L: locked, so that the disc filing system neither "
                                      "replaces nor deletes it"));
    lstImageFiles->setRootIsDecorated(false);
    lstImageFiles->setUniformRowHeights(true);
    lstImageFiles->setAllColumnsShowFocus(true);
    lstImageFiles->header()->setStretchLastSection(false);
    lstImageFiles->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblImageProblems = new QLabel(this);
    lblImageProblems->setObjectName(QStringLiteral("lblImageProblems"));
    lblImageProblems->setWordWrap(true);
    // Plain text, so that a "<" in a problem's text is shown and not taken as markup.
    lblImageProblems->setTextFormat(Qt::PlainText);
    lblImageProblems->hide();

    const auto FileAction = [this](const char* Name, const QString& Text) {
        auto* Action = new QAction(Text, this);
        Action->setObjectName(QString::fromLatin1(Name));
        lstImageFiles->addAction(Action);
        return Action;
    };
    actRemoveImageFile = FileAction("actRemoveImageFile", QStringLiteral("Remove"));
    actRenameImageFile = FileAction("actRenameImageFile", QStringLiteral("Rename..."));
    actLockImageFile = FileAction("actLockImageFile", QStringLiteral("Lock"));
    actUnlockImageFile = FileAction("actUnlockImageFile", QStringLiteral("Unlock"));
    lstImageFiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The entry is looked up when the command is triggered, not when the menu is built.
    // UpdateFileActions keeps the commands disabled off a file's row, so the index sent is that of
    // a file.
    connect(actRemoveImageFile, &QAction::triggered, this,
            [this] { emit RemoveRequested(CurrentEntry()); });
    connect(actRenameImageFile, &QAction::triggered, this,
            [this] { emit RenameRequested(CurrentEntry()); });
    connect(actLockImageFile, &QAction::triggered, this,
            [this] { emit LockRequested(CurrentEntry(), true); });
    connect(actUnlockImageFile, &QAction::triggered, this,
            [this] { emit LockRequested(CurrentEntry(), false); });
    UpdateFileActions();

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(lblImageTitle);
    Layout->addWidget(lstImageFiles, 1);
    Layout->addWidget(lblImageProblems);

    // This comes for moves by keyboard as well as by mouse. The commands are updated before the
    // null test, so that losing the current row disables them too.
    connect(lstImageFiles, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        UpdateFileActions();
        if (Item == nullptr)
            return;
        const int Index = Item->data(NameColumn, EntryRole).toInt();
        const QVariant Disc = Item->data(NameColumn, DiscRole);
        // With disc 3 open, picking the row of disc 5 emits DiscPicked(5). Picking disc 3 itself
        // falls to the second test, where its index of -1 stops it. The entry already loaded is
        // likewise not asked for again.
        if (Disc.isValid() && Disc.toInt() != OpenedDisc)
            emit DiscPicked(Disc.toInt());
        else if (Index >= 0 && Index != Loaded)
            emit EntryPicked(Index);
    });
}

void ImageList::ShowCatalogue(const QString& ImageName, const disk::Catalogue& Catalogue,
                              disk::ImageLayout Layout, const std::vector<disk::MmbDisc>* Discs,
                              int OpenDisc) {
    // Clearing and filling the tree can change its current row, which must not be taken for a pick
    // by the user.
    const QSignalBlocker Quiet(lstImageFiles);
    Loaded = -1;
    OpenedDisc = OpenDisc;
    lstImageFiles->clear();
    EntryLocked.clear();
    // Kept in the order of the entries, so that the index in a row finds its lock without the
    // catalogue being kept.
    for (const disk::CatalogueEntry& Entry : Catalogue.Entries)
        EntryLocked.push_back(Entry.Locked);
    lblImageTitle->setText(ImageName);
    // The numbers in the fixed font, so that their digits line up.
    const QFont Numbers = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // An MMB file's discs before the one open, its row, and those after it
    // once its files are listed.
    std::size_t NextDisc = 0;
    // NextDisc lives outside the lambda, so the second call goes on where the first stopped. With
    // discs 0 to 3 and disc 1 open, the first call adds 0 and 1, the files follow, and the second
    // call adds 2 and 3. This needs Discs in ascending order of number. Without Discs neither call
    // adds a row.
    const auto DiscRows = [&](bool UpToOpen) {
        for (; Discs != nullptr && NextDisc < Discs->size(); ++NextDisc) {
            const disk::MmbDisc& Disc = (*Discs)[NextDisc];
            if (UpToOpen && Disc.Number > OpenDisc)
                break;
            auto* Row = new QTreeWidgetItem(
                lstImageFiles,
                {QStringLiteral("Disc %1: \"%2\", %3")
                     .arg(Disc.Number)
                     .arg(ShowDiscName(Disc.Title), StateText(Disc.State)),
                 QString(), QString(), QString(),
                 Disc.State == disk::MmbState::Locked ? QStringLiteral("L") : QString()});
            Row->setTextAlignment(LockedColumn, Qt::AlignCenter);
            // The -1 must be stored: a row without a value would read as 0, the first entry.
            Row->setData(NameColumn, EntryRole, -1);
            Row->setData(NameColumn, DiscRole, Disc.Number);
            Row->setToolTip(NameColumn, QStringLiteral("Disc %1 of the MMB file, %2; pick it to "
                                                       "list its files")
                                            .arg(Disc.Number)
                                            .arg(StateText(Disc.State)));
            QFont Bold = Row->font(NameColumn);
            Bold.setBold(true);
            Row->setFont(NameColumn, Bold);
        }
    };
    DiscRows(true);
    // No entry's side is expected to be -1, so the first entry of a double-sided image gets a
    // heading. A heading comes at each change of side, so entries have to be grouped by side, and
    // a side without files gets none.
    int Side = -1;
    for (std::size_t i = 0; i < Catalogue.Entries.size(); ++i) {
        const disk::CatalogueEntry& Entry = Catalogue.Entries[i];
        if (Layout == disk::ImageLayout::DoubleSided && Entry.Side != Side) {
            Side = Entry.Side;
            auto* Heading = new QTreeWidgetItem(lstImageFiles, {SideHeading(Catalogue, Side)});
            // Without the selectable flag a heading cannot be highlighted like a file.
            Heading->setFlags(Qt::ItemIsEnabled);
            Heading->setData(NameColumn, EntryRole, -1);
            Heading->setFirstColumnSpanned(true);
            QFont Bold = Heading->font(NameColumn);
            Bold.setBold(true);
            Heading->setFont(NameColumn, Bold);
        }
        auto* Item = new QTreeWidgetItem(lstImageFiles,
                                         {ShowDiscName(Entry.FullName()), Hex(Entry.Length, 6),
                                          Hex(Entry.Load, 6), Hex(Entry.Exec, 6),
                                          Entry.Locked ? QStringLiteral("L") : QString()});
        // The index into Catalogue.Entries, which is also what EntryPicked and the menu's signals
        // carry.
        Item->setData(NameColumn, EntryRole, static_cast<int>(i));
        for (int Col = 0; Col < ColumnCount; ++Col) {
            Item->setToolTip(Col, EntryHint(Entry));
            if (Col != NameColumn)
                Item->setFont(Col, Numbers);
        }
        Item->setTextAlignment(LockedColumn, Qt::AlignCenter);
    }
    DiscRows(false);
    QStringList Problems;
    for (const disk::CatalogueProblem& Problem : Catalogue.Problems)
        Problems.append(ShowDiscName(Problem.Text));
    lblImageProblems->setText(Problems.isEmpty() ? QString()
                                                 : QStringLiteral("Catalogue problems:\n") +
                                                       Problems.join(QLatin1Char('\n')));
    lblImageProblems->setVisible(!Problems.isEmpty());
    // The blocked signals kept the row handler from doing this.
    UpdateFileActions();
}

int ImageList::CurrentEntry() const {
    const QTreeWidgetItem* Item = lstImageFiles->currentItem();
    // Heading and disc rows give -1 by their stored value, the same as no row at all.
    return Item == nullptr ? -1 : Item->data(NameColumn, EntryRole).toInt();
}

// Each command only where it can be done: lock an unlocked file, unlock a
// locked one.
void ImageList::UpdateFileActions() {
    const int Index = CurrentEntry();
    // The range test comes first, so that EntryLocked is read only for an index it holds.
    const bool File = Index >= 0 && static_cast<std::size_t>(Index) < EntryLocked.size();
    const bool Locked = File && EntryLocked[static_cast<std::size_t>(Index)];
    actRemoveImageFile->setEnabled(File);
    actRenameImageFile->setEnabled(File);
    actLockImageFile->setEnabled(File && !Locked);
    actUnlockImageFile->setEnabled(File && Locked);
}

int ImageList::RowOf(int Index) const {
    for (int Row = 0; Row < lstImageFiles->topLevelItemCount(); ++Row)
        if (lstImageFiles->topLevelItem(Row)->data(NameColumn, EntryRole).toInt() == Index &&
            Index >= 0)
            return Row;
    return -1;
}

int ImageList::RowOfDisc(int Disc) const {
    for (int Row = 0; Row < lstImageFiles->topLevelItemCount(); ++Row) {
        const QVariant Number = lstImageFiles->topLevelItem(Row)->data(NameColumn, DiscRole);
        // A file's row has no disc number and would read as 0, so without the validity test it
        // would pass for disc 0.
        if (Number.isValid() && Number.toInt() == Disc)
            return Row;
    }
    return -1;
}

void ImageList::MarkLoaded(int Index) {
    const QSignalBlocker Quiet(lstImageFiles);
    Loaded = Index;
    const int Row = RowOf(Index);
    // An entry without a row, such as -1, leaves the list with no current row. The blocked signals
    // mean that the commands have to be updated by hand below.
    lstImageFiles->setCurrentItem(Row < 0 ? nullptr : lstImageFiles->topLevelItem(Row));
    UpdateFileActions();
}

int ImageList::WidthWanted() const {
    QHeaderView* Header = lstImageFiles->header();
    Header->resizeSections(QHeaderView::ResizeToContents);
    // Room for the vertical scroll bar is counted even when it is not shown, so that its coming
    // covers no column.
    return Header->length() + 2 * lstImageFiles->frameWidth() +
           lstImageFiles->verticalScrollBar()->sizeHint().width();
}

} // namespace vo::app

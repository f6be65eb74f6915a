/*
 * Builds a two-level tree, characters with their handlers below them, and keeps the entries it was
 * built from. Rows links the two, giving the tree row of each entry. A click or activation sends
 * the stored line out through LinePicked, while FollowLine goes the other way, from a line to the
 * row to make current. Both ShowOutline and FollowLine hold Following true while they change the
 * tree, so that their own changes send no pick.
 */
#include "app/OutlinePane.h"

#include <QAction>
#include <QHeaderView>
#include <QScopedValueRollback>

namespace vo::app {

namespace {

constexpr int LineDataRole = Qt::UserRole;

// A handler with offset 47 shows its name, two spaces and 0x002F. A character shows its name
// alone, without an offset.
QString EntryText(const OutlineEntry& Entry, bool Handler) {
    if (!Handler)
        return Entry.Name.empty() ? QStringLiteral("(no name)")
                                  : QString::fromStdString(Entry.Name);
    if (Entry.Offset == NoOffset)
        return QString::fromStdString(Entry.Name);
    return QStringLiteral("%1  0x%2")
        .arg(QString::fromStdString(Entry.Name))
        .arg(QString::number(Entry.Offset, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QTreeWidgetItem* MakeItem(const OutlineEntry& Entry, bool Handler) {
    auto* Item = new QTreeWidgetItem({EntryText(Entry, Handler)});
    Item->setData(0, LineDataRole, static_cast<int>(Entry.Line));
    Item->setToolTip(0, QStringLiteral("Line %1").arg(Entry.Line + 1));
    return Item;
}

} // namespace

OutlinePane::OutlinePane(QWidget* Parent) : QTreeWidget(Parent) {
    setObjectName(QStringLiteral("OutlinePane"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setToolTip(QStringLiteral("The characters and their handlers; pick one to go to it"));
    const auto Pick = [this](QTreeWidgetItem* Item) {
        if (Item != nullptr && !Following)
            emit LinePicked(Item->data(0, LineDataRole).toInt());
    };
    connect(this, &QTreeWidget::itemActivated, this, Pick);
    connect(this, &QTreeWidget::itemClicked, this, Pick);

    actShowAll = new QAction(QStringLiteral("Show &All Characters"), this);
    actShowAll->setObjectName(QStringLiteral("actShowAllCharacters"));
    actShowAll->setCheckable(true);
    actShowAll->setStatusTip(
        QStringLiteral("Lists every character slot, those without a handler too"));
    addAction(actShowAll);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actShowAll, &QAction::toggled, this, [this] {
        // The tick changes which rows are listed, not the entries, so these are moved out and
        // handed to ShowOutline, which stores them again. SetShowAll ends up here too when it
        // changes the tick.
        std::vector<OutlineEntry> Kept = std::move(Entries);
        ShowOutline(std::move(Kept));
    });
}

void OutlinePane::SetShowAll(bool All) {
    actShowAll->setChecked(All);
}

bool OutlinePane::ShowsAll() const {
    return actShowAll->isChecked();
}

void OutlinePane::ShowOutline(std::vector<OutlineEntry> Outline) {
    const QScopedValueRollback Quiet(Following, true);
    Entries = std::move(Outline);
    clear();
    Rows.assign(Entries.size(), -1);
    QList<QTreeWidgetItem*> Characters;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const OutlineEntry& Character = Entries[i];
        // An empty character slot says nothing worth a row, unless asked.
        if (Character.Handlers.empty() && !ShowsAll())
            continue;
        // The row is the number of characters listed so far: entries with 2, 0 and 1 handlers get
        // the rows 0, -1 and 1 while empty ones are hidden.
        Rows[i] = static_cast<int>(Characters.size());
        QTreeWidgetItem* Item = MakeItem(Character, false);
        for (const OutlineEntry& Handler : Character.Handlers)
            Item->addChild(MakeItem(Handler, true));
        Characters.append(Item);
    }
    addTopLevelItems(Characters);
    expandAll();
}

void OutlinePane::FollowLine(int Line) {
    const QScopedValueRollback Quiet(Following, true);
    const std::optional<OutlinePlace> Place =
        Line < 0 ? std::nullopt : OutlinePlaceOf(Entries, static_cast<std::size_t>(Line));
    QTreeWidgetItem* Item = nullptr;
    // A negative line, a line in no entry and a character that isn't listed all leave Item null,
    // which clears the current entry.
    if (Place && Rows[Place->Character] >= 0) {
        Item = topLevelItem(Rows[Place->Character]);
        // Handlers were added in order and none left out, so the handler's index is also its child
        // index; a negative one means the character's own row.
        if (Item != nullptr && Place->Handler >= 0)
            Item = Item->child(Place->Handler);
    }
    if (Item == currentItem())
        return;
    setCurrentItem(Item);
    if (Item != nullptr)
        scrollToItem(Item);
}

int OutlinePane::CurrentLine() const {
    const QTreeWidgetItem* Item = currentItem();
    return Item != nullptr ? Item->data(0, LineDataRole).toInt() : -1;
}

} // namespace vo::app

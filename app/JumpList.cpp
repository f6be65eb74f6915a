/*
 * Lists lines of a text and signals the number of the one picked. ShowJumps stores each number in
 * its row, and both the pick handler and ListedLines read it from there, so the rows are the only
 * record. Numbers count from 0 except in the tool tips.
 */
#include "app/JumpList.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vo::app {

namespace {

constexpr int LineDataRole = Qt::UserRole;

} // namespace

JumpList::JumpList(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("JumpList"));
    lblJumpsTitle = new QLabel(this);
    lblJumpsTitle->setObjectName(QStringLiteral("lblJumpsTitle"));
    lblJumpsTitle->setTextFormat(Qt::PlainText);
    lstJumps = new QListWidget(this);
    lstJumps->setObjectName(QStringLiteral("lstJumps"));
    lstJumps->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lstJumps->setToolTip(QStringLiteral("Pick a line to go to it"));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->addWidget(lblJumpsTitle);
    Layout->addWidget(lstJumps, 1);
    const auto Pick = [this](QListWidgetItem* Item) {
        if (Item != nullptr)
            emit LinePicked(Item->data(LineDataRole).toInt());
    };
    // Activation covers the keyboard, such as the Return key, and the click signal a single click.
    connect(lstJumps, &QListWidget::itemActivated, this, Pick);
    connect(lstJumps, &QListWidget::itemClicked, this, Pick);
}

void JumpList::ShowJumps(const QString& Title, const std::vector<std::size_t>& Lines,
                         const QStringList& Texts) {
    lblJumpsTitle->setText(Title);
    lstJumps->clear();
    // Lines decides how many rows there are. Texts is matched by position, and a line without a
    // text gets an empty row that can still be picked.
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const QString Text = i < static_cast<std::size_t>(Texts.size())
                                 ? Texts[static_cast<qsizetype>(i)].trimmed()
                                 : QString();
        auto* Item = new QListWidgetItem(Text, lstJumps);
        Item->setToolTip(QStringLiteral("Line %1").arg(Lines[i] + 1));
        Item->setData(LineDataRole, static_cast<int>(Lines[i]));
    }
}

std::vector<int> JumpList::ListedLines() const {
    std::vector<int> Lines;
    for (int Row = 0; Row < lstJumps->count(); ++Row)
        Lines.push_back(lstJumps->item(Row)->data(LineDataRole).toInt());
    return Lines;
}

} // namespace vo::app

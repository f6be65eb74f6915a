/*
 * Searches a text editor for what is typed in the bar and tells the outcome in a label and through
 * a signal. The Return key, the buttons and outside callers all end in Find, which starts at the
 * editor's cursor and goes round once from the other end. That cursor is the only search position
 * kept, so moving it moves where the next search begins. The editor is used unchecked, so it must
 * be valid whenever the bar opens, closes or searches.
 */
#include "app/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace vo::app {

namespace {

QToolButton* MakeToolButton(QWidget* Parent, const char* Name, const QString& Text,
                            const QString& Hint) {
    auto* Button = new QToolButton(Parent);
    Button->setObjectName(QString::fromUtf8(Name));
    Button->setText(Text);
    Button->setToolTip(Hint);
    Button->setAutoRaise(true);
    return Button;
}

} // namespace

FindBar::FindBar(QPlainTextEdit* Target, QWidget* Parent) : QWidget(Parent), Editor(Target) {
    setObjectName(QStringLiteral("FindBar"));
    auto* Caption = new QLabel(QStringLiteral("Find:"), this);
    findEdit = new QLineEdit(this);
    findEdit->setObjectName(QStringLiteral("findEdit"));
    findEdit->setClearButtonEnabled(true);
    Caption->setBuddy(findEdit);
    btnFindNext = MakeToolButton(this, "btnFindNext", QStringLiteral("Next"),
                                 QStringLiteral("Finds the text further down"));
    btnFindPrevious = MakeToolButton(this, "btnFindPrevious", QStringLiteral("Previous"),
                                     QStringLiteral("Finds the text further up"));
    btnCloseFind = MakeToolButton(this, "btnCloseFind", QStringLiteral("Close"),
                                  QStringLiteral("Hides the find bar"));
    lblFindResult = new QLabel(this);
    lblFindResult->setObjectName(QStringLiteral("lblFindResult"));

    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(4, 2, 4, 2);
    Layout->addWidget(Caption);
    Layout->addWidget(findEdit, 1);
    Layout->addWidget(btnFindNext);
    Layout->addWidget(btnFindPrevious);
    Layout->addWidget(lblFindResult);
    Layout->addWidget(btnCloseFind);

    connect(findEdit, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // A result belongs to the text it was found for, so a change to the text, also one made by
    // Open, clears it.
    connect(findEdit, &QLineEdit::textChanged, lblFindResult, &QLabel::clear);
    connect(btnFindNext, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(btnFindPrevious, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(btnCloseFind, &QToolButton::clicked, this, &FindBar::Close);
    hide();
}

void FindBar::Open() {
    const QString Selected = Editor->textCursor().selectedText();
    // Qt gives line breaks in a selection as paragraph separators. A selection over several lines
    // therefore leaves the earlier search text in place.
    if (!Selected.isEmpty() && !Selected.contains(QChar::ParagraphSeparator))
        findEdit->setText(Selected);
    show();
    findEdit->setFocus(Qt::ShortcutFocusReason);
    findEdit->selectAll();
}

void FindBar::Close() {
    hide();
    Editor->setFocus(Qt::OtherFocusReason);
}

bool FindBar::FindNext() {
    return Find(false);
}

bool FindBar::FindPrevious() {
    return Find(true);
}

bool FindBar::Find(bool Backward) {
    const QString Text = findEdit->text();
    if (Text.isEmpty()) {
        Open();
        return false;
    }
    const QTextDocument::FindFlags Flags =
        Backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QString Result;
    // A search starts past the present selection, so repeating it moves on from the last place
    // found. Without further flags Qt ignores case.
    bool Found = Editor->find(Text, Flags);
    if (!Found) {
        // Round from the other end; the cursor stays where it was if the
        // text is nowhere.
        const QTextCursor Was = Editor->textCursor();
        // The second search covers the whole text again. If the only match is already selected, it
        // is found once more and shown as "Found from the top".
        Editor->moveCursor(Backward ? QTextCursor::End : QTextCursor::Start);
        Found = Editor->find(Text, Flags);
        if (Found)
            Result = Backward ? QStringLiteral("Found from the end")
                              : QStringLiteral("Found from the top");
        else
            Editor->setTextCursor(Was);
    }
    if (!Found)
        Result = QStringLiteral("Not found");
    // A plain hit leaves Result empty, which wipes an earlier "Not found".
    lblFindResult->setText(Result);
    emit Reported(Found ? QStringLiteral("\"%1\" found at line %2")
                              .arg(Text)
                              .arg(Editor->textCursor().blockNumber() + 1)
                        : QStringLiteral("\"%1\" not found").arg(Text));
    return Found;
}

void FindBar::keyPressEvent(QKeyEvent* Event) {
    // Keys that the text field leaves unhandled arrive here, so Escape works while typing.
    if (Event->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace vo::app

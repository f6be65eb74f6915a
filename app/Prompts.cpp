/*
 * Puts questions to the user in modal Qt dialogs and turns the answers into plain values: an enum,
 * a bool, an optional or a string. The methods share no state, so they can be called in any order,
 * and each blocks in the dialog's own event loop until it is answered. Dismissing a dialog gives
 * the answer that leaves things as they are: Cancel, false, no value or an empty string. Where a
 * yes would overwrite or remove a file, Enter falls on the refusal, so a yes takes a deliberate
 * choice.
 */
#include "app/Prompts.h"

#include "common/VOTypes.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace vo::app {

UnsavedChoice QtPrompts::AskUnsavedEdits(QWidget* Parent, const QString& Action) {
    QMessageBox Box(QMessageBox::Warning, QApplication::applicationName(),
                    QStringLiteral("The listing has edits that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Parent);
    Box.setInformativeText(QStringLiteral("Save them before you %1?").arg(Action));
    Box.setDefaultButton(QMessageBox::Save);
    switch (Box.exec()) {
    case QMessageBox::Save:
        return UnsavedChoice::Save;
    case QMessageBox::Discard:
        return UnsavedChoice::Discard;
    // Cancel, Escape and closing the box all end here, since QMessageBox reports its Cancel button
    // for the last two.
    default:
        return UnsavedChoice::Cancel;
    }
}

std::optional<DocumentKind> QtPrompts::AskKind(QWidget* Parent, const QString& FileName,
                                               DocumentKind Suggested) {
    QMessageBox Box(QMessageBox::Question, QApplication::applicationName(),
                    QStringLiteral("Which kind of file is \"%1\"?").arg(FileName),
                    QMessageBox::Cancel, Parent);
    Box.setInformativeText(
        QStringLiteral("Its name begins with none of \"T.\", \"eT.\", \"O.\" or \"eO.\" and its "
                       "bytes are not text."));
    const std::pair<const char*, DocumentKind> Choices[] = {
        {"Token File", DocumentKind::Token},
        {"Object File (base)", DocumentKind::Object},
        {"Object File (e)", DocumentKind::EObject},
        {"Listing", DocumentKind::Listing},
    };
    // exec() gives no usable value for buttons added by text, so the pointers are kept with their
    // kinds and compared with clickedButton() afterwards. The box owns the buttons; the pointers
    // hold while Box lives.
    std::vector<std::pair<QAbstractButton*, DocumentKind>> Buttons;
    for (const auto& [Text, Kind] : Choices) {
        QPushButton* Button = Box.addButton(QString::fromUtf8(Text), QMessageBox::AcceptRole);
        Buttons.emplace_back(Button, Kind);
        // A Suggested kind outside the four choices leaves the default button to Qt.
        if (Kind == Suggested)
            Box.setDefaultButton(Button);
    }
    Box.exec();
    for (const auto& [Button, Kind] : Buttons)
        if (Box.clickedButton() == Button)
            return Kind;
    // Cancel is not in Buttons, so it falls through the loop, as Escape does.
    return std::nullopt;
}

// Tidy changes just the wording; in both cases Yes, which Enter picks, gives true.
bool QtPrompts::AskDecodeAgain(QWidget* Parent, const QString& FileName, bool Tidy) {
    const QString Question = Tidy ? QStringLiteral("Decode \"%1\" again, tidied?")
                                  : QStringLiteral("Decode \"%1\" again, without tidying?");
    return QMessageBox::question(Parent, QApplication::applicationName(), Question.arg(FileName),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool QtPrompts::AskWriteAnyway(QWidget* Parent, const QString& Path, const QString& Why) {
    QMessageBox Box(QMessageBox::Warning, QApplication::applicationName(),
                    QStringLiteral("Write \"%1\" under this name?").arg(Path),
                    QMessageBox::Yes | QMessageBox::No, Parent);
    // Why comes as a phrase without capital or full stop: "the name is too long" is shown as "The
    // name is too long.". An empty Why would leave a lone full stop.
    Box.setInformativeText(Why.left(1).toUpper() + Why.mid(1) + QLatin1Char('.'));
    Box.setDefaultButton(QMessageBox::No);
    return Box.exec() == QMessageBox::Yes;
}

bool QtPrompts::AskReplace(QWidget* Parent, const QString& Path) {
    // Worded and defaulted as the save dialog asks about a host file.
    return QMessageBox::warning(Parent, QApplication::applicationName(),
                                QStringLiteral("%1 already exists in the disc image.\nDo you "
                                               "want to replace it?")
                                    .arg(Path),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompts::AskTokeniseAnyway(QWidget* Parent, const QString& Path,
                                  const QStringList& Findings) {
    // The first few in the box, every one under "Show Details...".
    constexpr qsizetype Shown = 6;
    QMessageBox Box(
        QMessageBox::Warning, QApplication::applicationName(),
        QStringLiteral("The token file \"%1\" cannot hold the listing as it stands.").arg(Path),
        QMessageBox::NoButton, Parent);
    // mid() stops at the end of the list, so 4 findings give 4 lines and no remainder; 9 findings
    // give 6 lines and "... and 3 more".
    QString Listed = Findings.mid(0, Shown).join(QLatin1Char('\n'));
    if (Findings.size() > Shown)
        Listed += QStringLiteral("\n... and %1 more (Show Details)").arg(Findings.size() - Shown);
    Box.setInformativeText(
        QStringLiteral("%1\n\nThe lines are marked in the listing. Write the token file all "
                       "the same, or go back to the listing?")
            .arg(Listed));
    Box.setDetailedText(Findings.join(QLatin1Char('\n')));
    QPushButton* Write = Box.addButton(QStringLiteral("Write Anyway"), QMessageBox::AcceptRole);
    QPushButton* Back = Box.addButton(QStringLiteral("Go Back"), QMessageBox::RejectRole);
    Box.setDefaultButton(Back);
    // Escape and closing the box count as Go Back, so true needs a press on Write Anyway itself.
    Box.setEscapeButton(Back);
    Box.exec();
    return Box.clickedButton() == Write;
}

QString QtPrompts::AskGoTo(QWidget* Parent) {
    bool Accepted = false;
    const QString Text = QInputDialog::getText(
        Parent, QStringLiteral("Go to Label"),
        QStringLiteral("Label name or file offset (Label0123, 0x0123 or 0123):"), QLineEdit::Normal,
        QString(), &Accepted);
    // Blank text accepted with OK trims to an empty string and so reads as a cancel too.
    return Accepted ? Text.trimmed() : QString();
}

QString QtPrompts::AskLabelName(QWidget* Parent, const QString& Old) {
    bool Accepted = false;
    const QString Text = QInputDialog::getText(
        Parent, QStringLiteral("Rename Label"),
        QStringLiteral("New name for %1, everywhere in the listing:").arg(Old), QLineEdit::Normal,
        Old, &Accepted);
    // The field starts with Old, so OK without typing returns the old name; the caller has to
    // expect a name equal to Old.
    return Accepted ? Text.trimmed() : QString();
}

std::optional<Variant> QtPrompts::AskVariant(QWidget* Parent, const QString& FileName) {
    const QStringList Choices{QStringLiteral("Base variant (O.)"),
                              QStringLiteral("e variant (eO.)")};
    bool Accepted = false;
    const QString Picked = QInputDialog::getItem(
        Parent, QStringLiteral("Save Object File"),
        QStringLiteral("Compile \"%1\" for which machine variant?").arg(FileName), Choices, 0,
        false, &Accepted);
    if (!Accepted)
        return std::nullopt;
    // The list is not editable, so Picked is one of the two Choices; index 1 is the e variant and
    // index 0, the one selected at first, the base.
    return Choices.indexOf(Picked) == 1 ? Variant::E : Variant::Base;
}

bool QtPrompts::AskRemove(QWidget* Parent, const QString& Path) {
    return QMessageBox::warning(Parent, QApplication::applicationName(),
                                QStringLiteral("Remove %1 from the disc image?").arg(Path),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

QString QtPrompts::AskNewName(QWidget* Parent, const QString& Path, const QString& Current) {
    bool Given = false;
    const QString Name = QInputDialog::getText(
        Parent, QApplication::applicationName(),
        QStringLiteral("New disc name of %1 (D.NAME, at most 7 characters after the "
                       "directory):")
            .arg(Path),
        QLineEdit::Normal, Current, &Given);
    return Given ? Name.trimmed() : QString();
}

} // namespace vo::app

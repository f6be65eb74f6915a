/*
 * Asks the user for one file to open or to save to, through Qt's modal dialogs. Both Run methods
 * set up a dialog of their own and end in RunDialog, which gives an empty string when the user
 * cancels.
 */
#include "app/FileDialogs.h"

#include <QFileDialog>

namespace vo::app {

namespace {

QString RunDialog(QFileDialog& Dialog) {
    // The list is checked as well because constFirst must not be called on an empty one.
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().constFirst();
}

} // namespace

QStringList OpenDialogFilters() {
    // Suffixes stand in both cases because name matching can be case-sensitive.
    return {
        QStringLiteral("Kit files, listings and disc images (T.* eT.* O.* eO.* *.txt *.TXT "
                       "*.ssd *.SSD *.dsd *.DSD)"),
        QStringLiteral("Kit files (T.* eT.* O.* eO.*)"),
        QStringLiteral("Listings (*.txt *.TXT)"),
        QStringLiteral("Disc images (*.ssd *.SSD *.dsd *.DSD)"),
        QStringLiteral("All files (*)"),
    };
}

QString QtOpenFileDialog::Run(QWidget* Parent, const QString& Folder) {
    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setNameFilters(OpenDialogFilters());
    if (!Folder.isEmpty())
        Dialog.setDirectory(Folder);
    return RunDialog(Dialog);
}

QString QtSaveFileDialog::Run(QWidget* Parent, const QString& Folder, const QString& FileName) {
    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    if (!Folder.isEmpty())
        Dialog.setDirectory(Folder);
    // Follows setDirectory, so that a bare name is proposed in that folder.
    Dialog.selectFile(FileName);
    return RunDialog(Dialog);
}

} // namespace vo::app

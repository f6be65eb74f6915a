#include "app/FileDialogs.h"

#include <QFileDialog>

namespace vo::app {

namespace {

QString RunDialog(QFileDialog& Dialog) {
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().constFirst();
}

} // namespace

QString QtOpenFileDialog::Run(QWidget* Parent) {
    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::ExistingFile);
    return RunDialog(Dialog);
}

QString QtSaveFileDialog::Run(QWidget* Parent, const QString& Folder, const QString& FileName) {
    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    if (!Folder.isEmpty())
        Dialog.setDirectory(Folder);
    Dialog.selectFile(FileName);
    return RunDialog(Dialog);
}

} // namespace vo::app

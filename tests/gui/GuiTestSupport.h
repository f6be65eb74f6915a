// Helpers for driving the main window in tests: dialogs that answer as told,
// a recorded error report, file drops, and file fixtures.
#pragma once

#include "app/FileDialogs.h"
#include "app/VOMainUnit.h"
#include "common/VOTypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

namespace vo::app::test {

struct SaveRequest {
    QString Folder;
    QString FileName;
};

// What the fake dialogs were asked and what they answer (empty: cancel).
struct DialogScript {
    int OpenRuns = 0;
    QString OpenAnswer;
    std::vector<SaveRequest> SaveRequests;
    QString SaveAnswer;
};

// A window whose dialogs and error report are fakes: dialogs answer from
// Script, errors are collected in Errors instead of a message box.
struct DrivenForm {
    DrivenForm();
    std::unique_ptr<TVOMainForm> Form;
    std::shared_ptr<DialogScript> Script;
    QStringList Errors;
};

// Sends drag enter, move and drop of Paths (as file URLs) to Target.
void DropFiles(QWidget* Target, const QStringList& Paths);
// The same with plain text.
void DropText(QWidget* Target, const QString& Text);

VOByteArray ReadBytes(const QString& Path);
void WriteBytes(const QString& Path, const VOByteArray& Bytes);

// A small token file: author JO and a few lines with keywords and indents.
VOByteArray SampleTokenFile();

} // namespace vo::app::test

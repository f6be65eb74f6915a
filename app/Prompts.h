// The questions the window asks, behind one interface so that a test can
// answer them as the file dialogs are answered.
#pragma once

#include "app/Document.h"
#include "common/VOTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QWidget;

namespace vo::app {

// What to do with edits in the display that are not saved.
enum class UnsavedChoice { Save, Discard, Cancel };

class Prompts {
  public:
    virtual ~Prompts() = default;

    // The display holds edits that are not saved and Action (for example
    // "load T.GAME", "close the window") would lose them.
    virtual UnsavedChoice AskUnsavedEdits(QWidget* Parent, const QString& Action) = 0;

    // FileName tells no kind and its bytes are not text: read it as a token
    // file, a base or e object file, or a listing. Suggested, what the bytes
    // look like, is the answer offered first. Nothing: cancel.
    virtual std::optional<DocumentKind> AskKind(QWidget* Parent, const QString& FileName,
                                                DocumentKind Suggested) = 0;

    // "Tidy Code" was ticked (Tidy) or cleared: decode FileName again?
    virtual bool AskDecodeAgain(QWidget* Parent, const QString& FileName, bool Tidy) = 0;

    // The label name or file offset to go to; empty on cancel.
    virtual QString AskGoTo(QWidget* Parent) = 0;

    // The new name for the label Old; empty on cancel.
    virtual QString AskLabelName(QWidget* Parent, const QString& Old) = 0;

    // The machine variant to compile the listing of FileName for; nothing
    // on cancel.
    virtual std::optional<Variant> AskVariant(QWidget* Parent, const QString& FileName) = 0;

    // The file about to be written at Path should not go under that name,
    // for the reason Why: write it there all the same?
    virtual bool AskWriteAnyway(QWidget* Parent, const QString& Path, const QString& Why) = 0;

    // The disc image already holds the file Path (IMAGE:NAME) that a save
    // would replace, which the save dialog cannot see: replace it?
    virtual bool AskReplace(QWidget* Parent, const QString& Path) = 0;

    // Writing the listing as the token file Path would lose or change what
    // Findings tell, one each ("line 12: a tab is left out: ..."): write it
    // all the same (true), or go back to the listing?
    virtual bool AskTokeniseAnyway(QWidget* Parent, const QString& Path,
                                   const QStringList& Findings) = 0;

    // Remove the file Path (IMAGE:NAME) from its disc image?
    virtual bool AskRemove(QWidget* Parent, const QString& Path) = 0;
    // The new disc name of the file Path, Current offered; empty: cancel.
    virtual QString AskNewName(QWidget* Parent, const QString& Path, const QString& Current) = 0;
};

// The desktop's message boxes and input dialog.
class QtPrompts : public Prompts {
  public:
    UnsavedChoice AskUnsavedEdits(QWidget* Parent, const QString& Action) override;
    std::optional<DocumentKind> AskKind(QWidget* Parent, const QString& FileName,
                                        DocumentKind Suggested) override;
    bool AskDecodeAgain(QWidget* Parent, const QString& FileName, bool Tidy) override;
    QString AskGoTo(QWidget* Parent) override;
    QString AskLabelName(QWidget* Parent, const QString& Old) override;
    std::optional<Variant> AskVariant(QWidget* Parent, const QString& FileName) override;
    bool AskWriteAnyway(QWidget* Parent, const QString& Path, const QString& Why) override;
    bool AskReplace(QWidget* Parent, const QString& Path) override;
    bool AskTokeniseAnyway(QWidget* Parent, const QString& Path,
                           const QStringList& Findings) override;
    bool AskRemove(QWidget* Parent, const QString& Path) override;
    QString AskNewName(QWidget* Parent, const QString& Path, const QString& Current) override;
};

} // namespace vo::app

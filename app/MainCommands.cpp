// The commands that write files: saving the display as text (in place or
// under a new name) or as a token file, and converting the loaded object
// file to the other variant.
#include "app/VOMainUnit.h"

#include "app/FileAccess.h"
#include "app/ListingEditor.h"
#include "app/ListingText.h"
#include "common/KitFiles.h"
#include "convert/Convert.h"
#include "tokens/TokenFile.h"

#include <QFileInfo>

namespace vo::app {

QString TVOMainForm::ProposedTextFileName() const {
    // A listing is saved back under its own name.
    if (!TextFileName.isEmpty())
        return FileNamePart(TextFileName);
    if (LoadedKind == DocumentKind::Listing)
        return LoadedSource.KindName;
    return FromBytes(ProposedTextName(ToBytes(LoadedSource.KindName)));
}

QString TVOMainForm::ProposedTokenFileName() const {
    const std::string Name = ToBytes(LoadedSource.KindName);
    if (LoadedKind == DocumentKind::Listing)
        return FromBytes(ProposedTokenName(ListingSourceName(Name)));
    return FromBytes(ProposedTokenName(Name));
}

// Asks what to do with unsaved edits before Action would lose them; true
// when it may go ahead.
bool TVOMainForm::ConfirmEditsMayGo(const QString& Action) {
    if (!HasUnsavedEdits())
        return true;
    switch (Questions->AskUnsavedEdits(this, Action)) {
    case UnsavedChoice::Save:
        if (TextFileName.isEmpty())
            return SaveText();
        SaveTextTo(TextFileName);
        return true;
    case UnsavedChoice::Discard:
        return true;
    case UnsavedChoice::Cancel:
        break;
    }
    return false;
}

// Writes the display to Path as text; from then on the display is that
// listing file's, and the caption names it (a pipe or a device only takes
// the text).
void TVOMainForm::SaveTextTo(const QString& Path) {
    WriteTextFile(Path, DisplayLines());
    if (QFileInfo(Path).isFile())
        TextFileName = Path;
    OutputDisplay->document()->setModified(false);
    UpdateTitle();
    ShowMessage(QStringLiteral("Saved the listing as \"%1\"").arg(Path));
}

// Saves the display as text where the user says; false when the user
// cancelled. An empty display has nothing to save.
bool TVOMainForm::SaveText() {
    if (OutputDisplay->document()->isEmpty())
        return true;
    const QString Folder = TextFileName.isEmpty() ? LoadedSource.Folder : FolderPart(TextFileName);
    const QString Path = SaveDialog->Run(this, Folder, ProposedTextFileName());
    if (Path.isEmpty())
        return false;
    SaveTextTo(Path);
    return true;
}

void TVOMainForm::btnSaveAsTextClick() {
    SaveText();
}

void TVOMainForm::SaveClick() {
    if (OutputDisplay->document()->isEmpty())
        return;
    if (TextFileName.isEmpty())
        SaveText();
    else
        SaveTextTo(TextFileName);
}

void TVOMainForm::btnSaveAsTokenClick() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return;
    const QString Path = SaveDialog->Run(this, LoadedSource.Folder, ProposedTokenFileName());
    if (Path.isEmpty())
        return;
    VOByteArray Output;
    Tokenise(Output, Lines);
    WriteWholeFile(Path, Output);
    OutputDisplay->document()->setModified(false);
    ShowMessage(QStringLiteral("Saved the listing as the token file \"%1\"").arg(Path));
}

void TVOMainForm::btnConvertClick() {
    const std::optional<FileKind> Kit = KitKindOf(LoadedKind);
    if (!Kit || !IsObjectFile(*Kit))
        return;
    VOByteArray Output;
    Convert(Output, LoadedData, VariantNumber(VariantOf(*Kit)));
    if (Output.empty())
        return;
    const QString Proposed =
        FromBytes(ProposedConvertedName(ToBytes(LoadedSource.KindName), VariantOf(*Kit)));
    const QString Path = SaveDialog->Run(this, LoadedSource.Folder, Proposed);
    if (Path.isEmpty())
        return;
    // A name that tells the other variant would be read back wrongly.
    if (const auto Why = ConvertedNameMismatch(KindFromName(ToBytes(Path)), ConvertedKind(*Kit))) {
        const QString Reason = FromBytes(*Why);
        if (!Questions->AskWriteAnyway(this, Path, Reason)) {
            ShowMessage(QStringLiteral("Not converted into \"%1\": %2").arg(Path, Reason));
            return;
        }
    }
    WriteWholeFile(Path, Output);
    if (HasUnsavedEdits())
        ShowMessage(QStringLiteral("Converted \"%1\" as it was loaded into \"%2\"; the edits in "
                                   "the display are not in it")
                        .arg(LoadedFileName, Path));
    else
        ShowMessage(QStringLiteral("Converted \"%1\" into \"%2\"").arg(LoadedFileName, Path));
}

} // namespace vo::app

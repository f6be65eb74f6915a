// The commands that write files: saving the display as text (in place or
// under a new name) or as a token file, and converting the loaded object
// file to the other variant. Kit files go to host files or into disc
// images; a token file is written only after what it cannot hold of the
// listing has been shown.
#include "app/VOMainUnit.h"

#include "app/ImageList.h"
#include "app/ImageSave.h"
#include "app/ListingEditor.h"
#include "app/ListingText.h"
#include "app/MessageLog.h"
#include "common/KitFiles.h"
#include "compile/Compile.h"
#include "convert/Convert.h"
#include "fileio/FileIO.h"
#include "tokens/TokenFile.h"
#include "tokens/TokeniseFindings.h"

#include <QFileInfo>

#include <algorithm>

namespace vo::app {

namespace {

// A finding's text with its line, as the messages and the question show it.
QString FindingText(const TokeniseFinding& Finding) {
    return QStringLiteral("line %1: %2").arg(Finding.Line).arg(FromBytes(Finding.Text));
}

// At most this many findings of one save go to the messages.
constexpr qsizetype MostFindingsLogged = 100;

} // namespace

// What writing Lines as the token file Path would lose or change is marked
// in the display and listed in the messages, and the user says whether to
// write all the same. The number of findings written so (0 for none), or
// nothing when the user goes back: then nothing is written, and the cursor
// stands on the first line marked.
std::optional<std::size_t> TVOMainForm::ConfirmTokenise(const Listing& Lines, const QString& Path) {
    std::vector<TokeniseFinding> Findings = FindTokeniseLosses(Lines);
    // What the token file only adds is told, and the save goes on.
    const auto Notes = std::stable_partition(Findings.begin(), Findings.end(), StopsTheSave);
    for (auto Note = Notes; Note != Findings.end(); ++Note)
        ShowMessage(QStringLiteral("The token file \"%1\": %2").arg(Path, FindingText(*Note)));
    Findings.erase(Notes, Findings.end());
    std::vector<std::size_t> Marked;
    QStringList Told;
    for (const TokeniseFinding& Finding : Findings) {
        Marked.push_back(Finding.Line - 1);
        Told.append(FindingText(Finding));
    }
    OutputDisplay->MarkFindings(Marked);
    if (Findings.empty())
        return 0;
    ShowMessage(QStringLiteral("The token file \"%1\" cannot hold the listing as it stands: %2 "
                               "finding(s), marked in the listing, follow")
                    .arg(Path)
                    .arg(Findings.size()));
    const qsizetype Logged = std::min(Told.size(), MostFindingsLogged);
    for (qsizetype i = 0; i < Logged; ++i)
        Messages->Add(Told[i]);
    if (Told.size() > Logged)
        Messages->Add(QStringLiteral("and %1 more findings").arg(Told.size() - Logged));
    if (Questions->AskTokeniseAnyway(this, Path, Told))
        return Findings.size();
    const std::vector<int> Shown = OutputDisplay->FindingLines();
    if (!Shown.empty())
        OutputDisplay->GoToLine(Shown.front());
    ShowMessage(QStringLiteral("Nothing written to \"%1\": back to the listing, at line %2")
                    .arg(Path)
                    .arg(Findings.front().Line));
    return std::nullopt;
}

// Writes the kit file Bytes to Path, as the save dialog gave it: a host
// file, or, for a path that names no host file but reads as IMAGE:NAME or
// IMAGE:SIDE:NAME, a file of that disc image. A file of the image that it
// would replace is asked about first, as the dialog asks about a host file,
// and an open image's list then shows the image as written. Returns the
// file written, quoted, with what became of it in the image, for the
// messages; nothing when the user would not replace the file.
std::optional<QString> TVOMainForm::WriteKitFile(const QString& Path, const VOByteArray& Bytes) {
    const std::optional<disk::ImageRef> Ref = ImageFileOf(Path);
    if (!Ref) {
        WriteFileAtomically(ToBytes(Path), Bytes, WindowWrites);
        return QStringLiteral("\"%1\"").arg(Path);
    }
    const ImageSave Planned = PutIntoImage(*Ref, Bytes, ReadLimit);
    if (Planned.Result.Replaced && !Questions->AskReplace(this, Planned.Shown)) {
        ShowMessage(QStringLiteral("Nothing written: \"%1\" stays as it was").arg(Planned.Shown));
        return std::nullopt;
    }
    // A load from the image under way would show it as it was.
    if (Pending && SameFile(Pending->ImagePath, Planned.Image->Path))
        CancelLoad();
    ImageSave Saved = SaveIntoImage(*Ref, Bytes, ReadLimit);
    const QString Written =
        QStringLiteral("\"%1\" (%2)").arg(Saved.Shown, DescribeImageSave(Saved.Result));
    if (Model.Image() && SameFile(Model.Image()->Path, Saved.Image->Path) &&
        Model.Image()->Disc == Saved.Image->Disc)
        ShowImageAgain(std::move(Saved.Image));
    return Written;
}

// Asks what to do with unsaved edits before Action would lose them; true
// when it may go ahead.
bool TVOMainForm::ConfirmEditsMayGo(const QString& Action) {
    if (!HasUnsavedEdits())
        return true;
    switch (Questions->AskUnsavedEdits(this, Action)) {
    case UnsavedChoice::Save:
        return SaveInPlace();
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
    WriteTextFile(ToBytes(Path), DisplayLines(), WindowWrites);
    if (QFileInfo(Path).isFile())
        Model.SetTextFile(Path);
    OutputDisplay->document()->setModified(false);
    UpdateTitle();
    ShowMessage(QStringLiteral("Saved the listing as \"%1\"").arg(Path));
}

// Saves the display as text where the user says; false when the user
// cancelled. An empty display has nothing to save.
bool TVOMainForm::SaveText() {
    if (OutputDisplay->document()->isEmpty())
        return true;
    const QString Path = SaveDialog->Run(this, Model.TextFolder(), Model.ProposedTextFileName());
    if (Path.isEmpty())
        return false;
    // A name that tells a token or object file would put text in a game's
    // place.
    if (const auto Why = ListingNameMismatch(ToBytes(Path))) {
        const QString Reason = FromBytes(*Why);
        if (!Questions->AskWriteAnyway(this, Path, Reason)) {
            ShowMessage(QStringLiteral("Nothing written to \"%1\": %2").arg(Path, Reason));
            return false;
        }
    }
    SaveTextTo(Path);
    return true;
}

void TVOMainForm::btnSaveAsTextClick() {
    SaveText();
}

// Saves the display where it belongs: in place into the listing file it is
// the text of; a kit file loaded from a disc image back into the image, as
// a token file; else as text where the user says. False when the user
// cancelled or nothing was written.
bool TVOMainForm::SaveInPlace() {
    if (OutputDisplay->document()->isEmpty())
        return true;
    if (!Model.TextFile().isEmpty()) {
        SaveTextTo(Model.TextFile());
        return true;
    }
    if (Model.LoadedImageEntry() != nullptr && KitKindOf(Model.Kind()))
        return SaveToken();
    return SaveText();
}

void TVOMainForm::SaveClick() {
    SaveInPlace();
}

void TVOMainForm::btnSaveAsTokenClick() {
    SaveToken();
}

// Tokenises the display and writes it where the user says; false when the
// user cancelled or nothing was written.
bool TVOMainForm::SaveToken() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return false;
    const QString Path =
        SaveDialog->Run(this, Model.Source().Folder, Model.ProposedTokenFileName());
    if (Path.isEmpty())
        return false;
    // A name that tells an object file would put a token file in a
    // compiled game's place.
    if (const auto Why =
            WrittenNameMismatch(KindSavedAs(Path), FileKind::Token, "the token file")) {
        const QString Reason = FromBytes(*Why);
        if (!Questions->AskWriteAnyway(this, Path, Reason)) {
            ShowMessage(QStringLiteral("Nothing written to \"%1\": %2").arg(Path, Reason));
            return false;
        }
    }
    const std::optional<std::size_t> Findings = ConfirmTokenise(Lines, Path);
    if (!Findings)
        return false;
    VOByteArray Output;
    Tokenise(Output, Lines);
    const std::optional<QString> Written = WriteKitFile(Path, Output);
    if (!Written)
        return false;
    OutputDisplay->document()->setModified(false);
    if (*Findings > 0)
        ShowMessage(QStringLiteral("Saved the listing as the token file %1, all the same: the "
                                   "%2 finding(s) marked are not in it as they stand")
                        .arg(*Written)
                        .arg(*Findings));
    else
        ShowMessage(QStringLiteral("Saved the listing as the token file %1").arg(*Written));
    return true;
}

void TVOMainForm::SaveObjectClick() {
    const Listing Lines = DisplayLines();
    if (Lines.empty())
        return;
    // The object file loaded is the base the listing compiles against, in
    // its own variant; any other listing is compiled for the variant asked.
    std::optional<CompileBase> Base;
    Variant Target = Variant::Base;
    if (const std::optional<std::uint16_t> Loads = LoadBaseShown()) {
        Target = VariantOf(*KitKindOf(Model.Kind()));
        Base = CompileBase{LoadedData, Target};
    } else {
        const std::optional<Variant> Asked = Questions->AskVariant(this, Model.CaptionName());
        if (!Asked)
            return;
        Target = *Asked;
    }
    const QString Path =
        SaveDialog->Run(this, Model.Source().Folder, Model.ProposedObjectFileName(Target));
    if (Path.isEmpty())
        return;
    const FileKind Kind = ObjectKindOf(Target);
    if (const auto Why = WrittenNameMismatch(KindSavedAs(Path), Kind, "the object file")) {
        const QString Reason = FromBytes(*Why);
        if (!Questions->AskWriteAnyway(this, Path, Reason)) {
            ShowMessage(QStringLiteral("Not compiled into \"%1\": %2").arg(Path, Reason));
            return;
        }
    }
    const CompileResult Compiled = CompileListing(Lines, Target, Base);
    std::vector<std::size_t> Marked;
    for (const CompileFinding& Finding : Compiled.Findings)
        if (Finding.Line > 0)
            Marked.push_back(Finding.Line - 1);
    OutputDisplay->MarkFindings(Marked);
    if (!Compiled.Ok()) {
        ShowMessage(QStringLiteral("Nothing written to \"%1\": the listing does not compile, "
                                   "%2 finding(s), marked in the listing, follow")
                        .arg(Path)
                        .arg(Compiled.Findings.size()));
        const std::size_t Logged = std::min<std::size_t>(Compiled.Findings.size(), 100);
        for (std::size_t i = 0; i < Logged; ++i) {
            const CompileFinding& Finding = Compiled.Findings[i];
            Messages->Add(
                Finding.Line > 0
                    ? QStringLiteral("line %1: %2").arg(Finding.Line).arg(FromBytes(Finding.Text))
                    : FromBytes(Finding.Text));
        }
        if (Compiled.Findings.size() > Logged)
            Messages->Add(
                QStringLiteral("and %1 more findings").arg(Compiled.Findings.size() - Logged));
        const std::vector<int> Shown = OutputDisplay->FindingLines();
        if (!Shown.empty())
            OutputDisplay->GoToLine(Shown.front());
        return;
    }
    const std::optional<QString> Written = WriteKitFile(Path, Compiled.Bytes);
    if (!Written)
        return;
    ShowMessage(QStringLiteral("Saved the listing compiled as the object file %1").arg(*Written));
}

void TVOMainForm::btnConvertClick() {
    const std::optional<FileKind> Kit = KitKindOf(Model.Kind());
    if (!Kit || !IsObjectFile(*Kit))
        return;
    VOByteArray Output;
    Convert(Output, LoadedData, VariantNumber(VariantOf(*Kit)));
    if (Output.empty())
        return;
    const QString Path =
        SaveDialog->Run(this, Model.Source().Folder, Model.ProposedConvertedFileName());
    if (Path.isEmpty())
        return;
    // A name that tells the other variant would be read back wrongly.
    if (const auto Why = ConvertedNameMismatch(KindSavedAs(Path), ConvertedKind(*Kit))) {
        const QString Reason = FromBytes(*Why);
        if (!Questions->AskWriteAnyway(this, Path, Reason)) {
            ShowMessage(QStringLiteral("Not converted into \"%1\": %2").arg(Path, Reason));
            return;
        }
    }
    const std::optional<QString> Written = WriteKitFile(Path, Output);
    if (!Written)
        return;
    if (HasUnsavedEdits())
        ShowMessage(QStringLiteral("Converted \"%1\" as it was loaded into %2; the edits in the "
                                   "display are not in it")
                        .arg(LoadedFileName, *Written));
    else
        ShowMessage(QStringLiteral("Converted \"%1\" into %2").arg(LoadedFileName, *Written));
}

} // namespace vo::app

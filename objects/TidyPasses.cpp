// The eight tidy passes. Each reads beside its plain reading in the tests'
// reference (tests/TidyOracle.h): the same steps in the same order. What
// makes them fast lives apart: the lead index of the first passes
// (IndexedListing.h) finds the lines a pass needs without scanning, the
// label-name search (LabelSearch.h) finds which lines name a label in one
// reading, and the last passes plan the laid-out lines in one sweep.
//
// The passes come in two readings (Rules): the original one, and the mended
// one that keeps the control flow. Where a mend takes another course than
// the original passes would, the run notes it.
#include "objects/TidyPasses.h"

#include "objects/IndexedListing.h"
#include "objects/LabelSearch.h"
#include "objects/TidyText.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vo::tidy {

namespace {

constexpr int End = IndexedListing::End;

// ---------------------------------------------------------------------------
// Passes 1 to 3.

// The lines that ended a handler in the listing as the passes got it. The
// first passes insert lines but never make one end a handler, so during a
// forward scan the end of the current line's handler is found by moving on
// through these.
class HandlerEnds {
  public:
    explicit HandlerEnds(const ListingStore& Store) {
        for (std::size_t k = 0; k < Store.Count(); ++k)
            if (EndsHandler(Store.Line(k)))
                Ends.push_back(static_cast<int>(k)); // a line's node is its number
    }

    void Restart() { Next = 0; }

    // The first end after line At; At moves forward from one call to the
    // next.
    int After(const IndexedListing& List, int At) {
        while (Next < Ends.size() && !List.Before(At, Ends[Next]))
            ++Next;
        return Next < Ends.size() ? Ends[Next] : End;
    }

  private:
    std::vector<int> Ends;
    std::size_t Next = 0;
};

// Which handler a line belongs to, numbered as the handlers' DEFINE ACTION
// and DEFINE HITS lines come: the lines after such a line up to the next
// line that ends a handler; -1 for a line in no handler.
class HandlerCount {
  public:
    // Takes the next line in listing order; returns its handler.
    int Take(std::string_view Line) {
        if (Line == "DEFINE ACTION" || Line == "DEFINE HITS") {
            Current = Next++;
            return -1;
        }
        if (EndsHandler(Line))
            Current = -1;
        return Current;
    }
    int Current = -1;
    int Count() const { return Next; }

  private:
    int Next = 0;
};

// The handler of every line of the first passes: lines the listing began
// with by their number, inserted lines by the place they went in.
class LineHandlers {
  public:
    // Room tells how many lines the passes may make in all.
    LineHandlers(const ListingStore& Store, std::size_t Room) {
        OfLine.reserve(Room);
        BeforeLine.reserve(Room);
        HandlerCount Count;
        for (std::size_t k = 0; k < Store.Count(); ++k) {
            BeforeLine.push_back(Count.Current); // a line put before line k
            OfLine.push_back(Count.Take(Store.Line(k)));
        }
        AtEnd = Count.Current;
        Total = Count.Count();
    }

    int Count() const { return Total; }

    int Of(int Line) const { return OfLine[static_cast<std::size_t>(Line)]; }
    // The handler of a line that goes in before line At (End: at the end).
    int Before(int At) const {
        return At == IndexedListing::End ? AtEnd : BeforeLine[static_cast<std::size_t>(At)];
    }
    // Notes a line inserted before line At.
    void Inserted(int Added, int At) {
        const int Handler = Before(At);
        if (static_cast<std::size_t>(Added) == OfLine.size()) {
            OfLine.push_back(Handler);
            BeforeLine.push_back(Handler);
        }
    }

  private:
    std::vector<int> OfLine;
    std::vector<int> BeforeLine;
    int AtEnd = -1;
    int Total = 0;
};

// The line that the hit-test join leaves of an IF HITBY line under the
// mended reading: its offset and a colon, which pass 4 empties.
bool IsJoinRemnant(std::string_view Line) {
    return Line.size() == 5 && Line[4] == ':';
}

struct FirstPasses {
    IndexedListing& List;
    HandlerEnds& Ends;
    LineHandlers& Handlers;
    Rules Reading;
    PassNotes& Notes;
    std::string Buffer{}; // a line being changed

    bool Mended() const { return Reading == Rules::Mended; }

    int Insert(int At, std::string_view Text) {
        const int Added = List.InsertBefore(At, Text);
        Handlers.Inserted(Added, At);
        return Added;
    }

    // Pass 1: a conditional jump to a statement ahead in its own handler
    // opens an IF block with the inverted condition, and its ENDIF line goes
    // before the first later line with the target's digits. Under the
    // original reading every conditional jump does, and with no such line
    // the ENDIF line goes to the end of the listing. The two lines of a hit
    // test become one condition.
    void OpenIfBlocks() {
        Ends.Restart();
        for (int At = List.First(); At != End; At = List.Next(At)) {
            const std::string_view Text = TextOf(List.Line(At));
            if (BeginsWith(Text, "IF ") && Contains(List.Line(At), "GOTO"))
                CloseIfBlock(At, BeginsWith(Text, "IF NOT"));
            JoinHitTest(At);
        }
    }

    void CloseIfBlock(int At, bool Not) {
        std::string& Head = Buffer;
        Head.assign(List.Line(At));
        if (Not)
            ReplaceAll(Head, " NOT", "");
        else
            ReplaceAll(Head, "IF ", "IF NOT ");
        const std::string L(LabelText(Head));
        const int Target = List.FirstLeadAfter(At, L);
        if (Mended() && (L.empty() || !List.Before(Target, Ends.After(List, At)))) {
            // The jump stays in its line; the original passes open a block
            // here and put its ENDIF line before the target's line.
            Notes.Mark(Handlers.Of(At));
            if (L.empty())
                Notes.MarkUnknown();
            else
                Notes.MarkLanding(Handlers.Before(Target));
            return;
        }
        DropJump(Head, L);
        List.Replace(At, Head);
        Insert(Target, L + ": ENDIF");
    }

    void JoinHitTest(int At) {
        const int Before = List.Previous(At);
        if (Before == End || TextOf(List.Line(Before)) != "IF HITBY" ||
            !BeginsWith(TextOf(List.Line(At)), "IF CONTENTS"))
            return;
        List.Edit(At, [](std::string& Line) { ReplaceAll(Line, "CONTENTS", "HITBY"); });
        if (Mended())
            List.Replace(Before, std::string(FirstFour(List.Line(Before))) + ":");
        else
            List.Replace(Before, std::string_view());
    }

    // Pass 2: every jump names a label, and the label line goes before the
    // first line that begins with the target's digits (once for each target).
    void PlaceLabels() {
        for (int At = List.First(); At != End; At = List.Next(At)) {
            if (!Contains(List.Line(At), "GOTO"))
                continue;
            const std::string L(LabelText(List.Line(At)));
            // A conditional line that kept its jump names a label that the
            // original passes never make.
            const bool KeptJump = Mended() && BeginsWith(TextOf(List.Line(At)), "IF ");
            List.Edit(At, [&L](std::string& Line) { NameJumpTarget(Line, L); });
            const int Target = List.FirstLeadAfter(End, L);
            if (Mended())
                NoteLabelCourse(L, Target, KeptJump);
            std::string Label = "LABEL Label" + L;
            const int Previous = List.Previous(Target);
            if (Target == List.First() || List.Line(Previous) != Label)
                Insert(Target, std::move(Label));
        }
    }

    // Where the label line of L goes under the mended reading, where the
    // original passes would put it (or make none), and what differs.
    void NoteLabelCourse(const std::string& L, int Target, bool KeptJump) {
        if (L.empty()) {
            Notes.MarkUnknown(); // the original passes may find an emptied line
            return;
        }
        const bool Remnant = Target != End && IsJoinRemnant(List.Line(Target));
        if (KeptJump || Remnant)
            Notes.Mark(Handlers.Before(Target));
        if (Remnant) {
            // The original passes emptied that line and take the next one.
            const int Next = List.FirstLeadAfter(Target, L);
            if (Next != End && IsJoinRemnant(List.Line(Next)))
                Notes.MarkUnknown();
            else
                Notes.MarkLanding(Handlers.Before(Next));
        }
    }

    // Pass 3: a jump forward that ends an IF block jumps over an else-part;
    // its ENDIF line becomes ELSE and the else-part ends before the label
    // line. The mended reading asks the label line to stand ahead in the
    // jump's own handler, before the target's line.
    void OpenElseParts() {
        Ends.Restart();
        for (int At = List.First(); At != End; At = List.Next(At)) {
            const int After = List.Next(At);
            if (!BeginsWith(TextOf(List.Line(At)), "GOTO") || After == End ||
                !BeginsWith(TextOf(List.Line(After)), "ENDIF"))
                continue;
            const std::string_view Jump = List.Line(At);
            const std::string N(Jump.size() > 11 ? Jump.substr(11) : std::string_view());
            const int Target = List.FirstLabelAfter(At, "LABEL " + N);
            if (Target == End)
                continue; // a jump back stays in its block
            if (Mended() && !LabelAhead(At, Target, N)) {
                // The original passes make the ELSE here, end the else-part
                // before that label line and leave the label unnamed.
                Notes.Mark(Handlers.Of(At));
                Notes.MarkLanding(Handlers.Before(Target));
                continue;
            }
            List.Replace(At, std::string_view());
            List.Replace(After, std::string(FirstFour(List.Line(After))) + ": ELSE");
            Insert(Target, "ENDIF");
        }
    }

    // Whether label line Target of the name N stands before the end of line
    // At's handler, directly before a line with the target's digits.
    bool LabelAhead(int At, int Target, std::string_view N) {
        const std::string_view L = BeginsWith(N, "Label") ? N.substr(5) : std::string_view();
        const int Next = List.Next(Target);
        return !L.empty() && List.Before(Target, Ends.After(List, At)) && Next != End &&
               FirstFour(List.Line(Next)) == L;
    }
};

// ---------------------------------------------------------------------------
// Passes 4 to 8.

using Span = ListingStore::Span;

// Pass 4: statement lines and the ENDIF and ELSE lines of passes 1 and 3 lose
// their offset prefix.
void StripPrefixes(ListingStore& Store) {
    for (Span& Line : Store.Lines()) {
        if (Line.Size > 4 && Store.View(Line)[4] == ':') {
            const std::size_t Cut = std::min<std::size_t>(6, Line.Size);
            Line.Begin += Cut;
            Line.Size -= Cut;
        }
    }
}

constexpr std::string_view Unknown = "UNKNOWN COMMAND";

// What pass 5 does to a listing: the lines it empties, and the label lines it
// keeps under a new text.
struct LabelVerdicts {
    std::vector<std::size_t> Emptied;
    std::vector<std::pair<std::size_t, std::string>> Renamed;
};

// Pass 5, judged: a label line stays only while some other line names its
// label; UNKNOWN COMMAND lines go. Lines are taken in order, and each label
// line is judged against the list as it stands at its turn. Only reads the
// store.
LabelVerdicts JudgeLabels(const ListingStore& Store) {
    const std::vector<Span>& Lines = Store.Lines();
    const auto Text = [&Store, &Lines](std::size_t i) { return Store.View(Lines[i]); };
    LabelVerdicts Verdicts;
    std::vector<std::size_t> LabelAt;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (BeginsWith(Text(i), "LABEL"))
            LabelAt.push_back(i);
    if (LabelAt.empty()) {
        for (std::size_t i = 0; i < Lines.size(); ++i)
            if (Text(i) == Unknown)
                Verdicts.Emptied.push_back(i);
        return Verdicts;
    }
    NameSearch Names;
    std::vector<int> NameOf(LabelAt.size(), 0);
    for (std::size_t k = 0; k < LabelAt.size(); ++k) {
        const std::string_view Name = TextOf(Text(LabelAt[k]));
        if (!Name.empty())
            NameOf[k] = Names.AddName(Name);
    }
    Names.Finish();
    std::size_t Next = 0;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Next < LabelAt.size() && LabelAt[Next] == i) {
            Names.Count(Text(i), 1);
            ++Next;
        } else if (Text(i) == Unknown) {
            Names.Count(Text(i), 1);
        } else {
            Names.MarkFixed(Text(i));
        }
    }
    Names.FinishFixed();
    Next = 0;
    std::string Kept;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Next < LabelAt.size() && LabelAt[Next] == i) {
            // A label line kept reads "LABEL " and its name, whatever stood
            // between; it is never an UNKNOWN COMMAND line.
            const int Name = NameOf[Next++];
            Kept.assign("LABEL ").append(TextOf(Text(i)));
            Names.Count(Text(i), -1);
            if (Name != 0 && Names.Named(Name)) {
                Names.Count(Kept, 1);
                if (Kept != Text(i))
                    Verdicts.Renamed.emplace_back(i, Kept);
            } else {
                Verdicts.Emptied.push_back(i);
            }
        } else if (Text(i) == Unknown) {
            Names.Count(Text(i), -1);
            Verdicts.Emptied.push_back(i);
        }
    }
    return Verdicts;
}

void ApplyVerdicts(ListingStore& Store, const LabelVerdicts& Verdicts) {
    std::vector<Span>& Lines = Store.Lines();
    for (const std::size_t i : Verdicts.Emptied)
        Lines[i].Size = 0;
    for (const auto& [i, Text] : Verdicts.Renamed)
        Lines[i] = Store.Add(Text);
}

// The words of a line that pass 8 looks for, found in one sweep: "ENDIF" and
// "IF " from the places of "IF", and "ELSE".
struct BlockWords {
    bool EndIf = false;
    bool OpensIf = false;
    bool Else = false;
};

BlockWords FindBlockWords(std::string_view Line) {
    BlockWords Words;
    const std::size_t Size = Line.size();
    for (std::size_t At = 0; At + 1 < Size; ++At) {
        if (Line[At] == 'I' && Line[At + 1] == 'F') {
            Words.OpensIf = Words.OpensIf || (At + 2 < Size && Line[At + 2] == ' ');
            Words.EndIf = Words.EndIf || (At >= 3 && Line[At - 3] == 'E' && Line[At - 2] == 'N' &&
                                          Line[At - 1] == 'D');
        } else if (Line[At] == 'E' && At + 3 < Size && Line[At + 1] == 'L' && Line[At + 2] == 'S' &&
                   Line[At + 3] == 'E') {
            Words.Else = true;
        }
    }
    return Words;
}

constexpr std::string_view EndIf = "ENDIF";

// Pass 8, one line at a time: headings and labels at the margin after an
// empty line, statements indented by two spaces and two more for each open
// block. Under the original reading a label line also sets the indent back
// to two spaces; the mended reading leaves it, since blocks stay open across
// labels, and lines that open no block indent nothing after them.
class Indenter {
  public:
    Indenter(std::vector<PlacedLine>& Out, Rules Reading, PassNotes& Notes)
        : Out(Out), Mended(Reading == Rules::Mended), Notes(Notes) {}

    // Takes line number Number, or an added line, whose text is Line, in
    // handler Handler.
    void Take(std::uint32_t Number, std::string_view Line, int Handler) {
        std::size_t Spaces = 0;
        if (BeginsWith(Line, "DEFINE") || BeginsWith(Line, "NAME") || BeginsWith(Line, "Author") ||
            BeginsWith(Line, "-")) {
            Width = 2;
        } else if (BeginsWith(Line, "LABEL")) {
            if (Mended && Width != 2)
                Notes.Mark(Handler); // the original passes set the indent back here
            if (!Mended)
                Width = 2;
        } else {
            const BlockWords Words = FindBlockWords(Line);
            if (Words.EndIf)
                Width -= 2;
            if (Width > 0)
                Spaces = static_cast<std::size_t>(Words.Else ? Width - 2 : Width);
            if (Words.OpensIf && !(Mended && OpensNoBlock(Line)))
                Width += 2;
        }
        // Spaces put in front never make a line start a section.
        if (Spaces == 0 && StartsSection(Line))
            Out.push_back({PlacedLine::AddedEmpty, 0});
        Out.push_back({Number, static_cast<std::uint32_t>(Spaces)});
    }

  private:
    std::vector<PlacedLine>& Out;
    bool Mended;
    PassNotes& Notes;
    long Width = 2;
};

// Pass 6: the lines that are not empty, in order; under the mended reading,
// with the ENDIF lines that directly follow a run of label lines moved before
// the run, each run noted with the number of ENDIF lines it had after it.
struct KeptLines {
    std::vector<std::uint32_t> Order;
    // Where a run of label lines (or the ENDIF lines moved before it) begins
    // in Order, and how many ENDIF lines were moved.
    std::vector<std::pair<std::size_t, std::size_t>> Runs;
};

KeptLines KeepLines(const ListingStore& Store, Rules Reading) {
    const std::vector<Span>& Lines = Store.Lines();
    const bool Mended = Reading == Rules::Mended;
    KeptLines Kept;
    Kept.Order.reserve(Lines.size());
    // A run of label lines waits here while ENDIF lines after it go ahead.
    std::vector<std::uint32_t> Run;
    std::size_t RunStart = 0;
    std::size_t Moved = 0;
    const auto EndRun = [&] {
        Kept.Runs.emplace_back(RunStart, Moved);
        Kept.Order.insert(Kept.Order.end(), Run.begin(), Run.end());
        Run.clear();
    };
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Lines[i].Size == 0)
            continue;
        const std::string_view Line = Store.View(Lines[i]);
        const auto Number = static_cast<std::uint32_t>(i);
        if (Mended && BeginsWith(Line, "LABEL")) {
            if (Run.empty()) {
                RunStart = Kept.Order.size();
                Moved = 0;
            }
            Run.push_back(Number);
            continue;
        }
        if (!Run.empty() && BeginsWith(Line, "ENDIF")) {
            Kept.Order.push_back(Number);
            ++Moved;
            continue;
        }
        if (!Run.empty())
            EndRun();
        Kept.Order.push_back(Number);
    }
    if (!Run.empty())
        EndRun();
    return Kept;
}

// Whether the Count kept lines from place First on read exactly "ENDIF", as
// the lines that the original passes write in their place do.
bool ClosesAsWritten(const ListingStore& Store, const std::vector<std::uint32_t>& Order,
                     std::size_t First, std::size_t Count) {
    for (std::size_t k = First; k < First + Count; ++k)
        if (Store.View(Store.Lines()[Order[k]]) != EndIf)
            return false;
    return true;
}

// Passes 6, 7 and 8 in one sweep. Pass 6 drops the empty lines; pass 7 drops
// ENDIF lines with no block open and closes every block still open before
// each DEFINE and separator line (under the original reading, before each
// label line too) and before the last line; pass 8 lays out each line that
// comes through.
std::vector<PlacedLine> BalanceAndIndent(const ListingStore& Store, Rules Reading,
                                         PassNotes& Notes) {
    const std::vector<Span>& Lines = Store.Lines();
    if (Lines.size() >= PlacedLine::Most)
        throw std::length_error("The listing has too many lines to tidy");
    const bool Mended = Reading == Rules::Mended;
    const KeptLines Kept = KeepLines(Store, Reading);
    std::vector<PlacedLine> Placed;
    Placed.reserve(Lines.size() + Lines.size() / 2);
    Indenter Indent(Placed, Reading, Notes);
    HandlerCount Handlers;
    std::size_t Depth = 0;
    std::size_t Run = 0;
    for (std::size_t k = 0; k < Kept.Order.size(); ++k) {
        const std::uint32_t i = Kept.Order[k];
        const std::string_view Line = Store.View(Lines[i]);
        const int Handler = Handlers.Take(Line);
        if (Run < Kept.Runs.size() && Kept.Runs[Run].first == k) {
            // The original passes close every open block here with ENDIF
            // lines of their own and drop the moved ones as stray.
            if (Depth > Kept.Runs[Run].second ||
                !ClosesAsWritten(Store, Kept.Order, k, std::min(Depth, Kept.Runs[Run].second)))
                Notes.Mark(Handler);
            ++Run;
        }
        if (Line == "DEFINE TYPE")
            Depth = 0;
        if (BeginsWith(Line, "IF ")) {
            if (!Mended || !OpensNoBlock(Line))
                ++Depth;
            else
                Notes.Mark(Handler); // the original passes open a block here
        }
        if (BeginsWith(Line, "ENDIF")) {
            if (Depth == 0)
                continue;
            --Depth;
        }
        const bool Last = k + 1 == Kept.Order.size();
        if (EndsHandler(Line) || (!Mended && BeginsWith(Line, "LABEL")) || Last) {
            for (; Depth > 0; --Depth)
                Indent.Take(PlacedLine::AddedEndIf, EndIf, Handler);
        }
        Indent.Take(i, Line, Handler);
    }
    if (Handlers.Count() != Notes.Handlers)
        Notes.DeviatedElsewhere = true; // handlers numbered otherwise than at first
    return Placed;
}

} // namespace

void RebuildBlocks(ListingStore& Store, Rules Reading, PassNotes& Notes) {
    HandlerEnds Ends(Store);
    IndexedListing List(Store);
    LineHandlers Handlers(Store, List.Room());
    Notes.Handlers = Handlers.Count();
    // A label line that the listing already held may be named, or not, by
    // any line anywhere; where the readings differ cannot be told.
    for (const ListingStore::Span Line : Store.Lines())
        if (BeginsWith(Store.View(Line), "LABEL"))
            Notes.DeviatedElsewhere = true;
    FirstPasses Passes{List, Ends, Handlers, Reading, Notes};
    Passes.OpenIfBlocks();
    Passes.PlaceLabels();
    Passes.OpenElseParts();
    List.Finish();
}

std::vector<PlacedLine> PlaceLines(ListingStore& Store, Rules Reading, PassNotes& Notes) {
    StripPrefixes(Store);
    ApplyVerdicts(Store, JudgeLabels(Store));
    return BalanceAndIndent(Store, Reading, Notes);
}

// The placed lines as text, every line ended by a line feed. Joined lines
// went through the passes inside others: a placed line that holds line
// feeds is then a run of byte lines that the passes took as one, and
// each of its lines is written with the run's indent, the lines after the
// first without their offsets, as pass 4 leaves them.
TextLines WritePlaced(const ListingStore& Store, const std::vector<PlacedLine>& Placed,
                      std::size_t Joined) {
    const auto TextOfPlaced = [&Store](const PlacedLine& Line) {
        return Line.Line == PlacedLine::AddedEndIf   ? EndIf
               : Line.Line == PlacedLine::AddedEmpty ? std::string_view()
                                                     : Store.Line(Line.Line);
    };
    // Each written line of a placed line, with its indent.
    const auto EachLine = [&](const PlacedLine& Line, auto&& Put) {
        std::string_view Text = TextOfPlaced(Line);
        if (Joined > 0)
            for (std::size_t Break = Text.find('\n'); Break != std::string_view::npos;
                 Break = Text.find('\n')) {
                Put(Line.Spaces, Text.substr(0, Break));
                Text = TextOf(Text.substr(Break + 1));
            }
        Put(Line.Spaces, Text);
    };
    // The exact room first: the written text is one of the largest things
    // the tidy step holds, and a text grown as it goes may take twice its
    // size.
    std::size_t Size = 0;
    std::size_t Count = 0;
    for (const PlacedLine& Line : Placed)
        EachLine(Line, [&](std::size_t Spaces, std::string_view Text) {
            Size += Spaces + Text.size() + 1;
            ++Count;
        });
    TextLines Out;
    Out.Text.reserve(Size);
    Out.Starts.reserve(Count + 1);
    for (const PlacedLine& Line : Placed)
        EachLine(Line, [&Out](std::size_t Spaces, std::string_view Text) {
            Out.Text.append(Spaces, ' ');
            Out.Put(Text);
        });
    return Out;
}

} // namespace vo::tidy

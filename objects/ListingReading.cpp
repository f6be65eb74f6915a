/*
 * Answers questions about moving through a listing by classifying its lines with ReadLine and
 * walking up or down from a given line. Block and fold queries count nested IF and ENDIF lines and
 * stop at headings. Jump queries match label words first and offsets second, and the outline
 * gathers handlers under their characters. Renaming a label only reports the places to change,
 * after checking that the new name is free. No result is cached, so line indexes hold only as long
 * as the listing stays as it was.
 */
#include "objects/ListingReading.h"

#include "common/ListingGrammar.h"
#include "common/Text.h"
#include "objects/ListingPlaces.h"

#include <algorithm>

namespace vo {

namespace {

bool IsHeading(LineRole Role) {
    return Role == LineRole::Name || Role == LineRole::Define || Role == LineRole::Separator;
}

LineRole RoleOf(const ListingLines& Lines, std::size_t Line) {
    return ReadLine(Lines.Text(Line)).Role;
}

// The IF that opens the block holding Line, searched upwards from the line
// before it; nested blocks on the way are stepped over.
std::optional<std::size_t> EnclosingIf(const ListingLines& Lines, std::size_t Line) {
    // Going upwards, an ENDIF enters a nested block and its IF leaves it again, so only an IF met
    // at depth 0 encloses Line. Reading up through ENDIF, IF, IF, the depth goes 1, 0, and the
    // second IF is the answer.
    int Depth = 0;
    for (std::size_t i = Line; i-- > 0;) {
        const LineRole Role = RoleOf(Lines, i);
        if (IsHeading(Role))
            return std::nullopt;
        if (Role == LineRole::EndIf) {
            ++Depth;
        } else if (Role == LineRole::OpensBlock) {
            if (Depth == 0)
                return i;
            --Depth;
        }
    }
    return std::nullopt;
}

// The ELSE and ENDIF lines of the block the IF at Line opens.
BlockParts PartsOf(const ListingLines& Lines, std::size_t If) {
    BlockParts Parts;
    Parts.If = If;
    // Depth counts the IF blocks opened below this one and not yet closed; an ELSE or ENDIF
    // belongs to this block only at depth 0. A heading or the end of the listing leaves EndIf
    // empty.
    int Depth = 0;
    for (std::size_t i = If + 1; i < Lines.Count(); ++i) {
        const LineRole Role = RoleOf(Lines, i);
        if (IsHeading(Role))
            break;
        if (Role == LineRole::OpensBlock) {
            ++Depth;
        } else if (Role == LineRole::Else && Depth == 0) {
            Parts.Elses.push_back(i);
        } else if (Role == LineRole::EndIf) {
            if (Depth == 0) {
                Parts.EndIf = i;
                break;
            }
            --Depth;
        }
    }
    return Parts;
}

// The last line before the next line of one of the roles, from Line on.
std::size_t LastBefore(const ListingLines& Lines, std::size_t Line,
                       std::initializer_list<LineRole> Ends) {
    std::size_t i = Line + 1;
    while (i < Lines.Count() && std::ranges::find(Ends, RoleOf(Lines, i)) == Ends.end())
        ++i;
    // Gives Line itself when the very next line is an end or there is no next line, which FoldEnd
    // takes as nothing to hide.
    return i - 1;
}

bool IsHandler(std::string_view Part) {
    return Part == "ACTION" || Part == "HITS";
}

} // namespace

std::int64_t HeldLines::Offset(std::size_t Line) const {
    return Line < Offsets.size() ? Offsets[Line] : NoOffset;
}

// Word and Jump are views into the caller's text. Callers that use them therefore keep the result
// of Lines.Text in a local string first; RoleOf can pass a temporary because it takes only the
// role.
LineReading ReadLine(std::string_view Line) {
    const ListingLine Read = ReadListingLine(Line);
    LineReading Reading;
    switch (Read.Kind) {
    case LineKind::Separator:
        Reading.Role = LineRole::Separator;
        break;
    case LineKind::Name:
        Reading.Role = LineRole::Name;
        Reading.Word = Read.Word;
        break;
    case LineKind::DefineType:
    case LineKind::DefineAction:
    case LineKind::DefineHits:
    case LineKind::Define:
        Reading.Role = LineRole::Define;
        Reading.Word = Read.Word;
        break;
    case LineKind::Label:
        Reading.Role = LineRole::Label;
        Reading.Word = Read.Word;
        break;
    case LineKind::Else:
        Reading.Role = LineRole::Else;
        break;
    case LineKind::EndIf:
        Reading.Role = LineRole::EndIf;
        break;
    case LineKind::If:
        Reading.Role = LineRole::OpensBlock;
        break;
    case LineKind::Goto:
    case LineKind::IfGoto:
        // The jump is the target up to its first blank; without a blank, find gives npos and
        // substr keeps the whole target.
        Reading.Jump = Read.Target.substr(0, Read.Target.find(' '));
        break;
    default:
        break;
    }
    return Reading;
}

std::int64_t LineOffset(const ListingLines& Lines, std::size_t Line) {
    const std::int64_t Recorded = Lines.Offset(Line);
    if (Recorded != NoOffset)
        return Recorded;
    const std::string Text = Lines.Text(Line);
    const std::optional<std::uint32_t> Raw = StatementOffset(WithoutLeadingBlanks(Text));
    return Raw ? static_cast<std::int64_t>(*Raw) : NoOffset;
}

// One pass gathers three candidates. A matching label returns at once, even after a line at the
// same offset was seen, which is why First is only remembered. For offsets 10, 14 and 20, a wanted
// 16 gives the line at 14, because 20 shows that the code goes on; a wanted 25 gives nothing.
std::optional<std::size_t> PlaceLine(const ListingLines& Lines, std::uint32_t Offset) {
    const auto Wanted = static_cast<std::int64_t>(Offset);
    std::optional<std::size_t> First;
    std::optional<std::size_t> Below;
    std::int64_t BelowOffset = NoOffset;
    bool CodeGoesOn = false;
    for (std::size_t i = 0; i < Lines.Count(); ++i) {
        const std::string Text = Lines.Text(i);
        const LineReading Reading = ReadLine(Text);
        if (Reading.Role == LineRole::Label && PlaceOffset(Reading.Word) == Offset)
            return i;
        const std::int64_t At = LineOffset(Lines, i);
        if (At == Wanted && !First)
            First = i;
        else if (At > Wanted)
            CodeGoesOn = true;
        else if (At != NoOffset && At < Wanted && At > BelowOffset) {
            // The comparison with BelowOffset is strict, so of several lines sharing the nearest
            // offset the first one is kept.
            Below = i;
            BelowOffset = At;
        }
    }
    if (First)
        return First;
    return CodeGoesOn ? Below : std::nullopt;
}

std::optional<std::size_t> JumpDestination(const ListingLines& Lines, std::size_t Line) {
    const std::string Text = Lines.Text(Line);
    const std::string Jump(ReadLine(Text).Jump);
    if (Jump.empty())
        return std::nullopt;
    // Names are compared before offsets because a label need not spell an offset. Only when no
    // LABEL line carries the word is it read as a number.
    for (std::size_t i = 0; i < Lines.Count(); ++i) {
        const std::string Other = Lines.Text(i);
        const LineReading Reading = ReadLine(Other);
        if (Reading.Role == LineRole::Label && Reading.Word == Jump)
            return i;
    }
    const std::optional<std::uint32_t> Offset = PlaceOffset(Jump);
    return Offset ? PlaceLine(Lines, *Offset) : std::nullopt;
}

std::optional<Place> PlaceAt(const ListingLines& Lines, std::size_t Line) {
    const std::string Text = Lines.Text(Line);
    const LineReading Reading = ReadLine(Text);
    // A label that spells no offset gets an empty Offset, so JumpsTo can match it by name only.
    // Other lines get an empty Label and are matched by offset only.
    if (Reading.Role == LineRole::Label)
        return Place{std::string(Reading.Word), PlaceOffset(Reading.Word)};
    const std::int64_t Offset = LineOffset(Lines, Line);
    if (Offset == NoOffset)
        return std::nullopt;
    return Place{{}, static_cast<std::uint32_t>(Offset)};
}

std::vector<std::size_t> JumpsTo(const ListingLines& Lines, const Place& To) {
    std::vector<std::size_t> Found;
    for (std::size_t i = 0; i < Lines.Count(); ++i) {
        const std::string Text = Lines.Text(i);
        const std::string_view Jump = ReadLine(Text).Jump;
        if (Jump.empty())
            continue;
        // To.Offset has to be tested first: two empty optionals compare equal, so without the test
        // a jump to a name that spells no offset would match every place that has none.
        if ((!To.Label.empty() && Jump == To.Label) ||
            (To.Offset && PlaceOffset(Jump) == To.Offset))
            Found.push_back(i);
    }
    return Found;
}

std::optional<BlockParts> BlockAt(const ListingLines& Lines, std::size_t Line) {
    if (Line >= Lines.Count())
        return std::nullopt;
    const LineRole Role = RoleOf(Lines, Line);
    if (IsHeading(Role))
        return std::nullopt;
    // An ENDIF closes the block it ends, not one around it: the search
    // starts above it as for any line inside.
    const std::optional<std::size_t> If =
        Role == LineRole::OpensBlock ? std::optional(Line) : EnclosingIf(Lines, Line);
    if (!If)
        return std::nullopt;
    // The parts are read downwards from the IF, so asking from the IF, an ELSE, the ENDIF or a
    // plain line directly inside gives the same block.
    return PartsOf(Lines, *If);
}

// Judges by the line alone, so it can be true where FoldEnd gives nothing, as for an IF that has
// no ENDIF.
bool HeadsFold(std::string_view Line) {
    const LineRole Role = ReadLine(Line).Role;
    return Role == LineRole::OpensBlock || Role == LineRole::Name || Role == LineRole::Define;
}

std::optional<std::size_t> FoldEnd(const ListingLines& Lines, std::size_t Line) {
    if (Line >= Lines.Count())
        return std::nullopt;
    std::optional<std::size_t> End;
    switch (RoleOf(Lines, Line)) {
    case LineRole::OpensBlock:
        End = PartsOf(Lines, Line).EndIf;
        break;
    case LineRole::Name:
        // DEFINE is not among the ends here, so a character's fold takes in all its parts, while a
        // part's own fold stops at the next DEFINE.
        End = LastBefore(Lines, Line, {LineRole::Name, LineRole::Separator});
        break;
    case LineRole::Define:
        End = LastBefore(Lines, Line, {LineRole::Name, LineRole::Define, LineRole::Separator});
        break;
    default:
        break;
    }
    if (End && *End <= Line)
        return std::nullopt;
    return End;
}

std::optional<std::size_t> FoldAround(const ListingLines& Lines, std::size_t Line) {
    if (Line >= Lines.Count())
        return std::nullopt;
    if (FoldEnd(Lines, Line))
        return Line;
    if (const std::optional<BlockParts> Block = BlockAt(Lines, Line))
        return Block->If;
    // The DEFINE part or character above.
    for (std::size_t i = Line; i-- > 0;) {
        const LineRole Role = RoleOf(Lines, i);
        if (Role == LineRole::Separator)
            return std::nullopt;
        if (Role == LineRole::Name || Role == LineRole::Define) {
            const std::optional<std::size_t> End = FoldEnd(Lines, i);
            // Line may itself be the separator that closes the section. The fold above then ends
            // one line before it and does not hold it.
            return End && *End >= Line ? std::optional(i) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<OutlineEntry> ReadOutline(const ListingLines& Lines) {
    std::vector<OutlineEntry> Outline;
    // The handler whose first statement's offset is still to be found.
    OutlineEntry* Waiting = nullptr;
    for (std::size_t i = 0; i < Lines.Count(); ++i) {
        const std::string Text = Lines.Text(i);
        const LineReading Reading = ReadLine(Text);
        // Waiting points into a Handlers vector, and a push may move the elements. Entries are
        // pushed only on heading lines, so clearing it here keeps it from outliving its target. It
        // also keeps offsets under a DEFINE TYPE from being credited to the handler before it.
        if (IsHeading(Reading.Role))
            Waiting = nullptr;
        if (Reading.Role == LineRole::Name) {
            Outline.push_back({std::string(Reading.Word), i, NoOffset, {}});
        } else if (Reading.Role == LineRole::Define && IsHandler(Reading.Word)) {
            // The nameless character takes the line of its first handler, which keeps the outline
            // in line order for OutlinePlaceOf.
            if (Outline.empty()) // handlers before any NAME line
                Outline.push_back({{}, i, NoOffset, {}});
            Outline.back().Handlers.push_back({std::string(Reading.Word), i, NoOffset, {}});
            Waiting = &Outline.back().Handlers.back();
        } else if (Waiting != nullptr) {
            const std::int64_t Offset = LineOffset(Lines, i);
            // Lines without an offset are passed over, and a handler with none before the next
            // heading keeps NoOffset.
            if (Offset != NoOffset) {
                Waiting->Offset = Offset;
                Waiting = nullptr;
            }
        }
    }
    return Outline;
}

std::optional<OutlinePlace> OutlinePlaceOf(const std::vector<OutlineEntry>& Outline,
                                           std::size_t Line) {
    const auto ByLine = [](std::size_t L, const OutlineEntry& Entry) { return L < Entry.Line; };
    const auto Character = std::upper_bound(Outline.begin(), Outline.end(), Line, ByLine);
    if (Character == Outline.begin())
        return std::nullopt;
    const OutlineEntry& Holder = *(Character - 1);
    OutlinePlace Found{static_cast<std::size_t>(Character - 1 - Outline.begin()), -1};
    const auto Handler =
        std::upper_bound(Holder.Handlers.begin(), Holder.Handlers.end(), Line, ByLine);
    if (Handler != Holder.Handlers.begin())
        Found.Handler = static_cast<int>(Handler - 1 - Holder.Handlers.begin());
    return Found;
}

namespace {

// The name a line places (LABEL) or names (GOTO), as a view into Line, and
// whether it places it.
struct NameInLine {
    std::string_view Name;
    bool Places = false;
};

std::optional<NameInLine> NameIn(std::string_view Line) {
    const ListingLine Read = ReadListingLine(Line);
    if (Read.Kind == LineKind::Label && !Read.Word.empty())
        return NameInLine{Read.Word, true};
    // A target beginning with 0x is an offset, so renaming and label lookups pass over it.
    if ((Read.Kind == LineKind::Goto || Read.Kind == LineKind::IfGoto) && !Read.Target.empty() &&
        !EqualFolded(Read.Target.substr(0, 2), "0x"))
        return NameInLine{Read.Target, false};
    return std::nullopt;
}

// The ranges are spelled out because std::isalpha depends on the locale and is undefined for
// negative char values.
bool IsAsciiLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

} // namespace

std::optional<std::string> LabelOnLine(std::string_view Line) {
    if (const std::optional<NameInLine> In = NameIn(Line))
        return std::string(In->Name);
    return std::nullopt;
}

std::optional<std::string> LabelNameProblem(std::string_view Name) {
    if (Name.empty())
        return "a label needs a name";
    for (const char C : Name)
        if (!IsAsciiLetter(C) && !(C >= '0' && C <= '9') && C != '_')
            return "a label name is one word of letters, digits and underscores: " +
                   std::string(Name);
    if (!IsAsciiLetter(Name.front()))
        return "a label name begins with a letter: " + std::string(Name);
    // Both tests are needed. PlaceOffset alone would refuse a word like Face, which reads as hex,
    // and the prefix alone would refuse LabelLoop, which spells no offset.
    if (PlaceOffset(Name) && EqualFolded(Name.substr(0, 5), "Label"))
        return std::string(Name) + " stands for the offset it spells; pick a name of your own";
    return std::nullopt;
}

std::vector<LabelUse> LabelUses(const ListingLines& Lines, std::string_view Name) {
    std::vector<LabelUse> Uses;
    for (std::size_t i = 0; i < Lines.Count(); ++i) {
        const std::string Text = Lines.Text(i);
        const std::optional<NameInLine> In = NameIn(Text);
        // The column is the distance between two pointers, which works only because the name is a
        // view into Text. "LABEL Label00F0" gives column 6 and length 9. A line yields one use at
        // most, so writing a new name never shifts another use.
        if (In && EqualFolded(In->Name, Name))
            Uses.push_back(
                {i, static_cast<std::size_t>(In->Name.data() - Text.data()), In->Name.size()});
    }
    return Uses;
}

LabelRename RenameLabel(const ListingLines& Lines, std::string_view Old, std::string_view New) {
    LabelRename Rename;
    // A change of letter case alone skips this search, since the label would otherwise be found in
    // conflict with itself. A jump that names New counts as a conflict even where no LABEL line
    // places it.
    if (!New.empty() && !EqualFolded(Old, New)) {
        for (std::size_t i = 0; i < Lines.Count(); ++i) {
            const std::string Text = Lines.Text(i);
            const std::optional<NameInLine> In = NameIn(Text);
            if (In && EqualFolded(In->Name, New)) {
                Rename.Refusal = "the listing uses the label " + std::string(In->Name) +
                                 " already (line " + std::to_string(i + 1) + ")";
                return Rename;
            }
        }
    }
    if (const std::optional<std::string> Problem = LabelNameProblem(New)) {
        Rename.Refusal = *Problem;
        return Rename;
    }
    // Reached only once New is accepted, so Refusal and Uses are never both filled.
    Rename.Uses = LabelUses(Lines, Old);
    if (Rename.Uses.empty())
        Rename.Refusal = "the listing has no label " + std::string(Old);
    return Rename;
}

} // namespace vo

// Reading a listing the way a reader moves through it: where the jump on a
// line goes, which lines jump to a place, the IF, ELSE and ENDIF of a block,
// the characters with their handlers, and what a fold hides. Plain C++ over
// the text of the lines and the file offset each came from; it reads only
// what a listing shows (NAME, DEFINE, LABEL, GOTO, IF, ELSE, ENDIF and the
// offsets of statement lines), never the bytes of a file.
#pragma once

#include "common/VOTypes.h"
#include "objects/Decompile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

// The lines of a listing as the readers below take them: the text of each
// and the file offset of the statement it came from (NoOffset for none).
class ListingLines {
  public:
    virtual ~ListingLines() = default;
    virtual std::size_t Count() const = 0;
    virtual std::string Text(std::size_t Line) const = 0;
    virtual std::int64_t Offset(std::size_t Line) const = 0;
};

// A listing held as a list of lines, with one offset a line or none at all.
class HeldLines : public ListingLines {
  public:
    explicit HeldLines(const Listing& Held, const std::vector<std::int64_t>& At = {})
        : Lines(Held), Offsets(At) {}
    std::size_t Count() const override { return Lines.size(); }
    std::string Text(std::size_t Line) const override { return Lines[Line]; }
    std::int64_t Offset(std::size_t Line) const override;

  private:
    const Listing& Lines;
    const std::vector<std::int64_t>& Offsets;
};

enum class LineRole {
    Other,
    OpensBlock, // IF c, with lines of its own up to its ENDIF
    Else,
    EndIf,
    Label,     // LABEL Name
    Name,      // NAME Name: a character's section begins
    Define,    // DEFINE ACTION, DEFINE HITS, DEFINE TYPE
    Separator, // the 40 hyphens between characters
};

struct LineReading {
    LineRole Role = LineRole::Other;
    // The label a LABEL line places, the name a NAME line gives, the part a
    // DEFINE line begins; empty for the others.
    std::string_view Word;
    // Where the line's GOTO goes ("Label00F0", "0x00FA"); empty if none.
    std::string_view Jump;
};

// What one line says. The views point into Line.
LineReading ReadLine(std::string_view Line);

// The file offset of a line: the one it came from, else the one a raw
// statement line begins with; NoOffset for neither.
std::int64_t LineOffset(const ListingLines& Lines, std::size_t Line);

// The line a go-to target leads to: the line placing the label of Offset,
// else the first line at Offset, else the line whose statement holds it (the
// nearest offset below it, when the code goes on past it). Nothing when the
// listing has no such place.
std::optional<std::size_t> PlaceLine(const ListingLines& Lines, std::uint32_t Offset);

// Where the jump on Line goes: the line placing its label, else the place of
// the offset it names. Nothing when Line holds no jump or its target is not
// in the listing.
std::optional<std::size_t> JumpDestination(const ListingLines& Lines, std::size_t Line);

// A place jumps can name: a label, and the offset it stands for.
struct Place {
    std::string Label; // empty for a statement without a label line
    std::optional<std::uint32_t> Offset;
};

// The place Line stands for: the label a LABEL line places, else the
// line's offset. Nothing for a line that is neither.
std::optional<Place> PlaceAt(const ListingLines& Lines, std::size_t Line);

// The lines whose GOTO names the place, by its label or its offset, in
// listing order.
std::vector<std::size_t> JumpsTo(const ListingLines& Lines, const Place& To);

// The lines of the IF block at or around Line: its IF, its ELSE lines and
// its ENDIF (missing when the handler ends first). The block of an IF, ELSE
// or ENDIF line is its own; of any other line, the innermost block holding
// it. Nothing outside any block. Blocks never reach past a NAME, DEFINE or
// separator line.
struct BlockParts {
    std::size_t If = 0;
    std::vector<std::size_t> Elses;
    std::optional<std::size_t> EndIf;
};
std::optional<BlockParts> BlockAt(const ListingLines& Lines, std::size_t Line);

// Whether a line heads something that folds: an IF block, a character's
// section (its NAME line) or a DEFINE part.
bool HeadsFold(std::string_view Line);

// The last line a fold at Line hides (the lines after Line up to it): an IF
// block to its ENDIF, a character to the end of its section, a DEFINE part
// to the next DEFINE, NAME or separator. Nothing when Line heads no fold or
// it would hide no line.
std::optional<std::size_t> FoldEnd(const ListingLines& Lines, std::size_t Line);

// The line of the innermost fold holding Line (Line itself when it heads
// one), or nothing.
std::optional<std::size_t> FoldAround(const ListingLines& Lines, std::size_t Line);

// A character of the listing with its ACTION and HITS handlers.
struct OutlineEntry {
    std::string Name;               // the character's name, or ACTION or HITS
    std::size_t Line = 0;           // its NAME or DEFINE line
    std::int64_t Offset = NoOffset; // of a handler's first statement
    std::vector<OutlineEntry> Handlers;
};
std::vector<OutlineEntry> ReadOutline(const ListingLines& Lines);

// The entry holding Line: the handler, else the character; nothing before
// the first character. Indexes into the outline: (character, handler or -1).
struct OutlinePlace {
    std::size_t Character = 0;
    int Handler = -1;
};
std::optional<OutlinePlace> OutlinePlaceOf(const std::vector<OutlineEntry>& Outline,
                                           std::size_t Line);

// Labels by name. A label is placed by its LABEL line and named by the
// GOTO of a jump (GOTO Name, IF ... GOTO Name), in any letter case; a jump
// to "0x00F0" names an offset, no label.

// The label Line places or names: the word of a LABEL line, or the target
// of its GOTO when that is no offset. Nothing for any other line.
std::optional<std::string> LabelOnLine(std::string_view Line);

// Why Name cannot name a label, or nothing when it can: a label is one
// word of ASCII letters, digits and underscores beginning with a letter,
// and neither an offset ("0x00F0") nor a name such as Label00F0, which
// stands for the offset it spells.
std::optional<std::string> LabelNameProblem(std::string_view Name);

// Where a label's name stands in a line: from Column (from 0), Length
// bytes.
struct LabelUse {
    std::size_t Line = 0;
    std::size_t Column = 0;
    std::size_t Length = 0;
};

// Every place the label Name is placed or named, in listing order.
std::vector<LabelUse> LabelUses(const ListingLines& Lines, std::string_view Name);

// Renaming the label Old to New everywhere: the places to write New, or why
// not (New cannot name a label, or another label of the listing has it).
struct LabelRename {
    std::string Refusal; // empty when it can be done
    std::vector<LabelUse> Uses;
};
LabelRename RenameLabel(const ListingLines& Lines, std::string_view Old, std::string_view New);

} // namespace vo

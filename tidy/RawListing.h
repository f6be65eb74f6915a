// A raw object listing as the tidy step reads it: every line read once into
// a record of its offset, what it does and where it jumps.
#pragma once

#include "common/VOTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vo::tidy {

// The offset of a line that came from no statement.
inline constexpr std::int64_t NoOffset = -1;

// What a line of the raw listing is.
enum class Kind : std::uint8_t {
    Header,      // "Author: ", "NAME Character3", a flag name: a character's header
    Separator,   // a line that begins with "-": the start of a character's section
    DefineType,  // "DEFINE TYPE"
    Heading,     // "DEFINE ACTION", "DEFINE HITS": the start of a handler
    Statement,   // runs on to the next line; END ends the handler
    Byte,        // "HH": a byte that begins no statement; runs on like a statement
    Skipped,     // UNKNOWN COMMAND: no statement of a tidied listing
    HitTest,     // IF HITBY: the first half of a hit test, a statement of its own
    Jump,        // GOTO 0xXXXX
    Conditional, // IF c GOTO 0xXXXX, IF NOT c GOTO 0xXXXX
};

// Whether a line of this kind ends the handler before it: the next DEFINE
// line or separator.
constexpr bool EndsHandler(Kind What) {
    return What == Kind::Separator || What == Kind::DefineType || What == Kind::Heading;
}

// One line of the raw listing.
struct RawLine {
    std::string_view Text; // after the offset and ": "; the whole line for a line without one
    std::int64_t Offset = NoOffset;
    std::int64_t Target = NoOffset; // of a jump or conditional, when its digits read as one
    std::uint32_t Length = 0;       // the statement's bytes, when the decompiler told them
    Kind What = Kind::Header;
    bool JumpWhenHolds = false;    // IF c GOTO jumps when c holds, IF NOT c GOTO when it does not
    std::uint8_t TargetDigits = 0; // how many digits the target is written with, at the end of Text
    std::uint8_t PrefixSize = 0;   // the offset and ": " before Text

    bool IsJump() const { return What == Kind::Jump || What == Kind::Conditional; }
    // The target as written: "0110" for "IF NOT KEY GOTO 0x0110".
    std::string_view TargetText() const { return Text.substr(Text.size() - TargetDigits); }
    // A conditional's condition, without IF, NOT and the jump: "KEY".
    std::string_view Condition() const;
};

// The text of a jump whose target, its last TargetDigits characters after
// "0x", is named as a label: "GOTO 0x0110" gives "GOTO Label0110".
std::string WithLabelName(std::string_view Text, std::size_t TargetDigits);
// Appends that text to Out.
void AppendWithLabelName(std::string& Out, std::string_view Text, std::size_t TargetDigits);

class MadeTexts;
// Keeps that text in Made and returns it where it stays.
std::string_view KeepWithLabelName(MadeTexts& Made, std::string_view Text,
                                   std::size_t TargetDigits);
// Keeps the label line of Offset in Made, "LABEL Label0110", and returns it
// where it stays.
std::string_view KeepLabelLine(MadeTexts& Made, std::int64_t Offset);

// Texts kept one after another in blocks that never move, so that lines can
// view them as soon as they are kept: the raw listing's lines, the texts the
// passes make (an inverted condition, a label name).
class MadeTexts {
  public:
    // Keeps a copy of Text and returns it where it stays.
    std::string_view Keep(std::string_view Text);
    // Room for a text of at most Most characters, to be written in place and
    // then kept by KeepWritten.
    char* Room(std::size_t Most);
    // Keeps the Size characters written at the last Room and returns them.
    std::string_view KeepWritten(std::size_t Size);

  private:
    static constexpr std::size_t BlockSize = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> Blocks;
    std::size_t Capacity = 0; // of the last block
    std::size_t Used = 0;     // of the last block
};

// The raw listing's line records, in one block of memory. Room for as many
// lines as there may be (one for each byte of code walked) is given at once,
// and the room the lines do not take is handed back once they are all there:
// the C library shrinks the block where it stands, and the memory taken next
// goes into what it gave back instead of after an untouched reserve.
class RawLines {
  public:
    RawLines() = default;
    RawLines(const RawLines&) = delete;
    RawLines& operator=(const RawLines&) = delete;

    void Reserve(std::size_t Count);
    void Add(const RawLine& Line) {
        if (Count == Room)
            Resize(Room < 32 ? 64 : 2 * Room);
        std::construct_at(Block.get() + Count, Line);
        ++Count;
    }
    // Hands back the room no line takes.
    void Fit();

    std::size_t size() const { return Count; }
    RawLine& operator[](std::size_t k) { return Block.get()[k]; }
    const RawLine& operator[](std::size_t k) const { return Block.get()[k]; }
    RawLine& back() { return Block.get()[Count - 1]; }
    std::span<const RawLine> All() const { return {Block.get(), Count}; }

  private:
    void Resize(std::size_t NewRoom);
    struct Free {
        void operator()(RawLine* Lines) const;
    };
    std::unique_ptr<RawLine, Free> Block;
    std::size_t Count = 0;
    std::size_t Room = 0;
};

// Reads one line of a raw listing; Length is the statement's length in bytes
// when known.
RawLine ReadRawLine(std::string_view Line, std::uint32_t Length = 0);

// A section of the raw listing: the lines after a DEFINE line or separator,
// or from the first line, up to the next one. A handler's lines are the
// section after its DEFINE ACTION or DEFINE HITS line.
struct Section {
    std::size_t Begin = 0;
    std::size_t End = 0;
    bool Rising = true;         // every line has an offset, each above the one before
    std::uint32_t Skipped = 0;  // UNKNOWN COMMAND lines, but one after IF HITBY
    std::string_view Character; // "Character3", from the last NAME line before it
};

// The raw listing: its text, and every line read. Lines are added one by
// one, then finished once they are all there.
class RawListing {
  public:
    RawListing() = default;
    // The lines of a listing kept as strings, read.
    explicit RawListing(const Listing& Listed);
    // The lines view the text where it stands.
    RawListing(const RawListing&) = delete;
    RawListing& operator=(const RawListing&) = delete;

    // Adds a line, read; Length is the statement's length in bytes, when
    // known.
    void Add(std::string_view Line, std::uint32_t Length = 0);
    // Adds a line already read, as the decompiler knows it: Record with its
    // text, without the offset prefix, in LineText (Record.Text and
    // Record.PrefixSize are not used).
    void AddRead(const RawLine& Record, std::string_view LineText);
    // The same for a text that stays where it is for the whole run (a
    // constant): the line views it in place.
    void AddLasting(const RawLine& Record, std::string_view LineText) {
        Lines.Add(Record);
        RawLine& Line = Lines.back();
        Line.Text = LineText;
        Line.PrefixSize = 0;
        Added();
    }
    // The same for a text written in place: at most Most characters at
    // TextRoom(Most), then AddWritten with how many were written.
    char* TextRoom(std::size_t Most) { return Text.Room(Most); }
    void AddWritten(const RawLine& Record, std::size_t Size);
    // Finishes the lines added: a statement whose length is not known is
    // taken to run up to the next line's offset in its handler.
    void ReadAll();

    // The sections, in order; every line but a DEFINE line or separator is
    // in one.
    const std::vector<Section>& Sections() const { return Parts; }
    // The section that holds line k; for a DEFINE line or separator, the one
    // before it.
    std::size_t SectionOf(std::size_t k) const;
    // The lines whose records the tidy passes may rewrite, in order: every
    // jump and conditional, each IF HITBY line and the line after it; each
    // with its section.
    struct FlowLine {
        std::uint32_t Line;
        std::uint32_t Section;
    };
    const std::vector<FlowLine>& FlowLines() const { return Flow; }
    // Those of lines Begin to End (not included).
    std::span<const FlowLine> FlowLinesIn(std::size_t Begin, std::size_t End) const;
    // Whether the offsets rise from line to line over the whole listing:
    // every line with an offset stands in a section whose offsets rise,
    // each above those of the sections before it.
    bool OffsetsRise() const { return Rises; }
    // Whether the lines that begin and end handlers are the ones their texts
    // tell, as in every listing the decompiler makes: no line but a DEFINE
    // line or separator has a text that begins with DEFINE or "-". Then the
    // tidied listing can be made a section at a time.
    bool Regular() const { return !Irregular; }

    std::size_t size() const { return Lines.size(); }
    const RawLine& operator[](std::size_t k) const { return Lines[k]; }
    std::span<const RawLine> Read() const { return Lines.All(); }
    // Line k as it reads in the raw listing: with its offset prefix.
    std::string Whole(std::size_t k) const;
    // Room for the lines to come, for a caller that knows about how many.
    void Reserve(std::size_t LineCount);

  private:
    // Takes note of the line just added: most are statements that run on,
    // in a section whose offsets rise, and need nothing more.
    void Added() {
        const RawLine& Line = Lines.back();
        if ((Line.What == Kind::Statement || Line.What == Kind::Byte) && Line.Offset > Previous &&
            Line.Length != 0 && !HitTestBefore) {
            Previous = Line.Offset;
            return;
        }
        NoteLine();
    }
    void NoteLine();

    MadeTexts Text;
    RawLines Lines;
    bool Unsized = false; // some statement's length is not known
    std::vector<Section> Parts{1};
    std::vector<FlowLine> Flow;
    std::int64_t Previous = NoOffset; // the offset of the section's line before
    bool HitTestBefore = false;       // the line before is IF HITBY
    bool Rises = false;
    bool Irregular = false;
    std::string_view Character;
};

// The lines of one handler: the lines after its DEFINE ACTION or DEFINE HITS
// line, up to the next line that begins another handler or section, or the
// end of the listing.
struct HandlerLines {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::string Name; // "Character3 ACTION", from the NAME line before it
};

// The handlers of a listing, in order, from the kinds of its lines.
std::vector<HandlerLines> FindHandlers(const RawListing& Raw);

// The offset as it stands at the start of a statement line: upper-case
// hexadecimal with at least four digits.
std::string OffsetText(std::int64_t Offset);
// Appends that text to Out.
void AppendOffsetText(std::string& Out, std::int64_t Offset);

// The value of upper-case hexadecimal digits, or NoOffset when they are no
// such number (empty, another character, too long for an offset).
std::int64_t HexValue(std::string_view Digits);

} // namespace vo::tidy

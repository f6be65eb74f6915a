// The eight tidy passes over a raw object listing: conditional jumps become
// IF blocks with their ENDIF lines, jump targets get label lines, a jump that
// ends a block ahead of its label becomes an ELSE; then unused labels and
// UNKNOWN COMMAND lines go, open blocks are closed at each section's end and
// the lines are indented.
//
// Each pass reads as its plain twin in tests/TidyOracle.h, which rewrites a
// list of strings in place. Here the raw lines stay where they are, one
// record each: passes 1 to 3 rewrite copies of the few that jump or take
// part in a hit test, and the lines a pass adds go into one pool, each
// chained to the raw line it was put before. Passes 4 to 8 then take the
// lines in order, one at a time, and write the finished list.
#pragma once

#include "tidy/RawListing.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::tidy {

// What a line of the listing being tidied is now.
enum class Form : std::uint8_t {
    Raw,    // a line of the raw listing, its text maybe rewritten (a jump names a label)
    Opener, // IF c: a conditional line whose jump became a block
    EndIf,  // ENDIF
    Else,   // ELSE
    Label,  // LABEL LabelXXXX
    Empty,  // a line whose content went into another, or the layout's empty line
};

struct Line {
    std::string_view Text; // without offset and indent
    // An offset or target (eight hexadecimal digits at most, or NoOffset)
    // is kept in its low 32 bits and the byte above them, which hold any
    // value from NoOffset up to 2^39, so that a line takes 32 bytes. Read
    // and set through Offset(), Target() and their setters.
    std::uint32_t OffsetBits = ~std::uint32_t{0};
    std::uint32_t TargetBits = ~std::uint32_t{0};
    std::uint32_t Indent = 0;
    Form What = Form::Raw;
    Kind From = Kind::Header; // the raw line's kind, for a raw line
    std::int8_t OffsetHigh = -1;
    std::int8_t TargetHigh = -1;

    // Of the statement it came from.
    std::int64_t Offset() const { return Join(OffsetHigh, OffsetBits); }
    // A label line's offset; a jump's target; the target of the conditional
    // whose block an ENDIF line closes.
    std::int64_t Target() const { return Join(TargetHigh, TargetBits); }
    void SetOffset(std::int64_t Offset) {
        OffsetBits = static_cast<std::uint32_t>(Offset);
        OffsetHigh = static_cast<std::int8_t>(Offset >> 32);
    }
    void SetTarget(std::int64_t Target) {
        TargetBits = static_cast<std::uint32_t>(Target);
        TargetHigh = static_cast<std::int8_t>(Target >> 32);
    }

  private:
    static std::int64_t Join(std::int8_t High, std::uint32_t Bits) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(std::int64_t{High}) << 32 |
                                         Bits);
    }

  public:
    // A line a pass adds: an ENDIF, ELSE, label or empty line.
    static Line Added(Form What, std::string_view Text = {}, std::int64_t Target = NoOffset) {
        Line L;
        L.What = What;
        L.Text = Text;
        L.SetTarget(Target);
        return L;
    }

    bool Is(Kind K) const { return What == Form::Raw && From == K; }
    // A jump or conditional whose jump is still there: it names a label.
    bool NamesLabel() const { return Is(Kind::Jump) || Is(Kind::Conditional); }
};
static_assert(sizeof(Line) == 32);

// The tidied listing: its lines, and the texts the passes made for them.
struct PassedListing {
    std::vector<Line> Lines;
    MadeTexts Made;
    // Keeps a made text and returns it where it stays.
    std::string_view Keep(std::string_view Text) { return Made.Keep(Text); }
};

// The lines of one section as the passes laid them out, handed on as soon
// as they are finished: the DEFINE line or separator that begins the
// section (none for the first), then its lines up to the next such line.
struct LaidSection {
    std::size_t Section = 0;
    std::span<const Line> Lines;
    // Every target that a jump of the passed lines names, sorted, and those
    // of the handlers the passes leave as they are; nothing else.
    std::span<const std::int64_t> Named;
    // Keeps the texts made for the lines, and takes more.
    MadeTexts& Made;
};
using SectionSink = std::function<void(const LaidSection&)>;

// The offsets of the raw lines, sorted, for finding the line of an offset.
class OffsetIndex {
  public:
    explicit OffsetIndex(const RawListing& Raw);
    // The first raw line at Offset from line From on, before line To; To when
    // there is none.
    std::size_t Find(std::int64_t Offset, std::size_t From, std::size_t To) const;
    // Whether any raw line stands at Offset.
    bool Holds(std::int64_t Offset) const;
    // The raw line whose statement holds Offset: the last line at or below
    // Offset whose bytes reach past it; Missing when there is none.
    std::size_t Around(const RawListing& Raw, std::int64_t Offset) const;
    static constexpr std::size_t Missing = ~std::size_t{0};

  private:
    // In a listing whose offsets rise from line to line, as the decompiler
    // lists a file whose handlers stand in order, the line of an offset is
    // sought in the section that holds it: Rising lists the sections with
    // offsets, and there are no entries.
    const RawListing& Listing;
    bool Rises = false;
    std::vector<std::uint32_t> Rising;
    // The line with the greatest offset at or below Offset, when offsets
    // rise; Missing when there is none.
    std::size_t AtOrBelow(std::int64_t Offset) const;
    // The line at Offset, when offsets rise; Missing when there is none.
    std::size_t LineAt(std::int64_t Offset) const;

    // Otherwise every line with an offset has an entry, sorted. An offset
    // has at most eight hexadecimal digits, and a listing has fewer than
    // 2^32 lines.
    struct Entry {
        std::uint32_t Offset;
        std::uint32_t Line;
        bool operator<(const Entry& Other) const {
            return Offset != Other.Offset ? Offset < Other.Offset : Line < Other.Line;
        }
    };
    std::vector<Entry> Entries;
};

// The first raw line at Offset among lines From to To (not included), whose
// offsets rise; To when there is none.
std::size_t FindRising(const RawListing& Raw, std::int64_t Offset, std::size_t From,
                       std::size_t To);

// Runs the passes. The sections of Raw that ExplicitSections marks (by
// section) are handlers that will be written with explicit jumps: the
// passes leave their lines as they are, and the layout keeps only those
// that tell where handlers begin and end, but a jump among them to a place
// outside its handler names a label as any jump does.
PassedListing RunPasses(const RawListing& Raw, const OffsetIndex& Index,
                        const std::vector<bool>& ExplicitSections);
// The same, with the lines handed to Take a section at a time as they are
// laid out, and none kept: the result holds only the made texts.
PassedListing RunPasses(const RawListing& Raw, const OffsetIndex& Index,
                        const std::vector<bool>& ExplicitSections, const SectionSink& Take);

// The lines of passes 1 to 3 as text, with the offset prefixes still on, for
// tests: "0100: IF KEY", "010B: ENDIF", "LABEL Label0111".
Listing RebuildBlocksText(const Listing& RawLines);

} // namespace vo::tidy

/*
 * Turns listing text into one record a line and notes, as the lines arrive, what later passes
 * need. A text line is copied into blocks that never move and then classified, and its record
 * views that copy; a record added ready-made joins at the next step, where sections, rising
 * offsets and the lines that jump or belong to a hit test are tracked. Once the last line is in,
 * ReadAll must run: it ends the last section, settles whether offsets rise throughout and fills in
 * unknown lengths. Helpers write offsets and label names straight into the same kind of block.
 */
#include "tidy/RawListing.h"

#include "common/Text.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace vo::tidy {

namespace {

constexpr std::string_view JumpWord = " GOTO 0x";

// Offsets are file offsets: a file the decompiler reads has fewer than 2^32
// bytes, and every offset fits in eight digits.
constexpr std::size_t MostOffsetDigits = 8;

bool IsHeading(std::string_view Line) {
    return Line == "DEFINE ACTION" || Line == "DEFINE HITS";
}

// A byte line's text: two upper-case hexadecimal digits.
bool IsByteText(std::string_view Text) {
    return Text.size() == 2 && HexDigitValue(Text[0]) >= 0 && HexDigitValue(Text[1]) >= 0;
}

// Reads the jump at the end of a statement's text into Read. A target
// counts as a place in the file only when it is written as the decompiler
// writes one: at least four digits, and no more leading zeros than that.
void ReadJump(RawLine& Read, std::size_t DigitsAt) {
    const std::string_view Digits = Read.Text.substr(DigitsAt);
    Read.TargetDigits = static_cast<std::uint8_t>(Digits.size());
    // "0110" gives 0x110, while "00110" has a needless leading zero and leaves Target at NoOffset.
    // TargetDigits is set either way, so the digits can still be found at the end of the text.
    if (Digits.size() >= 4 && (Digits.size() == 4 || Digits[0] != '0'))
        Read.Target = HexValue(Digits);
}

} // namespace

std::string_view RawLine::Condition() const {
    if (What != Kind::Conditional)
        return {};
    const std::size_t From = JumpWhenHolds ? 3 : 7; // "IF " or "IF NOT "
    // Cuts the jump off by length. "IF NOT KEY GOTO 0x0110" has 22 characters; less 4 digits and
    // the 8 of JumpWord, To is 10, and characters 7 to 9 are "KEY". With no condition To can fall
    // below From, so the next line compares them before subtracting.
    const std::size_t To = Text.size() - TargetDigits - JumpWord.size();
    return To > From ? Text.substr(From, To - From) : std::string_view();
}

std::int64_t HexValue(std::string_view Digits) {
    // At most eight digits get through, so the value stays below 2^32 and cannot be mistaken for
    // the negative NoOffset.
    const std::optional<std::uint64_t> Value = ParseHex(Digits, MostOffsetDigits);
    return Value ? static_cast<std::int64_t>(*Value) : NoOffset;
}

std::string OffsetText(std::int64_t Offset) {
    std::string Text;
    AppendOffsetText(Text, Offset);
    return Text;
}

namespace {

// The most characters OffsetText gives.
constexpr std::size_t MostOffsetText = 16;

// Writes OffsetText(Offset) at Out; returns the end of what it wrote.
char* PutOffsetText(char* Out, std::int64_t Offset) {
    const auto Value = static_cast<std::uint64_t>(Offset);
    std::size_t Digits = 4;
    // Widens past four digits only while something is left above them: 0x10B stays "010B", 0x12345
    // takes five. The bound is tested first, so the shift never reaches 64 bits, which would be
    // undefined.
    while (Digits < MostOffsetText && (Value >> (4 * Digits)) != 0)
        ++Digits;
    for (std::size_t d = Digits; d > 0; --d)
        *Out++ = HexDigits[(Value >> (4 * (d - 1))) & 0xF];
    return Out;
}

char* PutText(char* Out, std::string_view Text) {
    std::copy(Text.begin(), Text.end(), Out);
    return Out + Text.size();
}

} // namespace

void AppendOffsetText(std::string& Out, std::int64_t Offset) {
    char Digits[MostOffsetText];
    Out.append(Digits, PutOffsetText(Digits, Offset));
}

std::string_view KeepLabelLine(MadeTexts& Made, std::int64_t Offset) {
    constexpr std::string_view Head = "LABEL Label";
    // Asks for the longest possible line, since the digit count is known only after writing;
    // KeepWritten then takes just what was used, 15 characters for 0x110.
    char* const At = Made.Room(Head.size() + MostOffsetText);
    return Made.KeepWritten(
        static_cast<std::size_t>(PutOffsetText(PutText(At, Head), Offset) - At));
}

std::string_view KeepWithLabelName(MadeTexts& Made, std::string_view Text,
                                   std::size_t TargetDigits) {
    const std::size_t Before = Text.size() - TargetDigits - 2; // up to the "0x"
    // "Label" replaces "0x", so the result is exactly three characters longer: "GOTO 0x0110" (11)
    // becomes "GOTO Label0110" (14).
    char* const At = Made.Room(Text.size() + 3);
    char* End = PutText(At, Text.substr(0, Before));
    End = PutText(End, "Label");
    End = PutText(End, Text.substr(Before + 2));
    return Made.KeepWritten(static_cast<std::size_t>(End - At));
}

std::string WithLabelName(std::string_view Text, std::size_t TargetDigits) {
    std::string Named;
    AppendWithLabelName(Named, Text, TargetDigits);
    return Named;
}

void AppendWithLabelName(std::string& Out, std::string_view Text, std::size_t TargetDigits) {
    const std::size_t Before = Text.size() - TargetDigits - 2; // up to the "0x"
    Out.append(Text.substr(0, Before)).append("Label").append(Text.substr(Before + 2));
}

// The record views Line without copying it, so the caller must keep that text in place. Whole
// texts such as "IF HITBY" are matched before the general "IF " test, which would otherwise take
// them.
RawLine ReadRawLine(std::string_view Line, std::uint32_t Length) {
    RawLine Read;
    Read.Length = Length;
    std::size_t Digits = 0;
    while (Digits < Line.size() && HexDigitValue(Line[Digits]) >= 0)
        ++Digits;
    if (Digits < 4 || Digits > MostOffsetDigits || Line.substr(Digits, 2) != ": ") {
        // A line of a character's header.
        Read.Text = Line;
        if (Line.starts_with("-"))
            Read.What = Kind::Separator;
        else if (Line == "DEFINE TYPE")
            Read.What = Kind::DefineType;
        else if (IsHeading(Line))
            Read.What = Kind::Heading;
        return Read;
    }
    Read.Offset = HexValue(Line.substr(0, Digits));
    Read.PrefixSize = static_cast<std::uint8_t>(Digits + 2);
    const std::string_view Text = Line.substr(Digits + 2);
    Read.Text = Text;
    Read.What = Kind::Statement;
    if (Text == "UNKNOWN COMMAND") {
        Read.What = Kind::Skipped;
    } else if (Text == "IF HITBY") {
        Read.What = Kind::HitTest;
    } else if (IsByteText(Text)) {
        Read.What = Kind::Byte;
    } else if (Text.starts_with("GOTO 0x") && Text.size() > 7) {
        Read.What = Kind::Jump;
        ReadJump(Read, 7);
    } else if (Text.starts_with("IF ")) {
        // Searches from the end, so that only the last jump counts and anything like it earlier
        // stays in the condition. An IF without a jump, with no digits after it, or with 255 or
        // more characters there, which TargetDigits could not count, remains a Statement.
        const std::size_t At = Text.rfind(JumpWord);
        if (At != std::string_view::npos && At + JumpWord.size() < Text.size() &&
            At + JumpWord.size() + 255 > Text.size()) {
            Read.What = Kind::Conditional;
            Read.JumpWhenHolds = !Text.starts_with("IF NOT ");
            ReadJump(Read, At + JumpWord.size());
        }
    }
    return Read;
}

std::vector<HandlerLines> FindHandlers(const RawListing& Raw) {
    std::vector<HandlerLines> Found;
    for (const Section& S : Raw.Sections()) {
        // The line just before a section is the one that began it; the first section has none.
        // Skipping 7 characters drops "DEFINE ", leaving "ACTION" or "HITS". A handler without
        // lines is still listed.
        const RawLine* Heading = S.Begin > 0 ? &Raw[S.Begin - 1] : nullptr;
        if (Heading == nullptr || Heading->What != Kind::Heading)
            continue;
        HandlerLines H;
        H.Begin = S.Begin;
        H.End = S.End;
        H.Name = std::string(S.Character) + " " + std::string(Heading->Text.substr(7));
        Found.push_back(std::move(H));
    }
    return Found;
}

RawListing::RawListing(const Listing& Listed) {
    Reserve(Listed.size());
    for (const std::string& Line : Listed)
        Add(Line);
    ReadAll();
}

// The records are copied as bytes when their block grows or shrinks.
static_assert(std::is_trivially_copyable_v<RawLine>);

void RawLines::Free::operator()(RawLine* Lines) const {
    std::free(Lines);
}

void RawLines::Resize(std::size_t NewRoom) {
    void* const Moved = std::realloc(Block.get(), NewRoom * sizeof(RawLine));
    if (!Moved)
        throw std::bad_alloc();
    // realloc has already dealt with the old block, so ownership is given up without freeing it;
    // resetting directly would free it twice. Until realloc succeeds Block still owns the old
    // memory, so a throw loses nothing.
    static_cast<void>(Block.release());
    Block.reset(static_cast<RawLine*>(Moved));
    Room = NewRoom;
}

void RawLines::Reserve(std::size_t Lines) {
    if (Lines > Room)
        Resize(Lines);
}

void RawLines::Fit() {
    // An empty listing is left alone, because realloc to zero bytes may free the block and return
    // null, which Resize would take for a failure.
    if (Count < Room && Count > 0)
        Resize(Count);
}

void RawListing::Reserve(std::size_t LineCount) {
    Lines.Reserve(LineCount);
}

void RawListing::Add(std::string_view Line, std::uint32_t Length) {
    // The text is kept first and then read, so that the record views the lasting copy and not the
    // caller's string.
    Lines.Add(ReadRawLine(Text.Keep(Line), Length));
    const RawLine& Read = Lines.back();
    Irregular |=
        !EndsHandler(Read.What) && (BeginsWith(Read.Text, "DEFINE") || BeginsWith(Read.Text, "-"));
    Added();
}

void RawListing::AddRead(const RawLine& Record, std::string_view LineText) {
    AddLasting(Record, Text.Keep(LineText));
}

// Handles the lines that Added does not settle itself. Flow and Parts are only appended to, in
// line order, which the binary searches in FlowLinesIn and SectionOf rely on.
void RawListing::NoteLine() {
    const RawLine& Line = Lines.back();
    const std::size_t k = Lines.size() - 1;
    Unsized |= Line.Length == 0 && Line.Offset != NoOffset;
    // Saved before it is overwritten, since the line after IF HITBY must join Flow whatever its
    // kind, unless it begins a new section.
    const bool AfterHitTest = HitTestBefore;
    HitTestBefore = Line.What == Kind::HitTest;
    if (EndsHandler(Line.What)) {
        Parts.back().End = k;
        // The new section starts empty on the next line, and its End is set by the next such line
        // or by ReadAll. Clearing Previous lets its offsets start lower than those before.
        Parts.push_back({k + 1, k + 1, true, 0, Character});
        Previous = NoOffset;
        return;
    }
    if (Line.Offset == NoOffset || Line.Offset <= Previous)
        Parts.back().Rising = false;
    Previous = Line.Offset;
    if (Line.What == Kind::Header && Line.Text.starts_with("NAME "))
        Character = Line.Text.substr(5);
    if (Line.What == Kind::Skipped && !AfterHitTest)
        ++Parts.back().Skipped;
    if (Line.IsJump() || Line.What == Kind::HitTest || AfterHitTest)
        Flow.push_back(
            {static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(Parts.size() - 1)});
}

std::span<const RawListing::FlowLine> RawListing::FlowLinesIn(std::size_t Begin,
                                                              std::size_t End) const {
    const auto Before = [](const FlowLine& F, std::size_t Line) { return F.Line < Line; };
    const auto From = std::lower_bound(Flow.begin(), Flow.end(), Begin, Before);
    return {From, std::lower_bound(From, Flow.end(), End, Before)};
}

std::size_t RawListing::SectionOf(std::size_t k) const {
    const auto After =
        std::upper_bound(Parts.begin(), Parts.end(), k,
                         [](std::size_t Line, const Section& S) { return Line < S.Begin; });
    return static_cast<std::size_t>(After - Parts.begin()) - 1;
}

void RawListing::AddWritten(const RawLine& Record, std::size_t Size) {
    AddLasting(Record, Text.KeepWritten(Size));
}

std::string RawListing::Whole(std::size_t k) const {
    const RawLine& Line = Lines[k];
    // A line read from text has its prefix directly before Text in the kept copy, so stepping back
    // gives it exactly as written. Other records get their prefix rebuilt from Offset.
    if (Line.PrefixSize != 0)
        return std::string(Line.Text.data() - Line.PrefixSize, Line.Text.size() + Line.PrefixSize);
    if (Line.Offset == NoOffset)
        return std::string(Line.Text);
    return OffsetText(Line.Offset).append(": ").append(Line.Text);
}

void RawListing::ReadAll() {
    Lines.Fit();
    Parts.back().End = Lines.size();
    Rises = true;
    std::int64_t Last = NoOffset;
    for (const Section& S : Parts) {
        // Such a section spoils the whole only if one of its lines has an offset. A rising section
        // needs just its first offset compared with the last one seen.
        if (!S.Rising) { // a section of lines without offsets, or it rises not
            for (std::size_t k = S.Begin; k < S.End && Rises; ++k)
                Rises = Lines[k].Offset == NoOffset;
        } else if (S.End > S.Begin) {
            Rises = Rises && Lines[S.Begin].Offset > Last;
            Last = Lines[S.End - 1].Offset;
        }
    }
    if (!Unsized)
        return;
    // A statement of a listing read from text runs up to the next statement
    // of its handler, when that one lies further on.
    for (std::size_t k = 0; k + 1 < Lines.size(); ++k) {
        // Lines at 0x100 and 0x103 give a length of 3. Before a line without an offset, or one
        // that is not higher, the length stays 0.
        RawLine& Line = Lines[k];
        const RawLine& Next = Lines[k + 1];
        if (Line.Length == 0 && Line.Offset != NoOffset && Next.Offset > Line.Offset)
            Line.Length = static_cast<std::uint32_t>(
                std::min<std::int64_t>(Next.Offset - Line.Offset, UINT32_MAX));
    }
}

std::string_view MadeTexts::Keep(std::string_view Text) {
    std::copy(Text.begin(), Text.end(), Room(Text.size()));
    return KeepWritten(Text.size());
}

char* MadeTexts::Room(std::size_t Most) {
    // Opens a new block instead of growing the old one, since growth would move texts that lines
    // already view. With 4 characters left and 27 asked for, those 4 stay unused; a text above
    // BlockSize gets a block of its own size.
    if (Blocks.empty() || Most > Capacity - Used) {
        Capacity = std::max(BlockSize, Most);
        Blocks.push_back(std::make_unique_for_overwrite<char[]>(Capacity));
        Used = 0;
    }
    return Blocks.back().get() + Used;
}

// Must follow the Room call the text was written to, with Size no more than was asked for. Another
// Room in between may return the same place, and its text would overwrite this one.
std::string_view MadeTexts::KeepWritten(std::size_t Size) {
    const char* At = Blocks.back().get() + Used;
    Used += Size;
    return {At, Size};
}

} // namespace vo::tidy

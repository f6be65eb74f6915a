// The listing driver: the author line, each character's header lines, and one
// statement line per statement or unmatched byte of its handler code.
#include "objects/Decompile.h"

#include "objects/ListingStore.h"
#include "objects/MatchStatement.h"
#include "objects/ObjectFile.h"
#include "objects/TextLines.h"
#include "objects/TidyListing.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vo {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Where the lines of a listing go: a store, or one text with where each
// line begins.
struct TextSink {
    TextLines& Out;
    void Append(std::string_view Line) { Out.Put(Line); }
};

template <class Sink> void AppendFlagLines(Sink& Lines, Bytes Data, int c) {
    for (int b = 0; b < 8; ++b) {
        if (HasTypeFlag(Data, c, b))
            Lines.Append(TypeFlagNames[static_cast<std::size_t>(b)]);
        if (HasTypeFlag(Data, c, 8 + b))
            Lines.Append(TypeFlagNames[static_cast<std::size_t>(8 + b)]);
        if (HasUserFlag(Data, c, b))
            Lines.Append("UserFlag" + std::to_string(b));
    }
}

template <class Sink> void AppendCharacterHeader(Sink& Lines, Bytes Data, int c) {
    Lines.Append(std::string(40, '-'));
    Lines.Append("NAME Character" + std::to_string(c));
    Lines.Append("DEFINE TYPE");
    AppendFlagLines(Lines, Data, c);
}

// The offset just before the code of the next character with an ACTION
// address, or the file's last byte when no later character has one.
std::int64_t NextActionEnd(Bytes Data, int c, std::uint16_t Base) {
    for (int l = c + 1; l < CharacterCount; ++l) {
        const std::uint16_t Address = HandlerAddress(Data, HandlerTable::Action, l);
        if (Address != 0)
            return FileOffset(Address, Base) - 1;
    }
    return static_cast<std::int64_t>(Data.size()) - 1;
}

// Ends the range before another character's HITS code that starts strictly
// inside it; the first such code found within the range decides.
std::int64_t CutAtOtherHits(Bytes Data, int c, std::uint16_t Base, std::int64_t Start,
                            std::int64_t End) {
    for (int l = 0; l < CharacterCount; ++l) {
        if (l == c)
            continue;
        const std::int64_t Hits = FileOffset(HandlerAddress(Data, HandlerTable::Hits, l), Base);
        if (Hits < Start || Hits > End)
            continue;
        return Hits > Start && Hits < End ? Hits - 1 : End;
    }
    return End;
}

// A byte that no statement pattern matches, written as two hex digits.
void SetUnmatchedByteLine(std::string& Line, std::size_t Offset, std::uint8_t Byte) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    Line.clear();
    AppendOffsetPrefix(Line, Offset);
    Line += Digits[Byte >> 4];
    Line += Digits[Byte & 0xF];
}

// The code of one character: where its first handler begins, where its code
// ends (both included), and whether it begins with its ACTION handler.
struct CodeRange {
    std::int64_t Start = 0;
    std::int64_t End = -1;
    bool FromAction = false;
};

std::optional<CodeRange> CodeRangeOf(Bytes Data, int c, std::uint16_t Base) {
    const std::uint16_t CodeStart = static_cast<std::uint16_t>(Base + ObjectHeaderSize);
    const std::uint16_t Action = HandlerAddress(Data, HandlerTable::Action, c);
    const std::uint16_t Hits = HandlerAddress(Data, HandlerTable::Hits, c);
    CodeRange Range;
    Range.FromAction = Action >= CodeStart;
    if (!Range.FromAction && Hits < CodeStart)
        return std::nullopt;
    Range.Start = FileOffset(Range.FromAction ? Action : Hits, Base);
    Range.End = CutAtOtherHits(Data, c, Base, Range.Start, NextActionEnd(Data, c, Base));
    const auto LastByte = static_cast<std::int64_t>(Data.size()) - 1;
    if (Range.End > LastByte)
        Range.End = LastByte;
    return Range;
}

template <class Sink> void AppendHandlerCode(Sink& Lines, Bytes Data, int c, std::uint16_t Base) {
    const std::optional<CodeRange> Range = CodeRangeOf(Data, c, Base);
    if (!Range)
        return;
    const bool FromAction = Range->FromAction;
    Lines.Append(FromAction ? "DEFINE ACTION" : "DEFINE HITS");
    const std::int64_t Start = Range->Start;
    const std::int64_t End = Range->End;
    const std::int64_t HitsStart = FileOffset(HandlerAddress(Data, HandlerTable::Hits, c), Base);
    // Lines are rendered into one reused buffer and then kept in the store.
    std::string Line;
    for (std::int64_t Offset = Start; Offset <= End;) {
        if (FromAction && Offset == HitsStart)
            Lines.Append("DEFINE HITS");
        const auto At = static_cast<std::size_t>(Offset);
        std::size_t Length = MatchFirstStatement(Data, Base, At, Line);
        if (Length == 0) {
            SetUnmatchedByteLine(Line, At, Data[At]);
            Length = 1;
        }
        Lines.Append(Line);
        Offset += static_cast<std::int64_t>(Length);
    }
}

// The raw listing of an object file as one text.
TextLines ListObject(const VOByteArray& Data, std::uint8_t Variant) {
    const Bytes File(Data);
    const std::uint16_t Base = LoadBase(Variant);
    TextLines Lines;
    // Room for the whole listing at once, so that it is never copied as it
    // grows: at most one line for each byte of code it walks, after at most
    // 29 header lines a character. Most statement lines are no longer than
    // a line of a byte the decompiler cannot read ("XXXX: HH"), and each
    // stands for more than one byte. Room left untouched costs nothing.
    constexpr std::size_t HeaderLines = 1 + CharacterCount * 29;
    const std::size_t Walk = ListingWalk(Data, Variant);
    Lines.Text.reserve(HeaderLines * 48 + Walk * 10);
    Lines.Starts.reserve(HeaderLines + Walk + 1);
    TextSink Sink{Lines};
    Sink.Append("Author: " + AuthorName(File));
    for (int c = 0; c < CharacterCount; ++c) {
        AppendCharacterHeader(Sink, File, c);
        AppendHandlerCode(Sink, File, c, Base);
    }
    return Lines;
}

Listing LinesOf(const TextLines& Text) {
    Listing Out;
    Out.reserve(Text.Count());
    for (std::size_t k = 0; k < Text.Count(); ++k)
        Out.emplace_back(Text.Line(k));
    return Out;
}

} // namespace

Listing Decompile(const VOByteArray& Data, std::uint8_t Variant, bool Tidy) {
    TidyReport Report;
    return Tidy ? DecompileTidied(Data, Variant, Report) : LinesOf(ListObject(Data, Variant));
}

Listing DecompileTidied(const VOByteArray& Data, std::uint8_t Variant, TidyReport& Report) {
    return LinesOf(TidyListing(ListObject(Data, Variant), Report));
}

std::uint64_t ListingWalk(const VOByteArray& Data, std::uint8_t Variant) {
    const Bytes File(Data);
    std::uint64_t Walk = 0;
    for (int c = 0; c < CharacterCount; ++c)
        if (const std::optional<CodeRange> Range = CodeRangeOf(File, c, LoadBase(Variant));
            Range && Range->End >= Range->Start)
            Walk += static_cast<std::uint64_t>(Range->End - Range->Start + 1);
    return Walk;
}

std::optional<std::string> OverlapTooFar(const VOByteArray& Data, std::uint8_t Variant) {
    const std::uint64_t Walk = ListingWalk(Data, Variant);
    if (Walk <= Data.size())
        return std::nullopt;
    return "its handlers overlap: its listing would walk " + std::to_string(Walk) +
           " bytes of code in a file of " + std::to_string(Data.size()) +
           " bytes, where a file the kit makes walks each byte of its code once; too much to tidy";
}

void DecompileRawText(const VOByteArray& Data, std::uint8_t Variant,
                      const std::function<void(std::string_view)>& Write) {
    const Bytes File(Data);
    const std::uint16_t Base = LoadBase(Variant);
    ListingStore Lines;
    Lines.Append("Author: " + AuthorName(File));
    for (int c = 0; c < CharacterCount; ++c) {
        AppendCharacterHeader(Lines, File, c);
        AppendHandlerCode(Lines, File, c, Base);
        // A character's lines at a time: the listing of a file whose handlers
        // overlap can be many times its size.
        Write(std::move(Lines).TakeText());
        Lines = ListingStore();
    }
}

ObjectListing DecompileListing(const VOByteArray& Data, std::uint8_t Variant, bool Tidy) {
    // Interim: offsets of raw listings only, until the tidy step keeps them.
    ObjectListing Out;
    if (Tidy) {
        if (std::optional<std::string> Why = OverlapTooFar(Data, Variant)) {
            Out.NotTidied = std::move(*Why);
            Tidy = false;
        }
    }
    Out.Lines = Decompile(Data, Variant, Tidy);
    Out.Offsets.reserve(Out.Lines.size());
    for (const std::string& Line : Out.Lines) {
        std::int64_t Offset = NoOffset;
        const std::size_t Colon = Line.find(": ");
        if (!Tidy && Colon >= 4 && Colon != std::string::npos && Colon <= 8 &&
            Line.find_first_not_of("0123456789ABCDEF") == Colon)
            Offset = std::stoll(Line.substr(0, Colon), nullptr, 16);
        Out.Offsets.push_back(Offset);
    }
    return Out;
}

std::string DecompileText(const VOByteArray& Data, std::uint8_t Variant, bool Tidy) {
    TidyReport Report;
    return Tidy ? std::move(TidyListing(ListObject(Data, Variant), Report).Text)
                : std::move(ListObject(Data, Variant).Text);
}

} // namespace vo

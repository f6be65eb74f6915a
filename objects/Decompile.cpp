// The listing driver: the author line, each character's header lines, and one
// statement line per statement or unmatched byte of its handler code.
#include "objects/Decompile.h"

#include "common/Text.h"
#include "objects/ListingPlaces.h"
#include "objects/MatchStatement.h"
#include "objects/ObjectFile.h"
#include "tidy/Tidy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <string>
#include <string_view>

namespace vo {

namespace {

using Bytes = std::span<const std::uint8_t>;

using tidy::Kind;

// Where the lines of the raw listing go: Header(Line, What) takes a line of
// a character's header and what it is; Statement(Data, Base, Offset, Row,
// Length) the statement of row Row of StatementPatterns that begins at
// Offset, or with NoRow the byte there that no row matches.
template <class Sink> void AppendFlagLines(Sink& Lines, Bytes Data, int c) {
    for (int b = 0; b < 8; ++b) {
        if (HasTypeFlag(Data, c, b))
            Lines.Header(TypeFlagNames[static_cast<std::size_t>(b)], Kind::Header);
        if (HasTypeFlag(Data, c, 8 + b))
            Lines.Header(TypeFlagNames[static_cast<std::size_t>(8 + b)], Kind::Header);
        if (HasUserFlag(Data, c, b))
            Lines.Header("UserFlag" + std::to_string(b), Kind::Header);
    }
}

template <class Sink> void AppendCharacterHeader(Sink& Lines, Bytes Data, int c) {
    Lines.Header(std::string(40, '-'), Kind::Separator);
    Lines.Header("NAME Character" + std::to_string(c), Kind::Header);
    Lines.Header("DEFINE TYPE", Kind::DefineType);
    AppendFlagLines(Lines, Data, c);
}

// A statement line: the offset prefix and the statement's text.
void SetStatementLine(std::string& Line, Bytes Data, std::uint16_t Base, std::size_t Offset,
                      std::size_t Row) {
    Line.clear();
    AppendOffsetPrefix(Line, Offset);
    if (Row == NoRow) // a byte that no statement pattern matches, as two hex digits
        Line.append(HexPair(Data[Offset]));
    else
        AppendStatementText(Data, Base, Offset, Row, Line);
}

// What the line of each row of StatementPatterns is to the tidy step, read
// from its template: a conditional jump ("IF c GOTO %", "IF NOT c GOTO %"),
// a jump ("GOTO $"), the first half of a hit test ("IF HITBY"), a line that
// is no statement ("UNKNOWN COMMAND"), or a statement.
struct RowKind {
    Kind What = Kind::Statement;
    bool JumpWhenHolds = false;
};
constexpr std::array<RowKind, StatementPatterns.size()> RowKinds = [] {
    std::array<RowKind, StatementPatterns.size()> Kinds{};
    for (std::size_t r = 0; r < Kinds.size(); ++r) {
        const std::string_view T = StatementPatterns[r].Template;
        RowKind& K = Kinds[r];
        if (T == "IF HITBY")
            K.What = Kind::HitTest;
        else if (T == "UNKNOWN COMMAND")
            K.What = Kind::Skipped;
        else if (T.starts_with("GOTO $"))
            K.What = Kind::Jump;
        else if (T.starts_with("IF ") && T.find(" GOTO %") != std::string_view::npos) {
            K.What = Kind::Conditional;
            K.JumpWhenHolds = !T.starts_with("IF NOT ");
        }
    }
    return Kinds;
}();

// The record of the statement of row Row at Offset, as the tidy step reads
// its line: a jump's target as the line writes it, in at least four digits,
// one below 0 in the eight of its 32-bit two's complement.
tidy::RawLine StatementRecord(Bytes Data, std::uint16_t Base, std::size_t Offset, std::size_t Row,
                              std::size_t Length) {
    tidy::RawLine Read;
    Read.Offset = static_cast<std::int64_t>(Offset);
    Read.Length = static_cast<std::uint32_t>(Length);
    if (Row == NoRow) {
        Read.What = Kind::Byte;
        return Read;
    }
    Read.What = RowKinds[Row].What;
    Read.JumpWhenHolds = RowKinds[Row].JumpWhenHolds;
    if (Read.IsJump()) {
        const std::int64_t Target = *StatementTarget(Data, Base, Offset, Row);
        if (Target < 0) {
            Read.Target = static_cast<std::int64_t>(static_cast<std::uint32_t>(Target));
            Read.TargetDigits = 8;
        } else {
            Read.Target = Target;
            Read.TargetDigits = static_cast<std::uint8_t>(std::max<std::size_t>(
                4,
                (static_cast<std::size_t>(std::bit_width(static_cast<std::uint64_t>(Target))) + 3) /
                    4));
        }
    }
    return Read;
}

// The code of one character: where its first handler begins, where its code
// ends (both included), and whether it begins with its ACTION handler.
struct CodeRange {
    std::int64_t Start = 0;
    std::int64_t End = -1;
    bool FromAction = false;
};

// The code of every character, its handler addresses read once.
using CodeRanges = std::array<std::optional<CodeRange>, CharacterCount>;

CodeRanges CodeRangesOf(Bytes Data, std::uint16_t Base) {
    std::array<std::uint16_t, CharacterCount> Action{}, Hits{};
    for (int c = 0; c < CharacterCount; ++c) {
        Action[static_cast<std::size_t>(c)] = HandlerAddress(Data, HandlerTable::Action, c);
        Hits[static_cast<std::size_t>(c)] = HandlerAddress(Data, HandlerTable::Hits, c);
    }
    const auto LastByte = static_cast<std::int64_t>(Data.size()) - 1;
    // The offset just before the code of the next character with an ACTION
    // address, or the file's last byte when no later character has one.
    const auto NextActionEnd = [&](int c) {
        for (int l = c + 1; l < CharacterCount; ++l)
            if (const std::uint16_t Address = Action[static_cast<std::size_t>(l)]; Address != 0)
                return FileOffset(Address, Base) - 1;
        return LastByte;
    };
    // Ends the range before another character's HITS code that starts
    // strictly inside it; the first such code found within the range decides.
    const auto CutAtOtherHits = [&](int c, std::int64_t Start, std::int64_t End) {
        for (int l = 0; l < CharacterCount; ++l) {
            if (l == c)
                continue;
            const std::int64_t At = FileOffset(Hits[static_cast<std::size_t>(l)], Base);
            if (At < Start || At > End)
                continue;
            return At > Start && At < End ? At - 1 : End;
        }
        return End;
    };
    const std::uint16_t CodeStart = static_cast<std::uint16_t>(Base + ObjectHeaderSize);
    CodeRanges Ranges;
    for (int c = 0; c < CharacterCount; ++c) {
        const std::uint16_t OwnAction = Action[static_cast<std::size_t>(c)];
        const std::uint16_t OwnHits = Hits[static_cast<std::size_t>(c)];
        CodeRange Range;
        Range.FromAction = OwnAction >= CodeStart;
        if (!Range.FromAction && OwnHits < CodeStart)
            continue;
        Range.Start = FileOffset(Range.FromAction ? OwnAction : OwnHits, Base);
        Range.End = std::min(CutAtOtherHits(c, Range.Start, NextActionEnd(c)), LastByte);
        Ranges[static_cast<std::size_t>(c)] = Range;
    }
    return Ranges;
}

// Whether the raw listing of a file of FileSize bytes whose handlers walk
// Walked bytes of code is refused (RawRefused).
bool RawWalksTooMuch(std::uint64_t Walked, std::size_t FileSize) {
    return Walked > RawWalkMost(FileSize);
}

// How much code the characters' handlers walk: in all, and the most one
// character's does.
struct Walk {
    std::uint64_t Total = 0;
    std::uint64_t Longest = 0;
};

Walk WalkOf(Bytes Data, Variant Of) {
    Walk W;
    for (const std::optional<CodeRange>& Range : CodeRangesOf(Data, LoadBase(Of)))
        if (Range && Range->End >= Range->Start) {
            const auto Code = static_cast<std::uint64_t>(Range->End - Range->Start + 1);
            W.Total += Code;
            W.Longest = std::max(W.Longest, Code);
        }
    return W;
}

template <class Sink>
void AppendHandlerCode(Sink& Lines, Bytes Data, int c, std::uint16_t Base,
                       const std::optional<CodeRange>& Range) {
    if (!Range)
        return;
    const bool FromAction = Range->FromAction;
    Lines.Header(FromAction ? "DEFINE ACTION" : "DEFINE HITS", Kind::Heading);
    const std::int64_t HitsStart = FileOffset(HandlerAddress(Data, HandlerTable::Hits, c), Base);
    for (std::int64_t Offset = Range->Start; Offset <= Range->End;) {
        if (FromAction && Offset == HitsStart)
            Lines.Header("DEFINE HITS", Kind::Heading);
        const auto At = static_cast<std::size_t>(Offset);
        const std::size_t Row = RowsBeginWith[Data[At]] ? FirstMatchingRow(Data, At) : NoRow;
        const std::size_t Length = Row == NoRow ? 1 : StatementLength(Row);
        Lines.Statement(Data, Base, At, Row, Length);
        Offset += static_cast<std::int64_t>(Length);
    }
}

// Lines handed on as text, each ended by a line feed.
struct TextSink {
    std::string Text;
    std::string Line; // rendered into, reused
    void Header(std::string_view Line_, Kind) {
        Text.append(Line_);
        Text.push_back('\n');
    }
    void Statement(Bytes Data, std::uint16_t Base, std::size_t Offset, std::size_t Row,
                   std::size_t) {
        SetStatementLine(Line, Data, Base, Offset, Row);
        Header(Line, Kind::Statement);
    }
};

// Lines kept as strings.
struct ListingSink {
    Listing Lines;
    std::string Line;
    void Header(std::string_view Line_, Kind) { Lines.emplace_back(Line_); }
    void Statement(Bytes Data, std::uint16_t Base, std::size_t Offset, std::size_t Row,
                   std::size_t) {
        SetStatementLine(Line, Data, Base, Offset, Row);
        Lines.push_back(Line);
    }
};

// Lines kept as the records the tidy step reads, their text without the
// offset prefix: a statement's written straight into the listing's text, an
// unmatched byte's two digits viewed where they stand for the whole run.
struct RawSink {
    tidy::RawListing& Raw;
    void Header(std::string_view Line, Kind What) {
        tidy::RawLine Read;
        Read.What = What;
        Raw.AddRead(Read, Line);
    }
    void Statement(Bytes Data, std::uint16_t Base, std::size_t Offset, std::size_t Row,
                   std::size_t Length) {
        const tidy::RawLine Read = StatementRecord(Data, Base, Offset, Row, Length);
        if (Row == NoRow)
            return Raw.AddLasting(Read, HexPair(Data[Offset]));
        char* Text = Raw.TextRoom(StatementTextRoom);
        Raw.AddWritten(Read, static_cast<std::size_t>(
                                 WriteStatementText(Data, Base, Offset, Row, Text) - Text));
    }
};

template <class Sink> void ListObject(Bytes File, Variant Of, Sink& Lines) {
    Lines.Header("Author: " + AuthorName(File), Kind::Header);
    const CodeRanges Ranges = CodeRangesOf(File, LoadBase(Of));
    for (int c = 0; c < CharacterCount; ++c) {
        AppendCharacterHeader(Lines, File, c);
        AppendHandlerCode(Lines, File, c, LoadBase(Of), Ranges[static_cast<std::size_t>(c)]);
    }
}

// Statement lines kept as records, nothing rendered.
static_assert(NoRow <= 0xFF); // and no pattern is longer than 13 bytes
struct RecordSink {
    std::vector<RawStatement> Statements;
    int Character = -1;
    bool Hits = false;
    void Header(std::string_view Line, Kind What) {
        if (What == Kind::Separator) {
            ++Character;
            Hits = false;
        } else if (What == Kind::Heading) {
            Hits = Line == "DEFINE HITS";
        }
    }
    void Statement(Bytes, std::uint16_t, std::size_t Offset, std::size_t Row, std::size_t Length) {
        RawStatement S;
        S.Offset = Offset;
        S.Character = static_cast<std::uint8_t>(Character);
        S.Hits = Hits;
        S.Row = static_cast<std::uint8_t>(Row);
        S.Length = static_cast<std::uint8_t>(Length);
        Statements.push_back(S);
    }
};

// The raw listing the tidy step reads, with room for it given at once: at
// most one line for each byte of code it walks, after at most 29 header
// lines a character.
void ReadObject(const VOByteArray& Data, Variant Of, tidy::RawListing& Raw) {
    constexpr std::size_t HeaderLines = 1 + CharacterCount * 29;
    const std::size_t Walk = ListingWalk(Data, Of);
    Raw.Reserve(HeaderLines + Walk);
    RawSink Sink{Raw};
    ListObject(Data, Of, Sink);
    Raw.ReadAll();
}

// Why a jump's target is no place of the listing.
std::string WhereOutside(const tidy::OutsideJump& Jump, std::size_t FileSize) {
    if (Jump.Inside != NoOffset)
        return "inside the statement at 0x" + tidy::OffsetText(Jump.Inside);
    if (Jump.Target == NoOffset)
        return "which names no offset";
    if (Jump.Target >= static_cast<std::int64_t>(FileSize))
        return "outside the file";
    if (Jump.Target < static_cast<std::int64_t>(ObjectHeaderSize))
        return "in the header";
    return "in code that no handler lists";
}

std::vector<ListingWarning> OutsideWarnings(const std::vector<tidy::OutsideJump>& Jumps,
                                            std::size_t FileSize) {
    std::vector<ListingWarning> Out;
    for (const tidy::OutsideJump& Jump : Jumps) {
        ListingWarning W;
        W.What = ListingWarning::Kind::JumpOutside;
        W.Offset = Jump.Offset;
        W.Text = "the jump at 0x" + tidy::OffsetText(Jump.Offset) + " goes to " +
                 (Jump.Target == NoOffset ? std::string("a label")
                                          : "0x" + tidy::OffsetText(Jump.Target)) +
                 ", " + WhereOutside(Jump, FileSize) + ": no line of the listing stands there";
        Out.push_back(std::move(W));
    }
    return Out;
}

// The offset column of a line: its offset in at least four digits and a
// blank, or as many blanks.
void PutOffsetColumn(std::string& Out, std::int64_t Offset) {
    if (Offset == NoOffset)
        Out.append(5, ' ');
    else
        Out.append(tidy::OffsetText(Offset)).push_back(' ');
}

// The offset a raw listing line begins with, or NoOffset.
std::int64_t RawOffset(std::string_view Line) {
    const std::optional<std::uint32_t> Offset = StatementOffset(Line);
    return Offset ? static_cast<std::int64_t>(*Offset) : NoOffset;
}

// The tidied listing of an object file handed to Take a piece at a time,
// and the warnings and the handlers written with explicit jumps beside it;
// only why, when the tidy step refuses the file.
ObjectListing TidyObject(const VOByteArray& Data, Variant Of, const tidy::LineSink& Take) {
    ObjectListing Out;
    Out.Warnings = HandlersOutOfOrder(Data, Of);
    if (std::optional<std::string> Why = TidyRefused(Data, Of)) {
        Out.Refused = std::move(*Why);
        return Out;
    }
    tidy::RawListing Raw;
    ReadObject(Data, Of, Raw);
    tidy::TidyReport Tidied = tidy::TidyListing(Raw, Take);
    Out.Explicit = std::move(Tidied.Explicit);
    std::vector<ListingWarning> Outside = OutsideWarnings(Tidied.Outside, Data.size());
    Out.Warnings.insert(Out.Warnings.end(), Outside.begin(), Outside.end());
    return Out;
}

// The raw listing handed to Write a character's lines at a time.
void WriteRawListing(const VOByteArray& Data, Variant Of, const ListingWriter& Write) {
    const Bytes File(Data);
    TextSink Sink;
    Sink.Header("Author: " + AuthorName(File), Kind::Header);
    const CodeRanges Ranges = CodeRangesOf(File, LoadBase(Of));
    for (int c = 0; c < CharacterCount; ++c) {
        AppendCharacterHeader(Sink, File, c);
        AppendHandlerCode(Sink, File, c, LoadBase(Of), Ranges[static_cast<std::size_t>(c)]);
        Write(Sink.Text);
        Sink.Text.clear();
    }
}

} // namespace

Listing Decompile(const VOByteArray& Data, std::uint8_t Variant, bool Tidy) {
    const vo::Variant Of = VariantOfNumber(Variant);
    if (!Tidy) {
        ListingSink Sink;
        ListObject(Data, Of, Sink);
        return std::move(Sink.Lines);
    }
    tidy::RawListing Raw;
    ReadObject(Data, Of, Raw);
    Listing Lines;
    tidy::TidyListing(
        Raw, [&Lines](std::span<const tidy::Line> Laid) { tidy::AppendLinesOf(Laid, Lines); });
    return Lines;
}

std::vector<RawStatement> RawStatements(std::span<const std::uint8_t> Data, Variant Of) {
    const std::uint64_t Walked = WalkOf(Data, Of).Total;
    if (RawWalksTooMuch(Walked, Data.size()))
        return {};
    RecordSink Sink;
    // Statements of the kit's code are three bytes long on the whole.
    Sink.Statements.reserve(static_cast<std::size_t>(Walked / 3));
    ListObject(Data, Of, Sink);
    return std::move(Sink.Statements);
}

std::uint64_t ListingWalk(const VOByteArray& Data, Variant Of) {
    return WalkOf(Data, Of).Total;
}

std::optional<std::string> TidyRefused(const VOByteArray& Data, Variant Of) {
    constexpr std::size_t MachineAddresses = 64 * 1024;
    if (Data.size() <= MachineAddresses)
        return std::nullopt;
    const Walk W = WalkOf(Data, Of);
    if (W.Total <= TidyWalkMost && W.Longest <= TidyHandlerWalkMost)
        return std::nullopt;
    return "too much code to tidy: its handlers walk " + std::to_string(W.Total) +
           " bytes of code, the longest " + std::to_string(W.Longest) +
           ", where the tidy step takes at most 64 KiB in one handler and 2 MiB in all (what a "
           "file of 64 KiB, all the machine addresses, can hold)" +
           (!RawWalksTooMuch(W.Total, Data.size()) ? "; --raw lists it as it is" : "");
}

std::uint64_t RawWalkMost(std::size_t FileSize) {
    return std::max<std::uint64_t>(FileSize, RawWalkAtLeast);
}

std::optional<std::string> RawRefused(const VOByteArray& Data, Variant Of) {
    const std::uint64_t Walked = ListingWalk(Data, Of);
    if (!RawWalksTooMuch(Walked, Data.size()))
        return std::nullopt;
    return "too much code to list: its handlers walk " + std::to_string(Walked) +
           " bytes of code, where a listing walks at most " +
           std::to_string(RawWalkMost(Data.size())) +
           " (the file's size, or 64 MiB): they list the same code over and over";
}

std::vector<ListingWarning> HandlersOutOfOrder(const VOByteArray& Data, Variant Of) {
    const Bytes File(Data);
    const std::uint16_t Base = LoadBase(Of);
    const CodeRanges Ranges = CodeRangesOf(File, Base);
    const auto Lists = [](const std::optional<CodeRange>& Range, std::int64_t Offset) {
        return Range && Range->Start <= Offset && Offset <= Range->End;
    };
    std::vector<ListingWarning> Out;
    for (int c = 0; c < CharacterCount; ++c) {
        const std::optional<CodeRange>& Own = Ranges[static_cast<std::size_t>(c)];
        if (!Own || Own->Start >= static_cast<std::int64_t>(Data.size()))
            continue;
        // The characters whose blocks list the code this one's begins with:
        // any other, when its own lists none; one whose code begins before
        // it, when its own does.
        const bool Empty = Own->End < Own->Start;
        std::string Under;
        for (int l = 0; l < CharacterCount; ++l) {
            const std::optional<CodeRange>& Other = Ranges[static_cast<std::size_t>(l)];
            if (l != c && Lists(Other, Own->Start) && (Empty || Other->Start < Own->Start))
                Under += (Under.empty() ? "Character" : ", Character") + std::to_string(l);
        }
        if (!Empty && Under.empty())
            continue;
        ListingWarning W;
        W.What = ListingWarning::Kind::HandlerOutOfOrder;
        W.Offset = Own->Start;
        W.Text = "the code of Character" + std::to_string(c) + ", from 0x" +
                 tidy::OffsetText(Own->Start) + ", is listed " +
                 (Empty ? (Under.empty() ? std::string("under no character") : "under " + Under) +
                              ", not under Character" + std::to_string(c) +
                              ": the ACTION addresses do not rise in character order"
                        : "under " + Under + " as well as under Character" + std::to_string(c));
        Out.push_back(std::move(W));
    }
    return Out;
}

ObjectListing DecodeObject(const VOByteArray& Data, Variant Of, DecodeOptions Options,
                           const ListingWriter& Write) {
    if (!Options.Tidy) {
        if (std::optional<std::string> Why = RawRefused(Data, Of)) {
            ObjectListing Out;
            Out.Warnings = HandlersOutOfOrder(Data, Of);
            Out.Refused = std::move(*Why);
            return Out;
        }
    }
    if (!Write) {
        if (!Options.Tidy) {
            ObjectListing Out;
            Out.Warnings = HandlersOutOfOrder(Data, Of);
            ListingSink Sink;
            ListObject(Data, Of, Sink);
            Out.Lines = std::move(Sink.Lines);
            Out.Offsets.reserve(Out.Lines.size());
            for (const std::string& Line : Out.Lines)
                Out.Offsets.push_back(RawOffset(Line));
            return Out;
        }
        Listing Lines;
        std::vector<std::int64_t> Offsets;
        ObjectListing Out = TidyObject(Data, Of, [&](std::span<const tidy::Line> Laid) {
            tidy::AppendLinesOf(Laid, Lines);
            for (const tidy::Line& L : Laid)
                Offsets.push_back(L.Offset());
        });
        Out.Lines = std::move(Lines);
        Out.Offsets = std::move(Offsets);
        return Out;
    }
    if (!Options.Tidy) {
        ObjectListing Out;
        Out.Warnings = HandlersOutOfOrder(Data, Of);
        WriteRawListing(Data, Of, [&](std::string_view Text) {
            if (!Options.Offsets)
                return Write(Text);
            std::string Columned;
            for (std::size_t From = 0; From < Text.size();) {
                const std::size_t End = Text.find('\n', From);
                const std::string_view Line = Text.substr(From, End - From);
                if (!Line.empty())
                    PutOffsetColumn(Columned, RawOffset(Line));
                Columned.append(Line).push_back('\n');
                From = End + 1;
            }
            Write(Columned);
        });
        return Out;
    }
    if (!Options.Offsets) {
        tidy::LineWriter Writer(Write);
        ObjectListing Out =
            TidyObject(Data, Of, [&Writer](std::span<const tidy::Line> Laid) { Writer.Put(Laid); });
        Writer.Flush();
        return Out;
    }
    // The column goes before the indent: lines written one by one.
    std::string Line;
    return TidyObject(Data, Of, [&](std::span<const tidy::Line> Laid) {
        for (const tidy::Line& L : Laid) {
            Line.clear();
            if (!L.Text.empty()) // an empty line stays empty
                PutOffsetColumn(Line, L.Offset());
            Line.append(L.Indent, ' ').append(L.Text).push_back('\n');
            Write(Line);
        }
    });
}

ObjectFlow CheckObjectFlow(const VOByteArray& Data, Variant Of) {
    tidy::RawListing Raw;
    ReadObject(Data, Of, Raw);
    tidy::TidiedListing Tidied = tidy::TidyListing(Raw);
    ObjectFlow Flow;
    Flow.Verdict = tidy::CheckControlFlow(Raw, Tidied.Lines());
    Flow.Explicit = std::move(Tidied.Explicit);
    return Flow;
}

} // namespace vo

// Round-trip checks. A token file is rewritten a piece at a time, as the
// tokeniser writes it from the detokenised listing: the author field, one
// piece for each listing line (a run of codes ending in 13) and each section
// end (one 254), then the trailer. Each piece is compared with the bytes of
// the original that it stands for, and joined up with the pieces before it
// compared with the original byte for byte, so that neither the listing nor
// the rewritten file is ever held whole. Within a line both sides are laid
// over the line's text, so a byte counts as kept when the rewritten piece
// holds the same byte for the same stretch of text.
#include "check/RoundTrip.h"

#include "convert/Convert.h"
#include "tokens/TokenBody.h"
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string>

namespace vo::check {

namespace {

using token_code::LineEnd;
using token_code::SectionEnd;

using token_code::IsCharacter;
using token_code::IsSpaceRun;
using token_code::IsToken;

// How much listing text each body code stands for.
constexpr auto TextLengths = [] {
    std::array<std::size_t, 256> Lengths{};
    for (std::size_t b = 0; b < Lengths.size(); ++b)
        Lengths[b] = token_code::CodeText(static_cast<std::uint8_t>(b)).size();
    return Lengths;
}();

// A listing line as the original file holds it.
struct LineBytes {
    std::vector<std::size_t> Positions; // its bytes, the closing 13 last
    std::size_t MovedCount = 0;         // leading positions that stood before a section end
};

// The bytes found changed, as runs of one cause (the first MaxListedRuns of
// them, and a count of the others), and the bytes inserted. Bytes are marked
// in the order of their offsets.
struct Marks {
    std::vector<Difference> Runs;
    std::size_t RunsLeftOut = 0;
    Difference LastLeftOut;
    std::vector<Difference> Insertions;

    void Mark(std::size_t Offset, Cause Why) {
        Difference* Last = RunsLeftOut > 0 ? &LastLeftOut : Runs.empty() ? nullptr : &Runs.back();
        if (Last && Last->Why == Why && Last->Offset + Last->Length == Offset) {
            ++Last->Length;
        } else if (Runs.size() < MaxListedRuns) {
            Runs.push_back({Offset, 1, Why});
        } else {
            ++RunsLeftOut;
            LastLeftOut = {Offset, 1, Why};
        }
    }
};

// The author field: the name's characters, the ignored bytes among them, the
// 13 and the fill. The name counts as kept when the rewritten field holds it.
void CompareAuthor(const VOByteArray& Data, std::span<const std::uint8_t> Rewritten, Marks& M) {
    const auto FieldEnd = [](std::span<const std::uint8_t> Bytes) {
        return Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(AuthorFieldSize, Bytes.size()));
    };
    const std::span<const std::uint8_t> Original(Data);
    const auto Close = std::find(Original.begin(), FieldEnd(Original), LineEnd);
    std::string Name;
    std::copy_if(Original.begin(), Close, std::back_inserter(Name), IsCharacter);
    const std::string Written(Rewritten.begin(),
                              std::find(Rewritten.begin(), FieldEnd(Rewritten), LineEnd));
    const std::size_t CloseAt = static_cast<std::size_t>(Close - Original.begin());
    for (std::size_t i = 0; i < static_cast<std::size_t>(FieldEnd(Original) - Original.begin());
         ++i) {
        const std::uint8_t b = Data[i];
        if (i < CloseAt) {
            if (!IsCharacter(b))
                M.Mark(i, Cause::IgnoredByte);
            else if (Name != Written)
                M.Mark(i, Cause::Other);
        } else if (i > CloseAt && b != 0) {
            M.Mark(i, Cause::AuthorFill);
        }
    }
    if (Data.size() < AuthorFieldSize)
        M.Insertions.push_back({Data.size(), AuthorFieldSize - Data.size(), Cause::ShortFile});
}

// A code laid over the line's text: it stands for Length characters from Start.
struct Span {
    std::size_t Start;
    std::size_t Length;
    std::uint8_t Byte;
};

using ByteMarks = std::vector<std::pair<std::size_t, Cause>>; // offset, cause

// One listing line: the original's bytes against the rewritten piece.
// New is room for the rewritten codes laid over the text, kept from line to
// line.
void CompareLine(const VOByteArray& Data, const LineBytes& Line,
                 std::span<const std::uint8_t> Rewritten, std::vector<Span>& New, ByteMarks& M) {
    const auto& Lengths = TextLengths;
    const std::size_t Count = Line.Positions.size(); // the last is the 13
    if (Rewritten.size() == 1 && Rewritten[0] == SectionEnd) {
        // A text line of exactly 40 hyphens is written back as a section end.
        for (const std::size_t k : Line.Positions)
            M.emplace_back(k, Cause::Other);
        return;
    }
    New.clear();
    std::size_t Text = 0;
    for (std::size_t i = 0; i + 1 < Rewritten.size(); ++i) {
        const std::size_t Length = Lengths[Rewritten[i]];
        New.push_back({Text, Length, Rewritten[i]});
        Text += Length;
    }
    // Text only grows along the line, so one cursor over the rewritten codes serves.
    std::size_t Cursor = 0;
    const auto Covering = [&](std::size_t At) -> const Span* {
        while (Cursor < New.size() && New[Cursor].Start + New[Cursor].Length <= At)
            ++Cursor;
        return Cursor < New.size() && New[Cursor].Start <= At ? &New[Cursor] : nullptr;
    };
    Text = 0;
    bool SeenText = false; // anything but blanks so far: the indentation is over
    for (std::size_t i = 0; i + 1 < Count; ++i) {
        const std::size_t Offset = Line.Positions[i];
        const std::uint8_t b = Data[Offset];
        const std::size_t Length = Lengths[b];
        const Span* Cover = Covering(Text);
        const bool Kept = Length > 0 && Cover && Cover->Start == Text && Cover->Length == Length &&
                          Cover->Byte == b;
        if (Length == 0) {
            M.emplace_back(Offset, Cause::IgnoredByte);
        } else if (!Kept) {
            if (IsSpaceRun(b))
                M.emplace_back(Offset, SeenText ? Cause::SpaceRunInLine : Cause::LeadingBlanks);
            else if (Cover && IsSpaceRun(Cover->Byte))
                M.emplace_back(Offset, Cause::LeadingBlanks);
            else if (Cover && IsToken(Cover->Byte) && IsCharacter(b))
                M.emplace_back(Offset, Cause::PlainKeyword);
            else
                M.emplace_back(Offset, Cause::Other);
        } else if (i < Line.MovedCount) {
            M.emplace_back(Offset, Cause::TextBeforeSectionEnd);
        }
        Text += Length;
        SeenText = SeenText || (Length > 0 && b != ' ' && !IsSpaceRun(b));
    }
    if (Rewritten.empty() || Rewritten.back() != LineEnd)
        M.emplace_back(Line.Positions.back(), Cause::Other);
}

void CompareTail(const VOByteArray& Data, const BodyEnd& End, std::span<const std::uint8_t> Trailer,
                 Marks& M) {
    for (std::size_t k = End.LineStart; k < End.TailStart; ++k)
        if (Data[k] != SectionEnd)
            M.Mark(k, Cause::UnendedLine);
    if (End.Sections < MaxSections) {
        if (!Trailer.empty())
            M.Insertions.push_back({Data.size(), Trailer.size(), Cause::TrailerAdded});
        return;
    }
    const std::span<const std::uint8_t> Tail(Data.data() + End.TailStart,
                                             Data.size() - End.TailStart);
    if (std::equal(Tail.begin(), Tail.end(), Trailer.begin(), Trailer.end()))
        return;
    if (Tail.size() < Trailer.size() && std::equal(Tail.begin(), Tail.end(), Trailer.begin())) {
        M.Insertions.push_back({Data.size(), Trailer.size() - Tail.size(), Cause::TrailerMissing});
        return;
    }
    std::size_t Extra = End.TailStart;
    if (Tail.size() > Trailer.size() && std::equal(Trailer.begin(), Trailer.end(), Tail.begin()))
        Extra += Trailer.size();
    else
        M.Insertions.push_back({End.TailStart, Trailer.size(), Cause::TrailerMissing});
    for (std::size_t k = Extra; k < Data.size(); ++k)
        M.Mark(k, Cause::AfterLastSection);
}

std::vector<Difference> Collect(Marks& M) {
    std::vector<Difference> Runs = std::move(M.Runs);
    Runs.insert(Runs.end(), M.Insertions.begin(), M.Insertions.end());
    std::stable_sort(Runs.begin(), Runs.end(), [](const Difference& A, const Difference& B) {
        // Bytes inserted at an offset come before the byte there.
        return A.Offset != B.Offset ? A.Offset < B.Offset
                                    : IsInsertion(A.Why) && !IsInsertion(B.Why);
    });
    return Runs;
}

// The rewritten file joined up piece by piece and compared with the original
// at the same offsets.
class RewrittenFile {
  public:
    explicit RewrittenFile(const VOByteArray& Original) : Data(Original) {}
    void Add(std::span<const std::uint8_t> Piece) {
        if (!Differs) {
            const std::size_t Common =
                Size < Data.size() ? std::min(Piece.size(), Data.size() - Size) : 0;
            const auto Mismatch = std::mismatch(
                Piece.begin(), Piece.begin() + static_cast<std::ptrdiff_t>(Common),
                Data.begin() + static_cast<std::ptrdiff_t>(std::min(Size, Data.size())));
            const std::size_t Same = static_cast<std::size_t>(Mismatch.first - Piece.begin());
            if (Same < Piece.size()) {
                Differs = true;
                FirstDifference = Size + Same;
            }
        }
        Size += Piece.size();
    }
    std::size_t Bytes() const { return Size; }
    bool SameAsOriginal() const { return !Differs && Size == Data.size(); }
    // Where the two first differ, as a run of the original.
    Difference First() const {
        const std::size_t At = Differs ? FirstDifference : std::min(Size, Data.size());
        return {At, At < Data.size() ? 1u : 0u, Cause::Other};
    }

  private:
    const VOByteArray& Data;
    std::size_t Size = 0;
    bool Differs = false;
    std::size_t FirstDifference = 0;
};

// A listing line's bytes into Line: From..To without the section ends among
// them, and the 13 at To. MovedCount counts the bytes before the last section end that
// had text before it; Moved gets those section ends.
void CollectLine(const VOByteArray& Data, std::size_t From, std::size_t To, LineBytes& Line,
                 std::vector<std::size_t>& Moved) {
    Line.Positions.clear();
    Line.MovedCount = 0;
    bool HasText = false;
    for (std::size_t k = From; k < To; ++k) {
        if (Data[k] == SectionEnd) {
            if (HasText) {
                Moved.push_back(k);
                Line.MovedCount = Line.Positions.size();
            }
            continue;
        }
        HasText = HasText || TextLengths[Data[k]] > 0;
        Line.Positions.push_back(k);
    }
    Line.Positions.push_back(To);
}

} // namespace

Verdict CheckTokenFile(const VOByteArray& Data) {
    RewrittenFile Rewritten(Data);
    Marks M;
    VOByteArray Piece;

    AppendAuthorField(Piece, AuthorLine(Data));
    Rewritten.Add(Piece);
    CompareAuthor(Data, Piece, M);

    const std::uint8_t SectionPiece[] = {SectionEnd};
    std::string Text;
    ByteMarks LineMarks;
    std::vector<std::size_t> Moved;
    LineBytes Line;
    std::vector<Span> Spans;
    const BodyEnd End = WalkTokenBody(
        Data, [&](std::size_t) { Rewritten.Add(SectionPiece); },
        [&](std::size_t From, std::size_t To) {
            Text.clear();
            for (std::size_t k = From; k < To; ++k)
                Text += token_code::CodeText(Data[k]);
            Piece.clear();
            AppendListingLine(Piece, Text);
            Rewritten.Add(Piece);
            const bool Same = Piece.size() == To + 1 - From &&
                              std::equal(Piece.begin(), Piece.end(),
                                         Data.begin() + static_cast<std::ptrdiff_t>(From));
            if (Same)
                return;
            // The line's marks in the order of their offsets, section ends
            // within it among them.
            Moved.clear();
            CollectLine(Data, From, To, Line, Moved);
            LineMarks.clear();
            CompareLine(Data, Line, Piece, Spans, LineMarks);
            for (const std::size_t k : Moved)
                LineMarks.emplace_back(k, Cause::TextBeforeSectionEnd);
            std::sort(LineMarks.begin(), LineMarks.end());
            for (const auto& [Offset, Why] : LineMarks)
                M.Mark(Offset, Why);
        });

    Piece.clear();
    AppendTrailer(Piece);
    Rewritten.Add(Piece);

    Verdict V;
    V.RewrittenSize = Rewritten.Bytes();
    if (Rewritten.SameAsOriginal())
        return V;
    V.Survives = false;
    CompareTail(Data, End, Piece, M);
    V.RunsLeftOut = M.RunsLeftOut;
    V.Differences = Collect(M);
    if (V.Differences.empty())
        V.Differences.push_back(Rewritten.First());
    return V;
}

Verdict CheckObjectFile(const VOByteArray& Data, Variant Of) {
    Verdict V;
    // A conversion's direction is the variant it converts from.
    VOByteArray Converted;
    Convert(Converted, Data, VariantNumber(Of));
    VOByteArray Returned;
    Convert(Returned, Converted, VariantNumber(OtherVariant(Of)));
    V.RewrittenSize = Returned.size();
    if (Returned == Data)
        return V;
    V.Survives = false;
    Marks M;
    const std::size_t Common = std::min(Data.size(), Returned.size());
    for (std::size_t k = 0; k < Common; ++k)
        if (Data[k] != Returned[k])
            M.Mark(k, Cause::VariantRoundTrip);
    for (std::size_t k = Common; k < Data.size(); ++k)
        M.Mark(k, Cause::Other);
    V.RunsLeftOut = M.RunsLeftOut;
    V.Differences = Collect(M);
    return V;
}

std::string_view Describe(Cause Why) {
    switch (Why) {
    case Cause::AuthorFill:
        return "fill bytes after the author's name, which are written back as 0";
    case Cause::ShortFile:
        return "the file ends inside the 16-byte author field; the field is written whole";
    case Cause::IgnoredByte:
        return "ignored bytes, which add nothing to the listing and are dropped";
    case Cause::SpaceRunInLine:
        return "space-run codes inside lines, which are written back as blanks";
    case Cause::LeadingBlanks:
        return "indentation not stored as one leading space-run code";
    case Cause::PlainKeyword:
        return "keywords stored as plain characters, which are written back as token codes";
    case Cause::TextBeforeSectionEnd:
        return "text before a section end, which moves behind it";
    case Cause::UnendedLine:
        return "text with no line end before reading stops, which is dropped";
    case Cause::AfterLastSection:
        return "what followed the 32nd section end and its trailer, which is dropped";
    case Cause::TrailerAdded:
        return "fewer than 32 section ends: the trailer reads back as lines and a new trailer "
               "is added";
    case Cause::TrailerMissing:
        return "the trailer after the 32nd section end is missing or different";
    case Cause::VariantRoundTrip:
        return "bytes that change when converted to the other variant and back";
    case Cause::Other:
        break;
    }
    return "other differences";
}

bool IsInsertion(Cause Why) {
    return Why == Cause::TrailerAdded || Why == Cause::TrailerMissing || Why == Cause::ShortFile;
}

} // namespace vo::check

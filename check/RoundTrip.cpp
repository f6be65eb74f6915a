// Round-trip checks. For a token file one walk over the original bytes, in
// the order the detokeniser reads them, sorts every byte into the author
// field, a listing line, a section end or the tail after reading stops. The
// rewritten file is cut into the same pieces (each listing line is one run
// of codes ending in 13, each section end one 254, then the trailer), and
// each piece is compared with its own: within a line both sides are laid
// over the line's text, so a byte counts as kept when the rewritten piece
// holds the same byte for the same stretch of text.
#include "check/RoundTrip.h"

#include "convert/Convert.h"
#include "tokens/TokenFile.h"
#include "tokens/TokenWords.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <string>

namespace vo::check {

namespace {

using token_code::LineEnd;
using token_code::SectionEnd;

using token_code::IsCharacter;
using token_code::IsSpaceRun;
using token_code::IsToken;

using TextLengths = std::array<std::size_t, 256>;

// How much listing text each body code stands for, taken from the
// detokeniser itself: one line per code.
TextLengths MeasureTextLengths() {
    VOByteArray Probe(AuthorFieldSize, 0);
    Probe[0] = LineEnd;
    for (int b = 0; b < 256; ++b) {
        if (b == LineEnd || b == SectionEnd)
            continue;
        Probe.push_back(static_cast<std::uint8_t>(b));
        Probe.push_back(LineEnd);
    }
    const Listing Lines = Detokenise(Probe);
    TextLengths Lengths{};
    std::size_t Line = 2;
    for (int b = 0; b < 256; ++b) {
        if (b == LineEnd || b == SectionEnd)
            continue;
        Lengths[static_cast<std::size_t>(b)] = Line < Lines.size() ? Lines[Line].size() : 0;
        ++Line;
    }
    return Lengths;
}

// A listing line or a section end as the original file holds it.
struct Piece {
    bool IsSection = false;
    std::vector<std::size_t> Positions; // a line: its bytes, the closing 13 last
    std::size_t MovedCount = 0;         // a line: leading positions that stood before a section end
    bool Moved = false;                 // a section end: line text stood before it
};

struct Walk {
    std::vector<Piece> Pieces;
    std::vector<std::size_t> Unended; // text that no 13 closed
    std::size_t Sections = 0;
    std::size_t TailStart = 0; // first byte not read
};

Walk WalkBody(const VOByteArray& Data, const TextLengths& Lengths) {
    Walk W;
    std::vector<std::size_t> Pending;
    std::vector<std::size_t> SectionsInLine; // pieces of section ends with pending text before them
    std::size_t MovedCount = 0;
    std::size_t p = AuthorFieldSize;
    for (; p < Data.size() && W.Sections < MaxSections; ++p) {
        const std::uint8_t b = Data[p];
        if (b == LineEnd) {
            Pending.push_back(p);
            W.Pieces.push_back({false, std::move(Pending), MovedCount, false});
            for (const std::size_t k : SectionsInLine)
                W.Pieces[k].Moved = true;
            Pending.clear();
            SectionsInLine.clear();
            MovedCount = 0;
        } else if (b == SectionEnd) {
            const bool HasText = std::any_of(Pending.begin(), Pending.end(),
                                             [&](std::size_t k) { return Lengths[Data[k]] > 0; });
            if (HasText) {
                SectionsInLine.push_back(W.Pieces.size());
                MovedCount = Pending.size();
            }
            W.Pieces.push_back({true, {p}, 0, false});
            ++W.Sections;
        } else {
            Pending.push_back(p);
        }
    }
    W.Unended = std::move(Pending);
    W.TailStart = p;
    return W;
}

struct Marks {
    std::vector<std::pair<std::size_t, Cause>> Bytes; // offset, cause
    std::vector<Difference> Insertions;
    void Mark(std::size_t Offset, Cause Why) { Bytes.emplace_back(Offset, Why); }
};

// The author field: the name's characters, the ignored bytes among them, the
// 13 and the fill. The name counts as kept when the rewritten field holds it.
void CompareAuthor(const VOByteArray& Data, const VOByteArray& Rewritten, Marks& M) {
    const auto FieldEnd = [](const VOByteArray& Bytes) {
        return Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(AuthorFieldSize, Bytes.size()));
    };
    const auto Close = std::find(Data.begin(), FieldEnd(Data), LineEnd);
    std::string Name;
    std::copy_if(Data.begin(), Close, std::back_inserter(Name), IsCharacter);
    const std::string Written(Rewritten.begin(),
                              std::find(Rewritten.begin(), FieldEnd(Rewritten), LineEnd));
    const std::size_t CloseAt = static_cast<std::size_t>(Close - Data.begin());
    for (std::size_t i = 0; i < static_cast<std::size_t>(FieldEnd(Data) - Data.begin()); ++i) {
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

// One listing line: the original's bytes against the rewritten piece.
void CompareLine(const VOByteArray& Data, const Piece& Line,
                 std::span<const std::uint8_t> Rewritten, const TextLengths& Lengths, Marks& M) {
    const std::size_t Count = Line.Positions.size(); // the last is the 13
    if (Rewritten.size() == 1 && Rewritten[0] == SectionEnd) {
        // A text line of exactly 40 hyphens is written back as a section end.
        for (const std::size_t k : Line.Positions)
            M.Mark(k, Cause::Other);
        return;
    }
    std::vector<Span> New;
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
            M.Mark(Offset, Cause::IgnoredByte);
        } else if (!Kept) {
            if (IsSpaceRun(b))
                M.Mark(Offset, SeenText ? Cause::SpaceRunInLine : Cause::LeadingBlanks);
            else if (Cover && IsSpaceRun(Cover->Byte))
                M.Mark(Offset, Cause::LeadingBlanks);
            else if (Cover && IsToken(Cover->Byte) && IsCharacter(b))
                M.Mark(Offset, Cause::PlainKeyword);
            else
                M.Mark(Offset, Cause::Other);
        } else if (i < Line.MovedCount) {
            M.Mark(Offset, Cause::TextBeforeSectionEnd);
        }
        Text += Length;
        SeenText = SeenText || (Length > 0 && b != ' ' && !IsSpaceRun(b));
    }
    if (Rewritten.empty() || Rewritten.back() != LineEnd)
        M.Mark(Line.Positions.back(), Cause::Other);
}

void CompareTail(const VOByteArray& Data, const Walk& W, std::span<const std::uint8_t> Trailer,
                 Marks& M) {
    for (const std::size_t k : W.Unended)
        M.Mark(k, Cause::UnendedLine);
    if (W.Sections < MaxSections) {
        if (!Trailer.empty())
            M.Insertions.push_back({Data.size(), Trailer.size(), Cause::TrailerAdded});
        return;
    }
    const std::span<const std::uint8_t> Tail(Data.data() + W.TailStart, Data.size() - W.TailStart);
    if (std::equal(Tail.begin(), Tail.end(), Trailer.begin(), Trailer.end()))
        return;
    if (Tail.size() < Trailer.size() && std::equal(Tail.begin(), Tail.end(), Trailer.begin())) {
        M.Insertions.push_back({Data.size(), Trailer.size() - Tail.size(), Cause::TrailerMissing});
        return;
    }
    std::size_t Extra = W.TailStart;
    if (Tail.size() > Trailer.size() && std::equal(Trailer.begin(), Trailer.end(), Tail.begin()))
        Extra += Trailer.size();
    else
        M.Insertions.push_back({W.TailStart, Trailer.size(), Cause::TrailerMissing});
    for (std::size_t k = Extra; k < Data.size(); ++k)
        M.Mark(k, Cause::AfterLastSection);
}

// Cuts the rewritten body into one piece per listing line or section end.
// Returns nothing when it is not laid out that way.
std::optional<std::vector<std::span<const std::uint8_t>>>
CutRewritten(const VOByteArray& Rewritten, const std::vector<Piece>& Pieces, std::size_t& End) {
    std::vector<std::span<const std::uint8_t>> Cut;
    std::size_t r = AuthorFieldSize;
    for (const Piece& P : Pieces) {
        if (r >= Rewritten.size())
            return std::nullopt;
        std::size_t Next = r + 1;
        if (Rewritten[r] != SectionEnd) {
            while (Next <= Rewritten.size() && Rewritten[Next - 1] != LineEnd)
                ++Next;
            if (Next > Rewritten.size() || P.IsSection)
                return std::nullopt;
        }
        Cut.emplace_back(Rewritten.data() + r, Next - r);
        r = Next;
    }
    End = r;
    return Cut;
}

std::vector<Difference> Collect(Marks& M) {
    std::sort(M.Bytes.begin(), M.Bytes.end());
    std::vector<Difference> Runs;
    for (const auto& [Offset, Why] : M.Bytes) {
        if (!Runs.empty() && Runs.back().Why == Why &&
            Runs.back().Offset + Runs.back().Length == Offset)
            ++Runs.back().Length;
        else if (Runs.empty() || Runs.back().Offset + Runs.back().Length <= Offset)
            Runs.push_back({Offset, 1, Why});
    }
    Runs.insert(Runs.end(), M.Insertions.begin(), M.Insertions.end());
    std::stable_sort(Runs.begin(), Runs.end(), [](const Difference& A, const Difference& B) {
        // Bytes inserted at an offset come before the byte there.
        return A.Offset != B.Offset ? A.Offset < B.Offset
                                    : IsInsertion(A.Why) && !IsInsertion(B.Why);
    });
    return Runs;
}

std::size_t FirstDifference(const VOByteArray& A, const VOByteArray& B) {
    return static_cast<std::size_t>(std::mismatch(A.begin(), A.end(), B.begin(), B.end()).first -
                                    A.begin());
}

} // namespace

Verdict CheckTokenFile(const VOByteArray& Data) {
    Verdict V;
    const Listing Lines = Detokenise(Data);
    VOByteArray Rewritten;
    Tokenise(Rewritten, Lines);
    V.RewrittenSize = Rewritten.size();
    if (Rewritten == Data)
        return V;
    V.Survives = false;

    const TextLengths Lengths = MeasureTextLengths();
    const Walk W = WalkBody(Data, Lengths);
    Marks M;
    std::size_t TrailerStart = 0;
    const auto Cut = CutRewritten(Rewritten, W.Pieces, TrailerStart);
    if (Cut && Lines.size() == W.Pieces.size() + 2) {
        CompareAuthor(Data, Rewritten, M);
        for (std::size_t i = 0; i < W.Pieces.size(); ++i) {
            const Piece& P = W.Pieces[i];
            if (!P.IsSection)
                CompareLine(Data, P, (*Cut)[i], Lengths, M);
            else if (P.Moved)
                M.Mark(P.Positions[0], Cause::TextBeforeSectionEnd);
        }
        const std::span<const std::uint8_t> Trailer(Rewritten.data() + TrailerStart,
                                                    Rewritten.size() - TrailerStart);
        CompareTail(Data, W, Trailer, M);
    }
    V.Differences = Collect(M);
    if (V.Differences.empty()) {
        const std::size_t At = FirstDifference(Data, Rewritten);
        V.Differences.push_back({At, At < Data.size() ? 1u : 0u, Cause::Other});
    }
    return V;
}

Verdict CheckObjectFile(const VOByteArray& Data, std::uint8_t Variant) {
    Verdict V;
    const std::uint8_t There = Variant == BaseVariant ? 0 : 1;
    const std::uint8_t Back = Variant == BaseVariant ? 1 : 0;
    VOByteArray Converted;
    Convert(Converted, Data, There);
    VOByteArray Returned;
    Convert(Returned, Converted, Back);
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

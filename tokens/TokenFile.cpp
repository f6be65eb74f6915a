// Token files both ways: the detokeniser reads the body codes into listing
// lines, the tokeniser packs a listing back into codes.
#include "tokens/TokenFile.h"

#include "common/AuthorField.h"

#include "common/ListingText.h"
#include "tokens/TokenBody.h"
#include "tokens/TokenWords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vo {
namespace {

namespace code = token_code;

using code::IsCharacter;

// ---------------------------------------------------------------------------
// Writing

// The keywords that begin with each byte value, as token codes in code
// order, so a line position is tried only against its few candidates.
struct KeywordsByFirstByte {
    static constexpr std::size_t MaxPerByte = 8;
    std::array<std::array<std::uint8_t, MaxPerByte>, 256> Codes{};
    std::array<std::uint8_t, 256> Count{};
};

// Runs at compile time, since KeywordStarts is constexpr. Each count ends up as the number of
// filled slots in its row, and the zeros after them are never looked at.
constexpr KeywordsByFirstByte MakeKeywordsByFirstByte() {
    KeywordsByFirstByte Table;
    for (std::size_t i = 0; i < TokenWords.size(); ++i) {
        const auto First = static_cast<std::uint8_t>(TokenWords[i].front());
        // A ninth keyword with the same first byte would write past its row. Reaching the throw in
        // a constant expression stops the build instead, so a new keyword may call for a larger
        // MaxPerByte.
        if (Table.Count[First] == KeywordsByFirstByte::MaxPerByte)
            throw "too many keywords share a first letter";
        // The code is the keyword's place in TokenWords plus FirstToken, so the table's order
        // fixes the file format: moving a word changes the code written for it.
        Table.Codes[First][Table.Count[First]++] = static_cast<std::uint8_t>(code::FirstToken + i);
    }
    return Table;
}

constexpr KeywordsByFirstByte KeywordStarts = MakeKeywordsByFirstByte();

// The first keyword, in code order, that the text begins with.
std::optional<std::uint8_t> MatchKeyword(std::string_view Text) {
    // Text must hold at least one character; WriteTextLine calls this only while p is inside the
    // line.
    const auto First = static_cast<std::uint8_t>(Text.front());
    for (std::size_t k = 0; k < KeywordStarts.Count[First]; ++k) {
        const std::uint8_t Code = KeywordStarts.Codes[First][k];
        // The first hit wins, not the longest: where one keyword begins another, the one earlier
        // in TokenWords is taken.
        if (Text.starts_with(TokenWords[Code - code::FirstToken]))
            return Code;
    }
    return std::nullopt;
}

void AppendByte(VOByteArray& Output, std::uint8_t Byte) {
    Output.push_back(Byte);
}

// Line 0 gives the name when it begins "Author" and reaches position 9. A
// byte-order mark that an editor put before it is no part of the line.
std::string_view TakeAuthorName(std::string_view Line0) {
    constexpr std::size_t NameStart = AuthorLead.size();
    if (Line0.starts_with(ByteOrderMark))
        Line0.remove_prefix(ByteOrderMark.size());
    // Only "Author" is compared; whatever stands between it and NameStart is skipped unread. A
    // line with nothing from NameStart on gives an empty name.
    if (Line0.starts_with("Author") && Line0.size() >= NameStart + 1)
        return Line0.substr(NameStart);
    return {};
}

void WriteAuthorField(VOByteArray& Output, std::string_view Name) {
    // The field has a fixed size, as the body is read from AuthorFieldSize on. A shorter name is
    // closed by a line end with zeros after it; one that fills the field or is longer is cut there
    // and has no line end.
    std::array<std::uint8_t, AuthorFieldSize> Field{};
    const std::size_t Length = std::min(Name.size(), AuthorFieldSize);
    for (std::size_t i = 0; i < Length; ++i)
        Field[i] = static_cast<std::uint8_t>(Name[i]);
    if (Length < AuthorFieldSize)
        Field[Length] = code::LineEnd;
    for (const std::uint8_t Byte : Field)
        AppendByte(Output, Byte);
}

// One space-run code carries up to 53 blanks; any further leading blanks
// are written as plain blanks so that they read back exactly.
void WriteIndent(VOByteArray& Output, std::size_t Blanks) {
    if (Blanks == 0)
        return;
    constexpr std::size_t MaxRun = code::LongestSpaceRun - code::SpaceRun;
    // With 60 leading blanks, Run is 53: one code SpaceRun + 53 goes out, then 7 plain blanks.
    const std::size_t Run = std::min(Blanks, MaxRun);
    AppendByte(Output, static_cast<std::uint8_t>(code::SpaceRun + Run));
    for (std::size_t i = Run; i < Blanks; ++i)
        AppendByte(Output, ' ');
}

void WriteTextLine(VOByteArray& Output, std::string_view Line) {
    // A line of blanks alone gives npos, which min turns into the line's length: it is written as
    // indent and a line end, and the loop does not run.
    std::size_t p = std::min(Line.find_first_not_of(' '), Line.size());
    WriteIndent(Output, p);
    while (p < Line.size()) {
        // Keywords are tried at each position reached, also in the middle of a word, with no look
        // at the characters around them.
        if (const auto Code = MatchKeyword(Line.substr(p))) {
            AppendByte(Output, *Code);
            p += TokenWords[*Code - code::FirstToken].size();
            continue;
        }
        const auto Byte = static_cast<std::uint8_t>(Line[p]);
        // A byte that is no character of the format is dropped, but p still moves past it.
        if (IsCharacter(Byte))
            AppendByte(Output, Byte);
        ++p;
    }
    AppendByte(Output, code::LineEnd);
}

// Only a line equal to the separator becomes a section end, and no line end follows it; with a
// blank before or after, it is written as text.
void WriteLine(VOByteArray& Output, std::string_view Line) {
    if (Line.empty())
        AppendByte(Output, code::LineEnd);
    else if (Line == SeparatorLine)
        AppendByte(Output, code::SectionEnd);
    else
        WriteTextLine(Output, Line);
}

// An upper bound of the file size, so the output grows once.
std::size_t SizeBound(const Listing& Lines) {
    // No line takes more than its length plus one: a keyword shrinks to one code, a run of blanks
    // to one code and the blanks beyond it, and the line end adds one.
    std::size_t Size = AuthorFieldSize + 2 * TrailerPairs;
    for (const std::string& Line : Lines)
        Size += Line.size() + 1;
    return Size;
}

} // namespace

// The author line and a separator come first, so the body's lines start at index 2, where Tokenise
// takes them up again.
Listing Detokenise(const VOByteArray& Data) {
    Listing Result;
    Result.push_back(AuthorLine(Data));
    Result.emplace_back(SeparatorLine);
    WalkTokenBody(
        Data, [&](std::size_t) { Result.emplace_back(SeparatorLine); },
        [&](std::size_t From, std::size_t To) {
            std::string Line;
            for (std::size_t i = From; i < To; ++i)
                Line += code::CodeText(Data[i]);
            Result.push_back(std::move(Line));
        });
    return Result;
}

// Gives the lines of Detokenise, each with a line feed, without holding them all. A piece may end
// in the middle of a line, and its view is good only until Write returns, as the buffer is then
// reused.
void DetokeniseText(const VOByteArray& Data, const std::function<void(std::string_view)>& Write) {
    constexpr std::size_t Piece = 64 * 1024;
    std::string Text;
    // Before each Put the text is shorter than Piece, so an addition of up to Blanks.size() fits
    // without a new allocation.
    Text.reserve(Piece + code::Blanks.size());
    const auto Put = [&](std::string_view More) {
        Text += More;
        if (Text.size() >= Piece) {
            Write(Text);
            Text.clear();
        }
    };
    Put(AuthorLine(Data));
    Put("\n");
    Put(SeparatorLine);
    Put("\n");
    WalkTokenBody(
        Data,
        [&](std::size_t) {
            Put(SeparatorLine);
            Put("\n");
        },
        [&](std::size_t From, std::size_t To) {
            for (std::size_t i = From; i < To; ++i)
                Put(code::CodeText(Data[i]));
            Put("\n");
        });
    if (!Text.empty())
        Write(Text);
}

std::string AuthorLine(const VOByteArray& Data) {
    return std::string(AuthorLead) + AuthorName(Data);
}

// An empty listing still gives a file: an author field with no name, and the trailer. TokeniseText
// leaves Output empty when it finds no line.
void Tokenise(VOByteArray& Output, const Listing& Lines) {
    Output.clear();
    Output.reserve(SizeBound(Lines));
    AppendAuthorField(Output, Lines.empty() ? std::string_view{} : Lines[0]);
    for (std::size_t i = 2; i < Lines.size(); ++i)
        AppendListingLine(Output, Lines[i]);
    AppendTrailer(Output);
}

std::size_t TokeniseText(VOByteArray& Output, std::string_view Text) {
    Output.clear();
    Output.reserve(Text.size() + AuthorFieldSize + 2 * TrailerPairs);
    std::size_t Count = 0;
    // Count is the index of the line at hand: 0 fills the author field, 1 is skipped, and the body
    // starts at 2. The result counts those first two as well.
    ForEachListingLine(Text, [&](std::string_view Line) {
        if (Count == 0)
            AppendAuthorField(Output, Line);
        else if (Count > 1)
            AppendListingLine(Output, Line);
        ++Count;
    });
    if (Count == 0)
        Output.clear();
    else
        AppendTrailer(Output);
    return Count;
}

// For a caller that writes a file piecewise: this comes first, on an empty Output, then
// AppendListingLine for each line from the third on, then AppendTrailer once.
void AppendAuthorField(VOByteArray& Output, std::string_view FirstLine) {
    WriteAuthorField(Output, TakeAuthorName(FirstLine));
}

void AppendListingLine(VOByteArray& Output, std::string_view Line) {
    WriteLine(Output, Line);
}

void AppendTrailer(VOByteArray& Output) {
    for (std::size_t i = 0; i < TrailerPairs; ++i) {
        AppendByte(Output, code::LineEnd);
        AppendByte(Output, code::SectionEnd);
    }
}

} // namespace vo

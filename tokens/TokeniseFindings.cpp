// The tokeniser's losses, line by line: what the author field, the body
// codes and the 32 sections of a token file cannot carry.
#include "tokens/TokeniseFindings.h"

#include "common/ListingText.h"
#include "common/Text.h"
#include "tokens/TokenWords.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <utility>

namespace vo {
namespace {

using Kind = TokeniseFindingKind;

bool IsCapital(char C) {
    return C >= 'A' && C <= 'Z';
}
bool IsSmall(char C) {
    return C >= 'a' && C <= 'z';
}
bool IsWordCharacter(char C) {
    return IsCapital(C) || IsSmall(C) || (C >= '0' && C <= '9');
}
std::string Hex2(unsigned Value) {
    return "0x" + HexText(Value & 0xFF, 2);
}

// The length of the UTF-8 character at the start of Text and its code
// point, or 0 when the bytes there are no UTF-8 character.
std::size_t Utf8Character(std::string_view Text, unsigned& CodePoint) {
    const auto Lead = static_cast<unsigned char>(Text[0]);
    std::size_t Length = Lead >= 0xF0 && Lead <= 0xF4   ? 4
                         : Lead >= 0xE0 && Lead <= 0xEF ? 3
                         : Lead >= 0xC2 && Lead <= 0xDF ? 2
                                                        : 0;
    if (Length == 0 || Text.size() < Length)
        return 0;
    CodePoint = Lead & (0xFFu >> (Length + 1));
    for (std::size_t i = 1; i < Length; ++i) {
        const auto Byte = static_cast<unsigned char>(Text[i]);
        if ((Byte & 0xC0) != 0x80)
            return 0;
        CodePoint = CodePoint << 6 | (Byte & 0x3Fu);
    }
    return Length;
}

// "a tab", "2 tabs", "é (U+00E9)", "the control byte 0x01": what a line holds
// that no code of a token file carries, and the sentence saying so.
std::string LeftOutCharacters(std::string_view Text) {
    std::size_t Tabs = 0;
    // The first few characters told apart, shown; the others only counted,
    // each once, by code point (a byte that is no UTF-8 character above
    // them all).
    constexpr std::size_t Shown = 3;
    std::vector<std::string> Others;
    std::unordered_set<std::uint32_t> Seen;
    std::size_t OtherCount = 0;
    for (std::size_t i = 0; i < Text.size();) {
        const auto Byte = static_cast<unsigned char>(Text[i]);
        if (Byte >= 32 && Byte <= 126) {
            ++i;
            continue;
        }
        if (Byte == '\t') {
            ++Tabs;
            ++i;
            continue;
        }
        unsigned CodePoint = 0;
        std::size_t Length =
            Byte < 32 || Byte == 127 ? 0 : Utf8Character(Text.substr(i), CodePoint);
        const std::uint32_t Key = Length > 0 ? CodePoint : 0x110000u + Byte;
        ++OtherCount;
        if (Seen.insert(Key).second && Others.size() < Shown) {
            if (Byte < 32 || Byte == 127) {
                Others.push_back("the control byte " + Hex2(Byte));
            } else if (Length > 0) {
                char Code[16];
                std::snprintf(Code, sizeof Code, " (U+%04X)", CodePoint);
                Others.push_back(std::string(Text.substr(i, Length)) + Code);
            } else {
                Others.push_back("the byte " + Hex2(Byte) + " (not UTF-8 text)");
            }
        }
        i += Length > 0 ? Length : 1;
    }
    if (Tabs == 0 && OtherCount == 0)
        return {};
    std::vector<std::string> Parts;
    if (Tabs > 0)
        Parts.push_back(Tabs == 1 ? "a tab" : std::to_string(Tabs) + " tabs");
    for (const std::string& Other : Others)
        Parts.push_back(Other);
    if (Seen.size() > Shown)
        Parts.push_back(std::to_string(Seen.size() - Shown) + " other characters");
    std::string Sentence;
    for (std::size_t i = 0; i < Parts.size(); ++i)
        Sentence += (i == 0 ? "" : i + 1 == Parts.size() ? " and " : ", ") + Parts[i];
    Sentence += Tabs + OtherCount == 1 ? " is" : " are";
    Sentence += " left out: a token file holds only ASCII characters from blank to ~, and "
                "nothing is written in their place";
    if (Tabs > 0)
        Sentence += " (indent with blanks)";
    return Sentence;
}

// Whether A and B are one edit apart: a letter added, left out or changed,
// or two neighbours swapped. Words whose lengths differ by more than one
// never are, so a long word costs nothing per keyword.
bool OneEditApart(std::string_view A, std::string_view B) {
    if (A.size() < B.size())
        std::swap(A, B);
    if (A.size() - B.size() > 1)
        return false;
    std::size_t i = 0;
    while (i < B.size() && A[i] == B[i])
        ++i;
    if (A.size() > B.size()) // one letter of A left out
        return A.substr(i + 1) == B.substr(i);
    if (i == A.size())
        return false; // the same word
    if (A.substr(i + 1) == B.substr(i + 1))
        return true; // one letter changed
    return i + 1 < A.size() && A[i] == B[i + 1] && A[i + 1] == B[i] &&
           A.substr(i + 2) == B.substr(i + 2);
}

// The keyword a word looks like, when it is not one, and how it differs:
// Word stands in the line with an opening parenthesis after it or not. The
// rule: a word spelt as a keyword but without the keyword's parenthesis; a
// word all in small letters, or all in capitals, that is a keyword but for
// its letter case; a word of three or more capitals one edit from a keyword
// (a letter added, left out or changed, or two neighbours swapped).
struct Lookalike {
    std::string_view Keyword;
    std::string_view How;
};

Lookalike LookalikeKeyword(std::string_view Word, bool Paren) {
    const bool Capitals = std::all_of(Word.begin(), Word.end(), IsCapital);
    const bool Smalls = std::all_of(Word.begin(), Word.end(), IsSmall);
    if (!Capitals && !Smalls)
        return {};
    const auto BaseOf = [](std::string_view Keyword) {
        return Keyword.ends_with("(") ? Keyword.substr(0, Keyword.size() - 1) : Keyword;
    };
    // A keyword as written is tokenised, with its parenthesis or when it has none.
    for (const std::string_view Keyword : TokenWords)
        if (Word == BaseOf(Keyword) && (Paren || !Keyword.ends_with("(")))
            return {};
    for (const std::string_view Keyword : TokenWords) {
        const std::string_view Base = BaseOf(Keyword);
        const bool KeywordParen = Keyword.ends_with("(");
        if (Word == Base && KeywordParen && !Paren)
            return {Keyword, "without its opening parenthesis"};
        if (Word != Base && EqualFolded(Word, Base) && Paren == KeywordParen)
            return {Keyword, "in another letter case (keywords are matched as written)"};
    }
    if (!Capitals || Word.size() < 3)
        return {};
    for (const std::string_view Keyword : TokenWords) {
        const std::string_view Base = BaseOf(Keyword);
        if (Paren == Keyword.ends_with("(") && std::all_of(Base.begin(), Base.end(), IsCapital) &&
            OneEditApart(Word, Base))
            return {Keyword, "misspelt"};
    }
    return {};
}

void FindLookalikes(std::string_view Line, std::size_t Number,
                    std::vector<TokeniseFinding>& Found) {
    std::size_t p = Line.find_first_not_of(' ');
    // The name of a character is the author's own word.
    if (p != std::string_view::npos && Line.substr(p).starts_with("NAME"))
        return;
    while (p < Line.size()) {
        if (!IsWordCharacter(Line[p])) {
            ++p;
            continue;
        }
        std::size_t End = p;
        while (End < Line.size() && IsWordCharacter(Line[End]))
            ++End;
        const std::string_view Word = Line.substr(p, End - p);
        const bool Paren = End < Line.size() && Line[End] == '(';
        if (const Lookalike Like = LookalikeKeyword(Word, Paren); !Like.Keyword.empty()) {
            std::string Text(Word);
            if (Paren)
                Text += '(';
            Text += " looks like the keyword ";
            Text += Like.Keyword;
            Text += ' ';
            Text += Like.How;
            Text += ": it is stored as plain text, not as the keyword";
            Found.push_back({Number, Kind::MisspeltKeyword, std::move(Text)});
        }
        p = End;
    }
}

} // namespace

void TokeniseChecker::AddLine(std::string_view Line) {
    const std::size_t Number = ++Lines;
    if (Number == 1) {
        if (Line.starts_with(ByteOrderMark)) {
            Found.push_back({Number, Kind::ByteOrderMark,
                             "a byte-order mark (EF BB BF) begins the listing: it is not "
                             "written, and the author line after it is read as usual"});
            Line.remove_prefix(ByteOrderMark.size());
        }
        if (!Line.starts_with("Author")) {
            if (!Line.empty())
                Found.push_back({Number, Kind::AuthorName,
                                 "the first line does not begin \"Author\": it is not written, "
                                 "and the token file gets no author name"});
            return;
        }
        const std::string_view Name =
            Line.size() > AuthorLead.size() ? Line.substr(AuthorLead.size()) : std::string_view();
        if (Name.size() > AuthorFieldSize)
            Found.push_back({Number, Kind::AuthorName,
                             "the author name is cut to its first 16 characters, \"" +
                                 std::string(Name.substr(0, AuthorFieldSize)) +
                                 "\": the token file's author field holds no more"});
        if (const std::string Lost = LeftOutCharacters(Name.substr(0, AuthorFieldSize));
            !Lost.empty())
            Found.push_back({Number, Kind::Character, Lost});
        return;
    }
    if (Number == 2) {
        if (!Line.empty() && Line != SeparatorLine)
            Found.push_back({Number, Kind::HeaderLine,
                             "this line is not written: the line after the author line stands "
                             "for the separator line that heads the listing"});
        return;
    }
    if (Separators == MaxSections) {
        if (AfterLast++ == 0)
            FirstAfterLast = Number;
        return;
    }
    if (Line == SeparatorLine) {
        ++Separators;
        Trailing = 0;
        return;
    }
    ++Trailing;
    if (const std::string Lost = LeftOutCharacters(Line); !Lost.empty())
        Found.push_back({Number, Kind::Character, Lost});
    FindLookalikes(Line, Number, Found);
}

std::vector<TokeniseFinding> TokeniseChecker::Finish() {
    if (AfterLast > 0) {
        const std::string Which =
            AfterLast == 1
                ? std::string("this line follows")
                : "this line and the " + std::to_string(AfterLast - 1) +
                      (AfterLast == 2 ? " line after it follow" : " lines after it follow");
        Found.push_back({FirstAfterLast, Kind::AfterLastSection,
                         Which + " the 32nd section end: a game has 32 sections, and a token "
                                 "file is read no further"});
    } else if (Lines > 0 && Separators + 1 == MaxSections && Trailing > 0) {
        // How every decompiled object listing ends: its last character has
        // no separator line after it, and the token file gives it one.
        Found.push_back({Lines, Kind::LastSectionOpen,
                         "the last character has no separator line after it: an empty line "
                         "will be added at the end of the last character"});
    } else if (Lines > 0 && Separators < MaxSections) {
        // Read back, the trailer's section ends follow the listing's: the
        // first closes the lines after the last separator line (and adds an
        // empty line to them), the others stand for empty sections, up to 32.
        const std::size_t Shown = std::min(MaxSections, Separators + TrailerPairs);
        std::size_t Empty = Shown - Separators;
        std::string Text = "the listing has " + std::to_string(Separators) +
                           " of a game's 32 section ends (separator lines): every token file "
                           "ends with 16 empty sections, so this one reads back with " +
                           std::to_string(Shown) + " sections";
        if (Trailing > 0) {
            Text += ", the lines after the last separator line making section " +
                    std::to_string(Separators + 1) + " with an empty line added";
            --Empty;
        }
        if (Empty > 0)
            Text += Empty == 1 ? std::string(", and an empty one at the end")
                               : ", and " + std::to_string(Empty) + " empty ones at the end";
        if (Shown < MaxSections)
            Text += "; the other " + std::to_string(MaxSections - Shown) + " are missing";
        Found.push_back({Lines, Kind::FewSections, Text});
    }
    std::stable_sort(
        Found.begin(), Found.end(),
        [](const TokeniseFinding& A, const TokeniseFinding& B) { return A.Line < B.Line; });
    return std::move(Found);
}

bool StopsTheSave(const TokeniseFinding& Finding) {
    return Finding.Kind != TokeniseFindingKind::LastSectionOpen;
}

std::vector<TokeniseFinding> FindTokeniseLosses(std::string_view Text) {
    TokeniseChecker Checker;
    ForEachListingLine(Text, [&](std::string_view Line) { Checker.AddLine(Line); });
    return Checker.Finish();
}

std::vector<TokeniseFinding> FindTokeniseLosses(const Listing& Lines) {
    TokeniseChecker Checker;
    for (const std::string& Line : Lines)
        Checker.AddLine(Line);
    return Checker.Finish();
}

} // namespace vo

// The plain reading of the eight tidy passes, kept for the tests as the
// reference the tidy step must match line for line. Every pass works on the
// list of strings in place, reads its length afresh at each step and finds
// the lines it needs by scanning. Slow on purpose: nothing here is indexed.
#pragma once

#include "common/VOTypes.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vo::oracle {

// The line from its seventh character on.
inline std::string TextOf(const std::string& Line) {
    return Line.size() > 6 ? Line.substr(6) : "";
}

inline bool BeginsWith(const std::string& X, std::string_view Y) {
    return X.size() >= Y.size() && X.compare(0, Y.size(), Y) == 0;
}

inline bool EndsWith(const std::string& X, std::string_view Y) {
    return X.size() >= Y.size() && X.compare(X.size() - Y.size(), Y.size(), Y) == 0;
}

// An empty Y is found nowhere.
inline bool Contains(const std::string& X, std::string_view Y) {
    return !Y.empty() && X.find(Y) != std::string::npos;
}

inline bool IsHexDigit(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F');
}

// The offset a line begins with: four or more hexadecimal digits before a
// colon, written as the decompiler writes offsets (no leading zero past four
// digits); empty for any other line.
inline std::string OffsetOf(const std::string& Line) {
    std::size_t Digits = 0;
    while (Digits < Line.size() && IsHexDigit(Line[Digits]))
        ++Digits;
    if (Digits < 4 || Digits > 8 || Digits >= Line.size() || Line[Digits] != ':' ||
        (Digits > 4 && Line[0] == '0'))
        return "";
    return Line.substr(0, Digits);
}

// A statement line: its offset, ": ", its text. Header lines are none.
inline bool IsStatementLine(const std::string& Line) {
    const std::string Offset = OffsetOf(Line);
    return !Offset.empty() && Line.size() > Offset.size() + 1 && Line[Offset.size() + 1] == ' ';
}

inline bool SameLetters(char A, char B) {
    return std::tolower(static_cast<unsigned char>(A)) ==
           std::tolower(static_cast<unsigned char>(B));
}

// Every occurrence of From, left to right, without overlap and without regard
// to letter case, replaced by To.
inline void Replace(std::string& Line, const std::string& From, const std::string& To) {
    std::string Out;
    std::size_t i = 0;
    while (i < Line.size()) {
        bool Match = i + From.size() <= Line.size();
        for (std::size_t k = 0; Match && k < From.size(); ++k)
            Match = SameLetters(Line[i + k], From[k]);
        if (Match) {
            Out += To;
            i += From.size();
        } else {
            Out += Line[i];
            ++i;
        }
    }
    Line = Out;
}

// With n the length and p the position of the first "GOTO" (counted from 1),
// the last n - p - 6 characters.
inline std::string LabelText(const std::string& Line) {
    const std::size_t Found = Line.find("GOTO");
    const long p = Found == std::string::npos ? 0 : static_cast<long>(Found) + 1;
    const long Count = static_cast<long>(Line.size()) - p - 6;
    return Count > 0 ? Line.substr(Line.size() - static_cast<std::size_t>(Count)) : "";
}

inline bool EndsHandler(const std::string& Line) {
    return BeginsWith(Line, "DEFINE") || BeginsWith(Line, "-");
}

// A conditional line that keeps its jump, or the bare first half of a hit
// test: neither opens a block.
inline bool OpensNoBlock(const std::string& Line) {
    return Line == "IF HITBY" || (BeginsWith(Line, "IF ") && Contains(Line, "GOTO"));
}

// Passes 1 to 3 keep, beside the lines, which of them ended a handler in the
// raw listing: a line that begins DEFINE or "-" then. Lines that the passes
// insert end none.
struct Rebuild {
    Listing& Lines;
    std::vector<bool> Ends;

    explicit Rebuild(Listing& Lines) : Lines(Lines) {
        for (const std::string& Line : Lines)
            Ends.push_back(EndsHandler(Line));
    }

    void Insert(std::size_t At, const std::string& Line) {
        Lines.insert(Lines.begin() + static_cast<long>(At), Line);
        Ends.insert(Ends.begin() + static_cast<long>(At), false);
    }

    // The first line after i whose offset is L, before the end of i's
    // handler; none past it.
    std::size_t TargetAhead(std::size_t i, const std::string& L) const {
        for (std::size_t j = i + 1; j < Lines.size() && !Ends[j]; ++j)
            if (OffsetOf(Lines[j]) == L)
                return j;
        return Lines.size();
    }

    // Pass 1, conditional jumps. A conditional jump to a statement ahead in
    // its own handler opens a block; any other keeps its jump. The hit-test
    // join leaves the IF HITBY line's offset in place (a line that is
    // nothing but the offset and a colon, which pass 4 empties), so that a
    // jump to the hit test lands before the joined condition.
    void Pass1() {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const bool Jumps = IsStatementLine(Lines[i]) && Contains(Lines[i], "GOTO");
            const bool Not = BeginsWith(TextOf(Lines[i]), "IF NOT");
            if (Jumps && (Not || BeginsWith(TextOf(Lines[i]), "IF "))) {
                std::string Head = Lines[i];
                if (Not)
                    Replace(Head, " NOT", "");
                else
                    Replace(Head, "IF ", "IF NOT ");
                const std::string L = LabelText(Head);
                const std::size_t j = TargetAhead(i, L);
                if (!L.empty() && j < Lines.size()) {
                    Replace(Head, " GOTO 0x" + L, "");
                    Lines[i] = Head;
                    Insert(j, L + ": ENDIF");
                }
            }
            if (i >= 1 && TextOf(Lines[i - 1]) == "IF HITBY" &&
                BeginsWith(TextOf(Lines[i]), "IF CONTENTS")) {
                Replace(Lines[i], "CONTENTS", "HITBY");
                Lines[i - 1] = OffsetOf(Lines[i - 1]) + ":";
            }
        }
    }

    // Pass 2, labels: for each statement line that holds "GOTO", its target
    // is named as a label, and the label line goes before the first line of
    // the listing at the target. A target that no line holds gets none.
    void Pass2() {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            if (!IsStatementLine(Lines[i]) || !Contains(Lines[i], "GOTO"))
                continue;
            const std::string L = LabelText(Lines[i]);
            Replace(Lines[i], "0x" + L, "Label" + L);
            std::size_t k = 0;
            while (k < Lines.size() && OffsetOf(Lines[k]) != L)
                ++k;
            const std::string Label = "LABEL Label" + L;
            if (k < Lines.size() && (k == 0 || Lines[k - 1] != Label)) {
                Insert(k, Label);
                if (k <= i)
                    ++i;
            }
        }
    }

    // Pass 3, else-parts: a jump that ends a block becomes the ELSE of that
    // block only where its label line stands ahead in its own handler,
    // before its target.
    void Pass3() {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            if (!BeginsWith(TextOf(Lines[i]), "GOTO") || i + 1 >= Lines.size() ||
                !BeginsWith(TextOf(Lines[i + 1]), "ENDIF"))
                continue;
            const std::string N = Lines[i].substr(OffsetOf(Lines[i]).size() + 7);
            const std::string L = BeginsWith(N, "Label") ? N.substr(5) : "";
            const std::string Label = "LABEL " + N;
            std::size_t j = i;
            while (j < Lines.size() && !Ends[j] && Lines[j] != Label)
                ++j;
            if (L.empty() || j + 1 >= Lines.size() || Lines[j] != Label ||
                OffsetOf(Lines[j + 1]) != L)
                continue;
            Lines[i] = "";
            Lines[i + 1] = OffsetOf(Lines[i + 1]) + ": ELSE";
            Insert(j, "ENDIF");
        }
    }
};

// Pass 4, prefixes: a statement line, an ENDIF or ELSE line with its offset
// and the stub of a joined hit test lose their offset, colon and blank.
inline void Pass4(Listing& Lines) {
    for (std::string& Line : Lines) {
        const std::string Offset = OffsetOf(Line);
        if (!Offset.empty())
            Line = Line.size() > Offset.size() + 2 ? Line.substr(Offset.size() + 2) : "";
    }
}

// Pass 5, labels that no jump names go, and so do UNKNOWN COMMAND lines.
inline void Pass5(Listing& Lines) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (BeginsWith(Lines[i], "LABEL")) {
            const std::string N = TextOf(Lines[i]);
            bool Named = false;
            for (std::size_t k = 0; k < Lines.size() && !Named; ++k)
                Named = k != i && !BeginsWith(Lines[k], "LABEL") && EndsWith(Lines[k], "GOTO " + N);
            if (!Named)
                Lines[i] = "";
        }
        if (Lines[i] == "UNKNOWN COMMAND")
            Lines[i] = "";
    }
}

// Pass 6, empty lines.
inline void Pass6(Listing& Lines) {
    for (std::size_t i = 0; i < Lines.size();) {
        if (Lines[i].empty())
            Lines.erase(Lines.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

// Pass 7, balancing. A label line closes no block: the ENDIF lines that
// directly follow a run of label lines move before the run, and lines that
// open no block count for nothing.
inline void Pass7(Listing& Lines) {
    std::size_t d = 0;
    for (std::size_t i = 0; i < Lines.size();) {
        if (BeginsWith(Lines[i], "LABEL")) {
            std::size_t j = i;
            while (j < Lines.size() && BeginsWith(Lines[j], "LABEL"))
                ++j;
            if (j < Lines.size() && BeginsWith(Lines[j], "ENDIF")) {
                std::string EndIf = Lines[j];
                Lines.erase(Lines.begin() + static_cast<long>(j));
                Lines.insert(Lines.begin() + static_cast<long>(i), EndIf);
                continue;
            }
        }
        if (Lines[i] == "DEFINE TYPE")
            d = 0;
        if (BeginsWith(Lines[i], "IF ") && !OpensNoBlock(Lines[i]))
            ++d;
        if (BeginsWith(Lines[i], "ENDIF")) {
            if (d > 0) {
                --d;
            } else {
                Lines.erase(Lines.begin() + static_cast<long>(i));
                continue;
            }
        }
        if (BeginsWith(Lines[i], "DEFINE") || BeginsWith(Lines[i], "-") || i + 1 == Lines.size()) {
            for (std::size_t k = 0; k < d; ++k)
                Lines.insert(Lines.begin() + static_cast<long>(i), "ENDIF");
            i += d;
            d = 0;
        }
        ++i;
    }
}

// Pass 8, indentation and spacing. A label line stands at the margin but
// leaves the indent of the lines after it alone, and a line that opens no
// block indents nothing after it.
inline void Pass8(Listing& Lines) {
    long w = 2;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string& Line = Lines[i];
        if (BeginsWith(Line, "DEFINE") || BeginsWith(Line, "NAME") || BeginsWith(Line, "Author") ||
            BeginsWith(Line, "-")) {
            w = 2;
        } else if (!BeginsWith(Line, "LABEL")) {
            const bool Opens = !OpensNoBlock(Line);
            if (Contains(Line, "ENDIF"))
                w -= 2;
            if (w > 0)
                Line =
                    std::string(static_cast<std::size_t>(Contains(Line, "ELSE") ? w - 2 : w), ' ') +
                    Line;
            if (Opens && Contains(Line, "IF "))
                w += 2;
        }
        if (BeginsWith(Lines[i], "DEFINE") || BeginsWith(Lines[i], "LABEL")) {
            Lines.insert(Lines.begin() + static_cast<long>(i), "");
            ++i;
        }
    }
}

inline void RebuildBlocks(Listing& Lines) {
    Rebuild R(Lines);
    R.Pass1();
    R.Pass2();
    R.Pass3();
}

inline void LayOutListing(Listing& Lines) {
    Pass4(Lines);
    Pass5(Lines);
    Pass6(Lines);
    Pass7(Lines);
    Pass8(Lines);
}

inline void TidyListing(Listing& Lines) {
    RebuildBlocks(Lines);
    LayOutListing(Lines);
}

} // namespace vo::oracle

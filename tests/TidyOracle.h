// Straightforward readings of the eight tidy passes, kept for the tests as
// references. Every pass works on the list in place, reads its length afresh
// at each step and finds the lines it needs by scanning. Slow on purpose:
// nothing here is indexed.
//
// Two readings: the passes as first laid down (namespace oracle), and the
// passes with the mends that keep the control flow (namespace
// oracle::mended), which the fast tidy step must match line for line. Where
// the first reading already keeps the control flow, the two give the same
// lines.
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

// An empty Y is found nowhere.
inline bool Contains(const std::string& X, std::string_view Y) {
    return !Y.empty() && X.find(Y) != std::string::npos;
}

inline std::string FirstFour(const std::string& Line) {
    return Line.substr(0, 4);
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

inline void CloseIfBlock(Listing& Lines, std::size_t i) {
    const std::string L = LabelText(Lines[i]);
    Replace(Lines[i], " GOTO 0x" + L, "");
    std::size_t j = i + 1;
    while (j < Lines.size() && FirstFour(Lines[j]) != L)
        ++j;
    Lines.insert(Lines.begin() + static_cast<long>(j), L + ": ENDIF");
}

inline void Pass1(Listing& Lines) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (BeginsWith(TextOf(Lines[i]), "IF NOT") && Contains(Lines[i], "GOTO")) {
            Replace(Lines[i], " NOT", "");
            CloseIfBlock(Lines, i);
        } else if (BeginsWith(TextOf(Lines[i]), "IF ") && Contains(Lines[i], "GOTO")) {
            Replace(Lines[i], "IF ", "IF NOT ");
            CloseIfBlock(Lines, i);
        }
        if (i >= 1 && TextOf(Lines[i - 1]) == "IF HITBY" &&
            BeginsWith(TextOf(Lines[i]), "IF CONTENTS")) {
            Replace(Lines[i], "CONTENTS", "HITBY");
            Lines[i - 1] = "";
        }
    }
}

// Insert(k, Line) puts a line in at index k.
template <class Inserter> void Pass2(Listing& Lines, Inserter&& Insert) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (!Contains(Lines[i], "GOTO"))
            continue;
        const std::string L = LabelText(Lines[i]);
        Replace(Lines[i], "0x" + L, "Label" + L);
        std::size_t k = 0;
        while (k < Lines.size() && FirstFour(Lines[k]) != L)
            ++k;
        const std::string Label = "LABEL Label" + L;
        if (k == 0 || Lines[k - 1] != Label) {
            Insert(k, Label);
            if (k <= i)
                ++i;
        }
    }
}

inline void Pass2(Listing& Lines) {
    Pass2(Lines, [&Lines](std::size_t k, const std::string& Line) {
        Lines.insert(Lines.begin() + static_cast<long>(k), Line);
    });
}

// A jump that ends a block becomes the ELSE of that block, but only where its
// label line stands further down; a jump back keeps its place in the block.
inline void Pass3(Listing& Lines) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (!BeginsWith(TextOf(Lines[i]), "GOTO") || i + 1 >= Lines.size() ||
            !BeginsWith(TextOf(Lines[i + 1]), "ENDIF"))
            continue;
        const std::string N = Lines[i].size() > 11 ? Lines[i].substr(11) : "";
        const std::string Label = "LABEL " + N;
        bool Ahead = false;
        for (std::size_t j = i + 1; j < Lines.size() && !Ahead; ++j)
            Ahead = Lines[j] == Label;
        if (!Ahead)
            continue;
        Lines[i] = "";
        Lines[i + 1] = FirstFour(Lines[i + 1]) + ": ELSE";
        for (std::size_t j = i; j < Lines.size(); ++j) {
            if (Lines[j] == Label) {
                Lines.insert(Lines.begin() + static_cast<long>(j), "ENDIF");
                break;
            }
        }
    }
}

inline void Pass4(Listing& Lines) {
    for (std::string& Line : Lines)
        if (Line.size() > 4 && Line[4] == ':')
            Line = TextOf(Line);
}

inline void Pass5(Listing& Lines) {
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (BeginsWith(Lines[i], "LABEL")) {
            const std::string N = TextOf(Lines[i]);
            Lines[i] = "";
            bool Named = false;
            for (std::size_t k = 0; k < Lines.size() && !Named; ++k)
                Named = Contains(Lines[k], N);
            if (Named)
                Lines[i] = "LABEL " + N;
        }
        if (Lines[i] == "UNKNOWN COMMAND")
            Lines[i] = "";
    }
}

inline void Pass6(Listing& Lines) {
    for (std::size_t i = 0; i < Lines.size();) {
        if (Lines[i].empty())
            Lines.erase(Lines.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

// A conditional line that keeps its jump, or the bare first half of a hit
// test: under the mended reading neither opens a block.
inline bool OpensNoBlock(const std::string& Line) {
    return Line == "IF HITBY" || (BeginsWith(Line, "IF ") && Contains(Line, "GOTO"));
}

// Mended, a label line closes no block: the ENDIF lines that directly follow
// a run of label lines move before the run, and lines that open no block
// count for nothing.
inline void Pass7(Listing& Lines, bool Mended = false) {
    std::size_t d = 0;
    for (std::size_t i = 0; i < Lines.size();) {
        if (Mended && BeginsWith(Lines[i], "LABEL")) {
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
        if (BeginsWith(Lines[i], "IF ") && !(Mended && OpensNoBlock(Lines[i])))
            ++d;
        if (BeginsWith(Lines[i], "ENDIF")) {
            if (d > 0) {
                --d;
            } else {
                Lines.erase(Lines.begin() + static_cast<long>(i));
                continue;
            }
        }
        if (BeginsWith(Lines[i], "DEFINE") || (!Mended && BeginsWith(Lines[i], "LABEL")) ||
            BeginsWith(Lines[i], "-") || i + 1 == Lines.size()) {
            for (std::size_t k = 0; k < d; ++k)
                Lines.insert(Lines.begin() + static_cast<long>(i), "ENDIF");
            i += d;
            d = 0;
        }
        ++i;
    }
}

// Mended, a label line stands at the margin but leaves the indent of the
// lines after it alone, and a line that opens no block indents nothing after
// it.
inline void Pass8(Listing& Lines, bool Mended = false) {
    long w = 2;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string& Line = Lines[i];
        if (BeginsWith(Line, "DEFINE") || BeginsWith(Line, "NAME") || BeginsWith(Line, "Author") ||
            BeginsWith(Line, "-") || (!Mended && BeginsWith(Line, "LABEL"))) {
            w = 2;
        } else if (!BeginsWith(Line, "LABEL")) {
            const bool Opens = !(Mended && OpensNoBlock(Line));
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
    Pass1(Lines);
    Pass2(Lines);
    Pass3(Lines);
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

// ---------------------------------------------------------------------------
// The passes with the mends.

namespace mended {

inline bool EndsHandler(const std::string& Line) {
    return BeginsWith(Line, "DEFINE") || BeginsWith(Line, "-");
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

    // The first line after i whose first four characters equal L, before the
    // end of i's handler; none past it.
    std::size_t TargetAhead(std::size_t i, const std::string& L) const {
        for (std::size_t j = i + 1; j < Lines.size() && !Ends[j]; ++j)
            if (FirstFour(Lines[j]) == L)
                return j;
        return Lines.size();
    }

    // A conditional jump to a statement ahead in its own handler opens a
    // block; any other keeps its jump, as does one with no target digits. The hit-test join leaves
    // the IF HITBY line's offset in place (a line that is nothing but the offset and a colon, which
    // pass 4 empties), so that a jump to the hit test lands before the joined condition.
    void Pass1() {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const bool Jumps = Contains(Lines[i], "GOTO");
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
                Lines[i - 1] = FirstFour(Lines[i - 1]) + ":";
            }
        }
    }

    void Pass2() {
        oracle::Pass2(Lines, [this](std::size_t k, const std::string& Line) { Insert(k, Line); });
    }

    // A jump that ends a block becomes the ELSE of that block only where its
    // label line stands ahead in its own handler, before its target.
    void Pass3() {
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            if (!BeginsWith(TextOf(Lines[i]), "GOTO") || i + 1 >= Lines.size() ||
                !BeginsWith(TextOf(Lines[i + 1]), "ENDIF"))
                continue;
            const std::string N = Lines[i].size() > 11 ? Lines[i].substr(11) : "";
            const std::string L = BeginsWith(N, "Label") ? N.substr(5) : "";
            const std::string Label = "LABEL " + N;
            std::size_t j = i;
            while (j < Lines.size() && !Ends[j] && Lines[j] != Label)
                ++j;
            if (L.empty() || j + 1 >= Lines.size() || Lines[j] != Label ||
                FirstFour(Lines[j + 1]) != L)
                continue;
            Lines[i] = "";
            Lines[i + 1] = FirstFour(Lines[i + 1]) + ": ELSE";
            Insert(j, "ENDIF");
        }
    }
};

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
    oracle::Pass7(Lines, true);
    oracle::Pass8(Lines, true);
}

inline void TidyListing(Listing& Lines) {
    RebuildBlocks(Lines);
    LayOutListing(Lines);
}

} // namespace mended

} // namespace vo::oracle

// A straightforward reading of the eight tidy passes, kept for the tests as
// the reference that the fast tidy step must match line for line. Every pass
// works on the list in place, reads its length afresh at each step and finds
// the lines it needs by scanning. Slow on purpose: nothing here is indexed.
#pragma once

#include "common/VOTypes.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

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

inline void Pass2(Listing& Lines) {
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
            Lines.insert(Lines.begin() + static_cast<long>(k), Label);
            if (k <= i)
                ++i;
        }
    }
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

inline void Pass7(Listing& Lines) {
    std::size_t d = 0;
    for (std::size_t i = 0; i < Lines.size();) {
        if (Lines[i] == "DEFINE TYPE")
            d = 0;
        if (BeginsWith(Lines[i], "IF "))
            ++d;
        if (BeginsWith(Lines[i], "ENDIF")) {
            if (d > 0) {
                --d;
            } else {
                Lines.erase(Lines.begin() + static_cast<long>(i));
                continue;
            }
        }
        if (BeginsWith(Lines[i], "DEFINE") || BeginsWith(Lines[i], "LABEL") ||
            BeginsWith(Lines[i], "-") || i + 1 == Lines.size()) {
            for (std::size_t k = 0; k < d; ++k)
                Lines.insert(Lines.begin() + static_cast<long>(i), "ENDIF");
            i += d;
            d = 0;
        }
        ++i;
    }
}

inline void Pass8(Listing& Lines) {
    long w = 2;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string& Line = Lines[i];
        if (BeginsWith(Line, "DEFINE") || BeginsWith(Line, "NAME") || BeginsWith(Line, "Author") ||
            BeginsWith(Line, "LABEL") || BeginsWith(Line, "-")) {
            w = 2;
        } else {
            if (Contains(Line, "ENDIF"))
                w -= 2;
            if (w > 0)
                Line =
                    std::string(static_cast<std::size_t>(Contains(Line, "ELSE") ? w - 2 : w), ' ') +
                    Line;
            if (Contains(Line, "IF "))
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

inline void TidyListing(Listing& Lines) {
    RebuildBlocks(Lines);
    Pass4(Lines);
    Pass5(Lines);
    Pass6(Lines);
    Pass7(Lines);
    Pass8(Lines);
}

} // namespace vo::oracle

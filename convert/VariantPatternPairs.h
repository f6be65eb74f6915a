// The instruction sequences that differ between the two machine variants, or
// that the converter must step over whole. Internal to the converter; exposed
// for its tests.
#pragma once

#include <array>
#include <string_view>

namespace vo::convert {

// One sequence in its base-variant and its e-variant form. A form is a text of
// two-character items, one per byte: two upper-case hexadecimal digits fix the
// byte, "##" matches any byte and is never written. Both forms have the same
// length and "##" at the same places.
struct VariantPatternPair {
    std::string_view Base;
    std::string_view E;
};

// Rows 0 to 37 call or jump to a resident kit routine whose address differs
// between the variants; from row 38 on the two forms are identical, so a match
// only makes the walk step over the sequence's operand bytes. The comment names
// the statement each sequence compiles from.
inline constexpr std::array<VariantPatternPair, 60> VariantPatternPairs{{
    {"A9##8533A9##853420431DB0##", "A9##8533A9##853420E01CB0##"}, // CHANCE
    {"A9##8533A9##853420431D90##", "A9##8533A9##853420E01C90##"}, // CHANCE
    {"A2##A0##208219", "A2##A0##209E19"},                         // CHANGE
    {"A2##A0##4C8219", "A2##A0##4C9E19"},                         // CHANGE
    {"A0##A9##20EB19", "A0##A9##20071A"},                         // CREATE
    {"A0##A9##20541A", "A0##A9##20701A"},                         // CREATE
    {"A0##A9##4CEB19", "A0##A9##4C071A"},                         // CREATE
    {"A0##A9##4C541A", "A0##A9##4C701A"},                         // CREATE
    {"A0##A51D20EB19", "A0##A51D20071A"},                         // CREATE
    {"A0##A51D4CEB19", "A0##A51D4C071A"},                         // CREATE
    {"A9##20131C", "A9##20221C"},                                 // EFFECT
    {"A9##4C131C", "A9##4C221C"},                                 // EFFECT
    {"A9##20AE19", "A9##20CA19"},                                 // MOVE
    {"A9##4CAE19", "A9##4CCA19"},                                 // MOVE
    {"A9##20371B", "A9##20511B"},                                 // SCORE
    {"A9##4C371B", "A9##4C511B"},                                 // SCORE
    {"A9##201D1C", "A9##202C1C"},                                 // SOUND
    {"A9##4C1D1C", "A9##4C2C1C"},                                 // SOUND
    {"20A51890##", "203F1990##"},                                 // EASTOF
    {"20A518B0##", "203F19B0##"},                                 // EASTOF
    {"20B31890##", "204C1990##"},                                 // NORTHOF
    {"20B318B0##", "204C19B0##"},                                 // NORTHOF
    {"20BD1890##", "20551990##"},                                 // SOUTHOF
    {"20BD18B0##", "205519B0##"},                                 // SOUTHOF
    {"209B1890##", "20361990##"},                                 // WESTOF
    {"209B18B0##", "203619B0##"},                                 // WESTOF
    {"20EA17", "208518"},                                         // LOOK(F)
    {"20EE17", "208918"},                                         // LOOK(R)
    {"20F217", "208D18"},                                         // LOOK(B)
    {"20F617", "209118"},                                         // LOOK(L)
    {"200C18", "20A718"},                                         // LOOK(NW)
    {"201818", "20B318"},                                         // LOOK(NE)
    {"202618", "20C118"},                                         // LOOK(SW)
    {"203418", "20CF18"},                                         // LOOK(SE)
    {"204418", "20DF18"},                                         // LOOK(W)
    {"205018", "20EB18"},                                         // LOOK(E)
    {"205A18", "20F518"},                                         // LOOK(S)
    {"206418", "20FF18"},                                         // LOOK(N)
    {"B15849409158", "B15849409158"},                             // FLIP
    {"A50E29##D0##", "A50E29##D0##"},                             // EVENT
    {"A50E29##F0##", "A50E29##F0##"},                             // EVENT
    {"B1582940D0##", "B1582940D0##"},                             // STATE
    {"B1582940F0##", "B1582940F0##"},                             // STATE
    {"B15829BF9158", "B15829BF9158"},                             // STATE
    {"B15809409158", "B15809409158"},                             // STATE
    {"A56429##D0##", "A56429##D0##"},                             // UserFlag
    {"A56429##F0##", "A56429##F0##"},                             // UserFlag
    {"C9##D0##", "C9##D0##"},                                     // CONTENTS
    {"C9##F0##", "C9##F0##"},                                     // CONTENTS
    {"A9##8569", "A9##8569"},                                     // FLASH
    {"A949D0##", "A949D0##"},                                     // HITBY
    {"A949F0##", "A949F0##"},                                     // HITBY
    {"A549D0##", "A549D0##"},                                     // HITBY
    {"A549F0##", "A549F0##"},                                     // HITBY
    {"B15810##", "B15810##"},                                     // MOVING
    {"B15830##", "B15830##"},                                     // MOVING
    {"A56410##", "A56410##"},                                     // UserFlag7
    {"A56430##", "A56430##"},                                     // UserFlag7
    // The KEY test calls the same resident routine in both variants; without
    // these rows its call would be taken for an in-file JSR and moved.
    {"20CB18D0##", "20CB18D0##"}, // KEY
    {"20CB18F0##", "20CB18F0##"}, // KEY
}};

} // namespace vo::convert

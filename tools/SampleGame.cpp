// The sample game: one description of a small game, written with the kit
// assembler for either variant.
#include "tools/SampleGame.h"

#include "tools/KitAssembler.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vo::tools {

namespace {

// Character 0, the player: steered by the keys, scores when hit.
void Player(Assembler& A) {
    A.Flags(0, 0xC4, 0x80, 0x01); // One, Vardek, Animate; Solid; UserFlag0
    A.Action(0);
    const Label Again = A.NewLabel();
    A.Mark(Again);
    A.If(EastOf(A), [&] { Move(A, WestDir); });
    A.IfElse(
        NorthOf(A), [&] { LookAt(A, Look::N); }, [&] { LookAt(A, Look::S); });
    A.If(Key(A), [&] {
        Score(A, 10);
        Sound(A, 2);
    });
    A.If(SouthOf(A), [&] { Move(A, Forward); });
    A.If(WestOf(A), [&] { Move(A, East); });
    A.GotoIf(Chance(A, 0x1000), Again);
    End(A);

    A.Hits(0);
    A.If(HitBy(5), [&] {
        KillVardek(A);
        Effect(A, 3);
    });
    Flash(A, Red);
    End(A);
}

// Character 1, a guard that walks while it moves and changes when it stops.
void Guard(Assembler& A) {
    A.Flags(1, 0x90, 0x41, 0x84); // Four, Animate; Transport, Deadly; UserFlag2, UserFlag7
    A.Action(1);
    const Label Top = A.NewLabel();
    A.Mark(Top);
    A.IfElse(
        Moving(),
        [&] {
            LookAt(A, Look::F);
            LookAt(A, Look::R);
        },
        [&] { Change(A, 1, 2); });
    A.If(Event(3), [&] { Flip(A); });
    A.If(StateIs(0), [&] { SetState(A, 1); });
    A.If(StateIs(1), [&] { SetState(A, 0); });
    A.If(UserFlag(2), [&] { Create(A, 4, West); });
    A.If(UserFlag(7), [&] { CreateContents(A, NorthEast); });
    A.GotoIf(Key(A), Top);
    End(A);

    A.Hits(1);
    A.If(Contents(3), [&] {
        Create(A, 6, Here, CreateAtRoutine);
        Score(A, 50);
    });
    End(A);
}

// Character 2 only reacts to being hit.
void Target(Assembler& A) {
    A.Flags(2, 0x08, 0x02, 0x00); // Two; Squash
    A.Hits(2);
    A.If(HitBy(0), [&] { Effect(A, 1); });
    const Label Quiet = A.NewLabel();
    A.GotoIf(Moving(), Quiet);
    Flash(A, Yellow);
    A.Mark(Quiet);
    Sound(A, 4, Jmp);
}

// Character 3 is scenery: flags, no code.
void Wall(Assembler& A) {
    A.Flags(3, 0x00, 0x88, 0x40); // Under, Solid; UserFlag6
}

// Character 4, a generator of contents that looks around.
void Spawner(Assembler& A) {
    A.Flags(4, 0x04, 0x04, 0x00); // One; Cycle
    A.Action(4);
    const Label Done = A.NewLabel();
    A.If(Chance(A, 0x0400), [&] { CreateContents(A, Here); });
    A.GotoIf(UserFlag(7), Done);
    A.GotoIf(Event(0), Done);
    LookAt(A, Look::B);
    LookAt(A, Look::L);
    LookAt(A, Look::NW);
    LookAt(A, Look::NE);
    LookAt(A, Look::SW);
    LookAt(A, Look::SE);
    LookAt(A, Look::W);
    LookAt(A, Look::E);
    Move(A, Back);
    A.Mark(Done);
    End(A);

    A.Hits(4);
    KillVardek(A);
    Change(A, 4, 3, Jmp);
}

// Character 5 throws things while it moves.
void Thrower(Assembler& A) {
    A.Flags(5, 0x80, 0x30, 0x08); // Animate; VPush, HPush; UserFlag3
    A.Action(5);
    const Label Still = A.NewLabel();
    A.GotoIf(HitBy(0), Still);
    A.If(Contents(7), [&] { Effect(A, 7); });
    A.GotoIf(UserFlag(3), Still);
    Score(A, 100, Jsr);
    Flash(A, Cyan);
    A.Mark(Still);
    A.If(Chance(A, 0x4000), [&] { Move(A, Right); });
    Create(A, 7, SouthEast, CreateAtRoutine, Jmp);

    A.Hits(5);
    Effect(A, 9, Jmp);
}

// Character 6 has a single sound.
void Bell(Assembler& A) {
    A.Flags(6, 0x00, 0x00, 0x00);
    A.Action(6);
    Sound(A, 1);
    End(A);
}

} // namespace

VOByteArray MakeSampleGame(std::uint8_t Variant) {
    Assembler A(Variant);
    A.Author("Sample Author");
    Player(A);
    Guard(A);
    Target(A);
    Wall(A);
    Spawner(A);
    Thrower(A);
    Bell(A);
    return A.Finish();
}

} // namespace vo::tools

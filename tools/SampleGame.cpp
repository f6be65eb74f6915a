// The sample game: a tiny assembler for the kit's compiled statement forms
// and one description of the game written with it.
#include "tools/SampleGame.h"

#include "objects/ObjectFile.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vo::tools {

namespace {

// A resident routine of the kit, at its address in each variant.
struct Routine {
    std::uint16_t Base;
    std::uint16_t E;
};

constexpr Routine ChanceRoutine{0x1D43, 0x1CE0};
constexpr Routine ChangeRoutine{0x1982, 0x199E};
constexpr Routine CreateRoutine{0x19EB, 0x1A07};
constexpr Routine CreateAtRoutine{0x1A54, 0x1A70};
constexpr Routine EffectRoutine{0x1C13, 0x1C22};
constexpr Routine MoveRoutine{0x19AE, 0x19CA};
constexpr Routine ScoreRoutine{0x1B37, 0x1B51};
constexpr Routine SoundRoutine{0x1C1D, 0x1C2C};
constexpr Routine EastOfRoutine{0x18A5, 0x193F};
constexpr Routine NorthOfRoutine{0x18B3, 0x194C};
constexpr Routine SouthOfRoutine{0x18BD, 0x1955};
constexpr Routine WestOfRoutine{0x189B, 0x1936};
constexpr Routine KeyRoutine{0x18CB, 0x18CB};

enum class Look : std::uint8_t { F, R, B, L, NW, NE, SW, SE, W, E, S, N };
constexpr std::array<Routine, 12> LookRoutines{{
    {0x17EA, 0x1885},
    {0x17EE, 0x1889},
    {0x17F2, 0x188D},
    {0x17F6, 0x1891},
    {0x180C, 0x18A7},
    {0x1818, 0x18B3},
    {0x1826, 0x18C1},
    {0x1834, 0x18CF},
    {0x1844, 0x18DF},
    {0x1850, 0x18EB},
    {0x185A, 0x18F5},
    {0x1864, 0x18FF},
}};

constexpr std::uint8_t Jsr = 0x20, Jmp = 0x4C, Bne = 0xD0, Beq = 0xF0, Bcc = 0x90, Bcs = 0xB0,
                       Bpl = 0x10, Bmi = 0x30;

// Positions of CREATE.
constexpr std::uint8_t Here = 0x42, West = 0x41, NorthEast = 0x23, SouthEast = 0x63;

// Directions of MOVE.
constexpr std::uint8_t East = 0, WestDir = 2, Forward = 4, Right = 5, Back = 6;

constexpr std::uint8_t Red = 1, Yellow = 3, Cyan = 6;

// A test that sets the processor flags, and the branches taken when it holds
// and when it does not.
struct Condition {
    std::vector<std::uint8_t> Bytes;
    std::uint8_t WhenTrue;
    std::uint8_t WhenFalse;
};

using Label = std::size_t;

class Assembler {
  public:
    explicit Assembler(std::uint8_t Variant)
        : Variant(Variant), Base(LoadBase(Variant)), Data(ObjectHeaderSize, 0) {}

    void Author(std::string_view Name) {
        for (std::size_t i = 0; i < AuthorFieldSize; ++i)
            Data[i] = i < Name.size() ? static_cast<std::uint8_t>(Name[i])
                                      : (i == Name.size() ? 13 : ' ');
    }
    void Flags(int c, std::uint8_t First, std::uint8_t Second, std::uint8_t User) {
        Data[FirstTypeFlagTable + static_cast<std::size_t>(c)] = First;
        Data[SecondTypeFlagTable + static_cast<std::size_t>(c)] = Second;
        Data[UserFlagTable + static_cast<std::size_t>(c)] = User;
    }
    void Action(int c) { SetHandlerAddress(Data, HandlerTable::Action, c, AddressOf(Data.size())); }
    void Hits(int c) { SetHandlerAddress(Data, HandlerTable::Hits, c, AddressOf(Data.size())); }

    Label NewLabel() {
        Labels.push_back(Unplaced);
        return Labels.size() - 1;
    }
    void Mark(Label L) { Labels[L] = Data.size(); }

    void Emit(std::initializer_list<std::uint8_t> Bytes) { Data.insert(Data.end(), Bytes); }
    void Call(std::uint8_t Opcode, Routine R) {
        const std::uint16_t Address = Variant == BaseVariant ? R.Base : R.E;
        Emit({Opcode, static_cast<std::uint8_t>(Address & 0xFF),
              static_cast<std::uint8_t>(Address >> 8)});
    }
    void Branch(std::uint8_t Opcode, Label To) {
        Emit({Opcode, 0});
        Fixups.push_back({Data.size() - 1, To, false});
    }
    void Goto(Label To) {
        Emit({Jmp, 0, 0});
        Fixups.push_back({Data.size() - 2, To, true});
    }

    // IF condition ... ENDIF: the test jumps over the block when it fails.
    void If(const Condition& Test, const std::function<void()>& Then) {
        const Label End = NewLabel();
        Data.insert(Data.end(), Test.Bytes.begin(), Test.Bytes.end());
        Branch(Test.WhenFalse, End);
        Then();
        Mark(End);
    }
    // IF condition ... ELSE ... ENDIF.
    void IfElse(const Condition& Test, const std::function<void()>& Then,
                const std::function<void()>& Else) {
        const Label ElsePart = NewLabel();
        const Label End = NewLabel();
        Data.insert(Data.end(), Test.Bytes.begin(), Test.Bytes.end());
        Branch(Test.WhenFalse, ElsePart);
        Then();
        Goto(End);
        Mark(ElsePart);
        Else();
        Mark(End);
    }
    // IF condition GOTO label.
    void GotoIf(const Condition& Test, Label To) {
        Data.insert(Data.end(), Test.Bytes.begin(), Test.Bytes.end());
        Branch(Test.WhenTrue, To);
    }

    VOByteArray Finish() {
        for (const Fixup& F : Fixups) {
            const std::size_t Target = Labels.at(F.To);
            if (Target == Unplaced)
                throw std::logic_error("sample game: a label was never placed");
            if (F.Absolute) {
                const std::uint16_t Address = AddressOf(Target);
                Data[F.At] = static_cast<std::uint8_t>(Address & 0xFF);
                Data[F.At + 1] = static_cast<std::uint8_t>(Address >> 8);
            } else {
                const auto Distance =
                    static_cast<std::ptrdiff_t>(Target) - static_cast<std::ptrdiff_t>(F.At + 1);
                if (Distance < -128 || Distance > 127)
                    throw std::logic_error("sample game: branch out of reach");
                Data[F.At] = static_cast<std::uint8_t>(Distance & 0xFF);
            }
        }
        return Data;
    }

    std::uint8_t Variant;

  private:
    static constexpr std::size_t Unplaced = static_cast<std::size_t>(-1);
    struct Fixup {
        std::size_t At;
        Label To;
        bool Absolute;
    };

    std::uint16_t AddressOf(std::size_t Offset) const {
        return static_cast<std::uint16_t>(Base + Offset);
    }

    std::uint16_t Base;
    VOByteArray Data;
    std::vector<std::size_t> Labels;
    std::vector<Fixup> Fixups;
};

// The routine's two address bytes in the assembler's variant.
std::array<std::uint8_t, 2> Operand(const Assembler& A, Routine R) {
    const std::uint16_t Address = A.Variant == BaseVariant ? R.Base : R.E;
    return {static_cast<std::uint8_t>(Address & 0xFF), static_cast<std::uint8_t>(Address >> 8)};
}

Condition RoutineTest(const Assembler& A, Routine R, std::uint8_t WhenTrue,
                      std::uint8_t WhenFalse) {
    const auto Address = Operand(A, R);
    return {{Jsr, Address[0], Address[1]}, WhenTrue, WhenFalse};
}

// CHANCE(v / 32768): carry set means the chance failed.
Condition Chance(const Assembler& A, std::uint16_t Value) {
    const auto Address = Operand(A, ChanceRoutine);
    return {{0xA9, static_cast<std::uint8_t>(Value & 0xFF), 0x85, 0x33, 0xA9,
             static_cast<std::uint8_t>(Value >> 8), 0x85, 0x34, Jsr, Address[0], Address[1]},
            Bcc,
            Bcs};
}
Condition EastOf(const Assembler& A) {
    return RoutineTest(A, EastOfRoutine, Bcs, Bcc);
}
Condition NorthOf(const Assembler& A) {
    return RoutineTest(A, NorthOfRoutine, Bcs, Bcc);
}
Condition SouthOf(const Assembler& A) {
    return RoutineTest(A, SouthOfRoutine, Bcs, Bcc);
}
Condition WestOf(const Assembler& A) {
    return RoutineTest(A, WestOfRoutine, Bcs, Bcc);
}
Condition Key(const Assembler& A) {
    return RoutineTest(A, KeyRoutine, Beq, Bne);
}
Condition Event(int Bit) {
    return {{0xA5, 0x0E, 0x29, static_cast<std::uint8_t>((2 << Bit) - 1)}, Beq, Bne};
}
Condition StateIs(int Value) {
    return {{0xB1, 0x58, 0x29, 0x40}, Value == 0 ? Beq : Bne, Value == 0 ? Bne : Beq};
}
Condition UserFlag(int Bit) {
    if (Bit == 7)
        return {{0xA5, 0x64}, Bmi, Bpl};
    return {{0xA5, 0x64, 0x29, static_cast<std::uint8_t>(1 << Bit)}, Bne, Beq};
}
Condition Contents(std::uint8_t Character) {
    return {{0xA5, 0x1D, 0xC9, Character}, Beq, Bne};
}
Condition HitBy(std::uint8_t Character) {
    if (Character == 0)
        return {{0xA5, 0x49}, Beq, Bne};
    return {{0xA5, 0x49, 0xC9, Character}, Beq, Bne};
}
Condition Moving() {
    return {{0xB1, 0x58}, Bmi, Bpl};
}

// Statements; Opcode Jmp makes the tail form that ends a handler.
void Change(Assembler& A, std::uint8_t From, std::uint8_t To, std::uint8_t Opcode = Jsr) {
    A.Emit({0xA2, From, 0xA0, To});
    A.Call(Opcode, ChangeRoutine);
}
void Create(Assembler& A, std::uint8_t Character, std::uint8_t Position, Routine R = CreateRoutine,
            std::uint8_t Opcode = Jsr) {
    A.Emit({0xA0, Position, 0xA9, Character});
    A.Call(Opcode, R);
}
void CreateContents(Assembler& A, std::uint8_t Position, std::uint8_t Opcode = Jsr) {
    A.Emit({0xA0, Position, 0xA5, 0x1D});
    A.Call(Opcode, CreateRoutine);
}
void WithValue(Assembler& A, Routine R, std::uint8_t Value, std::uint8_t Opcode) {
    A.Emit({0xA9, Value});
    A.Call(Opcode, R);
}
void Effect(Assembler& A, std::uint8_t N, std::uint8_t Opcode = Jsr) {
    WithValue(A, EffectRoutine, N, Opcode);
}
void Move(Assembler& A, std::uint8_t Direction, std::uint8_t Opcode = Jsr) {
    WithValue(A, MoveRoutine, Direction, Opcode);
}
void Score(Assembler& A, std::uint8_t N, std::uint8_t Opcode = Jsr) {
    WithValue(A, ScoreRoutine, N, Opcode);
}
void Sound(Assembler& A, std::uint8_t N, std::uint8_t Opcode = Jsr) {
    WithValue(A, SoundRoutine, N, Opcode);
}
void LookAt(Assembler& A, Look Direction) {
    A.Call(Jsr, LookRoutines[static_cast<std::size_t>(Direction)]);
}
void Flash(Assembler& A, std::uint8_t Colour) {
    A.Emit({0xA9, Colour, 0x85, 0x69});
}
void Flip(Assembler& A) {
    A.Emit({0xB1, 0x58, 0x49, 0x40, 0x91, 0x58});
}
void SetState(Assembler& A, int Value) {
    if (Value == 0)
        A.Emit({0xB1, 0x58, 0x29, 0xBF, 0x91, 0x58});
    else
        A.Emit({0xB1, 0x58, 0x09, 0x40, 0x91, 0x58});
}
void KillVardek(Assembler& A) {
    A.Emit({0xE6, 0x10});
}
void End(Assembler& A) {
    A.Emit({0x60});
}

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

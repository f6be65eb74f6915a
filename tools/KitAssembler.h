// A tiny assembler for the kit's compiled statement forms: the resident
// routines of both variants, the tests that set the processor flags, the
// statements, and the block forms (IF, IF ... ELSE, IF ... GOTO) as the kit
// compiles them. The sample game and the generated games are written with it.
#pragma once

#include "common/VOTypes.h"
#include "objects/ObjectFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vo::tools {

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

// The order must match LookRoutines, which LookAt indexes with the enum's value: NW is 4 and picks
// 0x180C or 0x18A7.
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

// Processor opcodes. The branches come in opposite pairs on one flag: Bne and Beq, Bcc and Bcs,
// Bpl and Bmi.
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
    // The test's code without its branch; the caller adds WhenTrue or WhenFalse, which must be
    // opposites on the flag the code leaves.
    std::vector<std::uint8_t> Bytes;
    std::uint8_t WhenTrue;
    std::uint8_t WhenFalse;
};

using Label = std::size_t;

// A branch or jump that the code cannot reach, or a label never placed.
class AssemblyError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Appends code to Data, which starts as a zeroed header, so an offset in Data is also an offset in
// the file. Branches and jumps are emitted with empty operands and noted in Fixups; Finish fills
// them in once the labels have their places. Header fields may be set at any time, but Action and
// Hits take the current end of the code.
class Assembler {
  public:
    explicit Assembler(std::uint8_t Variant)
        : Variant(Variant), Base(LoadBase(VariantOfNumber(Variant))), Data(ObjectHeaderSize, 0) {}

    void Author(std::string_view Name) {
        // The name is followed by 13 and then spaces. A name that fills the field is cut to it and
        // has no 13.
        for (std::size_t i = 0; i < AuthorFieldSize; ++i)
            Data[i] = i < Name.size() ? static_cast<std::uint8_t>(Name[i])
                                      : (i == Name.size() ? 13 : ' ');
    }
    void Flags(int c, std::uint8_t First, std::uint8_t Second, std::uint8_t User) {
        Data[FirstTypeFlagTable + static_cast<std::size_t>(c)] = First;
        Data[SecondTypeFlagTable + static_cast<std::size_t>(c)] = Second;
        Data[UserFlagTable + static_cast<std::size_t>(c)] = User;
    }
    // The handler starts at the next byte emitted, so this must come just before its code. Calling
    // it for several characters in a row makes them share one handler.
    void Action(int c) { SetHandlerAddress(Data, HandlerTable::Action, c, AddressOf(Data.size())); }
    void Hits(int c) { SetHandlerAddress(Data, HandlerTable::Hits, c, AddressOf(Data.size())); }

    Label NewLabel() {
        // A label is an index into Labels, valid in this assembler only, and may be used before
        // Mark gives it a place.
        Labels.push_back(Unplaced);
        return Labels.size() - 1;
    }
    void Mark(Label L) { Labels[L] = Data.size(); }

    void Emit(std::initializer_list<std::uint8_t> Bytes) { Data.insert(Data.end(), Bytes); }
    void Emit(const std::vector<std::uint8_t>& Bytes) {
        Data.insert(Data.end(), Bytes.begin(), Bytes.end());
    }
    // Opcode is Jsr or, for a tail call, Jmp. The address goes low byte first: Jsr to 0x1C13 is 20
    // 13 1C.
    void Call(std::uint8_t Opcode, Routine R) {
        const std::uint16_t Address = Variant == BaseVariant ? R.Base : R.E;
        Emit({Opcode, static_cast<std::uint8_t>(Address & 0xFF),
              static_cast<std::uint8_t>(Address >> 8)});
    }
    void Branch(std::uint8_t Opcode, Label To) {
        Emit({Opcode, 0});
        // The fixup points at the operand byte just emitted, not at the opcode.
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
        // Then emits into this same assembler while it runs, so blocks can nest. The branch has to
        // cross all of it, and a block of more than 127 bytes makes Finish throw.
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
        // Keeps the first part from running on into the ELSE part. As an absolute jump it has no
        // limit on distance, unlike the branch above.
        Goto(End);
        Mark(ElsePart);
        Else();
        Mark(End);
    }
    // IF condition GOTO label.
    void GotoIf(const Condition& Test, Label To) {
        Data.insert(Data.end(), Test.Bytes.begin(), Test.Bytes.end());
        // Branches when the test holds, the reverse of If, and is bound by the same short reach.
        Branch(Test.WhenTrue, To);
    }

    // Call after every label in use has been marked. It returns a copy of the bytes. A label that
    // was made but never used may stay unplaced.
    VOByteArray Finish() {
        for (const Fixup& F : Fixups) {
            const std::size_t Target = Labels.at(F.To);
            if (Target == Unplaced)
                throw AssemblyError("a label was never placed");
            if (F.Absolute) {
                const std::uint16_t Address = AddressOf(Target);
                Data[F.At] = static_cast<std::uint8_t>(Address & 0xFF);
                Data[F.At + 1] = static_cast<std::uint8_t>(Address >> 8);
            } else {
                // A branch counts from the byte after its operand: with the operand at 250, a
                // target at 260 gives 9, and one at 240 gives -11, stored as 0xF5.
                const auto Distance =
                    static_cast<std::ptrdiff_t>(Target) - static_cast<std::ptrdiff_t>(F.At + 1);
                if (Distance < -128 || Distance > 127)
                    throw AssemblyError("a branch out of reach");
                Data[F.At] = static_cast<std::uint8_t>(Distance & 0xFF);
            }
        }
        return Data;
    }

    // Public because Operand picks the routine's address by it.
    std::uint8_t Variant;

  private:
    static constexpr std::size_t Unplaced = static_cast<std::size_t>(-1);
    // An operand to fill in: At is its first byte, and Absolute tells a two-byte address from a
    // one-byte distance.
    struct Fixup {
        std::size_t At;
        Label To;
        bool Absolute;
    };

    std::uint16_t AddressOf(std::size_t Offset) const {
        // Base is where the header's first byte loads, so offsets are not reduced by the header
        // size.
        return static_cast<std::uint16_t>(Base + Offset);
    }

    std::uint16_t Base;
    VOByteArray Data;
    std::vector<std::size_t> Labels;
    std::vector<Fixup> Fixups;
};

// The routine's two address bytes in the assembler's variant.
inline std::array<std::uint8_t, 2> Operand(const Assembler& A, Routine R) {
    const std::uint16_t Address = A.Variant == BaseVariant ? R.Base : R.E;
    return {static_cast<std::uint8_t>(Address & 0xFF), static_cast<std::uint8_t>(Address >> 8)};
}

inline Condition RoutineTest(const Assembler& A, Routine R, std::uint8_t WhenTrue,
                             std::uint8_t WhenFalse) {
    const auto Address = Operand(A, R);
    return {{Jsr, Address[0], Address[1]}, WhenTrue, WhenFalse};
}

// CHANCE(v / 32768): carry set means the chance failed.
inline Condition Chance(const Assembler& A, std::uint16_t Value) {
    const auto Address = Operand(A, ChanceRoutine);
    // Stores Value in 0x33 and 0x34, low byte first, then calls the routine. Value 0x4000 stores
    // 0x00 and 0x40 and stands for a chance of one half.
    return {{0xA9, static_cast<std::uint8_t>(Value & 0xFF), 0x85, 0x33, 0xA9,
             static_cast<std::uint8_t>(Value >> 8), 0x85, 0x34, Jsr, Address[0], Address[1]},
            Bcc,
            Bcs};
}
// The four direction tests answer with carry set for true, the reverse of Chance.
inline Condition EastOf(const Assembler& A) {
    return RoutineTest(A, EastOfRoutine, Bcs, Bcc);
}
inline Condition NorthOf(const Assembler& A) {
    return RoutineTest(A, NorthOfRoutine, Bcs, Bcc);
}
inline Condition SouthOf(const Assembler& A) {
    return RoutineTest(A, SouthOfRoutine, Bcs, Bcc);
}
inline Condition WestOf(const Assembler& A) {
    return RoutineTest(A, WestOfRoutine, Bcs, Bcc);
}
inline Condition Key(const Assembler& A) {
    return RoutineTest(A, KeyRoutine, Beq, Bne);
}
inline Condition Event(int Bit) {
    // Holds when the lowest Bit + 1 bits of 0x0E are all zero: Bit 2 gives the mask 7, true for
    // one value in eight.
    return {{0xA5, 0x0E, 0x29, static_cast<std::uint8_t>((2 << Bit) - 1)}, Beq, Bne};
}
inline Condition StateIs(int Value) {
    // The state is bit 6 of the byte reached through the pointer at 0x58, indexed by Y. Any Value
    // but 0 asks for the bit to be set.
    return {{0xB1, 0x58, 0x29, 0x40}, Value == 0 ? Beq : Bne, Value == 0 ? Bne : Beq};
}
inline Condition UserFlag(int Bit) {
    // Loading the byte already puts bit 7 in the negative flag, so no mask is needed.
    if (Bit == 7)
        return {{0xA5, 0x64}, Bmi, Bpl};
    return {{0xA5, 0x64, 0x29, static_cast<std::uint8_t>(1 << Bit)}, Bne, Beq};
}
inline Condition Contents(std::uint8_t Character) {
    return {{0xA5, 0x1D, 0xC9, Character}, Beq, Bne};
}
inline Condition HitBy(std::uint8_t Character) {
    // The load itself sets the zero flag, so character 0 needs no compare.
    if (Character == 0)
        return {{0xA5, 0x49}, Beq, Bne};
    return {{0xA5, 0x49, 0xC9, Character}, Beq, Bne};
}
inline Condition Moving() {
    // Bit 7 of the same byte that holds the state, read from the negative flag.
    return {{0xB1, 0x58}, Bmi, Bpl};
}

// Statements; Opcode Jmp makes the tail form that ends a handler.
inline void Change(Assembler& A, std::uint8_t From, std::uint8_t To, std::uint8_t Opcode = Jsr) {
    // From goes in X and To in Y.
    A.Emit({0xA2, From, 0xA0, To});
    A.Call(Opcode, ChangeRoutine);
}
inline void Create(Assembler& A, std::uint8_t Character, std::uint8_t Position,
                   Routine R = CreateRoutine, std::uint8_t Opcode = Jsr) {
    // R may be CreateAtRoutine as well; the position goes in Y and the character in A either way.
    A.Emit({0xA0, Position, 0xA9, Character});
    A.Call(Opcode, R);
}
inline void CreateContents(Assembler& A, std::uint8_t Position, std::uint8_t Opcode = Jsr) {
    // 0xA5 loads the character from 0x1D, the byte Contents compares, where Create loads a
    // constant.
    A.Emit({0xA0, Position, 0xA5, 0x1D});
    A.Call(Opcode, CreateRoutine);
}
inline void WithValue(Assembler& A, Routine R, std::uint8_t Value, std::uint8_t Opcode) {
    A.Emit({0xA9, Value});
    A.Call(Opcode, R);
}
inline void Effect(Assembler& A, std::uint8_t N, std::uint8_t Opcode = Jsr) {
    WithValue(A, EffectRoutine, N, Opcode);
}
inline void Move(Assembler& A, std::uint8_t Direction, std::uint8_t Opcode = Jsr) {
    WithValue(A, MoveRoutine, Direction, Opcode);
}
inline void Score(Assembler& A, std::uint8_t N, std::uint8_t Opcode = Jsr) {
    WithValue(A, ScoreRoutine, N, Opcode);
}
inline void Sound(Assembler& A, std::uint8_t N, std::uint8_t Opcode = Jsr) {
    WithValue(A, SoundRoutine, N, Opcode);
}
inline void LookAt(Assembler& A, Look Direction) {
    A.Call(Jsr, LookRoutines[static_cast<std::size_t>(Direction)]);
}
inline void Flash(Assembler& A, std::uint8_t Colour) {
    A.Emit({0xA9, Colour, 0x85, 0x69});
}
inline void Flip(Assembler& A) {
    // Exclusive or with 0x40 turns over the bit StateIs tests and keeps the others.
    A.Emit({0xB1, 0x58, 0x49, 0x40, 0x91, 0x58});
}
inline void SetState(Assembler& A, int Value) {
    // Masking with 0xBF clears bit 6; or with 0x40 sets it. The other bits, the moving bit among
    // them, are kept.
    if (Value == 0)
        A.Emit({0xB1, 0x58, 0x29, 0xBF, 0x91, 0x58});
    else
        A.Emit({0xB1, 0x58, 0x09, 0x40, 0x91, 0x58});
}
inline void KillVardek(Assembler& A) {
    A.Emit({0xE6, 0x10});
}
inline void End(Assembler& A) {
    A.Emit({0x60});
}

} // namespace vo::tools

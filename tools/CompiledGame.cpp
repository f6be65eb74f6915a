// Random games: a program of blocks is drawn and written with the kit
// assembler straight away. A draw whose branches cannot reach their targets
// (a 6502 branch spans at most 128 bytes) is drawn again, smaller.
#include "tools/CompiledGame.h"

#include "tools/Dice.h"
#include "tools/KitAssembler.h"

#include <cstddef>
#include <vector>

namespace vo::tools {

namespace {

std::uint8_t Byte(Dice& Roll) {
    return static_cast<std::uint8_t>(Roll.Next());
}

// A whole number below Bound.
int Below(Dice& Roll, int Bound) {
    return static_cast<int>(Roll.Below(static_cast<std::size_t>(Bound)));
}

class GameWriter {
  public:
    GameWriter(Assembler& A, Dice& Roll, bool Loops, int Size, int Length)
        : A(A), Roll(Roll), Loops(Loops), Size(Size), Length(Length) {}

    void Character(int c) {
        // The rolls of one call are made one statement at a time, its last
        // operand's first, so that a seed gives the same game whatever order
        // the compiler takes the operands in (the golden listings were made
        // in this one).
        const std::uint8_t User = Byte(Roll), Second = Byte(Roll), First = Byte(Roll);
        A.Flags(c, First, Second, User);
        const bool Action = !Roll.OneIn(5);
        const bool Hits = Roll.OneIn(2);
        if (Action) {
            A.Action(c);
            Handler();
        }
        if (Hits) {
            A.Hits(c);
            Handler();
        }
    }

  private:
    void Handler() {
        std::vector<Label> Tops;
        Block(0, Tops);
        if (Roll.OneIn(8))
            Sound(A, Byte(Roll), Jmp); // a call in its jump form ends the handler
        else
            End(A);
    }

    Condition AnyCondition() {
        switch (Roll.Below(12)) {
        case 0:
            return Key(A);
        case 1:
            return EastOf(A);
        case 2:
            return NorthOf(A);
        case 3:
            return SouthOf(A);
        case 4:
            return WestOf(A);
        case 5:
            return Chance(A, static_cast<std::uint16_t>(Roll.Next() & 0x7FFF));
        case 6:
            return Event(Below(Roll, 8));
        case 7:
            return StateIs(Below(Roll, 2));
        case 8:
            return UserFlag(Below(Roll, 8));
        case 9:
            return Contents(static_cast<std::uint8_t>(Roll.Below(32)));
        case 10:
            return Moving();
        default:
            return HitBy(0);
        }
    }

    void Statement() {
        switch (Roll.Below(12)) {
        case 0:
            Flip(A);
            break;
        case 1:
            LookAt(A, static_cast<Look>(Roll.Below(12)));
            break;
        case 2:
            Move(A, static_cast<std::uint8_t>(Roll.Below(8)));
            break;
        case 3:
            Score(A, Byte(Roll));
            break;
        case 4:
            Sound(A, Byte(Roll));
            break;
        case 5:
            Effect(A, Byte(Roll));
            break;
        case 6:
            Flash(A, static_cast<std::uint8_t>(Roll.Below(8)));
            break;
        case 7:
            KillVardek(A);
            break;
        case 8:
            SetState(A, Below(Roll, 2));
            break;
        case 9: {
            const auto To = static_cast<std::uint8_t>(Roll.Below(32));
            Change(A, static_cast<std::uint8_t>(Roll.Below(32)), To);
            break;
        }
        case 10: {
            const std::uint8_t Where = Roll.OneIn(2) ? Here : West;
            Create(A, static_cast<std::uint8_t>(Roll.Below(32)), Where);
            break;
        }
        default:
            CreateContents(A, Roll.OneIn(2) ? NorthEast : SouthEast);
            break;
        }
    }

    // The test of a condition and the branch over what follows: taken when
    // the condition fails for IF c, when it holds for IF NOT c.
    void Test(const Condition& C, bool Not, Label To) {
        A.Emit(C.Bytes);
        A.Branch(Not ? C.WhenTrue : C.WhenFalse, To);
    }

    void IfBlock(int Depth, std::vector<Label>& Tops, bool HitTest) {
        const Condition C =
            HitTest ? HitBy(static_cast<std::uint8_t>(1 + Roll.Below(31))) : AnyCondition();
        const bool Not = Roll.OneIn(4);
        const Label Else = A.NewLabel();
        const bool HasElse = !HitTest && Roll.OneIn(2);
        Test(C, Not, Else);
        Block(Depth + 1, Tops);
        if (!HasElse) {
            A.Mark(Else);
            return;
        }
        const Label End = A.NewLabel();
        A.Goto(End);
        A.Mark(Else);
        Block(Depth + 1, Tops);
        A.Mark(End);
    }

    // Lines of one block; Tops are the loop tops around it that a jump back
    // may reach.
    void Block(int Depth, std::vector<Label>& Tops) {
        const std::size_t OuterTops = Tops.size();
        if (Loops && Roll.OneIn(4)) {
            Tops.push_back(A.NewLabel());
            A.Mark(Tops.back());
        }
        // A jump forward out of this block lands after it.
        const Label After = A.NewLabel();
        const int Count =
            Depth == 0 && Length > 0 ? Length : 1 + Below(Roll, Depth == 0 ? Size + 2 : Size);
        for (int k = 0; k < Count; ++k) {
            const int Kind = Below(Roll, 20);
            if (Depth < 3 && Kind < 5) {
                IfBlock(Depth, Tops, false);
                if (Roll.OneIn(3)) // a hit test directly after a block
                    IfBlock(Depth, Tops, true);
            } else if (Depth < 3 && Kind < 7) {
                IfBlock(Depth, Tops, true);
            } else if (Kind == 7 && !Tops.empty()) {
                const Label Top = Tops[Roll.Below(Tops.size())];
                if (Length == 0 && Roll.OneIn(2)) // a branch reaches only so far
                    A.GotoIf(AnyCondition(), Top);
                else
                    A.Goto(Top);
            } else if (Kind == 8 && Depth > 0) {
                A.Goto(After); // leaves the block; what follows is dead code
            } else if (Kind == 9 && Depth > 0) {
                A.GotoIf(AnyCondition(), After);
            } else {
                Statement();
            }
        }
        Tops.resize(OuterTops);
        A.Mark(After);
    }

    Assembler& A;
    Dice& Roll;
    bool Loops;
    int Size;
    int Length;
};

} // namespace

VOByteArray MakeCompiledGame(std::uint8_t Variant, std::uint32_t Seed, bool Loops, int Length) {
    for (int Try = 0;; ++Try) {
        Dice Roll(Seed * 1000003ull + static_cast<std::uint64_t>(Try));
        Assembler A(Variant);
        A.Author("Compiled");
        const int Characters = 1 + Below(Roll, 32);
        // Each failed draw is drawn again with smaller blocks.
        GameWriter Writer(A, Roll, Loops, Try < 4 ? 4 : Try < 12 ? 3 : 2, Length);
        for (int c = 0; c < Characters; ++c)
            Writer.Character(c);
        try {
            return A.Finish();
        } catch (const AssemblyError&) {
            continue;
        }
    }
}

} // namespace vo::tools

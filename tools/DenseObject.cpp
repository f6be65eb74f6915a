// Dense object files: every byte of the code area belongs to a statement.
#include "tools/DenseObject.h"

#include "objects/ObjectFile.h"
#include "tools/Dice.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vo::tools {

namespace {

constexpr std::size_t HeaderSize = ObjectHeaderSize;
constexpr std::size_t Characters = CharacterCount;

// How the operand bytes of a statement form are filled in.
enum class Operand : std::uint8_t {
    Fixed,    // the byte stands as given
    Any,      // a small number
    Position, // a position byte of CREATE
    Branch,   // relative branch to a later statement start
    JumpLow,  // absolute jump to a statement start, low byte
    JumpHigh, // and its high byte
};

struct StatementForm {
    std::array<std::uint8_t, 13> Base;
    std::array<std::uint8_t, 13> E; // the e variant's bytes where the routine differs
    std::array<Operand, 13> Kinds;
    std::uint8_t Size;
};

constexpr Operand F = Operand::Fixed, A = Operand::Any, P = Operand::Position, R = Operand::Branch,
                  L = Operand::JumpLow, H = Operand::JumpHigh;

// The compiled forms of the game language's statements, as the kit writes
// them for each variant.
constexpr std::array<StatementForm, 19> Forms{{
    {{0xA9, 0, 0x85, 0x33, 0xA9, 0, 0x85, 0x34, 0x20, 0x43, 0x1D, 0xB0, 0},
     {0xA9, 0, 0x85, 0x33, 0xA9, 0, 0x85, 0x34, 0x20, 0xE0, 0x1C, 0xB0, 0},
     {F, A, F, F, F, A, F, F, F, F, F, F, R},
     13}, // CHANCE
    {{0xA2, 0, 0xA0, 0, 0x20, 0x82, 0x19},
     {0xA2, 0, 0xA0, 0, 0x20, 0x9E, 0x19},
     {F, A, F, A, F, F, F},
     7}, // CHANGE
    {{0xA0, 0, 0xA9, 0, 0x20, 0xEB, 0x19},
     {0xA0, 0, 0xA9, 0, 0x20, 0x07, 0x1A},
     {F, P, F, A, F, F, F},
     7}, // CREATE
    {{0xB1, 0x58, 0x49, 0x40, 0x91, 0x58},
     {0xB1, 0x58, 0x49, 0x40, 0x91, 0x58},
     {F, F, F, F, F, F},
     6}, // FLIP
    {{0xA5, 0x0E, 0x29, 0x07, 0xD0, 0},
     {0xA5, 0x0E, 0x29, 0x07, 0xD0, 0},
     {F, F, F, F, F, R},
     6}, // EVENT
    {{0xB1, 0x58, 0x29, 0x40, 0xF0, 0},
     {0xB1, 0x58, 0x29, 0x40, 0xF0, 0},
     {F, F, F, F, F, R},
     6}, // STATE
    {{0xA5, 0x64, 0x29, 0x04, 0xD0, 0},
     {0xA5, 0x64, 0x29, 0x04, 0xD0, 0},
     {F, F, F, F, F, R},
     6},                                                                            // UserFlag
    {{0xA9, 0, 0x20, 0x13, 0x1C}, {0xA9, 0, 0x20, 0x22, 0x1C}, {F, A, F, F, F}, 5}, // EFFECT
    {{0xA9, 0, 0x20, 0xAE, 0x19}, {0xA9, 0, 0x20, 0xCA, 0x19}, {F, A, F, F, F}, 5}, // MOVE
    {{0xA9, 0, 0x20, 0x37, 0x1B}, {0xA9, 0, 0x20, 0x51, 0x1B}, {F, A, F, F, F}, 5}, // SCORE
    {{0xA9, 0, 0x20, 0x1D, 0x1C}, {0xA9, 0, 0x20, 0x2C, 0x1C}, {F, A, F, F, F}, 5}, // SOUND
    {{0x20, 0xA5, 0x18, 0x90, 0}, {0x20, 0x3F, 0x19, 0x90, 0}, {F, F, F, F, R}, 5}, // EASTOF
    {{0x20, 0xCB, 0x18, 0xD0, 0}, {0x20, 0xCB, 0x18, 0xD0, 0}, {F, F, F, F, R}, 5}, // KEY
    {{0xA5, 0x49, 0xC9, 0, 0xD0, 0},
     {0xA5, 0x49, 0xC9, 0, 0xD0, 0},
     {F, F, F, A, F, R},
     6},                                                             // HITBY
    {{0xA9, 0, 0x85, 0x69}, {0xA9, 0, 0x85, 0x69}, {F, A, F, F}, 4}, // FLASH
    {{0xB1, 0x58, 0x10, 0}, {0xB1, 0x58, 0x10, 0}, {F, F, F, R}, 4}, // MOVING
    {{0x20, 0xEA, 0x17}, {0x20, 0x85, 0x18}, {F, F, F}, 3},          // LOOK(F)
    {{0x4C, 0, 0}, {0x4C, 0, 0}, {F, L, H}, 3},                      // GOTO
    {{0xE6, 0x10}, {0xE6, 0x10}, {F, F}, 2},                         // KILLVARDEK
}};

constexpr std::uint8_t EndByte = 0x60;
constexpr std::array<std::uint8_t, 8> Positions{0x42, 0x41, 0x43, 0x62, 0x22, 0x21, 0x23, 0x63};

using Random = Dice;

struct Placed {
    std::size_t Offset;
    std::size_t Form; // Forms.size() for END
};

// Lays statements end to end over the code area; END closes every handler.
std::vector<Placed> LayOut(std::size_t Size, Random& Rng, std::vector<std::size_t>& Starts) {
    std::vector<Placed> Layout;
    const std::size_t CodeSize = Size - HeaderSize;
    std::size_t Offset = HeaderSize;
    std::size_t NextHandler = 0;
    std::size_t SinceEnd = 0;
    while (Offset < Size) {
        // Handlers are spread evenly; each begins at the first statement
        // start at or after its share of the code area.
        if (NextHandler < 2 * Characters &&
            Offset >= HeaderSize + NextHandler * CodeSize / (2 * Characters)) {
            Starts.push_back(Offset);
            ++NextHandler;
        }
        std::size_t Form = Rng.Below(Forms.size());
        if (SinceEnd > 12 && Rng.Below(8) == 0)
            Form = Forms.size();
        const std::size_t Length = Form == Forms.size() ? 1 : Forms[Form].Size;
        if (Offset + Length > Size)
            Form = Forms.size();
        Layout.push_back({Offset, Form});
        Offset += Form == Forms.size() ? 1 : Length;
        SinceEnd = Form == Forms.size() ? 0 : SinceEnd + 1;
    }
    return Layout;
}

std::size_t StatementAhead(const std::vector<Placed>& Layout, std::size_t Index,
                           std::size_t Ahead) {
    const std::size_t Last = Layout.size() - 1;
    return Index + Ahead <= Last ? Index + Ahead : Last;
}

void WriteStatement(VOByteArray& Data, const std::vector<Placed>& Layout, std::size_t Index,
                    std::uint8_t Variant, std::uint32_t Load, Random& Rng) {
    const Placed& At = Layout[Index];
    if (At.Form == Forms.size()) {
        Data[At.Offset] = EndByte;
        return;
    }
    const StatementForm& Form = Forms[At.Form];
    const std::size_t End = At.Offset + Form.Size;
    // Conditions branch over the next one to four statements, as IF blocks do.
    const std::size_t BranchTo = Layout[StatementAhead(Layout, Index, 2 + Rng.Below(4))].Offset;
    // Jumps go forward over an else-part, or back to an earlier statement.
    std::size_t JumpTo = Layout[StatementAhead(Layout, Index, 1 + Rng.Below(6))].Offset;
    if (Rng.Below(4) == 0 && Index >= 8)
        JumpTo = Layout[Index - 1 - Rng.Below(8)].Offset;
    const std::uint32_t Address = (Load + static_cast<std::uint32_t>(JumpTo)) & 0xFFFF;
    for (std::size_t k = 0; k < Form.Size; ++k) {
        std::uint8_t Byte = Variant == 0 ? Form.Base[k] : Form.E[k];
        switch (Form.Kinds[k]) {
        case Operand::Fixed:
            break;
        case Operand::Any:
            Byte = static_cast<std::uint8_t>(Rng.Below(32));
            break;
        case Operand::Position:
            Byte = Positions[Rng.Below(Positions.size())];
            break;
        case Operand::Branch:
            Byte = BranchTo > End && BranchTo - End <= 127
                       ? static_cast<std::uint8_t>(BranchTo - End)
                       : 0;
            break;
        case Operand::JumpLow:
            Byte = static_cast<std::uint8_t>(Address & 0xFF);
            break;
        case Operand::JumpHigh:
            Byte = static_cast<std::uint8_t>(Address >> 8);
            break;
        }
        Data[At.Offset + k] = Byte;
    }
}

void WriteHeader(VOByteArray& Data, const std::vector<std::size_t>& Starts, std::uint32_t Load,
                 Random& Rng) {
    constexpr std::array<std::uint8_t, 6> Author{'D', 'E', 'N', 'S', 'E', 13};
    for (std::size_t i = 0; i < Author.size(); ++i)
        Data[i] = Author[i];
    auto SetAddress = [&](std::size_t LowAt, std::size_t Character, std::size_t Offset) {
        const std::uint32_t Address = Load + static_cast<std::uint32_t>(Offset);
        if (Address > 0xFFFF)
            return; // beyond the machine's memory: no handler
        Data[LowAt + Character] = static_cast<std::uint8_t>(Address & 0xFF);
        Data[LowAt + 32 + Character] = static_cast<std::uint8_t>(Address >> 8);
    };
    for (std::size_t c = 0; c < Characters; ++c) {
        if (2 * c < Starts.size())
            SetAddress(16, c, Starts[2 * c]);
        if (2 * c + 1 < Starts.size())
            SetAddress(80, c, Starts[2 * c + 1]);
        Data[144 + c] = static_cast<std::uint8_t>(Rng.Next());
        Data[176 + c] = static_cast<std::uint8_t>(Rng.Next());
        Data[208 + c] = static_cast<std::uint8_t>(Rng.Next());
    }
}

} // namespace

VOByteArray MakeDenseObject(std::size_t Size, std::uint8_t Variant, std::uint32_t Seed) {
    if (Size < HeaderSize)
        Size = HeaderSize;
    VOByteArray Data(Size, 0);
    const std::uint32_t Load = LoadBase(VariantOfNumber(Variant));
    Random Rng(Seed);
    std::vector<std::size_t> Starts;
    const std::vector<Placed> Layout = LayOut(Size, Rng, Starts);
    for (std::size_t i = 0; i < Layout.size(); ++i)
        WriteStatement(Data, Layout, i, Variant, Load, Rng);
    WriteHeader(Data, Starts, Load, Rng);
    return Data;
}

} // namespace vo::tools

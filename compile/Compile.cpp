// The compile step in four stages: the lines are read into each character's
// header and code items (statements, conditional jumps, jumps and labels;
// IF blocks lowered to the jumps the kit compiles them to); against a base
// file, each handler's items are lined up with the base's statements and the
// ones that read the same take the base's bytes; the code is laid out from
// offset 240, branches that cannot reach becoming a test over a jump; and
// the header and code are written.
#include "compile/Compile.h"

#include "common/AuthorField.h"
#include "common/BytePattern.h"
#include "common/ListingGrammar.h"
#include "common/ListingText.h"
#include "common/Text.h"
#include "compile/StatementForms.h"
#include "objects/Decompile.h"
#include "objects/MatchStatement.h"
#include "objects/ObjectFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vo {

namespace {

using compile::ChooseForm;
using compile::FormChoice;
using compile::Shape;
using compile::StatementForm;

constexpr std::uint8_t Jmp = 0x4C;
constexpr std::uint8_t Rts = 0x60;
constexpr std::size_t ContentsLoadRow = 103; // A5 1D, UNKNOWN COMMAND
constexpr std::size_t HitLoadRow = 101;      // A5 49, IF HITBY
constexpr std::string_view UnknownCommand = "UNKNOWN COMMAND";

using LabelId = std::size_t;
constexpr LabelId NoLabel = static_cast<LabelId>(-1);
static_assert(NoLabel == static_cast<std::size_t>(-1));

enum class ItemKind : std::uint8_t { Code, Branch, Jump, Label };

struct Item {
    ItemKind Kind = ItemKind::Code;
    bool HasForm = false;
    // A statement or test whose own form is still to be chosen: only where
    // it takes no bytes from the base.
    bool Unchosen = false;
    bool FromBase = false;
    bool Implicit = false;   // a load the tidied listing does not show
    bool Byte = false;       // an unmatched byte
    bool Unrendered = false; // the Problem: an operand only the base can give
    bool Long = false;       // laid out as a test over a jump
    std::size_t Line = 0;
    // The statement as the raw listing writes it, without its jump target:
    // what is compared with the base's statements. A view into the listing's
    // line or the compiler's texts, as are Block, Problem and Target.
    std::string_view Key;
    StatementForm Form; // Code and Branch; a Jump's opcode is Form.Bytes[0]
    // The text of the IF line that opens a block with the test, which names
    // it in a finding.
    std::string_view Block;
    std::optional<std::size_t> BaseOffset;   // of the base statement it took its bytes from
    std::optional<std::uint32_t> Listed;     // the offset its line gives
    std::optional<std::uint64_t> BaseTarget; // where that statement jumps, for a jump
    // The jump the base's jump goes to in place of the one at its label,
    // which goes on to the same place: character and item.
    std::optional<std::pair<std::size_t, std::size_t>> Via;
    // Why the item has no form of its own; an error unless the base gives one.
    std::string_view Problem;
    // Label: the label it places. Branch, Jump: where it goes, by label or
    // as a file offset outside the listing.
    LabelId Label = NoLabel;
    std::optional<std::int64_t> Absolute;
    std::string_view Target; // as written
    std::size_t At = 0;      // laid out
};

struct Character {
    bool Shown = false;
    std::array<std::uint8_t, 3> Flags{}; // first, second type flags; user flags
    bool HasAction = false, HasHits = false;
    std::size_t HitsFrom = 0;                // the first item of the HITS handler
    std::array<std::size_t, 2> DefineLine{}; // of DEFINE ACTION and DEFINE HITS
    // A handler with no statements takes the base's address for it.
    std::array<bool, 2> AddressFromBase{};
    std::vector<Item> Items;
};

struct Block {
    std::size_t Line = 0;
    LabelId ElsePart = NoLabel, End = NoLabel;
    bool HasElse = false;
};

struct LabelInfo {
    std::size_t Line = 0; // where it is placed; 0 while only named
    bool Placed = false;
    // Its name, where a LABEL line places it.
    std::string_view Name;
    std::size_t Character = 0, Item = 0;

    // The offset the tidy step named it for ("Label03A4"), if its name says.
    std::optional<std::uint64_t> NamedOffset() const {
        if (!EqualFolded(Name.substr(0, 5), "Label"))
            return std::nullopt;
        return ParseHex(Name.substr(5), 8);
    }
};

// A base statement: where it stands and what its raw line says.
struct BaseStatement {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    std::optional<std::size_t> Row; // none for an unmatched byte
    std::string_view Key;
    std::optional<std::uint64_t> Target; // where its jump goes, for a jump
};

struct BaseHandlers {
    std::vector<BaseStatement> All; // in the raw listing's order
    // For each character: its ACTION statements, then its HITS ones.
    std::array<std::array<std::span<const BaseStatement>, 2>, CharacterCount> Handlers;
};

// A statement's text without its jump target: "IF NOT KEY GOTO", "GOTO".
std::string_view KeyOf(std::string_view Text) {
    const std::size_t Jump = Text.rfind(" GOTO ");
    if (Jump != std::string_view::npos)
        return Text.substr(0, Jump + 5);
    if (Text.starts_with("GOTO "))
        return Text.substr(0, 4);
    return Text;
}

// The operand bytes of each row that its text shows: all but a jump's
// target, which its key leaves out. Two statements of one row with the
// same such bytes have the same key.
struct ShownOperands {
    std::array<std::uint8_t, 3> At{};
    std::size_t Count = 0;
    bool Jumps = false; // the text ends in a target
};

constexpr std::array<ShownOperands, StatementPatterns.size()> ShownOperandsOfRows = [] {
    std::array<ShownOperands, StatementPatterns.size()> Rows{};
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const std::string_view Pattern = StatementPatterns[r].Pattern;
        const std::string_view Template = StatementPatterns[r].Template;
        for (std::size_t k = 0; 2 * k + 1 < Pattern.size(); ++k) {
            if (IsFixedItem(Pattern[2 * k], Pattern[2 * k + 1]))
                continue;
            const std::string_view Name = Pattern.substr(2 * k, 2);
            bool Shown = false;
            for (std::size_t At = Template.find(Name); At != std::string_view::npos;
                 At = Template.find(Name, At + 1)) {
                const bool Target = At > 0 && (Template[At - 1] == '%' || Template[At - 1] == '$');
                Rows[r].Jumps = Rows[r].Jumps || Target;
                Shown = Shown || !Target;
            }
            if (!Shown)
                continue;
            if (Rows[r].Count == Rows[r].At.size())
                throw "a statement shows at most three operand bytes";
            Rows[r].At[Rows[r].Count++] = static_cast<std::uint8_t>(k);
        }
    }
    return Rows;
}();

// A statement's key as a number: its row (NoRow for an unmatched byte) and
// the operand bytes its text shows.
std::uint32_t KeyCode(std::span<const std::uint8_t> Data, std::size_t Offset, std::size_t Row) {
    static_assert(NoRow < 0x80);
    std::uint32_t Code = static_cast<std::uint32_t>(Row) << 24;
    if (Row == NoRow)
        return Code | Data[Offset];
    const ShownOperands& Shown = ShownOperandsOfRows[Row];
    for (std::size_t k = 0; k < Shown.Count; ++k)
        Code |= static_cast<std::uint32_t>(Data[Offset + Shown.At[k]]) << (16 - 8 * k);
    return Code;
}

// The keys made so far, by their numbers: most statements of a file say
// what others say, and each key is written once.
class KeyTable {
  public:
    explicit KeyTable(std::size_t Statements) {
        while ((std::size_t{1} << Shift) < 2 * Statements)
            ++Shift;
        Slots.resize(std::size_t{1} << Shift);
    }
    // The key of Code, or an empty view, which the caller then fills.
    std::string_view& Find(std::uint32_t Code) {
        // The high bits of the product: every bit of the code counts there.
        std::size_t At = static_cast<std::size_t>((Code * 0x9E3779B97F4A7C15u) >> (64 - Shift));
        while (Slots[At].Used && Slots[At].Code != Code)
            At = (At + 1) & (Slots.size() - 1);
        Slots[At].Used = true;
        Slots[At].Code = Code;
        return Slots[At].Key;
    }

  private:
    struct Slot {
        bool Used = false;
        std::uint32_t Code = 0;
        std::string_view Key;
    };
    std::size_t Shift = 6;
    std::vector<Slot> Slots;
};

// Whether two texts are the same, compared in place a word at a time: the
// keys and label names compared here are a few letters long, and most
// comparisons find them alike.
bool SameText(std::string_view A, std::string_view B) {
    const std::size_t Size = A.size();
    if (Size != B.size())
        return false;
    if (Size < 4) {
        for (std::size_t k = 0; k < Size; ++k)
            if (A[k] != B[k])
                return false;
        return true;
    }
    const auto Word = [](std::string_view Text, std::size_t At) {
        std::uint32_t W = 0;
        std::memcpy(&W, Text.data() + At, 4);
        return W;
    };
    // Up to eight letters: the first four and the last four, which may
    // overlap.
    if (Size <= 8)
        return Word(A, 0) == Word(B, 0) && Word(A, Size - 4) == Word(B, Size - 4);
    const auto LongWord = [](std::string_view Text, std::size_t At) {
        std::uint64_t W = 0;
        std::memcpy(&W, Text.data() + At, 8);
        return W;
    };
    // Eight letters at a time; the last eight end the text, overlapping the
    // eight before them.
    for (std::size_t k = 0; k + 8 < Size; k += 8)
        if (LongWord(A, k) != LongWord(B, k))
            return false;
    return LongWord(A, Size - 8) == LongWord(B, Size - 8);
}

struct SameTextAs {
    bool operator()(std::string_view A, std::string_view B) const { return SameText(A, B); }
};

bool IsByteText(std::string_view Text) {
    return Text.size() == 2 && HexDigitValue(Text[0]) >= 0 && HexDigitValue(Text[1]) >= 0;
}

std::uint8_t FlippedBranch(std::uint8_t Opcode) {
    return static_cast<std::uint8_t>(Opcode ^ 0x20); // BNE/BEQ, BCC/BCS, BPL/BMI
}

// Texts the compiler makes (a block's test the other way round, why an item
// has no form), kept where they never move, so that items hold views of them.
class TextPool {
  public:
    std::string_view Add(std::initializer_list<std::string_view> Parts) {
        std::size_t Size = 0;
        for (const std::string_view Part : Parts)
            Size += Part.size();
        if (Blocks.empty() || Room - Used < Size) {
            Room = std::max(Size, BlockSize);
            Blocks.push_back(std::make_unique_for_overwrite<char[]>(Room));
            Used = 0;
        }
        char* const From = Blocks.back().get() + Used;
        char* To = From;
        for (const std::string_view Part : Parts)
            To = std::copy(Part.begin(), Part.end(), To);
        Used += Size;
        return {From, Size};
    }

  private:
    static constexpr std::size_t BlockSize = 16 * 1024;
    std::vector<std::unique_ptr<char[]>> Blocks;
    std::size_t Room = 0, Used = 0; // of the last block
};

// Numbers (labels, forms) by name or by offset, in one array: a listing
// names thousands of labels and statements, and none of them needs a node of
// its own.
constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);
template <class Key, class Hash, class Equal> class IndexTable {
  public:
    // The number of K, NoIndex until the caller sets it.
    std::size_t& operator[](const Key& K) {
        if (2 * (Count + 1) > Slots.size())
            Grow(Shift == 0 ? 8 : Shift + 1);
        const std::uint64_t Mixed = MixedHash(K);
        Slot& S = Slots[SlotOf(K, Mixed)];
        if (!S.Used) {
            S.Used = true;
            S.K = K;
            S.Mixed = Mixed;
            ++Count;
        }
        return S.Id;
    }

    // Room for Keys at once.
    void Reserve(std::size_t Keys) {
        std::size_t To = std::max<std::size_t>(Shift, 8);
        while ((std::size_t{1} << To) < 2 * Keys)
            ++To;
        if (To > Shift)
            Grow(To);
    }

    const std::size_t* Find(const Key& K) const {
        if (Slots.empty())
            return nullptr;
        const Slot& S = Slots[SlotOf(K, MixedHash(K))];
        return S.Used ? &S.Id : nullptr;
    }

  private:
    // Each key keeps its hash: keys alike hash alike, so only a key of the
    // same hash is compared, and the table grows without hashing again.
    struct Slot {
        bool Used = false;
        Key K{};
        std::size_t Id = NoIndex;
        std::uint64_t Mixed = 0;
    };

    static std::uint64_t MixedHash(const Key& K) {
        return static_cast<std::uint64_t>(Hash{}(K)) * 0x9E3779B97F4A7C15u;
    }

    // K's slot, or the empty one where it would go.
    std::size_t SlotOf(const Key& K, std::uint64_t Mixed) const {
        std::size_t At = static_cast<std::size_t>(Mixed >> (64 - Shift));
        while (Slots[At].Used && !(Slots[At].Mixed == Mixed && Equal{}(Slots[At].K, K)))
            At = (At + 1) & (Slots.size() - 1);
        return At;
    }

    void Grow(std::size_t To) {
        std::vector<Slot> Old = std::move(Slots);
        Shift = To;
        Slots.assign(std::size_t{1} << Shift, Slot{});
        for (const Slot& S : Old)
            if (S.Used)
                Slots[SlotOf(S.K, S.Mixed)] = S;
    }

    std::vector<Slot> Slots;
    std::size_t Shift = 0, Count = 0;
};

class Compiler {
  public:
    Compiler(std::span<const std::string_view> Shown, Variant Target,
             std::optional<CompileBase> From)
        : Lines(Shown), TargetVariant(Target), Base(From), Load(LoadBase(Target)) {}
    // It points into itself (Reading).
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    CompileResult Run() {
        ReadLines();
        ResolveTargets();
        if (Base)
            TakeBaseBytes();
        ShareOverlaps();
        if (Base)
            FollowBaseJumps();
        ChooseOwnForms();
        EndHandlers();
        if (Findings.empty())
            LayOut();
        CompileResult Result;
        if (Findings.empty()) {
            Result.Bytes = Write();
            Verify(Result.Bytes);
        }
        std::stable_sort(
            Findings.begin(), Findings.end(),
            [](const CompileFinding& A, const CompileFinding& B) { return A.Line < B.Line; });
        Result.Findings = std::move(Findings);
        if (!Result.Findings.empty())
            Result.Bytes.clear();
        return Result;
    }

  private:
    void Find(std::size_t Line, std::string Text) { Findings.push_back({Line, std::move(Text)}); }

    // ---- reading the lines

    void ReadLines() {
        bool Columned = false;
        std::size_t First = 0;
        while (First < Lines.size() && WithoutLeadingBlanks(Lines[First]).empty())
            ++First;
        if (First < Lines.size())
            Columned = HasOffsetColumn(Lines[First]);
        // Room for each character's items: about a line each.
        std::size_t Block = 0, InBlock = 0;
        for (const std::string_view Line : Lines) {
            const std::string_view Rest = Columned ? SplitOffsetColumn(Line).Rest : Line;
            ++InBlock;
            if (Rest.size() == SeparatorLineLength && Rest.front() == '-') {
                if (Block > 0 && Block <= Characters.size())
                    Characters[Block - 1].Items.reserve(InBlock + InBlock / 4);
                ++Block;
                InBlock = 0;
            }
        }
        if (Block > 0 && Block <= Characters.size())
            Characters[Block - 1].Items.reserve(InBlock + InBlock / 4);
        // A tidied listing of dense code names a label in about one line of
        // five.
        LabelsNamed.Reserve(Lines.size() / 4);
        LabelsPlaced.reserve(Lines.size() / 4);
        bool SeenAuthor = false;
        for (std::size_t i = 0; i < Lines.size(); ++i) {
            const std::size_t LineNo = i + 1;
            std::optional<std::uint32_t> ColumnOffset;
            std::string_view Text = Lines[i];
            if (Columned) {
                const OffsetColumn Split = SplitOffsetColumn(Text);
                ColumnOffset = Split.Offset;
                Text = Split.Rest;
            }
            if (Text.empty()) // an empty line says nothing: about one line in five
                continue;
            const ListingLine L = ReadListingLine(Text);
            // Any line with a statement offset makes the listing raw.
            if (L.Offset)
                Raw = true;
            if (L.Kind == LineKind::Empty)
                continue;
            if (!SeenAuthor) {
                SeenAuthor = true;
                if (L.Kind == LineKind::Author) {
                    Author = std::string(L.Word);
                    AuthorLine = LineNo;
                    continue;
                }
                Find(LineNo, "a listing begins with its author line (\"Author: \" and the name)");
            }
            ReadLine(L, L.Offset ? L.Offset : ColumnOffset, LineNo);
        }
        CloseHandler(Lines.size());
        if (Raw && LoadedBeforeRaw)
            DropContentsLoads();
        if (AuthorLine != 0 && Author.size() > AuthorFieldSize)
            Find(AuthorLine, "the author's name is " + std::to_string(Author.size()) +
                                 " characters long; the author field holds 16");
    }

    // A raw listing shows every load: the loads put before CONTENTS tests
    // read before its first raw line go again.
    void DropContentsLoads() {
        for (Character& Here : Characters) {
            std::size_t Kept = 0;
            const std::size_t HitsFrom = Here.HitsFrom;
            for (std::size_t k = 0; k < Here.Items.size(); ++k) {
                const Item& I = Here.Items[k];
                if (I.Implicit && I.Form.Row == ContentsLoadRow) {
                    if (k < HitsFrom)
                        --Here.HitsFrom;
                    continue;
                }
                if (Kept != k)
                    Here.Items[Kept] = std::move(Here.Items[k]);
                ++Kept;
            }
            Here.Items.resize(Kept);
        }
        FindLabelsAgain();
    }

    // The character whose section is being read; none before the first
    // separator line and past the 32nd.
    Character* Current() const { return Reading; }

    void ReadLine(const ListingLine& L, std::optional<std::uint32_t> Offset, std::size_t LineNo) {
        switch (L.Kind) {
        case LineKind::Author:
            Find(LineNo, "a second author line: the author line is the listing's first");
            return;
        case LineKind::Separator:
            CloseHandler(LineNo);
            ++c;
            Reading = c < CharacterCount ? &Characters[static_cast<std::size_t>(c)] : nullptr;
            Part = PartKind::None;
            if (c == CharacterCount)
                Find(LineNo, "more than 32 characters: a game has characters 0 to 31");
            if (Character* Here = Current())
                Here->Shown = true;
            return;
        case LineKind::Name:
            if (c < 0 || L.Word != "Character" + std::to_string(c)) {
                if (c < 0)
                    Find(LineNo, "a NAME line before the first separator line");
                else if (c < CharacterCount)
                    Find(LineNo, "this is the section of character " + std::to_string(c) +
                                     ", named Character" + std::to_string(c));
            }
            return;
        case LineKind::DefineType:
            CloseHandler(LineNo);
            Part = PartKind::Flags;
            if (c < 0)
                Find(LineNo, "DEFINE TYPE before the first separator line");
            return;
        case LineKind::DefineAction:
        case LineKind::DefineHits:
            StartHandler(L.Kind == LineKind::DefineHits, LineNo);
            return;
        case LineKind::Define:
            Find(LineNo, "DEFINE " + std::string(L.Word) +
                             ": a character's parts are DEFINE TYPE, DEFINE ACTION and DEFINE "
                             "HITS");
            return;
        default:
            break;
        }
        if (Part == PartKind::Flags && L.Kind == LineKind::Statement && !L.Offset) {
            if (Current() == nullptr)
                return;
            ReadFlag(L.Text, LineNo);
            return;
        }
        if (Part != PartKind::Handler || Current() == nullptr) {
            if (c < CharacterCount)
                Find(LineNo, "a statement outside any handler: statements follow DEFINE ACTION "
                             "or DEFINE HITS");
            return;
        }
        if (Offset && L.Kind != LineKind::Label)
            PlaceOffset(*Offset);
        ReadStatementLine(L, LineNo);
        std::vector<Item>& Items = Current()->Items;
        if (Offset && !Items.empty() && Items.back().Kind != ItemKind::Label)
            Items.back().Listed = *Offset;
    }

    void ReadFlag(std::string_view Text, std::size_t LineNo) {
        Character& Here = *Current();
        for (std::size_t f = 0; f < TypeFlagNames.size(); ++f) {
            if (Text == TypeFlagNames[f]) {
                Here.Flags[f / 8] |= static_cast<std::uint8_t>(1u << (f % 8));
                return;
            }
        }
        if (Text.size() == 9 && Text.starts_with("UserFlag") && Text[8] >= '0' && Text[8] <= '7') {
            Here.Flags[2] |= static_cast<std::uint8_t>(1u << (Text[8] - '0'));
            return;
        }
        Find(LineNo, "not a flag: " + std::string(Text) +
                         " (the type flags are One, Two, Four, Vardek, Animate, Transport, "
                         "Squash, Cycle, Under, VPush, HPush, Deadly, Solid and invalid0, "
                         "invalid1, invalid5; the user flags UserFlag0 to UserFlag7)");
    }

    void StartHandler(bool Hits, std::size_t LineNo) {
        CloseHandler(LineNo);
        Character* Here = Current();
        if (Here == nullptr) {
            if (c < 0)
                Find(LineNo, "a handler before the first separator line");
            return;
        }
        if (Hits ? Here->HasHits : Here->HasAction || Here->HasHits) {
            Find(LineNo, Hits ? "a second DEFINE HITS in one character"
                              : "DEFINE ACTION after this character's ACTION or HITS handler");
            Part = PartKind::None;
            return;
        }
        Part = PartKind::Handler;
        Here->DefineLine[Hits ? 1 : 0] = LineNo;
        if (Hits) {
            Here->HasHits = true;
            Here->HitsFrom = Here->Items.size();
        } else {
            Here->HasAction = true;
        }
    }

    void CloseHandler(std::size_t LineNo) {
        (void)LineNo;
        for (const Block& Open : Blocks)
            Find(Open.Line, "IF with no ENDIF in its handler");
        Blocks.clear();
        Part = Part == PartKind::Handler ? PartKind::None : Part;
    }

    LabelId NewLabel() {
        LabelsPlaced.push_back({});
        return LabelsPlaced.size() - 1;
    }

    void Place(LabelId Id, std::size_t LineNo) {
        Character& Here = *Current();
        LabelsPlaced[Id].Placed = true;
        LabelsPlaced[Id].Line = LineNo;
        LabelsPlaced[Id].Character = static_cast<std::size_t>(c);
        LabelsPlaced[Id].Item = Here.Items.size();
        Item& I = NewItem(Here.Items);
        I.Kind = ItemKind::Label;
        I.Line = LineNo;
        I.Label = Id;
    }

    void PlaceOffset(std::uint32_t Offset) {
        LabelId& AtOffset = ByOffset[Offset];
        if (AtOffset != NoLabel)
            return;
        AtOffset = NewLabel();
        Place(AtOffset, 0);
    }

    void ReadStatementLine(const ListingLine& L, std::size_t LineNo) {
        switch (L.Kind) {
        case LineKind::Label: {
            const std::string_view Name = L.Word;
            if (Name.find(' ') != std::string_view::npos) {
                Find(LineNo, "a label name holds no blank: " + std::string(Name));
                return;
            }
            LabelId& Named = LabelsNamed[Name];
            if (Named == NoLabel)
                Named = NewLabel();
            const LabelId Id = Named;
            if (LabelsPlaced[Id].Placed) {
                Find(LineNo, "label " + std::string(Name) + " is defined twice (first on line " +
                                 std::to_string(LabelsPlaced[Id].Line) + ")");
                return;
            }
            Place(Id, LineNo);
            LabelsPlaced[Id].Name = Name;
            return;
        }
        case LineKind::If: {
            Block Open;
            Open.Line = LineNo;
            Open.ElsePart = NewLabel();
            Open.End = NewLabel();
            // The code jumps over the block when the condition fails.
            const TestCondition Condition = ReadCondition(L.Word);
            Scratch.clear();
            AppendOppositeTest(Scratch, Condition.Word, Condition.Negated);
            AddTest(Texts.Add({Scratch, " GOTO"}), LineNo, Open.ElsePart, {}, L.Text);
            Blocks.push_back(Open);
            return;
        }
        case LineKind::Else:
            if (Blocks.empty() || Blocks.back().HasElse) {
                Find(LineNo, Blocks.empty() ? "ELSE with no IF open" : "a second ELSE in one IF");
                return;
            }
            AddJump(LineNo, Blocks.back().End, {});
            Place(Blocks.back().ElsePart, LineNo);
            Blocks.back().HasElse = true;
            return;
        case LineKind::EndIf:
            if (Blocks.empty()) {
                Find(LineNo, "ENDIF with no IF open");
                return;
            }
            Place(Blocks.back().HasElse ? Blocks.back().End : Blocks.back().ElsePart, LineNo);
            Blocks.pop_back();
            return;
        case LineKind::IfGoto: {
            // The line as the raw listing writes it, "IF c GOTO L", holds
            // its key; any other spacing is written anew.
            const std::size_t KeyLength = 3 + L.Word.size() + 5;
            const bool AsWritten = L.Word.data() == L.Text.data() + 3 &&
                                   L.Text.size() >= KeyLength + 1 &&
                                   BeginsWith({L.Text.data() + KeyLength - 5, 6}, " GOTO ");
            AddTest(AsWritten ? std::string_view(L.Text.data(), KeyLength)
                              : Texts.Add({"IF ", L.Word, " GOTO"}),
                    LineNo, NoLabel, L.Target, {});
            return;
        }
        case LineKind::Goto:
            AddJump(LineNo, NoLabel, L.Target);
            return;
        case LineKind::HitLoad:
        case LineKind::End:
        case LineKind::Statement:
            AddStatement(L.Text, LineNo);
            return;
        default:
            return;
        }
    }

    // A new item at the end of the current character's, made in place.
    Item& Push() { return NewItem(Current()->Items); }

    // A new item at the end of Items: a copy of a blank one, which costs
    // less than making each member anew.
    static Item& NewItem(std::vector<Item>& Items) {
        static constexpr Item Blank{};
        Items.push_back(Blank);
        return Items.back();
    }

    const Item* LastCode() {
        const Character& Here = *Current();
        if (Here.Items.empty() || Here.Items.back().Kind == ItemKind::Label)
            return nullptr;
        return &Here.Items.back();
    }

    void AddLoad(std::size_t Row, std::size_t LineNo) {
        Item& I = Push();
        I.Line = LineNo;
        I.Implicit = true;
        I.Key = StatementPatterns[Row].Template;
        I.HasForm = true;
        I.Form.Row = Row;
        I.Form.Length = 2;
        compile::PutRowLiterals(Row, I.Form.Bytes);
    }

    // The test the other way round: "IF NOT c" for "IF c".
    static std::string Inverted(std::string_view Test) {
        const TestCondition Condition = ReadCondition(Test.substr(3));
        std::string Opposite;
        AppendOppositeTest(Opposite, Condition.Word, Condition.Negated);
        return Opposite;
    }

    // A conditional jump, as the raw listing writes it without its target
    // ("IF NOT KEY GOTO"). Block is the text of the IF line that opens a
    // block, whose test runs the other way round; empty for IF c GOTO L.
    void AddTest(std::string_view Key, std::size_t LineNo, LabelId To, std::string_view Target,
                 std::string_view Block) {
        // Without "IF " and " GOTO".
        const auto [Condition, Not] = ReadCondition({Key.data() + 3, Key.size() - 8});
        if (IsJoinedHitTest(Condition)) {
            // IF HITBY CharacterN: the hit value's load, then its comparison.
            AddLoad(HitLoadRow, LineNo);
            Key = Texts.Add(
                {Not ? "IF NOT CONTENTS " : "IF CONTENTS ", Condition.substr(6), " GOTO"});
        } else if (!Raw && BeginsWith(Condition, "CONTENTS ")) {
            const Item* Before = LastCode();
            const bool Loaded =
                Before != nullptr && (Before->Key == "IF HITBY" || Before->Key == UnknownCommand);
            if (!Loaded) {
                AddLoad(ContentsLoadRow, LineNo);
                LoadedBeforeRaw = true;
            }
        }
        Item& I = Push();
        I.Kind = ItemKind::Branch;
        I.Line = LineNo;
        I.Key = Key;
        I.Label = To;
        I.Target = Target;
        I.Unchosen = true;
        I.Block = Block;
    }

    // The item's own form, where it took none from the base.
    void ChooseOwnForm(Item& I) {
        I.Unchosen = false;
        if (I.Kind == ItemKind::Branch) {
            const std::string_view Test = I.Key.substr(0, I.Key.size() - 5); // no " GOTO"
            const FormChoice& Choice = FormOf(Test, Shape::Branch);
            I.HasForm = Choice.Found;
            I.Form = Choice.Form;
            const std::string_view Shown = I.Block.empty() ? Test : I.Block;
            if (!Choice.Found && !I.Block.empty() && !Choice.Nearest.empty())
                I.Problem = Texts.Add(
                    {Shown, ": no test is written so; the nearest is ", Inverted(Choice.Nearest)});
            else if (!Choice.Found)
                I.Problem = Texts.Add({Shown, ": ", Choice.Problem});
            else if (Choice.Form.Unrendered)
                I.Problem = UnrenderedProblem(Shown);
            I.Unrendered = Choice.Found && Choice.Form.Unrendered;
            return;
        }
        const FormChoice& Choice = FormOf(I.Key, Shape::Plain);
        I.HasForm = Choice.Found;
        I.Form = Choice.Form;
        if (!Choice.Found)
            I.Problem = Texts.Add({I.Key, ": ", Choice.Problem});
        else if (Choice.Form.Unrendered)
            I.Problem = UnrenderedProblem(I.Key);
        I.Unrendered = Choice.Found && Choice.Form.Unrendered;
    }

    // Every item that took no bytes from the base takes its own form, and
    // why it has none is a finding.
    void ChooseOwnForms() {
        for (Character& Here : Characters)
            for (Item& I : Here.Items) {
                if (I.FromBase)
                    continue;
                OwnMade = OwnMade || I.Kind != ItemKind::Label;
                if (I.Unchosen)
                    ChooseOwnForm(I);
                if (!I.Problem.empty())
                    Find(I.Line, Base && I.Unrendered
                                     ? std::string(I.Problem) +
                                           "; its statement in the base file reads otherwise"
                                     : std::string(I.Problem));
            }
    }

    void AddJump(std::size_t LineNo, LabelId To, std::string_view Target) {
        Item& I = Push();
        I.Kind = ItemKind::Jump;
        I.Line = LineNo;
        I.Key = "GOTO";
        I.Label = To;
        I.Target = Target;
        I.HasForm = true;
        I.Form.Length = 3;
        I.Form.Bytes[0] = Jmp;
        I.Form.Row = 98;
    }

    std::string_view UnrenderedProblem(std::string_view Text) {
        return Texts.Add({Text, ": the listing left an operand unrendered, so only the file it "
                                "came from can give its byte (write the value, or compile "
                                "against that file)"});
    }

    void AddStatement(std::string_view Text, std::size_t LineNo) {
        Item& I = Push();
        I.Line = LineNo;
        I.Key = Text;
        if (IsByteText(Text)) {
            I.Byte = true;
            I.HasForm = true;
            I.Form.Length = 1;
            I.Form.Bytes[0] =
                static_cast<std::uint8_t>(HexDigitValue(Text[0]) * 16 + HexDigitValue(Text[1]));
        } else {
            I.Unchosen = true;
        }
    }

    // The form of a statement text, chosen once for each text: listings say
    // the same statements many times. Good until the next call.
    const FormChoice& FormOf(std::string_view Text, Shape Wanted) {
        std::size_t& Known = FormsByText[static_cast<std::size_t>(Wanted)][Text];
        if (Known == NoIndex) {
            Known = Forms.size();
            Forms.push_back(ChooseForm(Text, TargetVariant, Wanted));
        }
        return Forms[Known];
    }

    // ---- jump targets

    void ResolveTargets() {
        for (Character& Here : Characters) {
            for (Item& I : Here.Items) {
                if ((I.Kind != ItemKind::Branch && I.Kind != ItemKind::Jump) || I.Label != NoLabel)
                    continue;
                Resolve(I);
            }
        }
    }

    void Resolve(Item& I) {
        const std::string_view Target = I.Target;
        if (Target.find(' ') != std::string_view::npos || Target.empty()) {
            Find(I.Line, "GOTO names no label: " + std::string(Target));
            return;
        }
        std::optional<std::uint64_t> Offset;
        if (BeginsWith(Target, "0x"))
            Offset = ParseHex(Target.substr(2), 8);
        if (!Offset) {
            const LabelId* Named = LabelsNamed.Find(Target);
            if (Named != nullptr && LabelsPlaced[*Named].Placed) {
                I.Label = *Named;
                return;
            }
            // A jump that the tidied listing names by the offset of a place
            // no line holds: the base's offset.
            if (Base && EqualFolded(Target.substr(0, 5), "Label"))
                Offset = ParseHex(Target.substr(5), 8);
            if (!Offset) {
                Find(I.Line, "label " + std::string(Target) + " is named but never defined");
                return;
            }
        }
        if (const LabelId* At = ByOffset.Find(static_cast<std::uint32_t>(*Offset))) {
            I.Label = *At;
            return;
        }
        I.Absolute = static_cast<std::int64_t>(static_cast<std::int32_t>(*Offset));
    }

    // ---- the base's bytes

    // The statements of the base's raw listing, each with its key as that
    // listing writes it.
    void ReadBase(BaseHandlers& Read) {
        const std::span<const std::uint8_t> Data = Base->Data;
        const std::uint16_t From = LoadBase(Base->Of);
        const std::vector<RawStatement> Statements = RawStatements(Data, Base->Of);
        KeyTable Keys(Statements.size());
        std::string Text;
        Read.All.reserve(Statements.size());
        // The raw listing gives each handler's statements together, in
        // character order, ACTION before HITS.
        std::size_t Begin = 0;
        const auto EndHandler = [&](const RawStatement& R) {
            Read.Handlers[R.Character][R.Hits ? 1 : 0] =
                std::span<const BaseStatement>(Read.All.data() + Begin, Read.All.size() - Begin);
            Begin = Read.All.size();
        };
        const RawStatement* Previous = nullptr; // of a character
        for (const RawStatement& R : Statements) {
            if (R.Character >= CharacterCount)
                continue;
            if (Previous != nullptr &&
                (Previous->Character != R.Character || Previous->Hits != R.Hits))
                EndHandler(*Previous);
            Previous = &R;
            BaseStatement& S = Read.All.emplace_back();
            S.Offset = R.Offset;
            S.Length = R.Length;
            std::string_view& Key = Keys.Find(KeyCode(Data, R.Offset, R.Row));
            if (Key.data() == nullptr) {
                Text.clear();
                if (R.Row == NoRow) {
                    Text += HexDigits[Data[R.Offset] >> 4];
                    Text += HexDigits[Data[R.Offset] & 0xF];
                } else {
                    AppendStatementText(Data, From, R.Offset, R.Row, Text);
                }
                // Only a jump's text holds a target, at its end: "IF KEY GOTO 0x0120".
                const std::string_view Whole = Text;
                Key = Texts.Add({R.Row != NoRow && ShownOperandsOfRows[R.Row].Jumps
                                     ? Whole.substr(0, Whole.rfind(' '))
                                     : Whole});
            }
            S.Key = Key;
            if (R.Row == NoRow)
                continue;
            S.Row = R.Row;
            // A jump's target as its line writes it: below 0 in the eight
            // digits of its 32-bit two's complement.
            if (!ShownOperandsOfRows[R.Row].Jumps)
                continue;
            if (const std::optional<std::int64_t> Target =
                    StatementTarget(Data, From, R.Offset, R.Row))
                S.Target = *Target < 0 ? static_cast<std::uint32_t>(*Target)
                                       : static_cast<std::uint64_t>(*Target);
        }
        if (Previous != nullptr)
            EndHandler(*Previous);
    }

    void TakeBaseBytes() {
        BaseHandlers Read;
        ReadBase(Read);
        bool Moved = false; // any item of a character
        for (std::size_t ch = 0; ch < Characters.size(); ++ch) {
            Character& Here = Characters[ch];
            const std::size_t Split = Here.HasHits ? Here.HitsFrom : Here.Items.size();
            const auto HandlerOf = [&](std::vector<Item>& Items, std::size_t t) {
                const std::size_t From = t == 0 ? 0 : Split;
                const std::size_t To = t == 0 ? Split : Items.size();
                return std::span<Item>(Items.data() + From, To - From);
            };
            std::array<Alignment, 2> Aligned;
            bool Changes = false;
            for (std::size_t t = 0; t < 2; ++t)
                if (t == 0 ? Here.HasAction : Here.HasHits) {
                    Aligned[t] = Align(HandlerOf(Here.Items, t), Read.Handlers[ch][t]);
                    Changes = Changes || Aligned[t].Changes;
                }
            if (!Changes)
                continue;
            Moved = true;
            // Each handler's items put into the character's anew.
            std::vector<Item> Listed = std::move(Here.Items);
            Here.Items.clear();
            Here.Items.reserve(Listed.size() + Listed.size() / 8);
            for (std::size_t t = 0; t < 2; ++t) {
                if (t == 1)
                    Here.HitsFrom = Here.Items.size();
                const std::span<Item> Handler = HandlerOf(Listed, t);
                if (t == 0 ? Here.HasAction : Here.HasHits)
                    Rebuild(Handler, Read.Handlers[ch][t], Aligned[t], Here.Items);
                else
                    Here.Items.insert(Here.Items.end(), Handler.begin(), Handler.end());
            }
        }
        for (Character& Here : Characters)
            Moved = PlaceLabelsAfterLoads(Here.Items) || Moved;
        if (Moved)
            FindLabelsAgain();
    }

    // Labels moved with their items: find them again.
    void FindLabelsAgain() {
        for (std::size_t ch = 0; ch < Characters.size(); ++ch)
            for (std::size_t k = 0; k < Characters[ch].Items.size(); ++k)
                if (Characters[ch].Items[k].Kind == ItemKind::Label) {
                    LabelsPlaced[Characters[ch].Items[k].Label].Character = ch;
                    LabelsPlaced[Characters[ch].Items[k].Label].Item = k;
                }
    }

    // Where an item stands in the file its listing came from, when the
    // listing or the base tells.
    static std::optional<std::size_t> PlaceOfItem(const Item& I) {
        if (I.Listed)
            return *I.Listed;
        return I.BaseOffset;
    }

    // A character's code may end in another character's HITS code that
    // begins at its last byte: the listing shows those statements in both
    // handlers, at the same places. They are written once, as the next
    // handler's, and the labels among them go with them.
    void ShareOverlaps() {
        struct Span {
            std::size_t Ch, From, To;
        };
        std::vector<Span> Parts; // the handlers with code, in layout order
        for (std::size_t ch = 0; ch < Characters.size(); ++ch) {
            const Character& Here = Characters[ch];
            const std::size_t Split = Here.HasHits ? Here.HitsFrom : Here.Items.size();
            for (const auto& [From, To] :
                 {std::pair{std::size_t{0}, Split}, std::pair{Split, Here.Items.size()}})
                for (std::size_t k = From; k < To; ++k)
                    if (Here.Items[k].Kind != ItemKind::Label) {
                        Parts.push_back({ch, From, To});
                        break;
                    }
        }
        bool Moved = false;
        for (std::size_t p = 0; p + 1 < Parts.size(); ++p) {
            const Span& P = Parts[p];
            const Span& N = Parts[p + 1];
            if (P.Ch == N.Ch || P.To != Characters[P.Ch].Items.size())
                continue;
            std::vector<Item>& Earlier = Characters[P.Ch].Items;
            std::vector<Item>& Later = Characters[N.Ch].Items;
            std::size_t FirstHead = N.From; // the later handler's first code item
            while (Later[FirstHead].Kind == ItemKind::Label)
                ++FirstHead;
            const std::optional<std::size_t> First = PlaceOfItem(Later[FirstHead]);
            std::size_t Shared = P.To; // the first shared code item of the earlier handler
            for (std::size_t k = P.From; k < P.To && First; ++k)
                if (Earlier[k].Kind != ItemKind::Label && PlaceOfItem(Earlier[k]) == First) {
                    Shared = k;
                    break;
                }
            if (Shared == P.To)
                continue;
            std::vector<std::size_t> Heads; // the later handler's code items
            for (std::size_t k = FirstHead; k < N.To; ++k)
                if (Later[k].Kind != ItemKind::Label)
                    Heads.push_back(k);
            // The same statements at the same places, to the earlier one's end.
            std::size_t j = 0;
            bool Same = true;
            for (std::size_t k = Shared; k < P.To && Same; ++k) {
                if (Earlier[k].Kind == ItemKind::Label)
                    continue;
                const Item& A = Earlier[k];
                Same = j < Heads.size() && A.Kind == Later[Heads[j]].Kind &&
                       SameText(A.Key, Later[Heads[j]].Key) &&
                       PlaceOfItem(A) == PlaceOfItem(Later[Heads[j]]);
                ++j;
            }
            std::size_t Cut = Shared; // with the labels that stand at the first shared item
            while (Cut > P.From && Earlier[Cut - 1].Kind == ItemKind::Label)
                --Cut;
            bool Kept = false;
            for (std::size_t k = P.From; k < Cut; ++k)
                Kept = Kept || Earlier[k].Kind != ItemKind::Label;
            if (!Same || !Kept)
                continue;
            // Each label goes before the later handler's code item that
            // matches the one it stood before, or after the last shared one.
            std::vector<std::vector<Item>> Before(j + 1);
            std::size_t Code = 0;
            for (std::size_t k = Cut; k < P.To; ++k) {
                if (Earlier[k].Kind == ItemKind::Label)
                    Before[Code].push_back(std::move(Earlier[k]));
                else
                    ++Code;
            }
            Earlier.erase(Earlier.begin() + static_cast<std::ptrdiff_t>(Cut), Earlier.end());
            std::vector<Item> Joined;
            Joined.reserve(Later.size() + Before.size());
            Code = 0;
            for (std::size_t k = 0; k < Later.size(); ++k) {
                const bool Head = k >= N.From && k < N.To && Later[k].Kind != ItemKind::Label;
                if (Head && Code < j)
                    for (Item& L : Before[Code])
                        Joined.push_back(std::move(L));
                Joined.push_back(std::move(Later[k]));
                if (Head && ++Code == j)
                    for (Item& L : Before[j])
                        Joined.push_back(std::move(L));
            }
            Later = std::move(Joined);
            Moved = true;
        }
        if (Moved)
            FindLabelsAgain();
    }

    // Where the code at an item runs on to through the plain jumps there,
    // as the listing writes them: the first item that is not such a jump,
    // or the offset outside the listing a jump goes to.
    struct Onward {
        std::size_t Character = 0, Item = 0;
        std::optional<std::int64_t> Absolute;
        bool operator==(const Onward&) const = default;
    };

    Onward RunsOnTo(std::size_t Ch, std::size_t At) const {
        const auto NextCode = [](const std::vector<Item>& Items, std::size_t k) {
            while (k < Items.size() && Items[k].Kind == ItemKind::Label)
                ++k;
            return k;
        };
        // A loop of jumps ends somewhere on the loop; both ends compared
        // then run the same way.
        for (int Step = 0; Step < 64; ++Step) {
            const std::vector<Item>& Items = Characters[Ch].Items;
            At = NextCode(Items, At);
            // The loads a tidied listing leaves out are stepped over as the
            // listing steps over them, before an unmatched byte and the
            // load of a CONTENTS test too: the listing does not tell a jump
            // to the load from one to the byte or to the test's comparison
            // past it.
            while (At < Items.size() && Items[At].Implicit) {
                const std::size_t After = NextCode(Items, At + 1);
                if (After == Items.size())
                    break;
                At = After;
            }
            if (At == Items.size() || Items[At].Kind != ItemKind::Jump ||
                Items[At].Form.Bytes[0] != Jmp)
                break;
            if (Items[At].Label == NoLabel)
                return {0, 0, Items[At].Absolute};
            Ch = LabelsPlaced[Items[At].Label].Character;
            At = LabelsPlaced[Items[At].Label].Item;
        }
        return {Ch, At, std::nullopt};
    }

    // A jump whose label stands where the base's jump does not go goes
    // where the base's goes when the code runs the same way from both
    // places (the tidied listing nests its blocks so): both are the base's
    // GOTOs to the same place, or both run on through plain jumps to the
    // same place.
    void FollowBaseJumps() {
        // The first item that took its bytes from each base offset, in
        // offset order; made when a jump first needs it.
        struct Taken {
            std::size_t Offset, Character, Item;
        };
        std::vector<Taken> ByBase;
        const auto Lookup = [&](std::uint64_t Offset) -> const Taken* {
            if (ByBase.empty()) {
                for (std::size_t ch = 0; ch < Characters.size(); ++ch)
                    for (std::size_t k = 0; k < Characters[ch].Items.size(); ++k)
                        if (Characters[ch].Items[k].BaseOffset)
                            ByBase.push_back({*Characters[ch].Items[k].BaseOffset, ch, k});
                std::stable_sort(ByBase.begin(), ByBase.end(), [](const Taken& A, const Taken& B) {
                    return A.Offset < B.Offset;
                });
            }
            const auto It = std::lower_bound(
                ByBase.begin(), ByBase.end(), Offset,
                [](const Taken& A, std::uint64_t Wanted) { return A.Offset < Wanted; });
            return It != ByBase.end() && It->Offset == Offset ? &*It : nullptr;
        };
        std::vector<LeftJump> Left;
        const auto SameGoto = [](const Item& A, const Item& B) {
            return A.Kind == ItemKind::Jump && B.Kind == ItemKind::Jump &&
                   A.Form.Bytes[0] == B.Form.Bytes[0] &&
                   (A.Label != NoLabel
                        ? A.Label == B.Label
                        : B.Label == NoLabel && A.Absolute && A.Absolute == B.Absolute);
        };
        for (Character& Here : Characters)
            for (Item& I : Here.Items) {
                if ((I.Kind != ItemKind::Branch && I.Kind != ItemKind::Jump) ||
                    I.Label == NoLabel || !I.BaseTarget)
                    continue;
                const LabelInfo& L = LabelsPlaced[I.Label];
                const std::vector<Item>& There = Characters[L.Character].Items;
                std::size_t At = L.Item;
                while (At < There.size() && There[At].Kind == ItemKind::Label)
                    ++At;
                if (At == There.size() || There[At].BaseOffset == I.BaseTarget)
                    continue;
                const Taken* Wanted = Lookup(*I.BaseTarget);
                if (Wanted == nullptr)
                    continue;
                const Item& Other = Characters[Wanted->Character].Items[Wanted->Item];
                if ((SameGoto(There[At], Other) && Other.FromBase && There[At].FromBase) ||
                    RunsOnTo(L.Character, At) == RunsOnTo(Wanted->Character, Wanted->Item))
                    I.Via = std::make_pair(Wanted->Character, Wanted->Item);
                else
                    Left.push_back({&I, {Wanted->Character, Wanted->Item}});
            }
        if (!Left.empty())
            FollowBaseJumpsTogether(Left);
    }

    // A jump the rule above leaves where the listing has it, and the place
    // the base's jump goes.
    struct LeftJump {
        Item* Jump;
        std::pair<std::size_t, std::size_t> Wanted;
    };

    // Jumps that go where the base's go only together: the tidy step can
    // show a GOTO as the ELSE of a block whose ENDIF is not where the GOTO
    // goes, and a test that goes to the GOTO as going where the GOTO goes.
    // Each such jump takes the base's target where the whole code then runs
    // exactly as the listing's does: all of them at once when that holds,
    // else one by one for as long as one more does.
    void FollowBaseJumpsTogether(std::vector<LeftJump>& Left) {
        FlowGraph Flow(*this);
        const FlowGraph::Paths& Listed = Flow.Walk(false);
        for (LeftJump& J : Left)
            J.Jump->Via = J.Wanted;
        std::size_t Checks = 1;
        if (Flow.Agrees(Listed))
            return;
        for (LeftJump& J : Left)
            J.Jump->Via.reset();
        for (bool More = true; More && Checks < MostFlowChecks;) {
            More = false;
            for (LeftJump& J : Left) {
                if (J.Jump->Via || Checks == MostFlowChecks)
                    continue;
                J.Jump->Via = J.Wanted;
                ++Checks;
                if (Flow.Agrees(Listed))
                    More = true;
                else
                    J.Jump->Via.reset();
            }
        }
    }

    // Enough tries for the few jumps a listing leaves so; past them a jump
    // keeps the listing's target, which is never wrong.
    static constexpr std::size_t MostFlowChecks = 64;

    // Where the code goes from each item, as the listing has its jumps or
    // with the base's targets taken (Via): every item in layout order under
    // one index. Labels, GOTOs and the loads a tidied listing leaves out are
    // passed through (a jump to such a load goes where a jump past it goes,
    // as RunsOnTo has it); the other items are the places the code can be,
    // and two codes run alike when they enter at the same places and each
    // place goes on to the same places in both.
    class FlowGraph {
      public:
        enum class Kind : std::uint8_t { At, Absolute, Spin, Off };
        struct Place {
            Kind What = Kind::Off;
            std::int64_t Value = 0; // the item, or the offset outside the listing
            bool operator==(const Place&) const = default;
        };
        struct Paths {
            std::vector<Place> Next, Jump; // by item: where its code falls, jumps
        };

        explicit FlowGraph(const Compiler& Of) : C(Of) {
            std::size_t Total = 0;
            for (std::size_t ch = 0; ch < C.Characters.size(); ++ch) {
                Start[ch] = Total;
                Total += C.Characters[ch].Items.size();
            }
            All.reserve(Total);
            Owner.reserve(Total);
            for (std::size_t ch = 0; ch < C.Characters.size(); ++ch)
                for (const Item& I : C.Characters[ch].Items) {
                    All.push_back(&I);
                    Owner.push_back(static_cast<std::uint8_t>(ch));
                }
            // Where the code enters: each handler's first item, and the
            // items at the base's handler addresses (an empty handler takes
            // its address from the base).
            for (std::size_t ch = 0; ch < C.Characters.size(); ++ch) {
                const Character& Here = C.Characters[ch];
                if (Here.HasAction)
                    Entries.push_back(Start[ch]);
                if (Here.HasHits)
                    Entries.push_back(Start[ch] + Here.HitsFrom);
            }
            if (C.Base && C.Base->Data.size() >= ObjectHeaderSize) {
                const std::uint16_t BaseLoad = LoadBase(C.Base->Of);
                std::vector<std::size_t> Addresses;
                for (int ch = 0; ch < CharacterCount; ++ch)
                    for (const HandlerTable T : {HandlerTable::Action, HandlerTable::Hits})
                        Addresses.push_back(static_cast<std::uint16_t>(
                            HandlerAddress(C.Base->Data, T, ch) - BaseLoad));
                for (std::size_t g = 0; g < All.size(); ++g)
                    if (All[g]->BaseOffset && std::find(Addresses.begin(), Addresses.end(),
                                                        *All[g]->BaseOffset) != Addresses.end())
                        Entries.push_back(g);
            }
        }

        // Both ways of each item, with or without the base's targets.
        const Paths& Walk(bool WithVia) {
            Paths& P = WithVia ? Based : Listed;
            WithBase = WithVia;
            Memo.assign(All.size(), {});
            State.assign(All.size(), 0);
            P.Next.assign(All.size(), {});
            P.Jump.assign(All.size(), {});
            for (std::size_t g = 0; g < All.size(); ++g) {
                if (Passed(g))
                    continue;
                const Item& I = *All[g];
                if (!(I.Kind == ItemKind::Code && !I.Implicit && I.Key == "END"))
                    P.Next[g] = From(g + 1);
                if (I.Kind == ItemKind::Branch || I.Kind == ItemKind::Jump)
                    P.Jump[g] = JumpOf(g);
            }
            for (const std::size_t e : Entries)
                P.Next.push_back(From(e));
            return P;
        }

        // Whether the code with the base's targets runs as Listing does.
        bool Agrees(const Paths& Listing) {
            const Paths& Taken = Walk(true);
            return Taken.Next == Listing.Next && Taken.Jump == Listing.Jump;
        }

      private:
        // Whether the code at item g goes on elsewhere at once.
        bool Passed(std::size_t g) const { return Onward(g).has_value() || IsGoto(g); }

        bool IsGoto(std::size_t g) const {
            return All[g]->Kind == ItemKind::Jump && All[g]->Form.Bytes[0] == Jmp;
        }

        // The item a label or a load left out passes the code on to.
        std::optional<std::size_t> Onward(std::size_t g) const {
            const Item& I = *All[g];
            if (I.Kind == ItemKind::Label)
                return g + 1;
            if (!I.Implicit)
                return std::nullopt;
            std::size_t n = g + 1;
            while (n < All.size() && Owner[n] == Owner[g] && All[n]->Kind == ItemKind::Label)
                ++n;
            if (n == All.size() || Owner[n] != Owner[g])
                return std::nullopt;
            return n;
        }

        // The item a jump goes to; nothing for an offset outside the listing.
        std::optional<std::size_t> TargetItem(const Item& I) const {
            if (WithBase && I.Via)
                return Start[I.Via->first] + I.Via->second;
            if (I.Label != NoLabel) {
                const LabelInfo& L = C.LabelsPlaced[I.Label];
                return Start[L.Character] + L.Item;
            }
            return std::nullopt;
        }

        Place JumpOf(std::size_t g) const {
            const Item& I = *All[g];
            if (const std::optional<std::size_t> To = TargetItem(I))
                return From(*To);
            return {Kind::Absolute, I.Absolute.value_or(0)};
        }

        // The first place the code reached at item g can be.
        Place From(std::size_t g) const {
            std::vector<std::size_t>& Path = Walked;
            Path.clear();
            Place Found;
            for (;;) {
                if (g >= All.size()) {
                    Found = {Kind::Off, 0};
                    break;
                }
                if (State[g] == 2) {
                    Found = Memo[g];
                    break;
                }
                if (State[g] == 1) { // a loop of jumps
                    Found = {Kind::Spin, 0};
                    break;
                }
                std::optional<std::size_t> Then = Onward(g);
                if (!Then && IsGoto(g)) {
                    Then = TargetItem(*All[g]);
                    if (!Then) {
                        State[g] = 1;
                        Path.push_back(g);
                        Found = {Kind::Absolute, All[g]->Absolute.value_or(0)};
                        break;
                    }
                }
                if (!Then) {
                    Found = {Kind::At, static_cast<std::int64_t>(g)};
                    break;
                }
                State[g] = 1;
                Path.push_back(g);
                g = *Then;
            }
            for (const std::size_t p : Path) {
                State[p] = 2;
                Memo[p] = Found;
            }
            return Found;
        }

        const Compiler& C;
        std::array<std::size_t, CharacterCount> Start{};
        std::vector<const Item*> All;
        std::vector<std::uint8_t> Owner; // character, by item
        std::vector<std::size_t> Entries;
        bool WithBase = false;
        Paths Listed, Based;
        mutable std::vector<Place> Memo;
        mutable std::vector<std::uint8_t> State; // 0 not yet, 1 on the path walked, 2 known
        mutable std::vector<std::size_t> Walked;
    };

    // The labels among the loads the tidied listing does not show stand
    // where the base's jumps to them go: before a load or after it. Without
    // such a jump, a label the tidy step named for the offset of a test
    // goes to that test, after its load. Tells whether it moved any item.
    bool PlaceLabelsAfterLoads(std::vector<Item>& Items) {
        if (std::none_of(Items.begin(), Items.end(), [](const Item& I) { return I.Implicit; }))
            return false;
        bool Moved = false;
        // Where the base's jumps to each label go, by label (the first
        // jump's where several go there); made for the first run of labels
        // and loads, and emptied again at the end.
        std::vector<std::optional<std::uint64_t>>& Wanted = WantedByLabel;
        bool Known = false;
        const auto Jumps = [](const Item& I) {
            return (I.Kind == ItemKind::Branch || I.Kind == ItemKind::Jump) && I.Label != NoLabel &&
                   I.BaseTarget;
        };
        // Reused by each run.
        std::vector<std::optional<std::size_t>> PlaceOf; // base offset of each code item
        std::vector<Item> Code, Placed;
        std::vector<std::pair<std::size_t, Item>> Standing; // slot, label
        for (std::size_t From = 0; From < Items.size();) {
            // Past the items that are neither labels nor loads.
            if (Items[From].Kind != ItemKind::Label && !Items[From].Implicit) {
                ++From;
                continue;
            }
            // A run of labels and loads, and the item after it.
            std::size_t To = From;
            bool Loads = false, Labels = false;
            while (To < Items.size() && (Items[To].Kind == ItemKind::Label || Items[To].Implicit)) {
                (Items[To].Kind == ItemKind::Label ? Labels : Loads) = true;
                ++To;
            }
            if (!Loads || !Labels) {
                From = To == From ? From + 1 : To;
                continue;
            }
            if (!Known) {
                Wanted.resize(LabelsPlaced.size());
                for (const Item& I : Items)
                    if (Jumps(I) && !Wanted[I.Label])
                        Wanted[I.Label] = I.BaseTarget;
                Known = true;
            }
            const std::size_t Stop = std::min(To + 1, Items.size());
            // The slot of each label: before the code item of its place
            // when the run holds it, before or after the label; else where
            // it stands.
            PlaceOf.clear();
            Code.clear();
            Placed.clear();
            Standing.clear();
            for (std::size_t k = From; k < Stop; ++k)
                if (Items[k].Kind != ItemKind::Label)
                    PlaceOf.push_back(Items[k].BaseOffset);
            for (std::size_t k = From; k < Stop; ++k) {
                if (Items[k].Kind != ItemKind::Label) {
                    Code.push_back(std::move(Items[k]));
                    continue;
                }
                std::size_t Slot = Code.size();
                const std::optional<std::uint64_t> Place =
                    Wanted[Items[k].Label] ? Wanted[Items[k].Label]
                                           : LabelsPlaced[Items[k].Label].NamedOffset();
                if (Place) {
                    const auto At = std::find(PlaceOf.begin(), PlaceOf.end(), Place);
                    if (At != PlaceOf.end())
                        Slot = static_cast<std::size_t>(At - PlaceOf.begin());
                }
                Standing.emplace_back(Slot, std::move(Items[k]));
            }
            std::stable_sort(Standing.begin(), Standing.end(),
                             [](const auto& A, const auto& B) { return A.first < B.first; });
            std::size_t Next = 0;
            for (std::size_t Slot = 0; Slot <= Code.size(); ++Slot) {
                while (Next < Standing.size() && Standing[Next].first == Slot)
                    Placed.push_back(std::move(Standing[Next++].second));
                if (Slot < Code.size())
                    Placed.push_back(std::move(Code[Slot]));
            }
            std::move(Placed.begin(), Placed.end(),
                      Items.begin() + static_cast<std::ptrdiff_t>(From));
            Moved = true;
            From = To;
        }
        if (Known)
            for (const Item& I : Items)
                if (Jumps(I))
                    Wanted[I.Label].reset();
        return Moved;
    }

    [[gnu::always_inline]] void TakeFrom(Item& I, const BaseStatement& S) {
        StatementForm Form;
        Form.Length = S.Length;
        // All the room the form has at once where the file holds that many
        // bytes, as one move in place of a call: only the statement's own
        // bytes are ever read.
        const std::uint8_t* const From = Base->Data.data() + S.Offset;
        if (Base->Data.size() - S.Offset >= Form.Bytes.size())
            std::memcpy(Form.Bytes.data(), From, Form.Bytes.size());
        else
            std::copy_n(From, S.Length, Form.Bytes.begin());
        if (S.Row) {
            std::size_t Row = *S.Row;
            // A base of the other variant gives its statements in this
            // variant's form; a base of this variant as they stand, even a
            // call of the other variant's routine, which only such a file
            // holds.
            if (Base->Of != TargetVariant && !compile::RowFitsVariant(Row, TargetVariant)) {
                Row = compile::CounterpartRow(Row);
                if (!compile::RowFitsVariant(Row, TargetVariant))
                    return; // the other variant's routine: the item keeps its own form
                compile::PutRowLiterals(Row, Form.Bytes);
            }
            Form.Row = Row;
        }
        if (I.Kind == ItemKind::Branch && (!S.Row || !compile::RowBranches(*S.Row)))
            return;
        if (I.Kind == ItemKind::Jump &&
            (S.Length != 3 || (Form.Bytes[0] != Jmp && Form.Bytes[0] != 0x20)))
            return;
        I.Form = Form;
        I.HasForm = true;
        I.FromBase = true;
        I.BaseOffset = S.Offset;
        I.BaseTarget = S.Target;
        I.Problem = {};
    }

    // A handler's items lined up with its statements in the base.
    struct Alignment {
        std::vector<std::ptrdiff_t> Match; // base statement of each code item
        std::vector<bool> Drop;            // a load put before a test the base has without
        bool Changes = false;              // loads go, or the base's statements come back
    };

    // Whether the base's statements From to To are what a tidied listing
    // leaves out, and come back: UNKNOWN COMMAND lines, at least one.
    static bool LeftOut(std::span<const BaseStatement> Statements, std::ptrdiff_t From,
                        std::ptrdiff_t To) {
        if (From >= To)
            return false;
        for (std::ptrdiff_t s = From; s < To; ++s)
            if (!SameText(Statements[static_cast<std::size_t>(s)].Key, UnknownCommand))
                return false;
        return true;
    }

    // Whether the code items read as the statements, one for one.
    static bool ReadsAsBase(std::span<const Item> Items,
                            std::span<const BaseStatement> Statements) {
        std::size_t s = 0;
        for (const Item& I : Items) {
            if (I.Kind == ItemKind::Label)
                continue;
            if (s == Statements.size() || !SameText(I.Key, Statements[s].Key))
                return false;
            ++s;
        }
        return s == Statements.size();
    }

    // Lines up the items with the base's statements of the same handler, the
    // longest common run of keys, and gives the matched items the base's
    // bytes. A tidied listing leaves out the base's UNKNOWN COMMAND lines:
    // where the items have nothing between two matched statements, they go
    // back in (Rebuild puts them there).
    Alignment Align(std::span<Item> Items, std::span<const BaseStatement> Statements) {
        Alignment Result;
        const std::size_t m = Statements.size();
        std::vector<std::ptrdiff_t>& Match = Result.Match;
        // Most handlers read as the base's do, statement for statement:
        // then each item takes its statement's bytes, and nothing is left
        // to line up or to put back.
        if (ReadsAsBase(Items, Statements)) {
            Match.resize(m);
            std::size_t s = 0;
            for (Item& I : Items)
                if (I.Kind != ItemKind::Label) {
                    Match[s] = static_cast<std::ptrdiff_t>(s);
                    TakeFrom(I, Statements[s++]);
                }
            Result.Drop.assign(m, false);
            return Result;
        }
        std::vector<std::size_t> Code; // indexes of the non-label items
        Code.reserve(Items.size());
        for (std::size_t k = 0; k < Items.size(); ++k)
            if (Items[k].Kind != ItemKind::Label)
                Code.push_back(k);
        const std::size_t n = Code.size();
        Match.assign(n, -1);
        // The runs that agree at the start and at the end, stepping over
        // the loads put before tests and the base's UNKNOWN COMMAND lines
        // that a tidied listing leaves out; the longest common run of keys
        // between them.
        const auto Skips = [&](std::size_t i, std::size_t j) {
            if (Items[Code[i]].Implicit)
                return 1;
            if (!Raw && SameText(Statements[j].Key, UnknownCommand))
                return 2;
            return 0;
        };
        std::size_t HeadI = 0, HeadJ = 0;
        while (HeadI < n && HeadJ < m) {
            if (SameText(Items[Code[HeadI]].Key, Statements[HeadJ].Key)) {
                Match[HeadI++] = static_cast<std::ptrdiff_t>(HeadJ++);
                continue;
            }
            const int Skip = Skips(HeadI, HeadJ);
            if (Skip == 0)
                break;
            (Skip == 1 ? HeadI : HeadJ) += 1;
        }
        std::size_t TailI = n, TailJ = m; // the first of each tail
        while (TailI > HeadI && TailJ > HeadJ) {
            if (SameText(Items[Code[TailI - 1]].Key, Statements[TailJ - 1].Key)) {
                Match[--TailI] = static_cast<std::ptrdiff_t>(--TailJ);
                continue;
            }
            const int Skip = Skips(TailI - 1, TailJ - 1);
            if (Skip == 0)
                break;
            (Skip == 1 ? TailI : TailJ) -= 1;
        }
        const std::size_t a = TailI - HeadI, b = TailJ - HeadJ;
        if (a > 0 && b > 0 && a * b <= 4'000'000) {
            std::vector<std::uint32_t> Table((a + 1) * (b + 1), 0);
            auto T = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
                return Table[i * (b + 1) + j];
            };
            // A load the tidied listing does not show is placed by its test
            // below, not by the run.
            const auto Same = [&](std::size_t i, std::size_t j) {
                const Item& I = Items[Code[HeadI + i]];
                return !I.Implicit && SameText(I.Key, Statements[HeadJ + j].Key);
            };
            for (std::size_t i = a; i-- > 0;)
                for (std::size_t j = b; j-- > 0;)
                    T(i, j) = Same(i, j) ? T(i + 1, j + 1) + 1 : std::max(T(i + 1, j), T(i, j + 1));
            std::size_t i = 0, j = 0;
            while (i < a && j < b) {
                if (Same(i, j)) {
                    Match[HeadI + i] = static_cast<std::ptrdiff_t>(HeadJ + j);
                    ++i, ++j;
                } else if (T(i + 1, j) >= T(i, j + 1)) {
                    ++i;
                } else {
                    ++j;
                }
            }
        }
        // A load before its test: the base's statement before the test's.
        for (std::size_t k = n - 1; k + 1 > 0 && n > 0; --k) {
            if (!Items[Code[k]].Implicit || Match[k] >= 0 || k + 1 >= n || Match[k + 1] <= 0)
                continue;
            const std::ptrdiff_t Before = Match[k + 1] - 1;
            std::ptrdiff_t Previous = -1; // the nearest statement matched before
            for (std::size_t e = k; e-- > 0 && Previous < 0;)
                Previous = Match[e];
            if (Before > Previous &&
                SameText(Statements[static_cast<std::size_t>(Before)].Key, Items[Code[k]].Key))
                Match[k] = Before;
        }
        for (std::size_t k = 0; k < n; ++k)
            if (Match[k] >= 0)
                TakeFrom(Items[Code[k]], Statements[static_cast<std::size_t>(Match[k])]);
        if (Raw)
            return Result;
        // What the tidied listing leaves out follows the base: a load put
        // before a test that the base has without one goes, and the base's
        // statements the listing leaves out come back between two matched
        // neighbours with nothing else between them.
        std::vector<bool>& Drop = Result.Drop;
        Drop.assign(n, false);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            if (!Items[Code[k]].Implicit || Match[k] >= 0 || Match[k + 1] < 0)
                continue;
            const std::ptrdiff_t Before = k == 0 ? -1 : Match[k - 1];
            Drop[k] = (k == 0 || Before >= 0) && Match[k + 1] == Before + 1;
            Result.Changes = Result.Changes || Drop[k];
        }
        // The same walk as Rebuild's, to tell whether it has anything to do.
        std::ptrdiff_t LastMatched = -1;
        bool Unmatched = false;
        for (std::size_t k = 0; k < n && !Result.Changes; ++k) {
            if (Match[k] < 0) {
                Unmatched = true;
                continue;
            }
            Result.Changes = !Unmatched && LeftOut(Statements, LastMatched + 1, Match[k]);
            LastMatched = Match[k];
            Unmatched = false;
        }
        Result.Changes = Result.Changes || (!Unmatched && LeftOut(Statements, LastMatched + 1,
                                                                  static_cast<std::ptrdiff_t>(m)));
        return Result;
    }

    // The handler's items at the end of Out as Align found them: the loads it
    // drops gone, the base's statements that come back put back.
    void Rebuild(std::span<Item> Items, std::span<const BaseStatement> Statements,
                 const Alignment& Aligned, std::vector<Item>& Out) {
        if (Raw) {
            Out.insert(Out.end(), Items.begin(), Items.end());
            return;
        }
        const std::size_t Begin = Out.size();
        const std::size_t m = Statements.size();
        const std::vector<std::ptrdiff_t>& Match = Aligned.Match;
        const std::vector<bool>& Drop = Aligned.Drop;
        std::size_t NextCode = 0;
        std::ptrdiff_t LastMatched = -1;
        bool Unmatched = false;
        for (std::size_t k = 0; k < Items.size(); ++k) {
            if (Items[k].Kind != ItemKind::Label) {
                if (Drop[NextCode]) {
                    ++NextCode;
                    continue;
                }
                const std::ptrdiff_t M = Match[NextCode++];
                if (M >= 0 && !Unmatched)
                    PutBack(Out, Begin, Statements, LastMatched + 1, M, Items[k].Line);
                if (M >= 0) {
                    LastMatched = M;
                    Unmatched = false;
                } else {
                    Unmatched = true;
                }
            }
            Out.push_back(std::move(Items[k]));
        }
        // The base's statements after the last one matched: the handler's
        // end, after its last labels (which the base's jumps then place).
        if (!Unmatched)
            PutBack(Out, Begin, Statements, LastMatched + 1, static_cast<std::ptrdiff_t>(m),
                    Out.size() == Begin ? 0 : Out.back().Line, true);
    }

    // Out's items from Begin are the handler's.
    void PutBack(std::vector<Item>& Out, std::size_t Begin,
                 std::span<const BaseStatement> Statements, std::ptrdiff_t From, std::ptrdiff_t To,
                 std::size_t LineNo, bool AtEnd = false) {
        if (!LeftOut(Statements, From, To))
            return;
        // Among the labels that stand in front of the next item: after the
        // last one named for its own place or one before it, and after
        // those the listing has before that one; before the others.
        std::size_t Insert = Out.size();
        while (!AtEnd && Insert > Begin && Out[Insert - 1].Kind == ItemKind::Label)
            --Insert;
        for (std::ptrdiff_t s = From; s < To; ++s) {
            const BaseStatement& Statement = Statements[static_cast<std::size_t>(s)];
            std::size_t After = Insert;
            for (std::size_t k = Insert; k < Out.size() && Out[k].Kind == ItemKind::Label; ++k) {
                const std::optional<std::uint64_t> NamedFor =
                    LabelsPlaced[Out[k].Label].NamedOffset();
                if (NamedFor && *NamedFor <= Statement.Offset)
                    After = k + 1;
            }
            Insert = After;
            Item I;
            I.Line = LineNo;
            I.Implicit = true;
            I.Key = UnknownCommand;
            TakeFrom(I, Statement);
            Out.insert(Out.begin() + static_cast<std::ptrdiff_t>(Insert++), std::move(I));
        }
    }

    // A call that ends its handler takes its jump form; a handler that
    // would run on into the next one's code is refused.
    void EndHandlers() {
        for (Character& Here : Characters) {
            for (std::size_t t = 0; t < 2; ++t) {
                const bool Present = t == 0 ? Here.HasAction : Here.HasHits;
                if (!Present)
                    continue;
                const std::size_t From = t == 0 ? 0 : Here.HitsFrom;
                const std::size_t To = t == 0 && Here.HasHits ? Here.HitsFrom : Here.Items.size();
                std::size_t Last = To;
                while (Last > From && Here.Items[Last - 1].Kind == ItemKind::Label)
                    --Last;
                if (Last == From) {
                    EmptyHandler(Here, t);
                    continue;
                }
                Item& I = Here.Items[Last - 1];
                if (!I.HasForm || I.FromBase)
                    continue;
                if (Last < To) {
                    Find(Here.Items[Last].Line,
                         "a place after the handler's last statement: a jump there would run "
                         "on into the code after the handler");
                    continue;
                }
                if (I.Kind == ItemKind::Jump || (I.Kind == ItemKind::Code && !I.Byte &&
                                                 I.Form.Bytes[0] == Rts && I.Form.Length == 1))
                    continue;
                if (I.Kind == ItemKind::Code && !I.Byte) {
                    const FormChoice Tail = ChooseForm(I.Key, TargetVariant, Shape::TailCall);
                    if (Tail.Found && compile::RowIsJumpCall(Tail.Form.Row)) {
                        I.Form = Tail.Form;
                        continue;
                    }
                }
                Find(I.Line, "the handler ends here without END or a jump: its code would run "
                             "on into the code after it");
            }
        }
    }

    // A handler with no statements lists as such only as an ACTION handler
    // that the HITS handler follows at once; any other would begin at the
    // code of the handler after it, and list that code as its own.
    void EmptyHandler(Character& Here, std::size_t Table) {
        const auto HasCode = [&](std::size_t From, std::size_t To) {
            for (std::size_t k = From; k < To; ++k)
                if (Here.Items[k].Kind != ItemKind::Label)
                    return true;
            return false;
        };
        if (Table == 0 && Here.HasHits && HasCode(Here.HitsFrom, Here.Items.size()))
            return;
        if (Base && Base->Data.size() >= ObjectHeaderSize) {
            Here.AddressFromBase[Table] = true;
            return;
        }
        Find(Here.DefineLine[Table],
             std::string(Table == 0 ? "DEFINE ACTION" : "DEFINE HITS") +
                 " with no statements: a handler holds at least END (an empty one would begin "
                 "at the next handler's code)");
    }

    // ---- layout

    std::size_t SizeOf(const Item& I) const {
        switch (I.Kind) {
        case ItemKind::Label:
            return 0;
        case ItemKind::Jump:
            return 3;
        case ItemKind::Branch:
            return I.Form.Length + (I.Long ? 3 : 0);
        case ItemKind::Code:
            return I.Form.Length;
        }
        return 0;
    }

    std::int64_t TargetOf(const Item& I) const {
        if (I.Via)
            return static_cast<std::int64_t>(Characters[I.Via->first].Items[I.Via->second].At);
        if (I.Label != NoLabel) {
            const LabelInfo& L = LabelsPlaced[I.Label];
            return static_cast<std::int64_t>(Characters[L.Character].Items[L.Item].At);
        }
        return I.Absolute.value_or(0);
    }

    void LayOut() {
        for (bool Changed = true; Changed;) {
            std::size_t At = ObjectHeaderSize;
            for (Character& Here : Characters)
                for (Item& I : Here.Items) {
                    I.At = At;
                    At += SizeOf(I);
                }
            End = At;
            Changed = false;
            for (Character& Here : Characters)
                for (Item& I : Here.Items) {
                    if (I.Kind != ItemKind::Branch || I.Long)
                        continue;
                    const std::int64_t From = static_cast<std::int64_t>(I.At + I.Form.Length);
                    const std::int64_t Distance = TargetOf(I) - From;
                    if (Distance < -128 || Distance > 127) {
                        I.Long = true;
                        Changed = true;
                    }
                }
        }
        const std::size_t Top = std::size_t{0x10000} - Load;
        if (End > Top) {
            for (const Character& Here : Characters)
                for (const Item& I : Here.Items)
                    if (I.At + SizeOf(I) > Top) {
                        Find(I.Line,
                             "the code runs past 0xFFFF, the top of the " +
                                 std::string(TargetVariant == Variant::Base ? "base" : "e") +
                                 " variant's addresses, here (" + std::to_string(End - Top) +
                                 " bytes too many)");
                        return;
                    }
        }
    }

    std::uint16_t AddressOf(std::int64_t Offset) const {
        return static_cast<std::uint16_t>((Offset + Load) & 0xFFFF);
    }

    // ---- writing

    // The items are written in the order they are laid out, each over all
    // its bytes: an item may put more than its own bytes, which the items
    // after it write over.
    VOByteArray Write() const {
        VOByteArray Out(End, 0);
        WriteHeader(Out);
        for (const Character& Here : Characters)
            for (const Item& I : Here.Items)
                WriteItem(Out, I);
        return Out;
    }

    // A form's bytes at At: all the room it has at once where the file has
    // room for that many, as one move in place of a call.
    static void PutForm(VOByteArray& Out, std::size_t At, const StatementForm& Form) {
        if (Out.size() - At >= Form.Bytes.size())
            std::memcpy(Out.data() + At, Form.Bytes.data(), Form.Bytes.size());
        else
            std::copy_n(Form.Bytes.begin(), Form.Length,
                        Out.begin() + static_cast<std::ptrdiff_t>(At));
    }

    void WriteHeader(VOByteArray& Out) const {
        const bool HaveBase = Base && Base->Data.size() >= ObjectHeaderSize;
        // The kit fills the author field after the name's carriage return
        // with blanks.
        std::fill_n(Out.begin(), AuthorFieldSize, ' ');
        if (HaveBase)
            std::copy_n(Base->Data.begin(), AuthorFieldSize, Out.begin());
        // A listing line keeps no blanks at its end: the base's name is
        // the listing's when they differ only there.
        const auto Shown = [](std::string_view Name) {
            while (Name.ends_with(' '))
                Name.remove_suffix(1);
            return Name;
        };
        if (!HaveBase || Shown(AuthorName(Base->Data)) != Shown(Author)) {
            for (std::size_t i = 0; i < Author.size() && i < AuthorFieldSize; ++i)
                Out[i] = static_cast<std::uint8_t>(Author[i]);
            if (Author.size() < AuthorFieldSize)
                Out[Author.size()] = 13;
        }
        const std::uint16_t BaseCode = HaveBase ? CodeStartAddress(Base->Of) : 0;
        for (int ch = 0; ch < CharacterCount; ++ch) {
            const Character& Here = Characters[static_cast<std::size_t>(ch)];
            const std::size_t u = static_cast<std::size_t>(ch);
            for (std::size_t t = 0; t < 2; ++t) {
                const HandlerTable Table = t == 0 ? HandlerTable::Action : HandlerTable::Hits;
                const bool Present = t == 0 ? Here.HasAction : Here.HasHits;
                std::uint16_t Address = 0;
                if (Present && Here.AddressFromBase[t]) {
                    Address = HandlerAddress(Base->Data, Table, ch);
                } else if (Present) {
                    const std::size_t First = t == 0 ? 0 : Here.HitsFrom;
                    const std::size_t At =
                        First < Here.Items.size() ? Here.Items[First].At : EndOf(u);
                    Address = AddressOf(static_cast<std::int64_t>(At));
                } else if (HaveBase) {
                    // An address the listing does not show: below the code.
                    const std::uint16_t Old = HandlerAddress(Base->Data, Table, ch);
                    Address = Old < BaseCode ? Old : 0;
                }
                SetHandlerAddress(Out, Table, ch, Address);
            }
            if (Here.Shown || !HaveBase) {
                Out[FirstTypeFlagTable + u] = Here.Flags[0];
                Out[SecondTypeFlagTable + u] = Here.Flags[1];
                Out[UserFlagTable + u] = Here.Flags[2];
            } else {
                Out[FirstTypeFlagTable + u] = Base->Data[FirstTypeFlagTable + u];
                Out[SecondTypeFlagTable + u] = Base->Data[SecondTypeFlagTable + u];
                Out[UserFlagTable + u] = Base->Data[UserFlagTable + u];
            }
        }
    }

    // Where a character's code ends: the start of the next code laid out.
    std::size_t EndOf(std::size_t Ch) const {
        for (std::size_t n = Ch + 1; n < Characters.size(); ++n)
            if (!Characters[n].Items.empty())
                return Characters[n].Items.front().At;
        return End;
    }

    void WriteItem(VOByteArray& Out, const Item& I) const {
        std::uint8_t* At = Out.data() + I.At;
        switch (I.Kind) {
        case ItemKind::Label:
            return;
        case ItemKind::Code:
            PutForm(Out, I.At, I.Form);
            return;
        case ItemKind::Jump: {
            const std::uint16_t Address = AddressOf(TargetOf(I));
            At[0] = I.Form.Bytes[0];
            At[1] = static_cast<std::uint8_t>(Address & 0xFF);
            At[2] = static_cast<std::uint8_t>(Address >> 8);
            return;
        }
        case ItemKind::Branch: {
            PutForm(Out, I.At, I.Form);
            const std::size_t Operand = I.Form.Length - 1;
            if (!I.Long) {
                const std::int64_t Distance =
                    TargetOf(I) - static_cast<std::int64_t>(I.At + I.Form.Length);
                At[Operand] = static_cast<std::uint8_t>(Distance & 0xFF);
                return;
            }
            // The test the other way round, over a jump to the target.
            At[Operand - 1] = FlippedBranch(At[Operand - 1]);
            At[Operand] = 3;
            const std::uint16_t Address = AddressOf(TargetOf(I));
            At[Operand + 1] = Jmp;
            At[Operand + 2] = static_cast<std::uint8_t>(Address & 0xFF);
            At[Operand + 3] = static_cast<std::uint8_t>(Address >> 8);
            return;
        }
        }
    }

    // Every statement of our own making must list as the text it came from
    // where it stands: bytes that the matcher would read together with the
    // next statement's are refused.
    void Verify(const VOByteArray& Out) {
        if (!OwnMade) // every statement took the base's bytes
            return;
        std::string Line;
        for (const Character& Here : Characters)
            for (const Item& I : Here.Items) {
                if (I.FromBase || I.Kind == ItemKind::Label || I.Long)
                    continue;
                // The row chosen is the row the matcher takes there; any other
                // must at least write the same.
                const std::optional<std::size_t> Row = compile::FirstRowAt(Out, I.At);
                if (I.Byte ? !Row : Row && *Row == I.Form.Row)
                    continue;
                const std::size_t Length = MatchFirstStatement(Out, Load, I.At, Line);
                std::string_view Text;
                if (Length != 0)
                    Text = std::string_view(Line).substr(Line.find(": ") + 2);
                if (!I.Byte && Length == SizeOf(I) && KeyOf(Text) == I.Key)
                    continue;
                Find(I.Line, (I.Byte ? "the byte " : "") + std::string(I.Key) + " would list as " +
                                 (Length == 0 ? "a byte" : std::string(Text)) +
                                 " with the bytes after it");
                return;
            }
    }

    enum class PartKind : std::uint8_t { None, Flags, Handler };

    std::span<const std::string_view> Lines;
    Variant TargetVariant;
    std::optional<CompileBase> Base;
    std::uint16_t Load;
    bool Raw = false;
    // A CONTENTS test was given its load before the listing was known raw.
    bool LoadedBeforeRaw = false;
    // A statement takes bytes of its own making, not the base's.
    bool OwnMade = false;
    std::string Author;
    std::size_t AuthorLine = 0;
    int c = -1;
    Character* Reading = nullptr; // Characters[c], while c is a character's number
    PartKind Part = PartKind::None;
    std::array<Character, CharacterCount> Characters{};
    std::vector<Block> Blocks;
    std::vector<LabelInfo> LabelsPlaced;
    // Label names match in any letter case.
    struct FoldedHash {
        // Eight letters at a time, each with its 0x20 bit set: names the
        // same but for letter case hash alike (other names may too). The
        // last eight end the name, overlapping the eight before them.
        std::size_t operator()(std::string_view Name) const {
            constexpr std::uint64_t Blanks = 0x2020202020202020u, Mix = 0x9E3779B97F4A7C15u;
            std::uint64_t Hash = Name.size();
            const auto Add = [&](std::uint64_t Word) {
                Hash = (Hash ^ (Word | Blanks)) * Mix;
                Hash ^= Hash >> 29;
            };
            const auto WordAt = [&](std::size_t k) {
                std::uint64_t Word = 0;
                std::memcpy(&Word, Name.data() + k, 8);
                return Word;
            };
            if (Name.size() < 8) {
                std::uint64_t Word = 0;
                for (const char C : Name)
                    Word = (Word << 8) | static_cast<std::uint8_t>(C);
                Add(Word);
                return static_cast<std::size_t>(Hash);
            }
            for (std::size_t k = 0; k + 8 < Name.size(); k += 8)
                Add(WordAt(k));
            Add(WordAt(Name.size() - 8));
            return static_cast<std::size_t>(Hash);
        }
    };
    struct FoldedEqual {
        bool operator()(std::string_view A, std::string_view B) const {
            return SameText(A, B) || EqualFolded(A, B); // most names are written alike
        }
    };
    // The names are views into the lines.
    IndexTable<std::string_view, FoldedHash, FoldedEqual> LabelsNamed;
    IndexTable<std::uint32_t, std::hash<std::uint32_t>, std::equal_to<>> ByOffset;
    std::vector<CompileFinding> Findings;
    std::size_t End = ObjectHeaderSize;
    // PlaceLabelsAfterLoads' table, kept empty between characters.
    std::vector<std::optional<std::uint64_t>> WantedByLabel;
    TextPool Texts;
    std::string Scratch; // a text being made, before Texts keeps it
    // The forms chosen, by text for each shape; the texts are views into the
    // lines and Texts.
    std::array<IndexTable<std::string_view, FoldedHash, SameTextAs>, 3> FormsByText;
    std::vector<FormChoice> Forms;
};

} // namespace

CompileResult CompileListing(const Listing& Lines, Variant Target,
                             std::optional<CompileBase> Base) {
    const std::vector<std::string_view> Views(Lines.begin(), Lines.end());
    return Compiler(Views, Target, Base).Run();
}

CompileResult CompileListingText(std::string_view Text, Variant Target,
                                 std::optional<CompileBase> Base) {
    const std::vector<std::string_view> Lines = ListingLineViews(Text);
    return Compiler(Lines, Target, Base).Run();
}

} // namespace vo

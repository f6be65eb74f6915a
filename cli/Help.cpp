/*
 * Turns the command table and the general sections into help for the terminal, a man page and a
 * bash completion script, so that a change to the table reaches all three. Longer text is first
 * cut into paragraphs and list items by SplitBlocks; FillText then wraps these for the terminal,
 * while WriteRoffText writes them as troff requests. The printing functions keep nothing between
 * calls and write straight to the stream they are given.
 */
#include "cli/Help.h"

#include "common/Text.h"

#include <ostream>
#include <vector>

namespace vo::cli {
namespace {

// A paragraph or a list item of a help text, its lines joined.
struct TextBlock {
    bool Item = false;
    std::string Text;
};

// Blank lines part paragraphs; a line beginning "- " begins a list item.
std::vector<TextBlock> SplitBlocks(std::string_view Text) {
    std::vector<TextBlock> Blocks;
    // True while the last block still takes lines, so back() below is never called on an empty
    // list. The lines "a", "b", a blank one, "- c" and "d" give the paragraph "a b" and the item
    // "c d".
    bool Open = false;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        std::string_view Line = Text.substr(0, End);
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        if (Line.empty()) {
            Open = false;
        } else if (Line.starts_with("- ")) {
            Blocks.push_back({true, std::string(Line.substr(2))});
            Open = true;
        } else if (Open) {
            Blocks.back().Text += ' ';
            Blocks.back().Text += Line;
        } else {
            Blocks.push_back({false, std::string(Line)});
            Open = true;
        }
    }
    return Blocks;
}

// Words filled into lines; the first begins with First, the others with Rest.
std::string Fill(std::string_view Words, std::string_view First, std::string_view Rest,
                 std::size_t Width) {
    std::string Out(First);
    // Where the current line begins in Out. It is set before the lead is added, so the lead counts
    // towards Width.
    std::size_t LineStart = 0;
    bool LineEmpty = true;
    while (!Words.empty()) {
        const std::size_t Space = Words.find(' ');
        const std::string_view Word = Words.substr(0, Space);
        Words = Space == std::string_view::npos ? std::string_view() : Words.substr(Space + 1);
        if (Word.empty())
            continue;
        // LineEmpty lets a word longer than Width stand on a line of its own, overlong and
        // unbroken. At Width 79 a line of 70 columns still takes a word of 8 (70 + 1 + 8 = 79),
        // but a word of 9 wraps.
        if (!LineEmpty && Out.size() - LineStart + 1 + Word.size() > Width) {
            Out += '\n';
            LineStart = Out.size();
            Out += Rest;
            LineEmpty = true;
        }
        if (!LineEmpty)
            Out += ' ';
        Out += Word;
        LineEmpty = false;
    }
    return Out + "\n";
}

std::string OptionLabel(const OptionInfo& Option) {
    std::string Label(Option.Name);
    if (Option.TakesValue()) {
        Label += ' ';
        Label += Option.Value;
    }
    return Label;
}

// Escapes text for troff: backslashes, hyphens as minus signs (so that
// options copy as typed), and a leading full stop or quote.
std::string Roff(std::string_view Text) {
    std::string Out;
    // Only the front is tested, so Text should be one line: a full stop after an inner line feed
    // would still begin a troff request. The \& prints nothing and merely keeps the first
    // character from being read as a control.
    if (!Text.empty() && (Text.front() == '.' || Text.front() == '\''))
        Out += "\\&";
    for (const char C : Text) {
        if (C == '\\')
            Out += "\\e";
        else if (C == '-')
            Out += "\\-";
        else
            Out += C;
    }
    return Out;
}

// The first block gets no .PP, as the callers have just written a heading or a .PP of their own.
// For later paragraphs .PP also ends the indent of a list before them.
void WriteRoffText(std::string_view Text, std::ostream& Out) {
    bool First = true;
    for (const TextBlock& Block : SplitBlocks(Text)) {
        if (Block.Item)
            Out << ".IP \\(bu 2\n";
        else if (!First)
            Out << ".PP\n";
        Out << Roff(Block.Text) << "\n";
        First = false;
    }
}

// The result feeds compgen -W, which splits its list at blanks, so an item must hold none.
std::string Words(std::span<const std::string_view> Items, std::string_view Before = {}) {
    std::string Out;
    for (const std::string_view Item : Items)
        Out += (Out.empty() ? "" : " ") + std::string(Before) + std::string(Item);
    return Out;
}

// Not in the command table, so the help, the usage lines and the man page add it by hand.
constexpr std::string_view HelpAndVersion = "--help | --version";

constexpr std::string_view Introduction =
    R"(vo turns the data files of an 8-bit game construction kit back into
readable source text, and writes edited text back: token files ("T." and
"eT.") become their source listing, object files ("O." and "eO.", 6502 code)
are decompiled and tidied into IF / ELSE / ENDIF blocks, a listing is written
back as a token file, and an object file is converted between the kit's two
machine variants. It reads single files, folders and disc images.)";

} // namespace

// An item's later lines are indented two more columns to stand under its text: with Indent 2 the
// leads are "  - " and four blanks. A paragraph after the first has a blank line before it and an
// item has none, so a list sits close under its introduction.
std::string FillText(std::string_view Text, std::size_t Indent, std::size_t Width) {
    const std::string Lead(Indent, ' ');
    std::string Out;
    bool First = true;
    for (const TextBlock& Block : SplitBlocks(Text)) {
        if (!First && !Block.Item)
            Out += '\n';
        First = false;
        Out += Block.Item ? Fill(Block.Text, Lead + "- ", Lead + "  ", Width)
                          : Fill(Block.Text, Lead, Lead, Width);
    }
    return Out;
}

void PrintHelp(std::ostream& Out) {
    Out << "vo: " << ToolSummary << "\n\nCommands:\n";
    for (const CommandInfo& C : CommandTable()) {
        for (const std::string_view Synopsis : C.Synopses)
            Out << "  vo " << Synopsis << "\n";
        Out << Fill(C.Summary, "      ", "      ", 79);
    }
    Out << "  vo " << HelpAndVersion << "\n\n"
        << "Run 'vo help COMMAND' or 'vo COMMAND --help' for the options of a command.\n";
    for (const HelpSection& Section : GeneralSections())
        Out << "\n" << Section.Title << ":\n" << FillText(Section.Text, 2);
}

void PrintCommandHelp(const CommandInfo& Command, std::ostream& Out) {
    std::string_view Lead = "usage: ";
    for (const std::string_view Synopsis : Command.Synopses) {
        Out << Lead << "vo " << Synopsis << "\n";
        Lead = "       ";
    }
    Out << "\n" << FillText(Command.Description, 0);
    if (!Command.Options.empty())
        Out << "\nOptions:\n";
    constexpr std::size_t Column = 18;
    for (const OptionInfo& Option : Command.Options) {
        std::string Label = "  ";
        Label += OptionLabel(Option);
        // At least one blank must part label and help: a label of 17 columns is padded to 18,
        // while one of 18 stands alone and its help begins on the next line.
        if (Label.size() + 1 > Column)
            Label += "\n" + std::string(Column, ' ');
        else
            Label.resize(Column, ' ');
        Out << Fill(Option.Help, Label, std::string(Column, ' '), 79);
    }
    if (Command.Operands.empty())
        return;
    const bool Files = Command.Operands.front().starts_with("FILE");
    Out << "\n"
        << Fill(std::string("Run 'vo --help' for ") +
                    (Files ? "the forms of FILE, how kinds are told, " : "") +
                    "how files are written, and the exit status.",
                "", "", 79);
}

void PrintUsage(const CommandInfo* Command, std::ostream& Out) {
    std::string_view Lead = "usage: ";
    for (const CommandInfo& C : CommandTable()) {
        // Compared by address: Command must point into CommandTable() itself, since a copy matches
        // nothing and prints no synopsis. Null takes every command.
        if (Command && &C != Command)
            continue;
        for (const std::string_view Synopsis : C.Synopses) {
            Out << Lead << "vo " << Synopsis << "\n";
            Lead = "       ";
        }
    }
    if (!Command)
        Out << Lead << "vo " << HelpAndVersion << "\n";
    Out << "Try 'vo " << (Command ? "help " + std::string(Command->Name) : "--help")
        << "' for more information.\n";
}

// The .nf and .fi pairs keep each synopsis on a line of its own; without the .fi the description
// after it would stay unfilled too.
void WriteManPage(std::string_view Version, std::ostream& Out) {
    Out << ".\\\" The man page of vo, made from its help by vo_docs.\n"
        << ".TH VO 1 \"\" \"vo " << Version << "\" \"User Commands\"\n"
        << ".SH NAME\nvo \\- " << Roff(ToolSummary) << "\n.SH SYNOPSIS\n.nf\n";
    for (const CommandInfo& C : CommandTable())
        for (const std::string_view Synopsis : C.Synopses)
            Out << "\\fBvo\\fR " << Roff(Synopsis) << "\n";
    Out << "\\fBvo\\fR " << Roff(HelpAndVersion) << "\n.fi\n.SH DESCRIPTION\n";
    WriteRoffText(Introduction, Out);
    Out << ".SH COMMANDS\n";
    for (const CommandInfo& C : CommandTable()) {
        Out << ".SS " << C.Name << "\n.nf\n";
        for (const std::string_view Synopsis : C.Synopses)
            Out << "\\fBvo\\fR " << Roff(Synopsis) << "\n";
        Out << ".fi\n.PP\n";
        WriteRoffText(C.Description, Out);
        for (const OptionInfo& Option : C.Options) {
            // .TP takes the next line as the tag and what follows as the indented text, hence the
            // line feed before the help.
            Out << ".TP\n\\fB" << Roff(Option.Name) << "\\fR";
            if (Option.TakesValue())
                Out << " \\fI" << Roff(Option.Value) << "\\fR";
            Out << "\n" << Roff(Option.Help) << "\n";
        }
    }
    for (const HelpSection& Section : GeneralSections()) {
        Out << ".SH \"" << UpperAscii(Section.Title) << "\"\n";
        WriteRoffText(Section.Text, Out);
    }
    Out << ".SH \"SEE ALSO\"\n\\fBvodecoder\\fR, the window on the same decoders.\n";
}

// The script tries its cases in order and returns at the first that fits: a command name as the
// first word, a file of a disc image, then the value or the options of the command. What is left
// over is completed as a file name.
void WriteBashCompletion(std::ostream& Out) {
    std::vector<std::string_view> Names;
    for (const CommandInfo& C : CommandTable())
        Names.push_back(C.Name);
    // For the word GAME.dsd:1:T the pattern gives the image GAME.dsd and sides=1, so awk puts the
    // side from each "Side" line before the names under it, as in GAME.dsd:1:NAME. Where bash
    // splits at colons, before is GAME.dsd:1: and is cut from the answers.
    Out << "# bash completion for vo, made from its help by vo_docs.\n"
           "_vo() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    COMPREPLY=()\n"
           "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
           "        COMPREPLY=($(compgen -W \""
        << Words(Names) << " --help --version\" -- \"$cur\"))\n"
        << "        return\n"
           "    fi\n"
           // IMAGE:NAME from the image's catalogue, as vo ls lists it. Bash
           // splits words at colons: the whole word is taken from the line,
           // and what comes before its last colon left out of the answers.
           "    local line=${COMP_LINE:0:COMP_POINT}\n"
           "    local word=${line##*[[:space:]]}\n"
           "    if [[ $word =~ ^(.*\\.([sSdD])[sS][dD]):([01]:)?[^:]*$ ]] && "
           "[ -f \"${BASH_REMATCH[1]}\" ]; then\n"
           "        local image=${BASH_REMATCH[1]} sides=0 names\n"
           "        [[ ${BASH_REMATCH[2]} == [dD] ]] && sides=1\n"
           "        names=$(\"${COMP_WORDS[0]}\" ls -- \"$image\" 2>/dev/null | awk -v "
           "image=\"$image\" "
           "-v sides=$sides '/^Side /{side=$2; sub(\":\", \"\", side); next} /^Name /||NF==0{next} "
           "{print image \":\" (sides ? side \":\" : \"\") $1}')\n"
           "        COMPREPLY=($(compgen -W \"$names\" -- \"$word\"))\n"
           "        if [[ $COMP_WORDBREAKS == *:* ]]; then\n"
           "            local before=${word%\"${word##*:}\"}\n"
           "            COMPREPLY=(\"${COMPREPLY[@]#\"$before\"}\")\n"
           "        fi\n"
           "        return\n"
           "    fi\n"
           "    case ${COMP_WORDS[1]} in\n";
    for (const CommandInfo& C : CommandTable()) {
        Out << "    " << C.Name << ")\n";
        // Takes a command name, not options or files, so its branch ends here.
        if (C.Name == "help") {
            Out << "        COMPREPLY=($(compgen -W \"" << Words(Names) << "\" -- \"$cur\"))\n"
                << "        return ;;\n";
            continue;
        }
        Out << "        case $prev in\n";
        std::vector<std::string_view> OptionNames;
        for (const OptionInfo& Option : C.Options) {
            OptionNames.push_back(Option.Name);
            if (!Option.TakesValue())
                continue;
            Out << "        " << Option.Name << ") COMPREPLY=($(compgen ";
            if (!Option.Choices.empty())
                Out << "-W \"" << Words(Option.Choices) << "\"";
            else
                Out << (Option.Value == "DIR" ? "-d" : "-f");
            Out << " -- \"$cur\")); return ;;\n";
        }
        OptionNames.push_back("--help");
        // A word that does not begin with a hyphen leaves the case and reaches the file names at
        // the end of the script.
        Out << "        esac\n"
            << "        if [[ $cur == -* ]]; then\n"
            << "            COMPREPLY=($(compgen -W \"" << Words(OptionNames)
            << "\" -- \"$cur\"))\n"
            << "            return\n"
            << "        fi ;;\n";
    }
    // With -o filenames bash treats the answers as file names, adding a slash to folders and
    // quoting special characters.
    Out << "    esac\n"
           "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "}\n"
           "complete -o filenames -F _vo vo\n";
}

} // namespace vo::cli

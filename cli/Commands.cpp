/*
 * Holds the tool's description of its own command line as constant data: each command's name,
 * synopses, summary, help text, operand names and options, and the general help sections beside
 * them. Small arrays come first and the Commands table refers to them, so they are declared above
 * it and live as long as the program. Three functions give read-only access to the tables. Operand
 * names and options have the form ParseArgs takes, so one row can serve both the help and the
 * parsing of a command. Nothing here runs a command or changes at run time.
 */
#include "cli/Commands.h"

#include <algorithm>

namespace vo::cli {
namespace {

// Choices for --as where token and object files are both possible, in list and check. ParseArgs
// does not compare a value with its option's choices, so "--as X" parses and is stored like "--as
// eO".
constexpr std::string_view KitKinds[] = {"T", "eT", "O", "eO"};
// For convert and compile, whose --as picks between the two object variants; the token kinds would
// make no sense there.
constexpr std::string_view ObjectKinds[] = {"O", "eO"};
// These stand for the name endings .ssd and .dsd but are written without the dot, so the option
// reads "--as ssd".
constexpr std::string_view ImageKinds[] = {"ssd", "dsd"};

// Shared by list, convert and check. The dots make ParseArgs accept one or more operands, and it
// cuts them off in its message: no operand at all gives "missing FILE".
constexpr std::string_view FilesOperand[] = {"FILE..."};
// Exactly one operand, for ls and new: without dots on the name, ParseArgs refuses a second one as
// unexpected.
constexpr std::string_view ImageOperand[] = {"IMAGE"};
constexpr std::string_view ListingsOperand[] = {"LISTING..."};
// Operands are matched by position, so the first is the image and the rest are files. At least two
// are needed: "put GAMES.ssd" alone fails with "missing FILE". Only the last name may carry the
// dots, since ParseArgs looks for repetition there alone.
constexpr std::string_view PutOperands[] = {"IMAGE", "FILE..."};
// Shared by extract, rm, lock and unlock, so a change to this name shows in the error messages of
// all four. The name is only a label: ParseArgs does not look for the colon, which is how extract
// can also be given a plain IMAGE.
constexpr std::string_view ExtractOperand[] = {"IMAGE:NAME..."};
// Exactly two operands; a third is refused with "unexpected argument". Their order decides which
// is the old name and which the new.
constexpr std::string_view RenameOperands[] = {"IMAGE:NAME", "NEW"};
// Choices are text, like every option value: ParseArgs stores "80" as a string and converts
// nothing.
constexpr std::string_view TrackCounts[] = {"40", "80"};
constexpr std::string_view BootOptions[] = {"0", "1", "2", "3"};

// One entry copied into the option arrays of list and check, so that both describe it in the same
// words. The fields go by position: name, value name, required, help, choices. Adjacent string
// pieces join with nothing between them, so each piece but the last ends in a space; without it
// two words would run together in the help.
constexpr OptionInfo AsKitKind{"--as", "KIND", false,
                               "the kind of FILE when its name does not tell it: T or eT a "
                               "token file, O a base-variant object file, eO an e-variant "
                               "object file",
                               KitKinds};
// The empty second field makes this a flag: TakesValue is false, "--inf" is stored with an empty
// string, and "--inf=x" is refused as taking no value. Callers therefore have to ask Has, since
// Value gives an empty string by default for an absent flag as well.
constexpr OptionInfo Inf{"--inf", "", false,
                         "tell the kind of a host file FILE by the name in its sidecar "
                         "FILE.inf (\"NAME LOAD EXEC LENGTH\", as archives of the machine's "
                         "files keep them)"};

// Copied into the arrays of list, tokenise, convert, compile and check, the commands that can work
// through many files. Being a short option it needs its number as a separate argument: "-j 4"
// parses, while "-j4" is looked up as an option of that name and is unknown. The default named in
// the text is not stored in the entry.
constexpr OptionInfo Jobs{"-j", "N", false,
                          "work on N files at once (default: as many as the cores this process "
                          "may run on); messages, output and exit status are those of one file "
                          "after the other"};

// ParseArgs finds an option by its exact name and takes the first match, so names have to be
// unique within one array. Order does not matter to parsing. The words "see above" in the
// --out-dir text point at the command's long help, and hold only while that is printed before the
// options.
constexpr OptionInfo ListOptions[] = {
    {"-o", "OUT", false,
     "write the listing to OUT instead of standard output (see Reading and writing in vo "
     "--help); \"-\" is standard output"},
    {"--raw", "", false,
     "list an object file as decompiled, without the tidy step: one statement line with its "
     "file offset for each statement"},
    {"--offsets", "", false,
     "begin each line of an object file's listing with the file offset of the statement it "
     "came from, in four hexadecimal digits, or blanks where it came from none"},
    AsKitKind,
    Inf,
    {"--out-dir", "DIR", false,
     "write the listing of each file into DIR, mirroring where it came from (see above)"},
    {"--force", "", false,
     "write OUT even when its name tells a token or object file, replacing that file with text"},
    Jobs,
};
// The --force entries are written out for each command instead of being shared like Jobs, because
// each overrides different refusals: here an OUT named like an object file, and a locked file in a
// disc image.
constexpr OptionInfo TokeniseOptions[] = {
    {"-o", "OUT", false,
     "the token file to write (see Reading and writing in vo --help); IMAGE:NAME writes it into "
     "a disc image; \"-\" is standard output, where it goes without -o too unless standard "
     "output is a terminal"},
    {"--out-dir", "DIR", false,
     "write the token file of each LISTING into DIR, mirroring where it came from (see above)"},
    {"--force", "", false,
     "write OUT even when its name tells an object file, and replace a locked file in a disc "
     "image"},
    Jobs,
};
// Here --as describes the input, the variant FILE already has, and the output is the other one. In
// compile the same option names the variant to write, so the two entries cannot be merged although
// they share their choices.
constexpr OptionInfo ConvertOptions[] = {
    {"-o", "OUT", false,
     "the object file to write (see Reading and writing in vo --help); IMAGE:NAME writes it into "
     "a disc image; \"-\" is standard output, where it goes without -o too unless standard "
     "output is a terminal"},
    {"--out-dir", "DIR", false,
     "write each converted file into DIR, mirroring where it came from (see above)"},
    {"--as", "KIND", false,
     "the variant of FILE when its name does not tell it: O the base variant, eO the e variant",
     ObjectKinds},
    {"--force", "", false,
     "write OUT even when its name tells another kind of file, and replace a locked file in a "
     "disc image"},
    Jobs,
};
// -o is not marked as required although the first synopsis needs it: ParseArgs would then refuse
// "compile --out-dir DIR ...", where --out-dir takes its place. The required mark cannot express
// "one of these two", so that rule does not come from this table.
constexpr OptionInfo CompileOptions[] = {
    {"-o", "OUT", false,
     "the object file to write (see Reading and writing in vo --help); IMAGE:NAME writes it into "
     "a disc image; \"-\" is standard output"},
    {"--out-dir", "DIR", false,
     "write the object file of each LISTING, and of each object file's listing below the "
     "folders among them, into DIR under its name without .txt, mirroring where it came from "
     "(see above)"},
    {"--as", "KIND", false,
     "the variant to write instead of the one OUT's name tells (with --out-dir, the name of each "
     "LISTING named): O the base variant, eO the e variant",
     ObjectKinds},
    {"--base", "FILE", false,
     "the object file the listing came from: every statement that reads as its statement there "
     "keeps its bytes, and the header bytes no line shows come from it; with --out-dir, the folder "
     "or disc image the listings' files are in (see above)"},
    {"--force", "", false,
     "write OUT even when its name tells another kind of file, and replace a locked file in a "
     "disc image"},
    Jobs,
};
// In put, --as takes a disc name and not a kind, so it has no choices to complete. It is meant for
// a single FILE, a condition the entry states only in its text: ParseArgs takes --as with several
// files too.
constexpr OptionInfo PutOptions[] = {
    {"--as", "NAME", false,
     "the disc name D.NAME of the one FILE (of standard input, \"-\"), instead of the name in "
     "its sidecar or its own file name"},
    {"--force", "", false,
     "replace locked files, and put a file under a name (--as) that tells another kind than "
     "its own"},
    {"--dry-run", "", false,
     "write nothing; print what would be written, where, and with which addresses"},
};
// The "(default: .)" is only help text. An absent --out-dir leaves no entry in the parsed options,
// so the default is whatever the caller passes to ParsedArgs::Value, and the two have to be kept
// in step.
constexpr OptionInfo ExtractOptions[] = {
    {"-o", "FILE", false,
     "write the one file to FILE, and its sidecar to FILE.inf; IMAGE:NAME writes it into a disc "
     "image; \"-\" writes the file alone to standard output"},
    {"--out-dir", "DIR", false, "write the files and their sidecars into DIR (default: .)"},
    {"--force", "", false, "with -o, write FILE even when its name tells another kind of file"},
};
// A layout is needed only when there is no name to tell it, as with standard input; hence
// ImageKinds here and not the file kinds that --as takes in list.
constexpr OptionInfo LsOptions[] = {
    {"--as", "LAYOUT", false,
     "the layout of IMAGE when its name does not end in .ssd or .dsd (standard input): ssd "
     "single-sided, dsd double-sided",
     ImageKinds},
};
// Made up of shared entries alone, so rewording one of them for check also changes the help of
// list, and for Jobs that of tokenise, convert and compile too.
constexpr OptionInfo CheckOptions[] = {AsKitKind, Inf, Jobs};
// An array of one, with the outer braces for the array and the inner ones for its entry.
constexpr OptionInfo RemoveOptions[] = {{"--force", "", false, "remove locked files too"}};
constexpr OptionInfo RenameOptions[] = {{"--force", "", false, "rename a locked file"}};
// An option's value name is only for display: "40|80" makes --tracks take a value but does not
// limit it, and TrackCounts lists the two values for completion. "--tracks 60" gets through
// ParseArgs, as does a title of 13 characters. The defaults in the texts are not stored either;
// Has tells an absent --title from an empty one given as "--title=".
constexpr OptionInfo NewOptions[] = {
    {"--title", "T", false,
     "the disc's title, at most 12 characters of printable ASCII other than \" (default: none)"},
    {"--boot", "N", false,
     "the boot option: 0 none (the default), 1 load, 2 run, 3 exec the file !BOOT", BootOptions},
    {"--tracks", "40|80", false, "tracks a side (default: 80)", TrackCounts},
};

// Synopses are written by hand and not built from the option arrays, so a new or renamed option
// has to be changed in both. Two rows stand for two ways of use: one file to one output, or many
// files into a folder. FilesOperand covers both, so ParseArgs also accepts several files together
// with -o; only the text here tells the forms apart.
constexpr std::string_view ListSynopses[] = {
    "list FILE [-o OUT [--force]] [--raw] [--offsets] [--as KIND] [--inf]",
    "list --out-dir DIR FILE... [--raw] [--offsets] [--as KIND] [--inf] [-j N]",
};
// -o is in brackets because the listing's token file can go to standard output instead, unless
// that is a terminal.
constexpr std::string_view TokeniseSynopses[] = {"tokenise LISTING [-o OUT] [--force]",
                                                 "tokenise --out-dir DIR LISTING... [-j N]"};
constexpr std::string_view ConvertSynopses[] = {"convert FILE [-o OUT] [--as O|eO] [--force]",
                                                "convert --out-dir DIR FILE... [--as O|eO] [-j N]"};
// -o stands without brackets, unlike in tokenise and convert: the variant to write comes from
// OUT's name when --as is not given. In the second form --base names a folder or an image instead
// of one file, as each listing looks for its own base there.
constexpr std::string_view CompileSynopses[] = {
    "compile LISTING -o OUT [--as O|eO] [--base FILE] [--force]",
    "compile --out-dir DIR LISTING... [--as O|eO] [--base FOLDER|IMAGE] [-j N]"};
// The synopsis shows the optional side, while PutOperands calls the same operand just IMAGE; error
// messages use the shorter name.
constexpr std::string_view PutSynopses[] = {
    "put IMAGE[:SIDE] FILE... [--as NAME] [--force] [--dry-run]"};
// The bar separates alternatives: -o, with --force as its companion, or --out-dir. The second form
// names no file and stands for the whole image; it still satisfies ParseArgs, since the image is
// one operand.
constexpr std::string_view ExtractSynopses[] = {
    "extract IMAGE[:SIDE]:NAME... [-o FILE [--force] | --out-dir DIR]",
    "extract IMAGE --out-dir DIR"};
constexpr std::string_view LsSynopses[] = {"ls IMAGE[:SIDE] [--as ssd|dsd]"};
// A colon separates image, side and name. The side may be left out, so "GAMES.dsd:T.GAME" and
// "GAMES.dsd:1:T.GAME" both fit this form.
constexpr std::string_view RemoveSynopses[] = {"rm IMAGE[:SIDE]:NAME... [--force]"};
constexpr std::string_view RenameSynopses[] = {"rename IMAGE[:SIDE]:NAME NEW [--force]"};
// No option is shown because the row of lock has an empty option list; that of unlock is empty as
// well.
constexpr std::string_view LockSynopses[] = {"lock IMAGE[:SIDE]:NAME..."};
constexpr std::string_view UnlockSynopses[] = {"unlock IMAGE[:SIDE]:NAME..."};
// The size of the image follows from the tracks: 80 tracks of 10 sectors of 256 bytes are 204800
// bytes, the 200 KiB the help names for one side. With 40 tracks it is half that, and a
// double-sided image doubles it.
constexpr std::string_view NewSynopses[] = {"new IMAGE [--title T] [--boot N] [--tracks 40|80]"};
constexpr std::string_view CheckSynopses[] = {"check FILE... [--as KIND] [--inf] [-j N]"};
// The brackets mark an operand that may be left out. Operand names have no such form: ParseArgs
// wants at least one argument for each name it is given.
constexpr std::string_view HelpSynopses[] = {"help [COMMAND]"};

// Each row goes by position: name, synopses, summary, long help, operand names, options. The long
// help is a raw string, so its line breaks are printed as they stand and lines have to be wrapped
// by hand. A closing parenthesis directly followed by a double quote would end the string early.
// An empty option list, as for lock, unlock and help, makes ParseArgs refuse whatever looks like
// an option: "lock --force" is unknown. Names have to be unique, since FindCommand returns the
// first match.
constexpr CommandInfo Commands[] = {
    {"list", ListSynopses,
     "Print the listing of a token or object file, or write one listing per file into DIR.",
     R"(Prints the listing of FILE, each line followed by a line feed: a token
file's source listing, or an object file decompiled statement by statement
and tidied into IF / ELSE / ENDIF blocks with labels. An OUT whose name
tells a token or object file (-o O.GAME) is refused unless --force: the text
would replace the game; O.GAME.txt is a listing's name and is written.

With --out-dir, writes the listing of every FILE, and of every kit file in
the folders and disc images among them, into DIR, mirroring where each came
from. Each operand keeps its own name under DIR, as with cp -r: FILE gives
DIR/FILE.txt, the folder disc1 gives DIR/disc1/O.GAME.txt for its file
O.GAME, the image GAMES.ssd gives DIR/GAMES.ssd/O.GAME.txt, and a
double-sided image a folder for each side (DIR/GAMES.dsd/1/eO.GAME.txt).
The command goes on past a file that fails, names each failure and each
file it skips on standard error, and exits with 1 at the end if any failed
or if there was nothing to list. Several files are listed at once, one on
each core (-j N for N at a time); what is said of them comes in the order of
the files all the same.

An object file is not told its variant by its bytes, only by its name. When
FILE's name tells no kind and --as is not given, vo list reads it as the
variant that all its handler addresses fit, when they fit only one, and
says so on standard error.)",
     FilesOperand, ListOptions},
    {"tokenise", TokeniseSynopses, "Write a listing text file as a token file.",
     R"(Reads the listing text LISTING and writes it as a token file. Lines end
in a line feed, a carriage return and line feed, or a carriage return alone
(as the 8-bit machine writes text). LISTING may be a file of a disc image,
IMAGE:NAME, and OUT one to write, IMAGE:NAME or IMAGE:SIDE:NAME (see vo put
for the addresses it gets). An OUT whose name tells an object file (O.GAME,
GAMES.ssd:O.GAME) is refused unless --force is given: a token file is not
written over a game's object file.

What a token file cannot hold is written without it, and each such thing is
named on standard error with its line, "vo: LISTING:LINE: warning: ...": a
byte-order mark before the first line; an author line that does not begin
"Author", or a name longer than 16 characters; a second line other than the
separator line; tabs, letters outside ASCII and control bytes; words that
look like a misspelt keyword (SCROE(10), SOUND 3, goto), which are stored as
plain text; lines after the 32nd section end; and fewer than 32 sections,
saying what the token file will hold. The file is written all the same; vo
check LISTING lists the same findings. A LISTING that does not look like
text, such as a token or object file given by mistake, is tokenised after a
warning.

With --out-dir, writes the token file of every LISTING, and of every listing
(*.txt) below the folders among them, into DIR under its name without .txt,
mirroring where each came from as vo list --out-dir does.)",
     ListingsOperand, TokeniseOptions},
    {"convert", ConvertSynopses,
     "Rewrite an object file for the other machine variant (O. to eO., eO. to O.).",
     R"(Rewrites the object file FILE for the other machine variant: a base-variant
file ("O.") becomes an e-variant file ("eO.") and the other way round. The
file keeps its length; jumps, calls and handler addresses move to the other
variant's addresses.

OUT's name should tell the kind of the converted file: vo convert O.GAME -o
eO.GAME. When OUT's name tells another kind (the variant FILE already has, or
a token file), the command refuses and writes nothing, unless --force is
given. FILE may be a file of a disc image and OUT one to write, as in vo
convert GAMES.ssd:O.GAME -o GAMES.ssd:eO.GAME.

With --out-dir, converts every object file among the FILEs, and in the
folders and disc images among them, into DIR under the name of its converted
kind (eO.GAME for O.GAME), mirroring where each came from as vo list
--out-dir does; token files are skipped.)",
     FilesOperand, ConvertOptions},
    {"compile", CompileSynopses, "Compile a listing of an object file back into an object file.",
     R"(Reads LISTING, a listing of an object file as vo list writes it (tidied or
--raw, with or without --offsets) and as edited by hand, and writes the
object file it describes: the author, the characters' type and user flags
and their ACTION and HITS handlers, laid out in character order from offset
240. The variant comes from --as or from OUT's name; OUT named for another
kind is refused unless --force is given. LISTING may be a file of a disc
image and OUT one to write, IMAGE:NAME.

With --base, the object file the listing came from, every statement that
reads as its statement in that file's listing keeps that file's bytes, and
the header bytes no line shows (what follows the author's name) come from
it: a listing edited in one place compiles to a file that differs there
only. Without it, each statement takes one form: a call's JSR form, or at
the end of a handler its JMP form; FLASH(RED) as 9 (the colour with bit 3,
as the kit writes it), MOVE(W) as 2, a percentage as the binary fraction it
rounds from (CHANCE(12.5%) as 0x1000).

IF ... ELSE ... ENDIF blocks, IF c GOTO L, GOTO L and LABEL L compile to the
jumps the kit writes; a label may have any name without blanks (Patrol). A
block longer than a branch reaches is compiled as the test the other way
round over a jump. What stops the listing is named with its line, "vo:
LISTING:LINE: reason", and nothing is written: a statement no form writes
(with the nearest one it looks like), IF without ENDIF, ELSE or ENDIF
without IF, a label defined twice or never defined, more than 32
characters, a value out of range (Character32, SCORE(300)), an operand the
listing left unrendered (UserFlag!xx, @yy) with no --base to take it from,
a handler that would run on into the next one's code, and code past the top
of the variant's addresses.

With --out-dir, writes the object file of every LISTING, and of every
listing below the folders among them whose name tells an object file
(O.NAME.txt, eO.NAME.txt), into DIR under its name without .txt, mirroring
where each came from as vo list --out-dir does: O.GAME.txt gives DIR/O.GAME,
and the folder lists gives DIR/lists/GAMES.ssd/O.GAME for its file
lists/GAMES.ssd/O.GAME.txt. The variant comes from that name, or --as for a
LISTING named; listings of token files (T.NAME.txt) and other text in the
folders are skipped with the reason. A listing whose findings stop it writes
nothing, and the others are written all the same. With --base, a folder or a
disc image (IMAGE, IMAGE:SIDE or MMB:N), each listing compiles against the
file at its place there, under its name without .txt: after vo list --out-dir
lists GAMES.ssd, vo compile --out-dir DIR --base GAMES.ssd lists/GAMES.ssd
compiles lists/GAMES.ssd/O.GAME.txt against GAMES.ssd:O.GAME, and a LISTING
named compiles against the file of its name there. A listing whose base is
not there writes nothing.)",
     ListingsOperand, CompileOptions},
    {"ls", LsSynopses, "List the catalogue of a disc image (.ssd or .dsd).",
     R"(Lists the catalogue of the disc image IMAGE, or of side SIDE of a .dsd:
for each side its title, sector count, free sectors (those no file uses)
and boot option, and for each file its name D.NAME, length, load and
execution addresses and start sector in hexadecimal, and whether it is
locked. A damaged catalogue (entries outside the image or overlapping, a
bad entry count, a name held twice in any letter case) is reported entry by
entry on standard error, the exit status is 1, and what can still be read
is listed. Of an MMB file (vo ls GAMES.mmb), lists the discs it holds, each
with its number, state (locked, unlocked, unformatted or invalid) and title,
after the discs its drives 0 to 3 start with; vo ls GAMES.mmb:N lists the
catalogue of disc N.)",
     ImageOperand, LsOptions},
    {"check", CheckSynopses,
     "Tell whether each file survives being written back, or converted there and back, and "
     "whether a tidied listing keeps the code's control flow.",
     R"(Tells for each token file whether writing its listing back gives the same
bytes, and if not which offsets differ and why; for each object file,
whether its tidied listing keeps the control flow of its code (and which
handlers needed explicit jumps for it), and whether converting it to the
other variant and back gives the same bytes. Folders and disc images among
the FILEs are searched for kit files as with vo list --out-dir. A listing
named as FILE is checked as vo tokenise would write it, each thing it would
lose or change named with its line; for a token file, such things in its
listing are named after its round trip. Exits with 0 only when every file
survives and every tidied listing keeps the control flow.)",
     FilesOperand, CheckOptions},
    {"put", PutSynopses, "Write files into a disc image, adding or replacing them.",
     R"(Writes each FILE into the disc image IMAGE, on side SIDE of a .dsd (0
or 1; without it, on the side that holds a file of its name, else side 0).
The disc name D.NAME comes from --as, else from the sidecar FILE.inf beside
FILE, else from FILE's own name: T.GAME is GAME in directory T, eO.GAME is
eO.GAME in the root directory $. A name holds at most seven characters after
its directory.

A file of the same name is replaced, in its own sectors when it fits there.
Load and execution addresses and the lock come from the sidecar; without
one, a replaced file keeps its own, and a new kit file gets the load address
its kind implies (0x1900 for token files, 0x5AC0 for O. and 0x4990 for eO.
object files). New data goes into the first free sectors that hold it; when
the free sectors are enough only together, the side's files are moved
together first.

The command refuses, and writes nothing, when a side is full (saying how
many sectors are needed and free), when a side holds 31 files, for a name
the catalogue cannot hold, for a locked file unless --force is given, and
for a damaged catalogue. The image is written whole or not at all.)",
     PutOperands, PutOptions},
    {"extract", ExtractSynopses, "Copy files out of a disc image, with their .inf sidecars.",
     R"(Copies each file IMAGE:NAME (IMAGE:SIDE:NAME for one side of a .dsd) out
of its disc image, under the name that tells its kind (T.GAME, eO.GAME for
$.eO.GAME), with a sidecar NAME.inf beside it that holds its disc name, load
and execution addresses, length and lock ("$.eO.GAME 004990 004990 000251"),
as vo put reads it back. IMAGE alone stands for all its files; those of a
.dsd go into a folder for each side (DIR/0, DIR/1). A catalogue entry whose
data lies outside the image is named on standard error and written nowhere.)",
     ExtractOperand, ExtractOptions},
    {"rm", RemoveSynopses, "Remove files from a disc image.",
     R"(Removes each file IMAGE:NAME (IMAGE:SIDE:NAME for one side of a .dsd)
from the catalogue of its disc image; its sectors become free. NAME means
the file that reading IMAGE:NAME reads. The files are of one image, which
is written once, whole. The command refuses, and writes nothing, for a file
not there, a locked file unless --force is given, and a damaged catalogue.)",
     ExtractOperand, RemoveOptions},
    {"rename", RenameSynopses, "Rename a file in a disc image.",
     R"(Gives the file IMAGE:NAME the disc name NEW (D.NAME, or NAME in the root
directory $; IMAGE:NEW is taken too), on its own side; its data and
addresses stay. The command refuses, and writes nothing, for a NEW that the
catalogue cannot hold or another file on the side has (in any letter case),
a locked file unless --force is given, and a damaged catalogue.)",
     RenameOperands, RenameOptions},
    {"lock",
     LockSynopses,
     "Lock files in a disc image.",
     R"(Locks each file IMAGE:NAME: the disc filing system, and vo put, rm and
rename without --force, then refuse to replace, remove or rename it. A file
locked already is left as it is, and an image whose files all are is not
written.)",
     ExtractOperand,
     {}},
    {"unlock",
     UnlockSynopses,
     "Unlock files in a disc image.",
     R"(Clears the lock of each file IMAGE:NAME, as vo lock sets it.)",
     ExtractOperand,
     {}},
    {"new", NewSynopses, "Make a blank disc image.",
     R"(Makes the blank disc image IMAGE: single-sided for a name ending in .ssd,
double-sided for .dsd, of 40 or 80 tracks a side (10 sectors of 256 bytes
each), every side with an empty catalogue, the title T and the boot option
N. The image is written whole at its full size (200 KiB for 80 tracks on
one side). An IMAGE that exists is never replaced.)",
     ImageOperand, NewOptions},
    {"help",
     HelpSynopses,
     "Print this help, or the help of one command.",
     R"(Prints the help of vo, or with COMMAND the help of that command, as
vo COMMAND --help does.)",
     {},
     {}},
};

// Each entry is a title and its text, in raw strings as above, which is why the single backslash
// in the passage on disc names needs no escape. The -o texts of list, tokenise, convert and
// compile send the reader to "Reading and writing" by name, so a new title there has to be carried
// into those four. The exit statuses and limits given here are plain text and do not follow from
// any constant in the tables.
constexpr HelpSection Sections[] = {
    {"File operands",
     R"(A FILE may be:
- a kit file, whose kind the start of its name tells;
- "-", standard input, with --as giving its kind;
- a folder: every kit file and every disc image below it; files of no
kit kind and listings (*.txt) are skipped with a line on standard error, and
sidecars (*.inf) go with their files;
- a disc image IMAGE.ssd or IMAGE.dsd: every kit file in its catalogue (vo
list only with --out-dir); IMAGE:SIDE, those of one side of a .dsd (a file
named with digits alone is IMAGE:$.1);
- IMAGE:NAME, one file of a disc image, NAME its catalogue name D.NAME;
IMAGE:1:NAME looks on side 1 of a .dsd only, IMAGE:NAME on side 0 first. A
disc name is never split at "/" or "\": IMAGE:T.LEVEL/1 is the file
T.LEVEL/1, whose listing --out-dir writes as T.LEVEL_1.txt.
An output file that is a kit file (-o of tokenise, convert and extract) may
be IMAGE:NAME or IMAGE:SIDE:NAME too: it is written into the image.
- MMB:N, disc N of an MMB file MMB.mmb, which SD-card interfaces keep up to
511 discs in (each a single-sided image of 200 KiB), and MMB:N:NAME a file on
it, wherever an image or IMAGE:NAME is taken. A disc the MMB file's index
marks locked is refused for writing, one marked unformatted or invalid for
reading too.)"},
    {"Kinds",
     R"(The kind of FILE is told by the start of its name, the part after the last
slash or backslash, case-sensitively: "T." and "eT." token files, "O."
base-variant object files, "eO." e-variant object files. A disc file's kind
is told by its directory and name together, D.NAME, but for the root
directory "$" by the name alone: T.GAME (directory T, name GAME) is a token
file, and so is $.eT.GAME (directory $, name eT.GAME).)"},
    {"Reading and writing",
     R"(An output file OUT is written whole or not at all: a regular file through a
temporary file beside it, renamed over it when complete (a symbolic link is
written through); a FIFO or device directly. With --out-dir, an entry of DIR
that has an output file's name is replaced, a symbolic link as a link, never
followed; the files of one run are synced to disc together, then renamed
over their targets in the order of the files. A file the user may not write
is refused, as the shell refuses it. A disc image written into is written so
too, whole, and under an advisory lock (flock) held from its read to its
write; a writer that finds it held waits two seconds, then gives up and
leaves it unchanged. Only a regular file is an image. Interrupted (SIGINT, SIGTERM, SIGHUP), vo removes
every temporary file it was writing, says which file it last wrote whole,
if any, and ends by the signal (status 128 + N).

vo reads at most 16 MiB from one file and refuses larger files; the
environment variable VO_MAX_FILE_SIZE sets another limit (bytes, or with K, M
or G: VO_MAX_FILE_SIZE=64M); a value that is no such size is an error.)"},
    {"Messages",
     R"(Errors and warnings go to standard error as "vo: FILE: reason". A warning
("vo: FILE: warning: ...") says that a file does not look like the kind it
is read as, such as an object file whose handler addresses fit the other
variant or point past its end, or that a listing loses text when it is
tokenised ("vo: FILE:LINE: warning: ..."); the command goes on, and its exit
status is not changed.)"},
    {"Exit status",
     R"(0 done; 1 a file could not be read or written, or with several files any
of them failed, a disc catalogue is damaged, there was nothing to do, or
(check) a file does not survive or a tidied listing does not keep the
control flow; 2 the command line is wrong.)"},
};

} // namespace

// The span takes its length from the array, so a new row is included without further change. It
// refers to constant static data: callers may keep it, or pointers into it, for the whole run, and
// see the rows in the order written above.
std::span<const CommandInfo> CommandTable() {
    return Commands;
}

// Compares whole names and letter case: "ls" is found, while "LS", "l" and an empty name give a
// null pointer, which the caller has to test for. The pointer leads into the static table, so it
// stays valid for the whole run and is not to be freed. A linear search is enough for a table this
// small.
const CommandInfo* FindCommand(std::string_view Name) {
    const auto Found = std::find_if(std::begin(Commands), std::end(Commands),
                                    [Name](const CommandInfo& C) { return C.Name == Name; });
    return Found == std::end(Commands) ? nullptr : &*Found;
}

// Like CommandTable, a view of static data in the order written, with nothing copied.
std::span<const HelpSection> GeneralSections() {
    return Sections;
}

} // namespace vo::cli

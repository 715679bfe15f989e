/*
 * Holds as constant data what the command line has to know of each command: its word, summary,
 * usage, help, operands, options and the function that runs it. run_command looks up the first
 * argument with command_named, answers --help from the entry, then has the other arguments split
 * and counted by the entry before it calls run. The usage texts, the error message's list of words
 * and the completion table come from the same array, so its order shows in all of them. Entries
 * refer to the static arrays and strings above them, so the spans and pointers handed out stay
 * valid.
 */
#include "cli/command_table.h"

#include <array>

#include "cli/commands.h"
#include "cli/keep_option.h"

namespace quillet::cli {
namespace {

using Count = Operand::Count;

// The first operand of each command but completion. Seven commands take nothing else and share
// kDirOnly: check, log, export, undo, resume, backups and verify. The folder kind becomes
// Completes::folder in the completion table.
constexpr Operand kDir{"DIR", ValueKind::folder};

// check, undo and resume: the database's folder alone.
constexpr Operand kDirOnly[] = {kDir};

constexpr std::string_view kDirForm[] = {"DIR"};

// The reason parse_command_line gives when operands_fit turns down the count. It says "one"
// because two directories are refused as well as none. Like the other wrong_operands texts it is a
// fragment, without capital or full stop.
constexpr std::string_view kOneDir = "one database directory is needed";

// A form leaves out "quillet WORD", which forms_text puts before it: this one is printed as
// "Usage: quillet check DIR [--json]". Forms are text only. The arguments are checked against the
// operand and option arrays, so a change there has to be repeated here by hand.
constexpr std::string_view kCheckForms[] = {"DIR [--json]"};
// The fields are the name, a second spelling and a description of the value, then where needed the
// value's kind and the words to choose from. An empty description marks a plain switch.
constexpr KnownOption kCheckOptions[] = {{"--json", "", ""}};

// command_help prints this as it stands, after the usage and a blank line. Nothing wraps it, so
// each line is broken by hand, ends in a line feed and has to fit 80 columns; that goes for every
// help text below. The 16 MiB is written out here, while the check compares with paf::kNotesReach,
// so the two have to change together. What the text calls no error is printed by
// CheckOutput::notice, which does not raise the count of problems, so a database with nothing else
// still ends with status 0.
constexpr std::string_view kCheckHelp =
    "Reads the PAF database in DIR and changes nothing. Prints one line per\n"
    "finding: first the files' sizes, with their figures (an INDIV2.DAT or\n"
    "NOTES2.DAT whose length is not a whole number of records, an INDIV2.DAT\n"
    "without its header record or with more individuals than RINs can\n"
    "number, a NOTES2.DAT shorter than its first block or longer than block\n"
    "numbers reach, 16 MiB, which no run writes to), an individual count in\n"
    "INDIV2.DAT's header that is no whole number or not the number of\n"
    "records the file holds (the lookup by RIN takes RINs up to it); then,\n"
    "with the RIN and block concerned, a header of NOTES2.DAT that\n"
    "understates the blocks in use or is not a number, blocks shared by two\n"
    "individuals, chains that loop or lead past the end of the file, notes\n"
    "pointers past the end; then, counted and no error, the records with\n"
    "stray bytes behind their end markers (which the note file check clears\n"
    "before a run) and the blocks reserved but reached by no chain (what an\n"
    "interrupted run leaves); a data file under two names that differ only\n"
    "in case, an undo that was cut short and a quillet-backups others could\n"
    "control, each of which keeps every run from writing; and a summary.\n"
    "With --json, each line is a JSON object (see quillet(1)).\n"
    "\n"
    "Exit status: 0 when the database is sound, 1 when it has problems, 2\n"
    "when it cannot be read.\n";

// A range is one operand like a single RIN, so "DIR 5 10-20" has three operands.
constexpr std::string_view kNotesForms[] = {"DIR [RIN | FIRST-LAST]... [--all] [--tsv | --json]"};
// The array cannot say which options go together. That --tsv and --json are alternatives is stated
// by the bar in the form, not here.
constexpr KnownOption kNotesOptions[] = {{"--all", "", ""}, {"--tsv", "", ""}, {"--json", "", ""}};
// An operand with Count::any has to come last: operands_fit stops at it and only asks whether
// there are enough for those before it. "DIR" alone therefore passes, which the help explains as
// every individual with notes.
constexpr Operand kNotesOperands[] = {kDir, {"RIN | FIRST-LAST", ValueKind::number, Count::any}};
// A damaged chain is status 1 here but 2 in kSearchHelp, so the two paragraphs on exit status
// cannot be copied from one to the other.
constexpr std::string_view kNotesHelp =
    "Prints the notes of the individuals named by RIN or by a range of RINs,\n"
    "in the order given, or of every individual with notes, in RIN order,\n"
    "with --all or when none is named.\n"
    "Each individual's notes follow a heading with its RIN and its name; the\n"
    "note lines are indented by two blanks, and an empty line stands where\n"
    "PAF shows one. With --tsv each note line is one line of four fields\n"
    "separated by tabs: the RIN, the name, the line's number within the\n"
    "notes (the first is 1) and the line; with --json one JSON object per\n"
    "note line (see quillet(1)). A damaged chain shows the lines that can be\n"
    "read and a line saying where it breaks; a chain that reaches a block\n"
    "of another individual's is shown and said to be damaged (on standard\n"
    "error only with --tsv and --json), and so is a NOTES2.DAT damaged as a\n"
    "whole (a header that says fewer blocks than are in use). The database\n"
    "is only read, under a read lock: while another program writes it,\n"
    "nothing is read.\n"
    "\n"
    "Exit status: 0 when every note named was printed whole, 1 when a chain\n"
    "is damaged or a RIN is not in the database, 2 when the database cannot\n"
    "be read or the command line is wrong.\n";

// No comma stands between the two literals, so they make one form of two lines. forms_text indents
// the second by 20 blanks, 7 for "Usage: " and 13 for "quillet find ". The first line is 56
// characters and ends at column 76; with the output options on it, it would run past 80.
constexpr std::string_view kFindForms[] = {
    "DIR SURNAME [GIVEN...] [--soundex] [--born YEAR|FROM-TO]\n"
    "[--tsv | --json]"};
// Two operands are needed and any number may follow: "DIR SMITH" and "DIR SMITH John Paul" pass,
// while "DIR" alone is refused with the entry's wrong_operands.
constexpr Operand kFindOperands[] = {
    kDir, {"SURNAME", ValueKind::text}, {"GIVEN", ValueKind::text, Count::any}};
// Only --born takes a value here. Being of kind number, it gets no suggestions from completes().
// parse_birth_years reads 1850 as the range 1850 to 1850, and 1850-1860 with both ends included.
constexpr KnownOption kFindOptions[] = {{"--tsv", "", ""},
                                        {"--json", "", ""},
                                        {"--soundex", "", ""},
                                        {"--born", "", "a year or FROM-TO", ValueKind::number}};
// An accented letter takes two bytes in UTF-8 but one column, so widths in this text and in
// kSearchHelp are to be measured in columns. The Soundex example holds because Rupert and Robert
// both code to R163: the first letter stays, P and B are 1, R is 6, T is 3, and the vowels drop
// out.
constexpr std::string_view kFindHelp =
    "Lists the individuals of the PAF database in DIR that the interactive\n"
    "program's name search offers: every individual with the surname SURNAME\n"
    "and, when GIVEN is named, whose first given name is GIVEN (several words\n"
    "are one name, as typed in the screen's first-name field), in RIN order.\n"
    "Letter case does not matter; blanks at the end of a name are dropped.\n"
    "Then, in RIN order too, the individuals whose names are alike but not\n"
    "the same: accents do not matter (Andre finds ANDRE and André), and ue,\n"
    "ae, oe find ü, ä, ö (Mueller finds Müller). A name ending in * finds\n"
    "every name that begins so (SMI*). With --soundex the surname is matched\n"
    "by its American Soundex code (Rupert finds ROBERT). With --born only\n"
    "those born or christened in YEAR, or from FROM to TO, are listed.\n"
    "Each line holds the RIN, the name, the date and the relative as the\n"
    "candidate screen shows them, two blanks apart; with --tsv, the four\n"
    "fields are separated by tabs, an empty field where there is none; with\n"
    "--json, one JSON object per individual (see quillet(1)).\n"
    "The database is only read.\n"
    "\n"
    "Exit status: 0 when someone was found, 1 when no one was, 2 when the\n"
    "database cannot be read or the command line is wrong.\n";

// One form of two lines, as for find. The second line is indented by 22 blanks, 7 and the 15 of
// "quillet search ", and the first ends at column 74. --count appears by its short spelling to
// save room.
constexpr std::string_view kSearchForms[] = {
    "DIR PATTERN [--regex] [--rin RIN | --rins LIST] [-c]\n"
    "[--tsv | --json]"};
// Exactly two operands, so a pattern of several words has to be quoted in the shell: "DIR old
// mill" counts as three and is refused, where find would take the third word as a given name.
constexpr Operand kSearchOperands[] = {kDir, {"PATTERN", ValueKind::text}};
// --rin and --rins are separate options that the form shows as alternatives. -E and -c are second
// spellings, which completed() passes on as the alias of the long name.
constexpr KnownOption kSearchOptions[] = {{"--regex", "-E", ""},
                                          {"--rin", "", "a RIN", ValueKind::number},
                                          {"--rins", "", "a RIN list", ValueKind::number},
                                          {"--count", "-c", ""},
                                          {"--tsv", "", ""},
                                          {"--json", "", ""}};
// Status 1 means that no line was found, so a damaged chain has to be 2: otherwise a caller could
// take notes that were only partly read for notes without the pattern.
constexpr std::string_view kSearchHelp =
    "Finds PATTERN in the notes of every individual of the PAF database in\n"
    "DIR, in RIN order, without regard to letter case or accents (Andre finds\n"
    "André; ue, ae, oe find ü, ä, ö). With --regex PATTERN is an extended\n"
    "regular expression (as grep -E takes it), matched without regard to\n"
    "case against each line with its accents taken off. --rin or --rins\n"
    "(a list such as 2,4,10-20) looks only in those individuals' notes.\n"
    "Each line found is printed with the RIN, the name as the candidate\n"
    "screen shows it and the line's number within the notes (the first is\n"
    "1): \"RIN 12  SMITH, John  3: the line\". With -c (--count), the number\n"
    "of lines found for each individual in its place. --tsv separates the\n"
    "fields by tabs; --json prints one JSON object per line found (see\n"
    "quillet(1)). The database is only read, under a read lock: while\n"
    "another program writes it, nothing is read.\n"
    "\n"
    "Exit status: 0 when a line was found, 1 when none was, 2 when the\n"
    "database cannot be read, a chain of notes is damaged (the lines that\n"
    "can be read are searched), or the command line is wrong.\n";

// --gedcom stands without brackets because the export needs it, but no field of its entry marks an
// option as required. The count of operands does not notice its absence either, since only DIR is
// an operand.
constexpr std::string_view kExportForms[] = {"DIR --gedcom FILE [--text-dir FOLDER]"};
// The kinds differ so that the completion table can tell a value that is any file from one that
// has to be a folder. The "-" for standard output is explained in the help alone.
constexpr KnownOption kExportOptions[] = {{"--gedcom", "", "a file", ValueKind::file},
                                          {"--text-dir", "", "a folder", ValueKind::folder}};
// The shared lock named here is what kNotesHelp and kSearchHelp call a read lock, so a change to
// that rule touches all three texts.
constexpr std::string_view kExportHelp =
    "Writes the PAF database in DIR as a GEDCOM 5.5.1 file in UTF-8, which\n"
    "other genealogy programs read: each individual with its RIN, name, sex,\n"
    "birth and christening dates, families and notes, and each marriage with\n"
    "husband, wife and children, to the FILE of --gedcom. FILE is written\n"
    "whole under a temporary name and then put in place; \"-\" writes to\n"
    "standard output. With --text-dir, each individual's notes also go to a\n"
    "text file of its own in FOLDER (made if need be), named\n"
    "RIN-SURNAME-Given.txt.\n"
    "\n"
    "The database is only read, under the shared lock quillet notes takes,\n"
    "so it is refused while a run writes it. Damaged notes (those quillet\n"
    "check lists) and references to what is not in the files are left out\n"
    "and said on standard error; nothing is guessed. When another program\n"
    "changes the database during the export, the export is thrown away.\n"
    "\n"
    "Exit status: 0 when everything was exported, 1 when something was left\n"
    "out, 2 when nothing could be exported or the command line is wrong.\n";

// --rins is a plain switch here, which adds the RINs to the list, whereas in search and add the
// same name takes a list of RINs. Its description is therefore empty in kLogOptions, and a word
// after it is an operand.
constexpr std::string_view kLogForms[] = {"DIR [--run ID] [--rins] [--json]"};
// A run's ID names one of the database's backups, which a shell could
// offer only by reading the folder.
constexpr KnownOption kLogOptions[] = {
    {"--run", "", "a run's ID", ValueKind::text}, {"--rins", "", ""}, {"--json", "", ""}};
// An ID may be the whole folder name or its number without the leading zeros, 42 for 000042.
// kUndoHelp gives the same example and refers to this command for the IDs, so both texts have to
// agree.
constexpr std::string_view kLogHelp =
    "Lists the runs that added notes to the PAF database in DIR, newest\n"
    "first, as their backups and records tell them: the run's ID (its backup\n"
    "folder's name, or \"loose\" for the run without a backup whose record is\n"
    "beside the database), when it started, how it was run (the screens or\n"
    "a command, and for whom), the text's name, how many individuals it was\n"
    "for, and how it ended: finished, cut short, resumed (cut short, then\n"
    "finished by quillet resume) or undone. --rins adds the individuals'\n"
    "RINs. --run ID (the folder's name or its number, 42 for\n"
    "000042_2026-12-25_10-41-33Z) shows that one run whole: the text's\n"
    "SHA-256 (of its lines each ended by CR LF, as recorded), its RINs\n"
    "and its backup folder. --json prints one JSON object\n"
    "per run (see quillet(1)). Only the latest backups are kept, so the\n"
    "history goes back as far as they do. Nothing is written.\n"
    "\n"
    "Exit status: 0 when the history was read, 1 when a backup or record\n"
    "could not be trusted and was passed over (it is named) or the run asked\n"
    "for is not there, 2 when the database's backups cannot be read or the\n"
    "command line is wrong.\n";

// The comma after the second literal parts the two forms; literals without one between them run
// together. Continuation lines start after 19 blanks, 7 and the 12 of "quillet add ". The second
// line of the first form is 61 characters and so ends exactly at column 80: a further option there
// needs a line of its own.
constexpr std::string_view kAddForms[] = {
    "DIR TEXTFILE (--rin N | --rins LIST | --all) [--from N]\n"
    "[--encoding ENC] [--yes] [--no-backup] [--keep N] [--dry-run]",
    "DIR --map FILE [--encoding ENC] [--yes] [--no-backup]\n"
    "[--keep N] [--dry-run]",
};
// The text goes with every form but --map's, which names a text for each
// individual; the command tells which is missing.
constexpr Operand kAddOperands[] = {kDir, {"TEXTFILE", ValueKind::file, Count::optional}};
// The names --encoding takes (text::parse_text_encoding takes others too).
constexpr std::string_view kEncodings[] = {"utf-8", "utf-16", "windows-1252", "cp437"};
// One list serves both forms, so it holds --map beside --rin, --rins and --all without saying that
// they exclude each other. --encoding is the one option in the table of kind choice, and its fifth
// field supplies the words that completed() copies for the shell.
constexpr KnownOption kAddOptions[] = {
    {"--rin", "", "a RIN", ValueKind::number},
    {"--rins", "", "a list", ValueKind::number},
    {"--all", "", ""},
    {"--from", "", "a RIN", ValueKind::number},
    {"--yes", "-y", ""},
    {"--no-backup", "", ""},
    {"--encoding", "", "an encoding", ValueKind::choice, kEncodings},
    {"--map", "", "a file", ValueKind::file},
    {"--dry-run", "", ""},
    kKeepOption,
};
// The limits of 704 and 200, the default of 5 and the names of the encodings are written out by
// hand. The encodings have to match kEncodings, and kProgramOptionsText in command_help.cpp states
// the default for --keep once more. The 130 for Ctrl-C is 128 plus 2, the number of SIGINT.
constexpr std::string_view kAddHelp =
    "Adds the lines of TEXTFILE to the end of the notes of individuals in the\n"
    "PAF database in DIR, as the interactive program does:\n"
    "  --rin N      the individual with RIN N\n"
    "  --rins LIST  the RINs of LIST, written as on the screen (2,4,6,12-20),\n"
    "               without its limit of 200: each RIN once, in the order\n"
    "               first named (a RIN named again is skipped, and said so);\n"
    "               a range runs upwards (5-3 is refused)\n"
    "  --all        every individual; --from N starts at RIN N (to resume)\n"
    "  --map FILE   a text of its own for each individual: each line of FILE\n"
    "               is a RIN and the path of its text, separated by a comma or\n"
    "               a tab, the path relative to FILE's folder; blank lines and\n"
    "               lines starting with # are skipped, a first line rin,file\n"
    "               is a header. The individuals are taken in FILE's order, in\n"
    "               one run; every RIN and text is checked before anything is\n"
    "               written, and a RIN named twice is refused\n"
    "  --dry-run    write nothing: print, for each individual, the lines as\n"
    "               they would be stored, and what would be refused and why;\n"
    "               the exit status is the one the run would have\n"
    "  --encoding ENC  read TEXTFILE (each text of --map) as utf-8, utf-16,\n"
    "               windows-1252 or cp437 (DOS text) instead of telling by its\n"
    "               contents\n"
    "  --yes, -y    do not ask for confirmation (nor is it asked when\n"
    "               standard input is not a terminal)\n"
    "  --no-backup  make no backup in DIR/quillet-backups/ before writing\n"
    "  --keep N     keep the N latest backups, this run's among them, and\n"
    "               remove older ones once this run's is made and proved\n"
    "               (all: remove none); default QUILLET_KEEP, else 5\n"
    "\n"
    "Before the first write, INDIV2.DAT and NOTES2.DAT are copied into a new\n"
    "folder under DIR/quillet-backups/ (each backup takes as much space as\n"
    "the two files); quillet undo DIR puts them back. One line is printed\n"
    "per individual extended or refused; on a terminal, a progress bar with\n"
    "the time left. Ctrl-C stops the run between two individuals and says\n"
    "where to go on. Each option is given once; after --, every argument is\n"
    "DIR or TEXTFILE.\n"
    "\n"
    "Exit status: 0 when every individual named received the whole text, 1\n"
    "when some were refused or the text was cut at the limit of 704 note\n"
    "lines for some, 2 when nothing was done (a wrong command line, a\n"
    "database or text that cannot be used, the answer no) or a failure\n"
    "stopped the run; 128 plus the signal's number when a signal stopped it\n"
    "(130 for Ctrl-C).\n";

// Two forms, since --run changes what the command does. forms_text starts the first with "Usage: "
// and the second with seven blanks, so both commands line up.
constexpr std::string_view kUndoForms[] = {"DIR", "DIR --run ID [--dry-run] [--keep N]"};
// The list is flat: that --dry-run and --keep belong to --run is shown by the second form, not by
// these entries.
constexpr KnownOption kUndoOptions[] = {
    {"--run", "", "a run's ID", ValueKind::text}, {"--dry-run", "", ""}, kKeepOption};
// The text covers two different operations. Without --run whole files are put back, which would
// wipe out any later change, hence the condition that both are still as the run left them. With
// --run only the run's own lines are taken out, so later runs do not stand in the way, and the
// condition applies to each individual instead.
constexpr std::string_view kUndoHelp =
    "Puts back INDIV2.DAT and NOTES2.DAT of the database in DIR as they were\n"
    "before the latest run that wrote to them, from the backup that run made\n"
    "in DIR/quillet-backups/. It does so only when both files are still\n"
    "exactly as that run left them, and only from a backup it made itself;\n"
    "otherwise it changes nothing and says why and how to restore by hand.\n"
    "The bytes are written into the files themselves, which keep their\n"
    "links, owner, group and mode. An undo that is cut short (a kill, a full\n"
    "disk, a power loss) leaves the database refused for writing until\n"
    "undo is run again, which finishes it. A further undo goes back to the\n"
    "backup before.\n"
    "\n"
    "With --run ID, takes out exactly the lines that the run ID added to the\n"
    "notes of each individual, even after later runs, whose lines stay as\n"
    "they are. ID is the run's backup folder in DIR/quillet-backups/\n"
    "(000042_2026-12-25_10-41-33Z) or its number (42), as quillet log shows\n"
    "them. An individual whose notes no longer hold those lines as the run\n"
    "wrote them (edited since) is named and left unchanged; the others are\n"
    "reverted. It is a run of its own, with a backup first, so quillet undo\n"
    "DIR puts it back, also after a kill, and quillet resume DIR finishes it\n"
    "when it was cut short. --dry-run shows what it would take out and\n"
    "writes nothing. --keep N keeps the N latest backups, its own among them\n"
    "(all: every one), as quillet add.\n"
    "\n"
    "Exit status: 0 when the files were put back (every individual\n"
    "reverted), 1 when the undo was refused (or an individual was left\n"
    "unchanged), 2 when there is no backup or the files cannot be read.\n";

// The exit status is given by reference to quillet add, so a change to that paragraph of kAddHelp
// changes what this one promises. The two cases named after it are those that add does not have.
constexpr std::string_view kResumeHelp =
    "Finishes the latest run on the database in DIR when it was cut short (by\n"
    "Ctrl-C, a failure, a kill or a power cut). Before it writes, every run\n"
    "records its text, its individuals in order and what each one's notes\n"
    "will look like; resume finds from that record and the files which\n"
    "individuals already hold the text, takes back the note blocks the run\n"
    "had reserved for the others, and adds the text as the run had it to\n"
    "exactly those others, in the run's order, as quillet add does (with a\n"
    "backup first, unless the run had none); after a run with --map, each\n"
    "gets its own text as recorded. Nobody gets the text twice. An undo of\n"
    "a run's lines (undo --run) cut short is finished the same way: those\n"
    "still to do get the run's lines taken out, never twice. A database that\n"
    "someone else has changed since the run is not resumed.\n"
    "--keep N keeps the N latest backups (all: every one), as quillet add.\n"
    "--dry-run says who holds the text and who would get it (or, for an\n"
    "undo, what it would take out of whom), and writes nothing.\n"
    "\n"
    "Exit status: as quillet add; 0 also when there is nothing to resume, 1\n"
    "when the files have changed since the run.\n";

// --no-backup is not offered: as the help says, whether a backup is made follows from the run
// being resumed.
constexpr KnownOption kResumeOptions[] = {kKeepOption, {"--dry-run", "", ""}};
// No option names a run, because resume deals with the latest one only.
constexpr std::string_view kResumeForms[] = {"DIR [--keep N] [--dry-run]"};

// An empty list counts as success, so status 0 does not tell that a backup exists. "Complete"
// speaks of how the backup was made; whether its copies still match their digests is a matter for
// verify, to which the text points.
constexpr std::string_view kBackupsHelp =
    "Lists the backups in DIR/quillet-backups/, oldest first, one line each:\n"
    "its ID (the folder's name, as quillet log names its run), when its run\n"
    "started, the bytes it holds (about the size of INDIV2.DAT and NOTES2.DAT\n"
    "together), whether it is complete (half-made: cut short while it was\n"
    "made, before its run wrote; damaged: its manifest no longer reads,\n"
    "kept and never used; not ours: not as this program makes its\n"
    "backups, never used or removed), whether it has been undone, and its\n"
    "run. quillet verify DIR proves what undoing each would give back.\n"
    "Nothing is written.\n"
    "\n"
    "Exit status: 0 when the backups were listed (none too), 2 when they\n"
    "cannot be read or the command line is wrong.\n";

// The digests are compared with the state before the run, not with the database as it is now, so a
// database changed since does not make a backup fail.
constexpr std::string_view kVerifyHelp =
    "Proves of every complete backup in DIR/quillet-backups/ (undone ones\n"
    "too) that undoing it would give back byte-identical files: the copies\n"
    "are read as undo would write them and their sizes and SHA-256 digests\n"
    "compared with the manifest's account of the files before the run. It\n"
    "also checks that each folder and copy is as this program makes them,\n"
    "since undo uses no other. The database's own files are not touched.\n"
    "A half-made backup (cut short while it was made, before its run wrote\n"
    "anything) is no backup and is named as such; the next run removes it.\n"
    "\n"
    "Exit status: 0 when every backup would give back its files, 1 when any\n"
    "would not (each is named), 2 when the backups cannot be read or the\n"
    "command line is wrong.\n";

// The bars part the three words to choose from, and the entry's wrong_operands and the help name
// the same shells. A further shell has to be added in each of these places.
constexpr std::string_view kCompletionForms[] = {"bash|zsh|fish"};
// Only the count is checked from this entry: any single word passes parse_command_line, so an
// unknown shell reaches completion_command.
constexpr Operand kCompletionOperands[] = {{"SHELL", ValueKind::text}};
// The indented command stands on a line of its own so that it can be copied whole. It names bash,
// and the user of another shell puts that shell's name in its place.
constexpr std::string_view kCompletionHelp =
    "Prints the script that completes quillet's commands, options and their\n"
    "values in that shell, made from the program's own table of commands.\n"
    "The Debian package installs them where each shell looks; without it,\n"
    "load one for the shell running with\n"
    "\n"
    "    source <(quillet completion bash)\n"
    "\n"
    "or save it where the shell looks: for bash\n"
    "~/.local/share/bash-completion/completions/quillet, for zsh a file\n"
    "_quillet in a folder of $fpath, for fish\n"
    "~/.config/fish/completions/quillet.fish.\n"
    "\n"
    "Exit status: 0 when the script was printed, 2 for a shell it does not\n"
    "know or a wrong command line.\n";

// program_usage sets each summary after 'quillet WORD' in one long sentence, so it begins with a
// lower-case verb and has no full stop. An entry without wrong_operands skips the count of
// operands in parse_command_line; add does so and has to look at its operands itself. Where the
// count is checked, a command may rely on it, as check_command does when it takes operands.front()
// without asking. The designated fields have to keep the order in which Command declares them. The
// array's size follows from the entries.
constexpr std::array kCommands = {
    Command{.word = "check",
            .summary = "reads a database and reports what is wrong with its notes",
            .forms = kCheckForms,
            .help = kCheckHelp,
            .operands = kDirOnly,
            .options = kCheckOptions,
            .wrong_operands = kOneDir,
            .run = check_command},
    Command{.word = "notes",
            .summary = "prints individuals' notes",
            .forms = kNotesForms,
            .help = kNotesHelp,
            .operands = kNotesOperands,
            .options = kNotesOptions,
            .wrong_operands = "a database directory is needed",
            .run = notes_command},
    Command{.word = "find",
            .summary = "lists individuals by name",
            .forms = kFindForms,
            .help = kFindHelp,
            .operands = kFindOperands,
            .options = kFindOptions,
            .wrong_operands = "a database directory and a surname are needed",
            .run = find_command},
    Command{.word = "search",
            .summary = "finds a text in every note",
            .forms = kSearchForms,
            .help = kSearchHelp,
            .operands = kSearchOperands,
            .options = kSearchOptions,
            .wrong_operands = "a database directory and a pattern are needed",
            .run = search_command},
    Command{.word = "log",
            .summary = "lists the runs made on a database",
            .forms = kLogForms,
            .help = kLogHelp,
            .operands = kDirOnly,
            .options = kLogOptions,
            .wrong_operands = kOneDir,
            .run = log_command},
    Command{.word = "export",
            .summary = "writes the database and its notes as GEDCOM",
            .forms = kExportForms,
            .help = kExportHelp,
            .operands = kDirOnly,
            .options = kExportOptions,
            .wrong_operands = kOneDir,
            .run = export_command},
    Command{.word = "add",
            .summary = "adds a text file",
            .forms = kAddForms,
            .help = kAddHelp,
            .operands = kAddOperands,
            .options = kAddOptions,
            .run = add_command},
    Command{.word = "undo",
            .summary = "puts back the files as they were before the latest run",
            .forms = kUndoForms,
            .help = kUndoHelp,
            .operands = kDirOnly,
            .options = kUndoOptions,
            .wrong_operands = kOneDir,
            .run = undo_command},
    Command{.word = "resume",
            .summary = "finishes a run that was cut short",
            .forms = kResumeForms,
            .help = kResumeHelp,
            .operands = kDirOnly,
            .options = kResumeOptions,
            .wrong_operands = kOneDir,
            .run = resume_command},
    Command{.word = "backups",
            .summary = "lists the backups",
            .forms = kDirForm,
            .help = kBackupsHelp,
            .operands = kDirOnly,
            .wrong_operands = kOneDir,
            .run = backups_command},
    Command{.word = "verify",
            .summary = "proves that undoing each backup gives back its files",
            .forms = kDirForm,
            .help = kVerifyHelp,
            .operands = kDirOnly,
            .wrong_operands = kOneDir,
            .run = verify_command},
    Command{.word = "completion",
            .summary = "prints a shell's completion script",
            .forms = kCompletionForms,
            .help = kCompletionHelp,
            .operands = kCompletionOperands,
            .wrong_operands = "name one shell: bash, zsh or fish",
            .run = completion_command},
};

// The options of quillet without a command. Unlike the commands' lists this one holds --help
// itself. The usage text for these options is not made from the list, so a new one also has to be
// written into kProgramForms and kProgramOptionsText in command_help.cpp.
constexpr KnownOption kProgramOptions[] = {
    kHelpOption, {"--version", "", ""}, {"--no-backup", "", ""}, kKeepOption};

}  // namespace

// The span looks into kCommands itself, so nothing is copied and a caller may keep a reference to
// an entry.
std::span<const Command> command_table() { return kCommands; }

// The word has to match exactly, letter case included: neither "Check" nor "chec" finds check.
// Words have to be unique, since the first match wins.
const Command* command_named(std::string_view word) {
  // The loop variable has to be a reference, because its address is returned: that of a copy would
  // dangle.
  for (const Command& c : kCommands) {
    if (c.word == word) return &c;
  }
  // Null is an ordinary answer, which run_command turns into the message that lists the known
  // words.
  return nullptr;
}

// completion_table reads these into a list of their own, apart from the options of the commands.
std::span<const KnownOption> program_options() { return kProgramOptions; }

}  // namespace quillet::cli

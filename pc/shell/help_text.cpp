/*
 * Holds the help of the commands as a constant table and hands it out in three ways: the whole
 * table for a listing, one row by name, and one row made into text for the screen. A row is a
 * name, a one-line summary and a usage text that carries its own CR LF between lines but none at
 * its end, because HelpText adds the last one. Two spellings of a command, such as DEL and ERASE,
 * are separate rows with the same summary, so a change to one has to be repeated in the other.
 */
#include "pc/shell/help_text.h"

#include <algorithm>
#include <string>

namespace pc::shell {

namespace {

// Kept in alphabetical order: HELP lists them as they stand.
constexpr CommandHelp kHelp[] = {
    {"ATTRIB", "Displays or changes file attributes.",
     "ATTRIB [+R | -R] [+A | -A] [+S | -S] [+H | -H] [[drive:][path]filename] [/S]\r\n\r\n"
     "  +   Sets an attribute.\r\n  -   Clears an attribute.\r\n"
     "  R   Read-only file attribute.\r\n  A   Archive file attribute.\r\n"
     "  S   System file attribute.\r\n  H   Hidden file attribute.\r\n"
     "  /S  Processes files in all directories in the specified path."},
    {"BREAK", "Sets or clears extended CTRL+C checking.",
     "BREAK [ON | OFF]\r\n\r\n"
     "Type BREAK without a parameter to display the current BREAK setting."},
    {"CALL", "Calls one batch program from another.",
     "CALL [drive:][path]filename [batch-parameters]"},
    {"CD", "Displays the name of or changes the current directory.",
     "CHDIR [drive:][path]\r\nCHDIR[..]\r\nCD [drive:][path]\r\nCD[..]\r\n\r\n"
     "  ..   Specifies that you want to change to the parent directory."},
    {"CHCP", "Displays or sets the active code page number.",
     "CHCP [nnn]\r\n\r\n"
     "  nnn   Specifies a code page number.\r\n\r\n"
     "Type CHCP without a parameter to display the active code page number."},
    {"CHDIR", "Displays the name of or changes the current directory.", "CHDIR [drive:][path]"},
    {"CHOICE", "Waits for the user to choose one of a set of choices.",
     "CHOICE [/C[:]choices] [/N] [/S] [/T[:]c,nn] [text]\r\n\r\n"
     "/C[:]choices Specifies allowable keys. Default is YN\r\n"
     "/N           Do not display choices and ? at end of prompt string.\r\n"
     "/S           Treat choice keys as case sensitive.\r\n"
     "/T[:]c,nn    Default choice to c after nn seconds\r\n"
     "text         Prompt string to display\r\n\r\n"
     "ERRORLEVEL is set to offset of key user presses in choices."},
    {"CLS", "Clears the screen.", "CLS"},
    {"COMMAND", "Starts a new copy of the command interpreter.",
     "COMMAND [/P] [/C string | /K string]\r\n\r\n"
     "  /P          Makes the new command interpreter permanent (can't exit).\r\n"
     "  /C string   Carries out the specified command and returns.\r\n"
     "  /K string   Carries out the specified command and continues running."},
    {"COPY", "Copies one or more files to another location.",
     "COPY [/A | /B] source [/A | /B] [+ source [/A | /B] [+ ...]] [destination\r\n"
     "  [/A | /B]] [/V] [/Y | /-Y]\r\n\r\n"
     "  source       Specifies the file or files to be copied.\r\n"
     "  /A           Indicates an ASCII text file.\r\n"
     "  /B           Indicates a binary file.\r\n"
     "  destination  Specifies the directory and/or filename for the new file(s).\r\n"
     "  /V           Verifies that new files are written correctly.\r\n"
     "  /Y           Suppresses prompting to confirm you want to overwrite an\r\n"
     "               existing destination file.\r\n"
     "  /-Y          Causes prompting to confirm you want to overwrite an\r\n"
     "               existing destination file.\r\n\r\n"
     "The switch /Y may be preset in the COPYCMD environment variable.\r\n"
     "To append files, specify a single file for destination, but multiple files\r\n"
     "for source (using wildcards or file1+file2+file3 format)."},
    {"CTTY", "Changes the terminal device used to control your system.",
     "CTTY device\r\n\r\n"
     "  device   The terminal device you want to use, such as COM1."},
    {"DATE", "Displays or sets the date.",
     "DATE [date]\r\n\r\n"
     "Type DATE without parameters to display the current date setting and\r\n"
     "a prompt for a new one.  Press ENTER to keep the same date."},
    {"DEL", "Deletes one or more files.",
     "DEL [drive:][path]filename [/P]\r\n"
     "ERASE [drive:][path]filename [/P]\r\n\r\n"
     "  [drive:][path]filename  Specifies the file(s) to delete.  Specify multiple\r\n"
     "                          files by using wildcards.\r\n"
     "  /P    Prompts for confirmation before deleting each file."},
    {"DELTREE", "Deletes a directory and all the subdirectories and files in it.",
     "DELTREE [/Y] [drive:]path [[drive:]path[...]]\r\n\r\n"
     "  /Y              Suppresses prompting to confirm you want to delete\r\n"
     "                  the subdirectory.\r\n"
     "  [drive:]path    Specifies the name of the directory you want to delete."},
    {"DIR", "Displays a list of files and subdirectories in a directory.",
     "DIR [drive:][path][filename] [/P] [/W] [/A[[:]attributes]]\r\n"
     "  [/O[[:]sortorder]] [/S] [/B] [/L]\r\n\r\n"
     "  /P      Pauses after each screenful of information.\r\n"
     "  /W      Uses wide list format.\r\n"
     "  /A      Displays files with specified attributes.\r\n"
     "  attributes   D  Directories                R  Read-only files\r\n"
     "               H  Hidden files               A  Files ready for archiving\r\n"
     "               S  System files               -  Prefix meaning \"not\"\r\n"
     "  /O      List by files in sorted order.\r\n"
     "  sortorder    N  By name (alphabetic)       S  By size (smallest first)\r\n"
     "               E  By extension (alphabetic)  D  By date & time (earliest first)\r\n"
     "               G  Group directories first    -  Prefix to reverse order\r\n"
     "  /S      Displays files in specified directory and all subdirectories.\r\n"
     "  /B      Uses bare format (no heading information or summary).\r\n"
     "  /L      Uses lowercase.\r\n\r\n"
     "Switches may be preset in the DIRCMD environment variable.  Override\r\n"
     "preset switches by prefixing any switch with - (hyphen)--for example, /-W."},
    {"DISKBUSY", "Keeps a disk BIOS call in progress for some seconds.", "DISKBUSY [seconds]"},
    {"DOSBUSY", "Keeps DOS busy (InDOS set) for some seconds.", "DOSBUSY [seconds]"},
    {"ECHO", "Displays messages, or turns command-echoing on or off.",
     "ECHO [ON | OFF]\r\nECHO [message]\r\n\r\n"
     "Type ECHO without parameters to display the current echo setting."},
    {"ERASE", "Deletes one or more files.", "ERASE [drive:][path]filename [/P]"},
    {"EXIT", "Quits the COMMAND.COM program (command interpreter).", "EXIT"},
    {"FC", "Compares two files and displays the differences between them.",
     "FC [/B] [/C] [/N] [drive1:][path1]filename1 [drive2:][path2]filename2\r\n\r\n"
     "  /B     Performs a binary comparison.\r\n"
     "  /C     Disregards the case of letters.\r\n"
     "  /N     Displays the line numbers on an ASCII comparison."},
    {"FIND", "Searches for a text string in a file or files.",
     "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\r\n\r\n"
     "  /V        Displays all lines NOT containing the specified string.\r\n"
     "  /C        Displays only the count of lines containing the string.\r\n"
     "  /N        Displays line numbers with the displayed lines.\r\n"
     "  /I        Ignores the case of characters when searching for the string.\r\n"
     "  \"string\"  Specifies the text string to find."},
    {"FOR", "Runs a specified command for each file in a set of files.",
     "FOR %variable IN (set) DO command [command-parameters]\r\n\r\n"
     "  %variable  Specifies a replaceable parameter.\r\n"
     "  (set)      Specifies a set of one or more files.  Wildcards may be used.\r\n"
     "  command    Specifies the command to carry out for each file.\r\n\r\n"
     "Use %%variable instead of %variable in batch programs."},
    {"GOTO", "Directs the command interpreter to a labelled line in a batch program.",
     "GOTO label"},
    {"GRAPH", "Shows a picture in a graphics mode until a key is pressed.", "GRAPH [mode]"},
    {"HELP", "Lists the commands with one line about each.", "HELP [command]"},
    {"IF", "Performs conditional processing in batch programs.",
     "IF [NOT] ERRORLEVEL number command\r\nIF [NOT] string1==string2 command\r\n"
     "IF [NOT] EXIST filename command"},
    {"LABEL", "Creates, changes, or deletes the volume label of a disk.", "LABEL [drive:][label]"},
    {"LH", "Loads a program into the upper memory area.",
     "LOADHIGH [drive:][path]filename [parameters]\r\nLH [drive:][path]filename [parameters]"},
    {"LOADHIGH", "Loads a program into the upper memory area.",
     "LOADHIGH [drive:][path]filename [parameters]"},
    {"MD", "Creates a directory.", "MKDIR [drive:]path\r\nMD [drive:]path"},
    {"MEM", "Displays the amount of used and free memory in your system.",
     "MEM [/C]\r\n\r\n"
     "  /C    Classifies programs by memory usage and lists the size of each."},
    {"MKDIR", "Creates a directory.", "MKDIR [drive:]path"},
    {"MODE", "Configures the display.",
     "MODE [display]\r\nMODE [display],rows\r\nMODE CON[:] [COLS=c] [LINES=n]\r\n\r\n"
     "  display  CO80, CO40, BW80, BW40, MONO, 80 or 40\r\n"
     "  rows     25, 43 or 50"},
    {"MODLIST", "Lists the resident modules of the TSR manager.", "MODLIST"},
    {"MORE", "Displays output one screen at a time.",
     "MORE < [drive:][path]filename\r\ncommand-name | MORE"},
    {"MOVE", "Moves files and renames files and directories.",
     "MOVE [/Y | /-Y] [drive:][path]filename1[,...] destination\r\n\r\n"
     "  destination  Specifies the new location of the file, or the new name\r\n"
     "               of a directory.\r\n"
     "  /Y           Suppresses prompting to confirm creation of a directory\r\n"
     "               or overwriting of the destination.\r\n"
     "  /-Y          Causes prompting to confirm creation of a directory or\r\n"
     "               overwriting of the destination."},
    {"PAGE", "Shows another display page.", "PAGE [n]"},
    {"POPDEMO", "Stays resident; Alt-P pops up the interrupted program's registers.", "POPDEMO"},
    {"PATH", "Displays or sets a search path for executable files.",
     "PATH [[drive:]path[;...]]\r\nPATH ;\r\n\r\n"
     "Type PATH ; to clear all search-path settings.\r\n"
     "Type PATH without parameters to display the current path."},
    {"PAUSE", "Suspends processing of a batch program.", "PAUSE"},
    {"PROMPT", "Changes the command prompt.",
     "PROMPT [text]\r\n\r\n"
     "  $Q   = (equal sign)        $$   $ (dollar sign)     $T   Current time\r\n"
     "  $D   Current date          $P   Current drive and path\r\n"
     "  $V   DOS version number    $N   Current drive       $G   > (greater-than sign)\r\n"
     "  $L   < (less-than sign)    $B   | (pipe)            $H   Backspace\r\n"
     "  $E   Escape code           $_   Carriage return and linefeed"},
    {"QUILL", "Stays resident; Ctrl-Tab saves the text screen as a .KVR snapshot file.",
     "QUILL\r\n\r\n"
     "Loaded once, QUILL stays resident. Press Ctrl-Tab over any program, type a file\r\n"
     "name and press Enter: the 80 x 25 text screen is saved as NAME.KVR. QUILL takes\r\n"
     "no parameters."},
    {"QVIEW", "Shows a .KVR snapshot file on the screen again.", "QVIEW [drive:][path]filename"},
    {"RD", "Removes (deletes) a directory.", "RMDIR [drive:]path\r\nRD [drive:]path"},
    {"REM", "Records comments (remarks) in a batch file.", "REM [comment]"},
    {"REN", "Renames a file or files.",
     "RENAME [drive:][path]filename1 filename2\r\nREN [drive:][path]filename1 filename2"},
    {"RENAME", "Renames a file or files.", "RENAME [drive:][path]filename1 filename2"},
    {"RMDIR", "Removes (deletes) a directory.", "RMDIR [drive:]path"},
    {"SET", "Displays, sets, or removes environment variables.",
     "SET [variable=[string]]\r\n\r\n"
     "Type SET without parameters to display the current environment variables."},
    {"SHIFT", "Changes the position of replaceable parameters in a batch file.", "SHIFT"},
    {"SK", "A resident program with SideKick's timer entry.", "SK"},
    {"SORT", "Sorts input and writes results to the screen or a file.",
     "SORT [/R] [/+n] < [drive1:][path1]filename1 [> [drive2:][path2]filename2]\r\n"
     "[command |] SORT [/R] [/+n] [> [drive2:][path2]filename2]\r\n\r\n"
     "  /R    Reverses the sort order.\r\n"
     "  /+n   Sorts the file according to characters in column n."},
    {"SUBST", "Associates a path with a drive letter.",
     "SUBST [drive1: [drive2:]path]\r\nSUBST drive1: /D\r\n\r\n"
     "  /D    Deletes a substituted (virtual) drive.\r\n\r\n"
     "Type SUBST with no parameters to display a list of current virtual drives."},
    {"TIME", "Displays or sets the system time.",
     "TIME [time]\r\n\r\n"
     "Type TIME with no parameters to display the current time setting and a prompt\r\n"
     "for a new one.  Press ENTER to keep the same time."},
    {"TREE", "Graphically displays the directory structure of a drive or path.",
     "TREE [drive:][path] [/F] [/A]\r\n\r\n"
     "  /F   Displays the names of the files in each directory.\r\n"
     "  /A   Uses ASCII instead of extended characters."},
    {"TRUENAME", "Displays the full name of a file or directory.", "TRUENAME [path]"},
    {"TYPE", "Displays the contents of a text file.", "TYPE [drive:][path]filename"},
    {"VER", "Displays the DOS version.", "VER"},
    {"VERIFY", "Tells DOS whether to verify that your files are written correctly to a disk.",
     "VERIFY [ON | OFF]\r\n\r\n"
     "Type VERIFY without a parameter to display the current VERIFY setting."},
    {"VIEW", "Shows a text file full screen.", "VIEW [drive:][path]filename"},
    {"VOL", "Displays a disk volume label and serial number, if they exist.", "VOL [drive:]"},
    {"XCOPY", "Copies files (except hidden and system files) and directory trees.",
     "XCOPY source [destination] [/A | /M] [/P] [/S [/E]] [/V] [/Y | /-Y]\r\n\r\n"
     "  /A   Copies files with the archive attribute set, doesn't change the attribute.\r\n"
     "  /M   Copies files with the archive attribute set, turns off the attribute.\r\n"
     "  /P   Prompts you before creating each destination file.\r\n"
     "  /S   Copies directories and subdirectories except empty ones.\r\n"
     "  /E   Copies any subdirectories, even if empty.\r\n"
     "  /Y   Suppresses prompting to confirm you want to overwrite an\r\n"
     "       existing destination file."},
};

}  // namespace

// Gives a view of the table itself, without copying. The table is constant data with static
// lifetime, so the span and references into it stay usable for the whole run, and callers can read
// the rows but not change them. Rows come in the order they are written, which is the order a
// caller going through the span will show them in.
std::span<const CommandHelp> AllCommandHelp() {
  // The span takes its length from the array type, so a row added to the table is included with no
  // count to update.
  return kHelp;
}

// Looks for a row whose name equals the given text in full. The caller must have converted the
// name to upper case and taken off drive, path, extension and switches: "DIR" is found, while
// "dir", "DIR.COM" and "DIR /W" are not. An abbreviation is not found either, unless it has a row
// of its own as CD has beside CHDIR. The result points into the table, so the caller does not free
// it.
const CommandHelp* FindCommandHelp(std::string_view upper_name) {
  // The rows are tried one after another, so the lookup does not depend on their order. Should two
  // rows have the same name, the earlier one is found and the later one shows up just in a
  // listing.
  for (const CommandHelp& h : kHelp) {
    // The loop variable has to be a reference: the address returned is then that of the table's
    // row, where a copy would be gone when the function returns. Each spelling leads to its own
    // row, so DEL gives the usage with both spellings and the switch descriptions, and ERASE gives
    // its single usage line.
    if (h.name == upper_name) return &h;
  }
  // An unknown name is an ordinary result here, and so is an empty one, which equals no row's
  // name. The caller has to test for null before passing the row on, since HelpText takes a
  // reference.
  return nullptr;
}

// Builds the full help of one command as a new string that the caller owns: the summary, a blank
// line, then the usage. The row is not changed, and the text is complete with its final line end,
// so it can be written out as it is; a caller that adds another CR LF gets a blank line after it.
std::string HelpText(const CommandHelp& help) {
  // The first CR LF ends the summary and the second makes the blank line. For VER the result is
  // "Displays the DOS version.", CR LF twice, "VER" and CR LF: 25 + 4 + 3 + 2 = 34 characters. A
  // usage text that ended in its own CR LF would leave an extra blank line here. CR and LF go
  // together because on a DOS screen LF alone moves down without returning to the first column.
  // The first operand is made a std::string so that each + after it joins strings; the literals
  // alone have no such operator.
  return std::string(help.summary) + "\r\n\r\n" + std::string(help.usage) + "\r\n";
}

}  // namespace pc::shell

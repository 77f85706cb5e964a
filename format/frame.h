// The frame around every tool's loop: its command line, its input, its
// output file, and the end of its run with the one rule for the exit code.
#pragma once

#include "platform.h"

#include <cstddef>
#include <cstdint>

// Exit codes shared by the tools; EXIT_IO_FAILURE (format.h) wins over a
// bad-input verdict, which wins over success.
inline constexpr int EXIT_USAGE = 1;

// An option of the [-o FILE] [--help] [--version] [--] [FILE] family: a short
// name ("-o", whose value may follow joined or as the next argument), a long
// name ("--check"; a value as "--name=VALUE" or the next argument), or both.
// read_command_line stores what was given. A long option with value_optional
// and without takes_value takes a value only as "--name=VALUE".
struct tool_option {
    const char *short_name = nullptr;
    const char *long_name = nullptr;
    bool takes_value = false;
    bool value_optional = false;
    bool given = false;
    const char *value = nullptr;
};

struct command_line {
    // The one operand, nullptr when none was given.
    const char *operand = nullptr;
    // Room for operand_room operands, for a tool that takes several: they
    // are stored there in order, operand_count of them, and operand is the
    // first.
    const char **operands = nullptr;
    std::size_t operand_room = 0;
    std::size_t operand_count = 0;
    bool help = false;
    bool version = false;
    // What was wrong, and the argument it was wrong with.
    const char *fault = nullptr;
    const char *fault_argument = nullptr;
};

// Reads the arguments after argv[0]: the options, --help and --version, and
// at most one operand (or operand_room); "-" alone is an operand, "--" ends
// the options.
// Returns false on the first usage error, its reason in command.
bool read_command_line(int argc, char **argv, tool_option *options, std::size_t option_count, command_line &command);

// Reports a usage error as "tool: fault: argument" and then usage, both on
// standard error. Returns the exit code of the run.
int fail_usage(const char *tool, const char *usage, const char *fault, const char *argument);

// The lines of --help for the two options every tool of the family takes.
#define STANDARD_OPTION_LINES                                                                                          \
    "  --help     show this text\n"                                                                                    \
    "  --version  show the version\n"

// What a tool of the family says of itself: its name, its usage line, and
// the rest of its --help text.
struct tool_texts {
    const char *tool;
    const char *usage;
    const char *help;
};

// Reads the command line as read_command_line does and carries out what
// ends the run at once: a usage error, --help (usage line and help text)
// and --version ("tool VERSION"). Returns true when the run goes on; else
// false with the run's exit code in *status.
bool take_command_line(const tool_texts &texts, int argc, char **argv, tool_option *options, std::size_t option_count,
                       command_line &command, int *status);

// The input of a run: a named file, or standard input.
struct input_file {
    const char *name = nullptr;
    int descriptor = STANDARD_INPUT;
};

// Opens name, or takes standard input for nullptr or "-", and makes it the
// input of read_input_line, read from its start. Returns false after
// reporting "tool: cannot open NAME: reason".
bool open_input(const char *tool, const char *name, input_file &input);

// An output file written through the tool's buffer, block_size bytes at a
// time: every write but the last is one full block.
struct output_file {
    const char *name = nullptr;
    char *buffer = nullptr;
    std::size_t block_size = 0;
    std::size_t fill = 0;
    int error = 0;
    platform_output target;
};

enum class create_outcome { created, failed, is_input, is_output, not_regular };

// Creates name by mode for writing through buffer (room for at least
// block_size bytes). It must not be the ordinary file open as input nor the
// one on standard output: is_input and is_output say which it was, with
// nothing touched; not_regular says that mode replace_regular found no
// regular file there. failed follows the report "tool: cannot create NAME:
// reason".
create_outcome create_output_file(const char *tool, const char *name, output_mode mode, const input_file &input,
                                  char *buffer, std::size_t block_size, output_file &file);

// Appends text to the file.
void write_file(output_file &file, const char *text, std::size_t length);

// Writes out the full blocks of what the tool has put at buffer + fill and
// counted into fill, keeping the rest. Returns false once a write failed.
bool pass_full_blocks(output_file &file);

// A whole line to put in place of line line_index of what was written
// (counted from 0, each line ending with its LF; the last may have none).
// text is a whole line and ends with LF.
struct output_line_edit {
    std::uint64_t line_index;
    const char *text;
    std::size_t length;
};

// Puts the count edits, sorted by line_index and at most one a line, in
// place of the lines of what was written to file, a replacing one that has
// not yet been ended; edits past the last line are not applied. Only the
// tool's own temporary file is read back: the edited text goes to another
// one beside the file's name, which then takes over from it, so that
// end_files still puts the file in place once. Returns false after
// reporting "tool: cannot write NAME: reason" (a write that had failed
// before included), with the temporary files removed and the file ended.
bool replace_output_lines(const char *tool, output_file &file, const output_line_edit *edits, std::size_t count);

// The end of the files of a run: a read error of input (error, 0 for none)
// is reported, a named input closed, file (may be nullptr) written out and
// closed; a replacing file is put in place only when complete is true and
// nothing failed. Returns true when a failure was reported.
bool end_files(const char *tool, const input_file &input, int read_error, output_file *file, bool complete);

// Writes out and closes standard output and returns the exit code: an I/O
// failure (failed, or one of standard output) over verdict.
int finish_run(const char *tool, int verdict, bool failed);

// The person's typing at the terminal: a line read after a prompt, with the
// text to mend ready for editing where the line editor allows it. Built
// with libedit where it was found, else on the terminal's own line input.
#pragma once

#include <cstddef>

struct line_input;

// Whether the typed text offered to read_typed_entry is put on the line
// for editing (libedit), or only shown above it for typing again.
bool line_input_edits();

// Starts reading the terminal on standard input. Returns nullptr when it
// cannot be set up.
line_input *open_line_input(const char *tool);

// Ends it, the terminal as it was.
void close_line_input(line_input *input);

enum class input_event : unsigned char {
    line,      // a line, in line
    ended,     // Ctrl-D at the start of a line, or the input closed
    interrupt, // Ctrl-C, where the terminal gives it as a signal
};

// Writes prompt and reads one line into line (at most size - 1 bytes, the
// line end left out, then a NUL; the rest of a longer line is dropped),
// with ready (may be empty) on the line to edit. Ctrl-C and Ctrl-D end the
// line without taking it.
input_event read_typed_entry(line_input &input, const char *prompt, const char *ready, char *line, std::size_t size,
                             std::size_t *length);

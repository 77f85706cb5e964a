// The Windows console's Ctrl-Z, a rule of typed input apart from the calls
// of the system, so that a test can feed it typed lines.
#pragma once

#include <cstddef>

// Where the typed input stands and how it ended.
struct console_input {
    bool at_line_start = true;
    bool dropping_line = false;
    bool ended = false;
};

// Applies the console's Ctrl-Z to count typed bytes in place: one at the
// start of a line ends the input, one later in a line drops the rest of that
// line with its line end. Returns the count of bytes kept.
std::size_t apply_console_end(console_input &input, char *buffer, std::size_t count);

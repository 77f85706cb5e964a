/*
 * Filters typed bytes in place, with its position kept in console_input so that a line may arrive
 * split over several calls.
 */
#include "console_input.h"

namespace {

constexpr char CONSOLE_END_OF_INPUT = 0x1A;

} // namespace

std::size_t apply_console_end(console_input &input, char *buffer, std::size_t count)
{
    std::size_t kept = 0;
    for (std::size_t index = 0; index < count; ++index) {
        char character = buffer[index];
        if (input.dropping_line) {
            if (character == '\n') {
                input.dropping_line = false;
                input.at_line_start = true;
            }
            continue;
        }
        if (character == CONSOLE_END_OF_INPUT) {
            if (input.at_line_start) {
                input.ended = true;
                return kept;
            }
            // The typed bytes "ab", 0x1A, "cd", LF, "ef" leave "abef": the LF goes too.
            input.dropping_line = true;
            continue;
        }
        buffer[kept++] = character;
        input.at_line_start = character == '\n';
    }
    return kept;
}

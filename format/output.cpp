/*
 * Gathers standard output in one shared buffer and passes it on when the next text does not fit or
 * a flush is asked for. The first write error is kept and later text is dropped, so callers can go
 * on writing and learn of the failure from flush_output, output_error or finish_output.
 * finish_output comes last, as it closes standard output.
 */
#include "format.h"
#include "platform.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = std::size_t{64} * 1024;

struct output_state {
    char buffer[OUTPUT_BUFFER_SIZE];
    std::size_t fill = 0;
    int error = 0;
};

output_state output;

} // namespace

bool flush_output()
{
    if (output.fill > 0 && output.error == 0)
        output.error = platform_write(STANDARD_OUTPUT, output.buffer, output.fill);
    // Emptied after a failure too, so that write_output has room again and its copy stays within
    // the buffer.
    output.fill = 0;
    return output.error == 0;
}

void write_output(const char *text, std::size_t length)
{
    if (length > OUTPUT_BUFFER_SIZE - output.fill) {
        flush_output();
        // Text larger than the whole buffer is written directly, after the flush to keep the
        // order; exactly OUTPUT_BUFFER_SIZE bytes still fit.
        if (length > OUTPUT_BUFFER_SIZE) {
            if (output.error == 0)
                output.error = platform_write(STANDARD_OUTPUT, text, length);
            return;
        }
    }
    std::memcpy(output.buffer + output.fill, text, length);
    output.fill += length;
}

int output_error()
{
    return output.error;
}

void report_line(std::initializer_list<const char *> parts)
{
    flush_output();
    char line[8192];
    std::size_t length = 0;
    for (const char *part : parts) {
        // Parts past 8191 characters in all are cut off, which keeps one place for the LF.
        std::size_t part_length = std::min(std::strlen(part), sizeof line - 1 - length);
        std::copy_n(part, part_length, line + length);
        length += part_length;
    }
    line[length++] = '\n';
    platform_write(STANDARD_ERROR, line, length);
}

void report_failure(const char *tool, const char *what, int error, const char *name)
{
    report_line({tool, ": ", what, name ? " " : "", name ? name : "", ": ", platform_error_text(error)});
}

int finish_output(const char *tool)
{
    flush_output();
    int error = output.error;
    if (error == 0) {
        int close_error = platform_close(STANDARD_OUTPUT);
        // Nothing was written to a standard output closed at start: no fault.
        if (close_error != platform_bad_descriptor())
            error = close_error;
    }
    if (error == 0)
        return 0;
    report_failure(tool, "write error", error);
    return EXIT_IO_FAILURE;
}

void write_text(const char *text)
{
    write_output(text, std::strlen(text));
}

void write_number(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    write_output(digits, static_cast<std::size_t>(result.ptr - digits));
}

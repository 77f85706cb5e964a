#include "decoder.h"

#include "format.h"
#include "platform.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char TOOL[] = "velk2bin";
constexpr char USAGE[] = "usage: velk2bin out.bin < velkcode\n";
constexpr char ERROR_PREFIX[] = "error: ";
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_BAD_INPUT = 2;
constexpr std::size_t FILE_BUFFER_SIZE = 512;

struct output_file {
    int descriptor = -1;
    const char *name = nullptr;
    std::uint8_t buffer[FILE_BUFFER_SIZE];
    std::size_t fill = 0;
    int error = 0;
};

bool write_file_buffer(output_file &file)
{
    if (file.fill > 0 && file.error == 0)
        file.error = platform_write(file.descriptor, reinterpret_cast<const char *>(file.buffer), file.fill);
    file.fill = 0;
    return file.error == 0;
}

// The buffer goes to the file only when a byte arrives while it is full.
bool put_bytes(output_file &file, const std::uint8_t *bytes, std::size_t count)
{
    while (count > 0) {
        if (file.fill == FILE_BUFFER_SIZE && !write_file_buffer(file))
            return false;
        std::size_t part = std::min(count, FILE_BUFFER_SIZE - file.fill);
        std::memcpy(file.buffer + file.fill, bytes, part);
        file.fill += part;
        bytes += part;
        count -= part;
    }
    return true;
}

// One message per line of output: a piece cut before its line end gets one.
void report_bad_piece(const char *piece, std::size_t length)
{
    write_output(ERROR_PREFIX, sizeof ERROR_PREFIX - 1);
    write_output(piece, length);
    if (length == 0 || piece[length - 1] != '\n')
        write_output("\n", 1);
}

} // namespace

piece_result decode_piece(const char *piece, std::size_t length, nibble_state &state, std::uint8_t *bytes)
{
    piece_result result;
    for (std::size_t index = 0; index < length; ++index) {
        char character = piece[index];
        std::uint8_t value = letter_value(character);
        if (value == INVALID_LETTER) {
            if (character == ' ')
                continue;
            if (character == '\n') {
                // A pair never spans a line end: the nibble state restarts.
                result.letter_left_over = state.pending && !state.pending_invalid;
                state = nibble_state{};
                break;
            }
            ++result.invalid_count;
        }
        if (state.pending) {
            bytes[result.byte_count++] = static_cast<std::uint8_t>(state.high + value);
            state.pending = false;
        } else {
            state.high = static_cast<std::uint8_t>(value << 4);
            state.pending = true;
            state.pending_invalid = value == INVALID_LETTER;
        }
    }
    return result;
}

int run_velk2bin(int argc, char **argv)
{
    if (argc != 2) {
        write_output(USAGE, sizeof USAGE - 1);
        return std::max(EXIT_USAGE, finish_output(TOOL));
    }
    output_file file;
    file.name = argv[1];
    int error = 0;
    file.descriptor = platform_create(file.name, &error);
    if (file.descriptor < 0) {
        report_failure(TOOL, "cannot create", error, file.name);
        finish_output(TOOL);
        return EXIT_IO_FAILURE;
    }

    char line[LINE_BUFFER_SIZE];
    std::uint8_t bytes[LINE_BUFFER_SIZE / 2 + 1];
    std::size_t length = 0;
    std::size_t last_length = 0;
    nibble_state state;
    bool bad_input = false;
    while (read_input_line(line, sizeof line, &length) != nullptr) {
        piece_result result = decode_piece(line, length, state, bytes);
        for (std::size_t count = 0; count < result.invalid_count; ++count)
            report_bad_piece(line, length);
        if (result.letter_left_over)
            report_bad_piece(line, length);
        bad_input = bad_input || result.invalid_count > 0 || result.letter_left_over;
        last_length = length;
        if (!put_bytes(file, bytes, result.byte_count) || output_error() != 0)
            break;
    }
    bool input_complete = file.error == 0 && output_error() == 0 && input_error() == 0;
    // The last line had no line end: its unpaired letter is still in the buffer.
    if (input_complete && state.pending && !state.pending_invalid) {
        report_bad_piece(line, last_length);
        bad_input = true;
    }

    bool failed = false;
    if (input_error() != 0) {
        report_failure(TOOL, "read error", input_error());
        failed = true;
    }
    if (!write_file_buffer(file)) {
        report_failure(TOOL, "cannot write", file.error, file.name);
        failed = true;
    }
    if (int close_error = platform_close(file.descriptor); close_error != 0 && !failed) {
        report_failure(TOOL, "cannot close", close_error, file.name);
        failed = true;
    }
    if (finish_output(TOOL) != 0 || failed)
        return EXIT_IO_FAILURE;
    return bad_input ? EXIT_BAD_INPUT : 0;
}

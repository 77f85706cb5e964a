#include "decoder.h"
#include "pair_values.h"

#include "format.h"
#include "frame.h"

#include <array>
#include <cstring>

namespace {

constexpr char TOOL[] = "velk2bin";
constexpr char USAGE[] = "usage: velk2bin out.bin < velkcode\n";
constexpr char ERROR_PREFIX[] = "error: ";
constexpr int EXIT_BAD_INPUT = 2;
constexpr std::size_t FILE_BLOCK_SIZE = 512;
// Pieces decode straight into the buffer: beyond the block written at a
// time it has room for the bytes of one more piece.
constexpr std::size_t FILE_BUFFER_SIZE = FILE_BLOCK_SIZE + LINE_BUFFER_SIZE / 2 + 1;

// Decodes the canonical lines at the front of the reader's block into the
// file, handing it every full block as the piece-by-piece path does.
// Returns false once a write failed.
bool decode_buffered_lines(output_file &file)
{
    for (;;) {
        std::size_t available = 0;
        const char *text = buffered_input(&available);
        // Up to the first line that takes the buffer past a block.
        std::size_t room_lines = (FILE_BLOCK_SIZE - file.fill) / LINE_BYTES + 1;
        std::size_t lines = decode_canonical_lines(
            text, available, reinterpret_cast<std::uint8_t *>(file.buffer + file.fill), room_lines);
        consume_input(lines * CANONICAL_LINE_LENGTH);
        file.fill += lines * LINE_BYTES;
        if (!pass_full_blocks(file))
            return false;
        if (lines < room_lines)
            return true;
    }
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

namespace {

// Decodes whole groups of four code letters, each followed by at most one
// space, as velkcheck writes them, from index on, two bytes a group; stops
// before the first four characters that are not all code letters. Returns where
// it stopped.
std::size_t decode_groups(const char *piece, std::size_t index, std::size_t length, std::uint8_t *bytes,
                          std::size_t &byte_count)
{
    while (length - index >= 4) {
        std::uint16_t high = pair_value(piece + index);
        std::uint16_t low = pair_value(piece + index + 2);
        if ((high | low) > 0xFF)
            break;
        bytes[byte_count] = static_cast<std::uint8_t>(high);
        bytes[byte_count + 1] = static_cast<std::uint8_t>(low);
        byte_count += 2;
        index += 4;
        if (index < length && piece[index] == ' ')
            ++index;
    }
    return index;
}

} // namespace

piece_result decode_piece(const char *piece, std::size_t length, nibble_state &carried, std::uint8_t *bytes)
{
    // Locals, not the caller's objects: every store through bytes could
    // otherwise alias them and force a reload per character.
    nibble_state nibbles = carried;
    std::size_t byte_count = 0;
    std::size_t invalid_count = 0;
    bool letter_left_over = false;
    std::size_t index = 0;
    for (;;) {
        if (!nibbles.pending)
            index = decode_groups(piece, index, length, bytes, byte_count);
        if (index == length)
            break;
        char character = piece[index++];
        std::uint8_t value = letter_value(character);
        if (value == INVALID_LETTER) {
            if (character == ' ')
                continue;
            if (character == '\n') {
                // A pair never spans a line end: the nibble carried restarts.
                letter_left_over = nibbles.pending && !nibbles.pending_invalid;
                nibbles = nibble_state{};
                break;
            }
            ++invalid_count;
        }
        if (nibbles.pending) {
            bytes[byte_count++] = static_cast<std::uint8_t>(nibbles.high + value);
            nibbles.pending = false;
        } else {
            nibbles.high = static_cast<std::uint8_t>(value << 4);
            nibbles.pending = true;
            nibbles.pending_invalid = value == INVALID_LETTER;
        }
    }
    carried = nibbles;
    return {byte_count, invalid_count, letter_left_over};
}

namespace {

// Decodes standard input into file, reporting every bad piece. Returns true
// when a piece was bad; stops at the first failed write.
bool decode_input(output_file &file)
{
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    std::size_t last_length = 0;
    nibble_state carried;
    bool bad_input = false;
    bool at_line_start = true;
    for (;;) {
        if (at_line_start && !decode_buffered_lines(file))
            return bad_input;
        if (read_input_line(line, sizeof line, &length) == nullptr)
            break;
        at_line_start = line[length - 1] == '\n';
        piece_result result =
            decode_piece(line, length, carried, reinterpret_cast<std::uint8_t *>(file.buffer + file.fill));
        file.fill += result.byte_count;
        for (std::size_t count = 0; count < result.invalid_count; ++count)
            report_bad_piece(line, length);
        if (result.letter_left_over)
            report_bad_piece(line, length);
        bad_input = bad_input || result.invalid_count > 0 || result.letter_left_over;
        last_length = length;
        if (!pass_full_blocks(file) || output_error() != 0)
            return bad_input;
    }
    // The last line had no line end: its unpaired letter is still in the buffer.
    if (input_error() == 0 && output_error() == 0 && carried.pending && !carried.pending_invalid) {
        report_bad_piece(line, last_length);
        bad_input = true;
    }
    return bad_input;
}

} // namespace

int run_velk2bin(int argc, char **argv)
{
    if (argc != 2) {
        write_output(USAGE, sizeof USAGE - 1);
        return finish_run(TOOL, EXIT_USAGE, false);
    }
    input_file input;
    open_input(TOOL, nullptr, input);
    char buffer[FILE_BUFFER_SIZE];
    output_file file;
    switch (create_output_file(TOOL, argv[1], output_mode::in_place, input, buffer, FILE_BLOCK_SIZE, file)) {
    case create_outcome::created:
    // Written in place, a file of any kind is taken.
    case create_outcome::not_regular:
        break;
    case create_outcome::failed:
        return finish_run(TOOL, 0, true);
    case create_outcome::is_input:
        report_line({TOOL, ": output file is standard input: ", argv[1]});
        return finish_run(TOOL, EXIT_USAGE, false);
    case create_outcome::is_output:
        report_line({TOOL, ": output file is standard output: ", argv[1]});
        return finish_run(TOOL, EXIT_USAGE, false);
    }
    bool bad_input = decode_input(file);
    bool failed = end_files(TOOL, input, input_error(), &file, true);
    return finish_run(TOOL, bad_input ? EXIT_BAD_INPUT : 0, failed);
}

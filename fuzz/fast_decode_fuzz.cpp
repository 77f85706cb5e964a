// velk2bin's fast path for canonical lines against the piece-by-piece path
// alone: decoding a text with canonical lines taken straight from the
// reader's block wherever a line starts, and every other piece by
// decode_piece, must give the same bytes, the same reports of bad pieces and
// the same nibble carried as decode_piece over every piece.
//
// Input: one byte for the most lines the fast path may take at a time, one
// for the size of the reader's blocks, then the text as the reader holds it.
#include "decoder.h"
#include "format.h"
#include "reference.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct decoding {
    std::vector<std::uint8_t> bytes;
    // Per bad piece its text and what was wrong, in order.
    std::vector<std::string> reports;
    nibble_state carried;
};

// The next piece at position: up to and with the next LF, at most 399 bytes.
std::size_t piece_length(const std::string &text, std::size_t position)
{
    std::size_t room = std::min(LINE_BUFFER_SIZE - 1, text.size() - position);
    std::size_t line_end = text.find('\n', position);
    return line_end != std::string::npos && line_end - position < room ? line_end - position + 1 : room;
}

void decode_one_piece(const std::string &piece, decoding &result)
{
    std::vector<std::uint8_t> bytes(piece.size() / 2 + 1);
    piece_result piece_outcome = decode_piece(piece.data(), piece.size(), result.carried, bytes.data());
    result.bytes.insert(result.bytes.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(piece_outcome.byte_count));
    if (piece_outcome.invalid_count > 0 || piece_outcome.letter_left_over)
        result.reports.push_back(piece + "|" + std::to_string(piece_outcome.invalid_count) + "|" +
                                 std::to_string(static_cast<int>(piece_outcome.letter_left_over)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t max_lines = std::size_t{data[0]} % 64 + 1;
    std::size_t block_size = std::size_t{data[1]} * 4 + 1;
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);

    decoding plain;
    for (std::size_t position = 0; position < text.size();) {
        std::size_t length = piece_length(text, position);
        decode_one_piece(text.substr(position, length), plain);
        position += length;
    }

    decoding fast;
    bool at_line_start = true;
    for (std::size_t position = 0; position < text.size();) {
        while (at_line_start) {
            std::size_t block_end = std::min(text.size(), (position / block_size + 1) * block_size);
            // Exactly the room the contract asks for, so that a write past it is caught.
            std::vector<std::uint8_t> bytes(max_lines * LINE_BYTES);
            // The block's bytes in a buffer of exactly their size, so that a
            // read past them is caught.
            std::unique_ptr<char[]> block(new char[block_end - position]);
            std::memcpy(block.get(), text.data() + position, block_end - position);
            std::size_t lines = decode_canonical_lines(block.get(), block_end - position, bytes.data(), max_lines);
            require(lines <= max_lines, "no more lines than allowed");
            fast.bytes.insert(fast.bytes.end(), bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(lines * LINE_BYTES));
            position += lines * CANONICAL_LINE_LENGTH;
            if (lines < max_lines || position == text.size())
                break;
        }
        if (position == text.size())
            break;
        std::size_t length = piece_length(text, position);
        decode_one_piece(text.substr(position, length), fast);
        at_line_start = text[position + length - 1] == '\n';
        position += length;
    }

    require(fast.bytes == plain.bytes, "the same bytes as piece by piece");
    require(fast.reports == plain.reports, "the same reports as piece by piece");
    require(fast.carried.pending == plain.carried.pending && fast.carried.high == plain.carried.high &&
                fast.carried.pending_invalid == plain.carried.pending_invalid,
            "the same nibble carried as piece by piece");
    return 0;
}

// velk2bin: code text on standard input to the bytes of a binary file.
#pragma once

#include <cstddef>
#include <cstdint>

// The pairing of nibbles, carried from one line piece to the next until a
// line end: a line longer than one piece still pairs across the cut.
struct nibble_state {
    std::uint8_t high = 0;
    bool pending = false;
    bool pending_invalid = false;
};

struct piece_result {
    std::size_t byte_count = 0;
    std::size_t invalid_count = 0;
    bool letter_left_over = false;
};

// Decodes one line piece of length bytes into bytes (room for length / 2 + 1).
// Every character but the space is one nibble; one that is no code letter
// counts as invalid and decodes as INVALID_LETTER. At the line end the state
// starts afresh, and a code letter left without a partner is flagged.
piece_result decode_piece(const char *piece, std::size_t length, nibble_state &state, std::uint8_t *bytes);

// The whole program: returns its exit code.
int run_velk2bin(int argc, char **argv);

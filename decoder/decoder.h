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

// What pair_value gives for two characters that are not both code letters.
inline constexpr std::uint16_t INVALID_PAIR = 0x100;

// The byte that the two characters at pair stand for, the first the high
// nibble; INVALID_PAIR unless both are code letters.
std::uint16_t pair_value(const char *pair);

// Decodes one line piece of length bytes into bytes (room for length / 2 + 1).
// Every character but the space is one nibble; one that is no code letter
// counts as invalid and decodes as INVALID_LETTER. At the line end the state
// starts afresh, and a code letter left without a partner is flagged.
piece_result decode_piece(const char *piece, std::size_t length, nibble_state &state, std::uint8_t *bytes);

// The whole program: returns its exit code.
int run_velk2bin(int argc, char **argv);

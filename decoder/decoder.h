// velk2bin: code text on standard input to the bytes of a binary file.
#pragma once

#include "listing_limits.h"
#include "pair_values.h"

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
// counts as invalid and decodes as INVALID_LETTER. At the line end the carried
// starts afresh, and a code letter left without a partner is flagged.
piece_result decode_piece(const char *piece, std::size_t length, nibble_state &carried, std::uint8_t *bytes);

// The whole program: returns its exit code.
int run_velk2bin(int argc, char **argv);

// The length of a canonical line of code text, as velkcheck writes it: six
// groups of four code letters, each followed by one space, and LF.
inline constexpr std::size_t CANONICAL_LINE_LENGTH = 31;

// Decodes the canonical lines that text (length bytes, starting at a line
// start) begins with, at most max_lines of them, into bytes (room for
// max_lines * 12, all of which may be written), 12 a line.
// Returns the count of lines decoded; stops before the first line that is
// not canonical or not whole within length. Each line decoded gives exactly
// what decode_piece gives for it.
std::size_t decode_canonical_lines(const char *text, std::size_t length, std::uint8_t *bytes, std::size_t max_lines);

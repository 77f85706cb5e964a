// bin2velk: the bytes of a file as a numbered listing.
#pragma once

#include "crc64.h"
#include "format.h"
#include "listing_line.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The two code letters of every byte, high nibble first; built from
// code_alphabet so that the two can never disagree.
inline constexpr std::array<std::array<char, 2>, 256> LETTER_PAIRS = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        pairs[byte] = {code_alphabet[byte >> 4], code_alphabet[byte & 15]};
    return pairs;
}();

// A line number and the decimal text of all but its last five digits, for
// it and for the next number up: a checksum is less than 100000 above its
// line number, so it shares the one or the other. Counting up changes the
// kept text once in 100000 lines; the last five digits are written afresh.
struct line_number_text {
    std::uint32_t value = 0;
    std::uint32_t last_digits = 0; // value % 100000
    char leading[2][8] = {};       // value / 100000 and one more, as text
    std::size_t leading_length[2] = {};
};

// The line number text of value.
line_number_text line_number_text_of(std::uint32_t value);

// Writes the listing line of the LINE_BYTES bytes numbered by number into
// line (room for LISTING_LINE_MAX characters), the same line that
// canonical_listing_line gives for them, and counts number up to the next line.
// Returns the end of the line written.
// Where the processor has SSSE3 the letters and the checksum come from one
// vector pass; format_line_plain is the form for every other machine, and
// gives the same line.
char *format_line(const unsigned char *bytes, line_number_text &number, char *line);
char *format_line_plain(const unsigned char *bytes, line_number_text &number, char *line);

// How a listing ended.
struct listing_result {
    std::uint64_t byte_count = 0; // bytes read
    std::size_t padding = 0;      // zero bytes added to fill the last line
    bool too_large = false;       // input went on past LAST_LINE_NUMBER
    int read_error = 0;           // the error number of a failed read, or 0
    // The CRC-64 register over the bytes of the lines written, padding
    // included, when the check was asked for.
    std::uint64_t check_register = CRC64_START;
};

// Reads descriptor to its end and appends its listing to standard output,
// the first line numbered first_line_number (at most LAST_LINE_NUMBER). A
// last line of fewer than LINE_BYTES bytes is padded with zero bytes. Stops
// at a failed read (no line for the bytes of an unfinished line then), at a
// failed write of standard output, and before any byte that would need a
// line past LAST_LINE_NUMBER. With with_check the CRC-64 of those bytes is
// kept in the result.
listing_result write_listing(int descriptor, std::uint32_t first_line_number, bool with_check = false);

// The note of --check on standard error: the byte count, the line range and
// the check, "bin2velk: 2048 bytes, lines 1000 to 1170, check JJDB VJCC BMTJ
// UJMK".
void report_check(std::uint64_t byte_count, std::uint64_t check);

// The whole program: returns its exit code.
int run_bin2velk(int argc, char **argv);

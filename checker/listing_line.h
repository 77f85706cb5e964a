// The listing line: its check, its checksum and its canonical form, which
// every tool that reads or writes listing lines shares.
#pragma once

#include "listing_limits.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t GROUP_COUNT = 6;
inline constexpr std::size_t GROUP_LENGTH = 4;
static_assert(GROUP_COUNT * GROUP_LENGTH == 2 * LINE_BYTES, "two code letters to a byte");
// Six groups, each followed by one space.
inline constexpr std::size_t GROUP_TEXT_LENGTH = GROUP_COUNT * (GROUP_LENGTH + 1);

// Reads a decimal number at text: optional white space, an optional sign,
// digits. Stores in *end the place after the last digit. No digit gives 0 and
// a magnitude past 4294967295 gives all ones, both with *end at text. A minus
// negates in 32-bit two's complement.
std::uint32_t parse_decimal(const char *text, const char **end);

// The line checksum: the line number plus, for the 29 characters of the groups
// joined by single spaces, each character code times its position from 1.
// group_text holds the six groups of four letters, each followed by one
// separator character; the separators always count as spaces.
std::uint32_t line_checksum(std::uint32_t line_number, const char *group_text);

// Checks what follows the line number of a listing line: six groups of four
// code letters, the first after any number of spaces and every other after
// one or more, then the line checksum.
// Returns 0 for a good line, with the groups, each followed by a space, and a
// NUL in group_text (GROUP_TEXT_LENGTH + 1 characters); 1 for a bad one,
// leaving group_text undefined.
int check_listing_line(std::uint32_t line_number, const char *rest, char *group_text);

// The longest canonical listing line: ten digits, the groups, ten digits, LF.
inline constexpr std::size_t LISTING_LINE_MAX = 10 + 1 + GROUP_TEXT_LENGTH + 10 + 1;

// Writes the canonical listing line of line_number and group_text (as for
// line_checksum) into line: the number, the six groups joined by single
// spaces, one space, the checksum as an unsigned decimal, LF. Returns its
// length; line needs room for LISTING_LINE_MAX characters.
std::size_t canonical_listing_line(std::uint32_t line_number, const char *group_text, char *line);

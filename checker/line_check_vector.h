// The check of a canonical listing line in one vector pass, velkcheck's fast
// path and velkfix's.
#pragma once

#include "listing_line.h"

#include <cstddef>
#include <cstdint>

// Judges the listing line at the start of text (available bytes, as the line
// reader holds them) if it has the canonical form (the number, the six
// groups and the checksum each joined by one space, the number and the
// checksum without sign or leading zeros, then LF), by one vector pass where
// the machine has the instructions; no byte past available is read.
// Returns the length of the line, LF included, when it is canonical, whole
// within available, and carries expected_number and its right checksum, and
// points *group_text at its group text within text: the GROUP_TEXT_LENGTH
// characters that check_listing_line gives for it. Returns 0 for every other
// line and on every machine without the instructions: the line is then for
// parse_decimal and check_listing_line to judge.
std::size_t check_canonical_line(const char *text, std::size_t available, std::uint32_t expected_number,
                                 const char **group_text);

// Whether check_canonical_line can give 1 on this machine.
bool canonical_check_available();

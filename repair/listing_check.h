// velkfix's use of the check of the whole listing: page headers, the CRC-64
// of the lines in listing order, and the choice among the repairs of the
// lines it could not settle (and of the fixes it made) that gives the check.
#pragma once

#include "crc64.h"
#include "repair.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of one listing line.
inline constexpr std::size_t LINE_BYTE_COUNT = LETTER_COUNT / 2;

// Lines whose letters the check may still choose; past this many the check
// is only compared, so that memory stays bounded.
inline constexpr std::size_t OPEN_LINES_MAX = 4096;

// A line of the listing whose letters are not certain: a fix (one repair
// applied), several possible repairs, or none. Its repairs are searched
// again from what was typed when the check needs them.
struct open_line {
    std::uint32_t number = 0;
    std::uint64_t line_index = 0;   // place in the listing, from FIRST_LINE_NUMBER
    std::uint64_t fixed_index = 0;  // its line in FIXED
    std::uint64_t typed_number = 0; // its line in the typed file
    line_outcome outcome = line_outcome::unrepaired;
    unsigned char fix[LINE_BYTE_COUNT]; // the fix applied, for outcome fixed
    char typed[LINE_BUFFER_SIZE];
    std::size_t typed_length = 0;
};

// The bytes of the lines of the listing, kept for the check to look for
// errors in lines that check under their line checksum; past this many
// lines that search is not made, so that memory stays bounded.
inline constexpr std::size_t LISTING_LINES_KEPT_MAX = std::size_t{1} << 16;

// Where the kept lines stand in FIXED and in the typed file: from line_index
// on, both numbers grow with the listing's line until the next entry.
struct line_places {
    std::uint64_t line_index = 0;
    std::uint64_t fixed_index = 0;
    std::uint64_t typed_number = 0;
};

struct listing_check {
    bool known = false; // a check from --check or a page header
    bool given = false; // from --check
    std::uint64_t check = 0;
    bool length_known = false; // from a page header
    std::uint64_t byte_count = 0;
    std::uint64_t headers_read = 0;
    // The CRC-64 register over the lines so far, zero bytes for open lines
    // and missing ones.
    std::uint64_t crc_register = CRC64_START;
    std::uint64_t line_count = 0; // lines from FIRST_LINE_NUMBER taken so far
    bool lines_missing = false;
    bool too_many_open = false;
    std::uint64_t fixed_lines = 0; // lines written to FIXED so far
    open_line open[OPEN_LINES_MAX];
    std::size_t open_count = 0;
    std::vector<std::array<unsigned char, LINE_BYTE_COUNT>> kept; // every line so far, zeros for open ones
    std::vector<line_places> kept_places;
    bool kept_all = true;
};

// Reads a line (typed_number in the typed file) that classify_line took for a
// page header, and reports what it found against the check known so far: a
// misread header, or one of another listing. A header's check and length
// are taken when none is known yet.
void read_header_line(listing_check &state, const char *line, std::size_t length, std::uint64_t typed_number);

// Takes one verdict that was written to FIXED, in listing order, into the
// check: a good line or one put in place with its letters, a fix, an
// ambiguous or unrepaired line with the line as typed, and the placeholders
// of missing lines, which keep FIXED's line count. A line whose number is not
// ahead of the last one replaces it when that one was left open (a line typed
// again), else is no line of the listing; a number past the next one leaves
// lines missing.
void take_listing_line(listing_check &state, const line_verdict &verdict);

// A line of FIXED to write again: with the letters the check settled, or,
// for a fix that a check which does not match puts in doubt, as typed, so
// that velkcheck marks it.
struct settled_line {
    std::uint64_t fixed_index = 0;
    std::uint32_t number = 0;
    char letters[LETTER_COUNT];
    const open_line *as_typed = nullptr;
};

inline constexpr std::size_t SETTLED_MAX = OPEN_LINES_MAX;
inline constexpr std::size_t UNKNOWN_MAX = 64;

struct check_result {
    bool verified = false;
    // Lines the check settled: open lines given letters, or fixes replaced.
    settled_line settled[SETTLED_MAX];
    std::size_t settled_count = 0;
    std::size_t ambiguous_settled = 0;
    std::size_t unrepaired_settled = 0;
    std::size_t good_corrected = 0; // lines that checked as typed
    // When only lines that nothing explains keep the check from choosing
    // among the rest: those lines, for a person to type again.
    std::uint32_t unknown[UNKNOWN_MAX];
    std::size_t unknown_count = 0;
    // Lines missing at the end, against the length of a page header.
    std::uint32_t missing_first = 0;
    std::uint32_t missing_count = 0;
};

// After the last line, when a check is known: compares it with the listing
// as repaired; when it differs, tries the combinations of the open lines'
// repairs (each line's single-error repairs, then two errors in a line) for
// the one that matches. Reports the lines missing at the end, every line it
// settles and one line with the result on standard output; result.verified
// only when the check matches.
void settle_by_check(listing_check &state, check_result &result);

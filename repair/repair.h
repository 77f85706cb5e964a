// velkfix: the listing-wide count that follows missing lines and lines typed
// twice; the search for one line's repairs is in search.h.
#pragma once

#include "checker.h"
#include "format.h"
#include "search.h"

#include <cstddef>
#include <cstdint>

// How many lines back a line typed twice is still recognised.
inline constexpr std::size_t KEPT_LINES = 64;
// How far ahead of the count a bad line's own number is still taken as the
// end of a gap.
inline constexpr std::uint32_t GAP_WINDOW = 100;

// Room for what an unresolved line held in the groups' place and its
// checksum, enough for any line with a single error.
inline constexpr std::size_t KEPT_TEXT_MAX = 64;

// A line judged: its letters when it is good or fixed, else what was typed.
struct kept_line {
    bool used = false;
    bool resolved = false;
    std::uint32_t number = 0;
    char letters[LETTER_COUNT];
    char typed[KEPT_TEXT_MAX];
    std::size_t typed_length = 0;
};

// What follows the listing from line to line: the number of the last line
// judged and the letters of the last KEPT_LINES lines.
struct listing_state {
    std::uint32_t count = FIRST_LINE_NUMBER - 1;
    std::uint64_t lines_judged = 0;
    kept_line kept[KEPT_LINES];
};

enum class line_outcome { blank, good, fixed, ambiguous, unrepaired, typed_twice };

struct line_verdict {
    line_outcome outcome = line_outcome::blank;
    // The line's number in the listing.
    std::uint32_t number = 0;
    // Lines missing just before this one: missing_count lines from
    // missing_first on.
    std::uint32_t missing_first = 0;
    std::uint32_t missing_count = 0;
    // The repaired line of a good or fixed line.
    char letters[LETTER_COUNT];
    repair_list repairs;
    // Why nothing explains an unrepaired line, and how many characters
    // stood in its groups' place.
    no_repair_reason reason = no_repair_reason::more_than_one_error;
    std::size_t letter_count = 0;
};

// Judges one typed line (as read_typed_line takes it) against the listing
// so far and moves the count on. A line that checks with its own number
// ahead of the count closes a gap. One that checks with a number behind it
// is typed twice when it equals that earlier line, is that line when it
// directly follows a bad line of the same number, and else is an extra
// line that leaves the count alone. A bad line is searched as the expected
// line first; only when nothing explains it there is its own number tried,
// ahead of the count (within GAP_WINDOW) as the end of a gap or behind it as
// a repeat (of a good line after a repair, of a bad one as typed). A bad
// line that nothing explains takes the expected number.
void judge_line(listing_state &state, const char *line, std::size_t length, line_verdict &verdict);

// The whole program: returns its exit code.
int run_velkfix(int argc, char **argv);

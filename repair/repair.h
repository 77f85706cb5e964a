// velkfix: the lenient reading of a typed listing line, the search for every
// single error that explains a bad line, and the listing-wide count that
// follows missing lines and lines typed twice.
#pragma once

#include "checker.h"
#include "format.h"

#include <cstddef>
#include <cstdint>

// The letters of one listing line, six groups of four.
inline constexpr std::size_t LETTER_COUNT = GROUP_COUNT * GROUP_LENGTH;

// A typed line read leniently: the number field, the characters in the
// groups' place with all white space taken out, and the checksum field.
// number and checksum point into the line that was read.
struct typed_line {
    const char *number = nullptr;
    std::size_t number_length = 0;
    const char *checksum = nullptr;
    std::size_t checksum_length = 0;
    char middle[LINE_BUFFER_SIZE];
    std::size_t middle_length = 0;
    // The one run of characters between white space whose length is no
    // multiple of four, when there is exactly one such run; it holds the
    // group with a letter left out or one too many.
    bool has_odd_run = false;
    std::size_t odd_run_start = 0;
    std::size_t odd_run_length = 0;
    // Two runs in a row whose lengths leave three letters of a group: a
    // space stands in the place of a letter, at split_place of middle.
    bool has_split_group = false;
    std::size_t split_place = 0;
};

// Writes the 24 letters as six groups, each followed by one space, and a NUL
// (GROUP_TEXT_LENGTH + 1 characters): the form line_checksum and
// format_listing_line take.
void write_group_text(const char *letters, char *group_text);

// Reads line (a line piece of length bytes, at most LINE_BUFFER_SIZE - 1
// are looked at, a final LF ignored; line[length] must be readable, as
// read_input_line leaves a NUL there) leniently into typed:
// the first field is the line number when it looks like a number (digits,
// with fewer characters that OCR reads for digits), else its leading digits
// are; the last field, or the digits that end it, is the checksum; what lies
// between is the group text. Returns false for a blank line.
bool read_typed_line(const char *line, std::size_t length, typed_line &typed);

// The value of the number field read exactly (an optional sign and digits
// only, as parse_decimal reads them); false when it is no such number.
bool exact_number(const char *text, std::size_t length, std::uint32_t *value);

// The value of a number field with the characters that OCR confuses with
// digits (O, D, I, l, B, S, Z, G, ...) read as those digits; false when no
// number of at most ten digits results.
bool lookalike_number(const char *text, std::size_t length, std::uint32_t *value);

// True when typed, read with line number number, is a good line: 24 code
// letters and a checksum equal to the line sum. The letters go to letters.
bool typed_line_checks(const typed_line &typed, std::uint32_t number, char *letters);

// Room for every repair that can explain one line: at most one per letter
// place for a wrong character, per pair for a swap, per place and group for
// a left-out or extra letter, plus the case, line number and checksum.
inline constexpr std::size_t MAX_REPAIRS = 128;
inline constexpr std::size_t CHANGE_TEXT_MAX = 256;

// One explanation of a bad line: the repaired line and the change in the
// words of the report. likely marks a change between neighbouring keys or
// characters that OCR confuses.
struct repair {
    std::uint32_t number = 0;
    char letters[LETTER_COUNT];
    bool likely = false;
    char change[CHANGE_TEXT_MAX];
};

struct repair_list {
    repair items[MAX_REPAIRS];
    std::size_t count = 0;
};

// Each error class adds every repair of its kind that makes typed check as
// line number; a repair already in the list is not added twice.
void add_lower_case_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);
void add_wrong_character_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);
void add_space_for_letter_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);
void add_swap_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);
void add_left_out_or_extra_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);
void add_line_number_repair(const typed_line &typed, std::uint32_t number, repair_list &list);
void add_checksum_repair(const typed_line &typed, std::uint32_t number, repair_list &list);

// Every single error that explains typed as line number, most likely first:
// when the number field reads as number, the letter and checksum classes;
// otherwise only a wrong line number. The list is emptied first.
void find_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);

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

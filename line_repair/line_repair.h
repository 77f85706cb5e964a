// velkfix: the lenient reading of a typed line and the search for every
// single error that explains a bad one, as records that say how likely and
// how sure each repair is.
#pragma once

#include "format.h"
#include "listing_line.h"

#include <cstddef>
#include <cstdint>

// How a run of digits typed differs from the right one by a single slip:
// one digit wrong, two neighbours swapped, a digit left out or one too many.
enum class digit_slip { none, wrong, swap, left_out, too_many };

// The slip that turns right into typed, with *place where the two first
// differ; none when they are equal or more than one slip apart.
digit_slip find_digit_slip(const char *typed, std::size_t typed_length, const char *right, std::size_t right_length,
                           std::size_t *place);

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
    // The white space before and after the odd run (0 where it is glued to
    // the number or the checksum or ends the line): two characters where
    // one is usual are the trace of a space typed for a letter.
    std::size_t space_before_odd_run = 0;
    std::size_t space_after_odd_run = 0;
    // How many gaps between the line's fields and groups are not one space.
    std::size_t wide_gaps = 0;
    // Two runs in a row whose lengths leave three letters of a group: a
    // space stands in the place of a letter, at split_place of middle.
    bool has_split_group = false;
    std::size_t split_place = 0;
};

// Writes the 24 letters as six groups, each followed by one space, and a NUL
// (GROUP_TEXT_LENGTH + 1 characters): the form line_checksum and
// canonical_listing_line take.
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
// Room for the typed or right text of one change: a whole line's letters
// (lower case), a group with a letter too many, a number field.
inline constexpr std::size_t CHANGE_PART_MAX = LETTER_COUNT;
// Room for the report's words of one repair and a NUL.
inline constexpr std::size_t REPAIR_TEXT_MAX = 256;

enum class repair_kind : std::uint8_t {
    lower_case,        // letters typed in lower case; typed holds all 24 when several
    no_code_letter,    // a character that is no code letter for a letter
    code_letter,       // a code letter for another
    space_for_letter,  // a space in a letter's place
    swap,              // two neighbours in a group swapped
    letter_left_out,   // a group of three
    letter_too_many,   // a group of five
    group_typed_twice, // a group typed twice in a row: seven groups
    line_number,       // the number field
    checksum_digit,    // a checksum digit wrong
    checksum_left_out, // a checksum digit left out
    checksum_too_many, // a checksum digit doubled or one too many
    checksum_swap,     // two checksum digits swapped
};

// One explanation of a bad line. group (1-6) and place (1-5, in the group)
// are 0 where the change has none; typed and right are the text the change
// replaces and the text that replaces it. weight ranks the repair by how
// often people and OCR make its slip (higher is likelier); pinned says the
// line itself shows where and what the error is, so that a line with two
// errors would rarely look the same.
struct repair {
    repair_kind kind = repair_kind::code_letter;
    std::uint8_t group = 0;
    std::uint8_t place = 0;
    std::uint8_t typed_length = 0;
    std::uint8_t right_length = 0;
    char typed[CHANGE_PART_MAX] = {};
    char right[CHANGE_PART_MAX] = {};
    std::uint32_t number = 0;
    char letters[LETTER_COUNT];
    std::uint16_t weight = 0;
    bool pinned = false;
    // A line number repair of a line whose letters were typed in lower case
    // as well, as with caps lock off: the letters are in capitals.
    bool lower_case = false;
};

struct repair_list {
    repair items[MAX_REPAIRS];
    std::size_t count = 0;
};

// Every single error that explains typed as line number, most likely first:
// when the number field reads as number, the letter and checksum classes;
// otherwise only a wrong line number. The list is emptied first.
void find_repairs(const typed_line &typed, std::uint32_t number, repair_list &list);

// True when the list holds one repair and it is pinned: with the listing's
// check to verify it, only then is a line taken as repaired; else its
// repairs are for a person or the check to choose from.
bool repair_is_certain(const repair_list &list);

// True when the repair is certain and of a kind that leaves the line as
// sure as a line that checks: without the listing's check, only then is a
// line taken as repaired. Such a repair follows from the line itself (its
// letters in capitals, its number from its place) and the line must then
// check, so only two slips that cancel in the checksum would pass; a
// repair whose letter or checksum digit is solved from the checksum would
// pass any second slip that the solution absorbs.
bool repair_is_safe(const repair_list &list);

// Writes the report's words for found ("group 2 letter 3 \"A\" -> \"G\"",
// "checksum 30314 -> 30341", ...) and a NUL into text, which has room for
// REPAIR_TEXT_MAX characters; returns the length.
std::size_t write_repair_text(const repair &found, char *text);

// Why nothing explains a line, from what its shape shows; the words of each
// are a table in this order.
enum class no_repair_reason : std::uint8_t {
    no_line_number,
    no_checksum,
    no_letters,
    letters_missing,
    letters_too_many,
    uneven_groups,
    no_code_letters,
    more_than_one_error,
    earlier_line,
};

// The reason for typed, read as line number, when find_repairs found nothing.
no_repair_reason why_no_repair(const typed_line &typed, std::uint32_t number);

// Writes the words of reason for a line of letter_count characters in the
// groups' place ("no checksum", "five groups", ...)
// and a NUL into text (room for REPAIR_TEXT_MAX); returns the length.
std::size_t write_no_repair_text(no_repair_reason reason, std::size_t letter_count, char *text);

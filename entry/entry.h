// velktype: a listing typed line by line, each line judged the moment it is
// typed with velkfix's own diagnosis, the listing held as its file holds it,
// and the page checks verified as the pages end. Nothing here reads the
// terminal or writes a verdict: the program prints the records.
#pragma once

#include "line_repair.h"
#include "listing_limits.h"
#include "page_header.h"
#include "verify.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Room for the words of a verdict: a few repairs and their separators.
inline constexpr std::size_t DIAGNOSIS_MAX = 4 * REPAIR_TEXT_MAX;
// The most repairs a verdict names; more are counted.
inline constexpr std::size_t DIAGNOSIS_REPAIRS_MAX = 3;
// The word behind the checksum of a line kept as a misprint. Text behind
// the checksum is no part of a line for velkcheck and velkfix.
inline constexpr char MISPRINT_MARK[] = "misprint";

enum class entry_outcome : std::uint8_t {
    blank,          // nothing but white space
    good,           // checks as the line expected
    taken,          // one repair that leaves it as sure as a good line: the letters in capitals, the number
    bad,            // the diagnosis says what looks wrong
    other_line,     // checks as another line, other_number, whole
    page_header,    // a page header, in header
    header_misread, // looks like a page header, but does not read
};

struct entry_verdict {
    entry_outcome outcome = entry_outcome::blank;
    // The line judged, and for other_line the line whose letters it holds.
    std::uint32_t number = 0;
    std::uint32_t other_number = 0;
    // The letters of a good or taken line.
    char letters[LETTER_COUNT] = {};
    page_header header;
    // The line as judged: as typed, behind its number when that was left
    // out, NUL-ended.
    char text[LINE_BUFFER_SIZE + 16] = {};
    std::size_t text_length = 0;
    // The words of a bad or taken line, NUL-ended.
    char diagnosis[DIAGNOSIS_MAX] = {};
    std::size_t diagnosis_length = 0;
};

// Judges line (length bytes without a line end, at most LINE_BUFFER_SIZE - 1
// looked at) typed for listing line number, its number typed or left out.
// previous holds the letters of line number - 1 when it is known (else
// nullptr); known is a page header read before, for mending a header typed
// with a slip (nullptr when none was).
void judge_entry_line(const char *line, std::size_t length, std::uint32_t number, const char *previous,
                      const page_header *known, entry_verdict &verdict);

// How a line of the file stands.
enum class line_standing : std::uint8_t {
    good,     // its letters
    misprint, // kept as typed on the person's word that the paper shows it so
    bad,      // as typed, found so in the file
};

struct entered_line {
    line_standing standing = line_standing::good;
    char letters[LETTER_COUNT] = {};
    // What was typed, for a misprint or a bad line.
    std::string typed;
};

// The listing as its file holds it, from FIRST_LINE_NUMBER on, and what is
// known of its checks: the listing's own and each page's whose header was
// typed, by their first lines.
struct entry_listing {
    // A deque: a long FILE read at the start is never moved as it grows.
    std::deque<entered_line> lines;
    bool check_known = false;
    std::uint64_t check = 0;
    bool length_known = false;
    std::uint64_t byte_count = 0;
    std::vector<page_record> pages;
    // The first header read, for mending the others.
    bool header_known = false;
    page_header first_header;
};

// Reads one line of the file (length bytes, its line end taken off) as
// listing line number: good when velkcheck would take it, a misprint when
// it ends in MISPRINT_MARK, else bad.
void read_entered_line(const char *text, std::size_t length, std::uint32_t number, entered_line &line);

// Writes the line for the file, with its line end: a good one in canonical
// form, a misprint as typed and marked, a bad one as typed. text has room
// for LINE_BUFFER_SIZE + sizeof MISPRINT_MARK + 1 characters. Returns the
// length.
inline constexpr std::size_t ENTERED_TEXT_MAX = LINE_BUFFER_SIZE + sizeof MISPRINT_MARK + 1;
std::size_t write_entered_line(const entered_line &line, std::uint32_t number, char *text);

// The last line the page headers give, 0 while none was read.
std::uint32_t listing_last_line(const entry_listing &listing);

enum class header_taken : std::uint8_t {
    taken,         // a page of the listing, now known
    again,         // a page known already
    other_listing, // its check is not the listing's
};

// Takes a page header read: the listing's check and length from the first,
// and the page's own check. A header whose check differs from the one known
// is another listing's and is not taken.
header_taken take_entry_header(entry_listing &listing, const page_header &header);

// The page record whose lines hold number, nullptr when no header gave it.
const page_record *page_of_line(const entry_listing &listing, std::uint32_t number);

// Compares the page's lines with its check once they are all typed:
// verified at once when they are all good and their bytes give it, else
// the combination search over the page's lines alone (settle_page), whose
// result names the lines to compare and whose match settles the lines in
// settled. lines_missing while lines are still to type.
page_result check_entry_page(const entry_listing &listing, const page_record &page, std::vector<settled_line> &settled);

// The listing's check over every line typed, as velkfix would make it of
// the file with that check given: not_known without a check. Lines that
// are all good and do not match, while the listing's length is not known,
// give no_match without a search: lines may be still to type.
check_record check_entry_listing(const entry_listing &listing);

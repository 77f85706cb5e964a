// The listing-wide count that follows a typed listing past missing lines,
// lines typed twice or out of order; the search for one line's repairs is in
// line_repair.h, and velkfix's program in velkfix.h.
#pragma once

#include "format.h"
#include "frame.h"
#include "line_repair.h"
#include "listing_line.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// How many lines back a line typed twice is still recognised.
inline constexpr std::size_t KEPT_LINES = 64;
// How far ahead of the count a line with no later line to confirm it is
// still taken as the end of a gap.
inline constexpr std::uint32_t GAP_WINDOW = 100;
// The typed lines held back until the lines around them settle where they
// belong: room for a page typed out of order, with slack. When it is full
// the oldest is settled as well as the lines held allow.
inline constexpr std::size_t WINDOW_LINES = 2048;
// How far the search for the next line that checks under its own number
// looks ahead, and how far out of order a line may be typed.
inline constexpr std::size_t LOOKAHEAD_LINES = 512;

// Room for what an unresolved line held in the groups' place and its
// checksum, enough for any line with a single error.
inline constexpr std::size_t KEPT_TEXT_MAX = 64;

// A line settled: its letters when it is good or fixed, else what was typed.
struct kept_line {
    bool used = false;
    bool resolved = false;
    std::uint32_t number = 0;
    std::uint64_t typed_number = 0;
    char letters[LETTER_COUNT];
    char typed[KEPT_TEXT_MAX];
    std::size_t typed_length = 0;
};

// What a typed line is, decided in one place before it is judged.
enum class line_kind { blank, listing, text, page_header, parity };

// One typed line held in the window. A line in canonical form that checks
// under its own number is held by its number and letters alone: its text and
// its lenient reading are made again, in its held_copy, only when a later
// step asks for them.
struct held_line {
    // Its line in the typed file, counting from 1.
    std::uint64_t typed_number = 0;
    line_kind kind = line_kind::blank;
    // Checks under its own number, which is then strong_number.
    bool strong = false;
    std::uint32_t strong_number = 0;
    char letters[LETTER_COUNT];
    // The number its number field reads as, OCR look-alikes read as digits.
    bool has_own_number = false;
    std::uint32_t own_number = 0;
    // A number field typed, and a line too short for six groups with no
    // checksum: the signs of the two halves of a line split in two.
    bool numbered = false;
    bool short_line = false;
    bool used = false;
    // Typed ahead of its place: it waits for the gap it belongs in.
    bool deferred = false;
    // Its place among the held lines, counting from 0.
    std::uint64_t sequence = 0;
    // Weak, a listing line and no second half of a split line: while not
    // used it asks for a number of its own before the next anchor.
    bool asks = false;
    // The length of the line as typed (a byte-order mark taken off), and of
    // the part of it that is judged: text behind the checksum is left out.
    std::size_t length = 0;
    std::size_t judged_length = 0;
    // Whether its held_copy holds its text, and the judged part read.
    bool text_held = false;
    bool typed_read = false;
};

// What a held line needs only when it is not plainly good, kept apart from
// the window so that a clean listing never touches it: the line as typed
// and the judged part read leniently, whose fields point into text.
struct held_copy {
    char text[LINE_BUFFER_SIZE];
    typed_line typed;
};

// What follows the listing: the number of the last listing line settled,
// the last KEPT_LINES lines settled, and the window of typed lines not yet
// settled, oldest first.
struct listing_state {
    std::uint32_t last_number = FIRST_LINE_NUMBER - 1;
    std::uint64_t lines_read = 0;
    std::uint64_t typed_lines = 0;
    kept_line kept[KEPT_LINES];
    held_line window[WINDOW_LINES];
    // The copies of the window's lines, slot by slot; made at the first line
    // that needs one.
    std::unique_ptr<held_copy[]> copies;
    std::size_t window_first = 0;
    std::size_t window_count = 0;
    // The held lines not settled that check under their own number.
    std::size_t strong_held = 0;
    std::uint64_t held_added = 0;
    // The held lines from clear_from to clear_to (by sequence, the end not
    // included) are no anchors, as found when last_number was clear_count.
    std::uint64_t clear_from = 0;
    std::uint64_t clear_to = 0;
    std::uint32_t clear_count = 0;
    // The listing's check is known, from the command line or a page header
    // read: it verifies the repaired listing, so a repair the line pins is
    // applied. Without it only a repair that leaves the line as sure as a
    // line that checks is (repair_is_safe).
    bool check_known = false;
    // A Fenwick tree over the window's slots that counts the lines that ask,
    // so that the lines before an anchor are counted without a walk.
    std::uint16_t asking_tree[WINDOW_LINES + 1] = {};
};

enum class line_outcome {
    good,
    fixed,
    ambiguous,
    unrepaired,
    typed_twice,
    missing,
    // A good line typed in another place; it is put back in its own.
    out_of_order,
    // A bad copy of the line that follows it typed right; it is left out.
    retyped,
    // One line typed in two by a stray line end; joined, it checks.
    split,
    // Two lines typed in one; each half checks.
    joined,
    // A line that is not a listing line: a heading, a comment, text.
    not_listing,
    // The header of a printed page, which gives the listing's check.
    page_header,
    // A parity line of a printed page: no line of the listing, kept for
    // rebuilding the page's lines.
    parity_line,
    // A listing line with no place in the listing's order.
    extra,
    // A bad line that holds the letters of the listing line before or after
    // it, whole or from some group on: the eye was on that line.
    neighbour_letters,
    // A line past the listing's last possible number.
    beyond_range,
};

struct line_verdict {
    line_outcome outcome = line_outcome::good;
    // The line's number in the listing; for missing lines the first of
    // missing_count.
    std::uint32_t number = 0;
    std::uint32_t missing_count = 0;
    // The line in the typed file: the line judged, or for missing lines
    // the one they stand before (0 at the end of the input).
    std::uint64_t typed_number = 0;
    // Another typed line the finding names: the first copy of a line typed
    // twice or taken already, the good copy of a line typed again, the
    // second half of a split line.
    std::uint64_t other_typed_number = 0;
    // The listing line whose letters a line holds (neighbour_letters, from
    // group from_group on, 1 for the whole line), or that a line with no
    // place is a slipped copy of (extra; 0 when it is none).
    std::uint32_t other_number = 0;
    std::uint8_t from_group = 1;
    // The line as typed, for a line written as typed or quoted; nullptr for
    // a line typed in canonical form that only its letters stand for.
    const char *text = nullptr;
    std::size_t length = 0;
    // The part of text that is judged: text behind the checksum left out.
    std::size_t judged_length = 0;
    // The repaired line of a good or fixed line.
    char letters[LETTER_COUNT];
    repair_list repairs;
    // Why nothing explains an unrepaired line, and how many characters
    // stood in its groups' place.
    no_repair_reason reason = no_repair_reason::more_than_one_error;
    std::size_t letter_count = 0;
};

// Whether line (NUL-terminated) is good as velkcheck reads it, so that
// every line it takes for good is good here too (text behind the checksum
// included): its number to *number and its 24 letters to letters.
bool checks_strictly(const char *line, std::uint32_t *number, char *letters);

// Sorts a typed line (as read_input_line delivers its first piece) into a
// blank line, a listing line, a printed page's header or parity line or a
// line of text, and reads its fields into typed. This is the one place
// where a typed line is classified.
line_kind classify_line(const char *line, std::size_t length, typed_line &typed);

// Adds the next typed line to the window, typed_number its line in the
// typed file (0: the line after the last one added); the caller settles
// lines first while window_full says so.
void add_typed_line(listing_state &state, const char *line, std::size_t length, std::uint64_t typed_number = 0);
bool window_full(const listing_state &state);

// Settles a typed line at once, as settle_line would once it came to it,
// when nothing is held and the line is canonical and checks under the next
// number: a good line in its place, whatever follows. Returns false, with
// nothing changed, for any other line, which goes to add_typed_line.
bool settle_clean_line(listing_state &state, const char *line, std::size_t length, std::uint64_t typed_number,
                       line_verdict &verdict);

// Settles one finding of the listing, in listing order, into verdict:
// returns false when nothing can be settled yet (the window not full and
// the input not ended) or nothing is left. A line that checks under its own
// number anchors the count; the lines between two anchors take the numbers
// between them, so one odd line never moves the count. A gap is settled
// only when a later anchor confirms it (or, at the end of the input, within
// GAP_WINDOW); a line typed out of order is put back in its place.
bool settle_line(listing_state &state, bool input_ended, line_verdict &verdict);

// The check of a whole listing: the CRC-64 of its lines' bytes in listing
// order, from --check or the page headers. Once every line is in, the check
// is compared with the listing as repaired; when it differs, the lines in
// doubt are searched for the one choice among their repairs that gives it.
// Nothing here writes: settle_listing returns a record for the caller to
// report.
#pragma once

#include "crc64.h"
#include "line_repair.h"
#include "listing_limits.h"
#include "page_header.h"
#include "page_parity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How sure the letters of a line handed to the check are.
enum class line_certainty : std::uint8_t {
    known,      // a good line, or one whose line number alone was fixed
    fixed,      // one repair applied, which the check may find wrong
    ambiguous,  // several possible repairs
    unrepaired, // no repair found
    missing,    // not typed: a placeholder stands in FIXED
};

// A line as written to FIXED, in listing order.
struct check_line {
    std::uint32_t number = 0;
    std::uint64_t typed_number = 0;
    line_certainty certainty = line_certainty::known;
    // The 24 letters of a known or fixed line.
    const char *letters = nullptr;
    // The judged part of the line as typed.
    const char *typed = nullptr;
    std::size_t typed_length = 0;
};

// A line whose letters are not certain; its repairs are searched again from
// what was typed when the check needs them.
struct open_line {
    std::uint32_t number = 0;
    std::uint64_t line_index = 0; // place in the listing, from FIRST_LINE_NUMBER
    std::uint64_t fixed_index = 0;
    std::uint64_t typed_number = 0;
    line_certainty certainty = line_certainty::unrepaired;
    unsigned char fix[LINE_BYTES] = {}; // the fix applied, for a fixed line
    // What was typed, in the check's store of typed text.
    std::size_t text_start = 0;
    std::size_t text_length = 0;
};

// Where the kept lines stand in FIXED and in the typed file: from line_index
// on, both grow with the listing's line until the next entry.
struct line_places {
    std::uint64_t line_index = 0;
    std::uint64_t fixed_index = 0;
    std::uint64_t typed_number = 0;
};

// Where no placeholder stands in FIXED for a missing line.
inline constexpr std::uint64_t NO_FIXED_LINE = UINT64_MAX;

// A run of lines missing inside the listing, by their place, and the
// place in FIXED of the first one's placeholder, the others' following it
// (NO_FIXED_LINE when FIXED has none for them).
struct missing_run {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t fixed_first = NO_FIXED_LINE;
};

// A printed page, as its header gives it.
struct page_record {
    std::uint32_t page = 0;
    std::uint32_t page_count = 0;
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;
    bool has_page_check = false;
    std::uint64_t page_check = 0;
};

// The bytes of every line are kept, for the search for a line wrong in a way
// its checksum does not show, up to this many lines; past them that search
// is given up, and the record says so.
inline constexpr std::size_t KEPT_LINES_MAX = std::size_t{1} << 20;
// Before any check is known, only this many, so that a run without one
// keeps its memory small.
inline constexpr std::size_t KEPT_BEFORE_CHECK_MAX = std::size_t{1} << 16;

// A character that the reading engine read, and another that it thought
// possible: the place-th byte (from 0) of typed line typed_number, with the
// engine's probability of each.
struct engine_doubt {
    std::uint64_t typed_number = 0;
    std::uint32_t place = 0;
    char alternative = 0;
    float alternative_probability = 0.0F;
    float read_probability = 0.0F;
};

struct listing_check {
    // The number of the first line: a page's lines searched on their own
    // start at the page's first line.
    std::uint32_t first_number = FIRST_LINE_NUMBER;
    bool known = false; // from --check or a page header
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
    std::vector<missing_run> missing;
    // The pages whose headers were read, by their first line.
    std::vector<page_record> pages;
    std::uint64_t fixed_lines = 0; // lines written to FIXED so far
    // The placeholders of missing lines written last, for the next line.
    std::uint64_t placeholders_first = 0;
    std::uint64_t placeholders_count = 0;
    // The parity lines read, in the order typed.
    std::vector<parity_line> parity;
    // The header lines that did not read even with one slip mended: the
    // lines of a page whose header nobody can read may still give its page
    // check, which the header's letters then confirm.
    std::vector<std::string> misread_headers;
    // Lines past the end that the page headers give, left out of the check.
    std::uint32_t past_end_first = 0;
    std::uint32_t past_end_last = 0;
    std::uint32_t past_end_count = 0;
    std::vector<open_line> open;
    std::vector<char> typed_text;
    std::vector<std::array<unsigned char, LINE_BYTES>> kept; // zeros for open lines
    std::vector<line_places> kept_places;
    bool kept_all = true;
    // More lines than KEPT_LINES_MAX came.
    bool kept_cut = false;
    // The reading engine's doubts about the typed text, ordered by typed
    // line and place; nullptr for a typed listing.
    const std::vector<engine_doubt> *doubts = nullptr;
};

// The check of --check.
void take_given_check(listing_check &check, std::uint64_t value);

enum class header_finding {
    taken,         // a page header of this listing
    misread,       // a header line that does not read, or whose fields disagree
    other_listing, // the header of another listing's page: header holds it
};

// Reads a line that velkfix took for a page header. The first header read
// gives the check and the listing's length when no check was given. A
// header with one slip is mended (mend_page_header), once a header has
// given the listing's length only to a header of that listing.
header_finding take_page_header(listing_check &check, const char *line, std::size_t length, page_header &header);

// Reads a line that velkfix took for a parity line and keeps it for its
// page. False when it does not read, even with one slip mended
// (mend_parity_line).
bool take_parity_line(listing_check &check, const char *line, std::size_t length);

// Takes the next line written to FIXED. A line whose number is not ahead of
// the last one replaces it when that one was left open (a line typed
// again), else is no line of the listing; a number past the next one leaves
// lines missing.
void take_check_line(listing_check &check, const check_line &line);

// Takes the placeholders of missing lines written to FIXED.
void take_missing_lines(listing_check &check, std::uint32_t count);

// The text typed for an open line.
inline const char *open_text(const listing_check &check, const open_line &open)
{
    return check.typed_text.data() + open.text_start;
}

enum class check_status : std::uint8_t {
    not_known,     // no check: nothing compared
    verified,      // the check matches, perhaps once the search settled lines
    lines_missing, // not compared
    // Not compared: a page's lines were not kept, the listing being longer
    // than KEPT_LINES_MAX, or longer than KEPT_BEFORE_CHECK_MAX before its
    // first header.
    lines_not_kept,
    unexplained, // not compared: lines nothing explains keep it from choosing
    no_match,
    several_match,
    too_many, // more choices than the search's budget lets it try
};

// How a line was settled.
enum class settle_kind : std::uint8_t {
    repair,         // one of its possible repairs, in found
    several_errors, // letters that more than one error explains
    corrects_good,  // a line that checked, which holds errors its checksum does not show
    as_typed,       // a fix the check puts in doubt, written back as typed
    rebuilt,        // rebuilt from its page's parity lines; was missing too
};

struct settled_line {
    std::uint64_t fixed_index = 0;
    std::uint32_t number = 0;
    std::uint64_t typed_number = 0;
    line_certainty was = line_certainty::known;
    settle_kind how = settle_kind::repair;
    char letters[LETTER_COUNT] = {};
    repair found;
    // For as_typed: what was typed, in the check's store.
    const char *typed = nullptr;
    std::size_t typed_length = 0;
};

// A line that checks but holds the letters of the line before or after it
// from some group on.
struct neighbour_holder {
    std::uint32_t number = 0;
    std::uint64_t typed_number = 0;
    std::uint32_t neighbour = 0;
    std::uint32_t from_group = 0; // from 2 to 4
};

// What the check of one page found.
struct page_result {
    std::uint32_t page = 0;
    std::uint32_t page_count = 0;
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;
    // verified, lines_missing (not compared), or why the search could not
    // choose; too_many also when the lines' bytes were not kept.
    check_status status = check_status::not_known;
    // Verified once lines were rebuilt from its parity lines.
    bool rebuilt = false;
    std::vector<std::uint32_t> to_compare;
    // to_compare names only the lines to compare first: once they are typed
    // again, the check chooses among the page's other lines in doubt.
    bool compare_first = false;
    // As a record's.
    std::vector<neighbour_holder> holders;
};

struct check_record {
    check_status status = check_status::not_known;
    std::uint64_t check = 0;
    bool length_known = false;
    std::uint64_t byte_count = 0;
    // The lines the check covers, from FIRST_LINE_NUMBER.
    std::uint64_t line_count = 0;
    // Lines missing at the end, against the length of a page header.
    std::uint32_t missing_first = 0;
    std::uint32_t missing_count = 0;
    // The range of the lines past that end.
    std::uint32_t past_end_first = 0;
    std::uint32_t past_end_count = 0;
    // Every line the check settled, in FIXED's order.
    std::vector<settled_line> settled;
    // The lines for a person to compare with the paper: when the check does
    // not match the lines in doubt, when lines nothing explains keep it from
    // choosing those lines alone.
    std::vector<std::uint32_t> to_compare;
    // As a page's: to_compare names the lines to compare first.
    bool compare_first = false;
    // Every line checked, so nothing was in doubt.
    bool nothing_in_doubt = false;
    // When nothing was in doubt, the lines that hold a neighbour's letters;
    // to_compare names them too.
    std::vector<neighbour_holder> holders;
    // The search stopped at its budget somewhere.
    bool search_cut = false;
    // Each page that carries a check of its own, by its first line.
    std::vector<page_result> pages;
    // Parity lines were read for a page not verified, and the build has
    // no code to rebuild it from them.
    bool parity_unused = false;
};

// The page among pages (a record's, in the order of their first lines) that
// holds line number, or nullptr.
const page_result *page_of(const std::vector<page_result> &pages, std::uint32_t number);

// The most steps the search takes, over all its parts.
inline constexpr std::uint64_t SEARCH_STEPS_MAX = std::uint64_t{1} << 27;

// After the last line: compares the check, when one is known, with the
// listing as repaired, and when it differs searches, within steps, for the
// one choice among the lines' repairs that gives it. verified only when the
// check matches the lines as the record settles them.
check_record settle_listing(const listing_check &check, std::uint64_t steps = SEARCH_STEPS_MAX);

// The check of one page on its own, as settle_listing makes it for every
// page with a check of its own: the page's lines, which check holds, are
// compared with page's check and, when they differ, searched within steps
// for the one choice among their repairs (or for a line wrong in a way its
// checksum does not show) that gives it; the lines a match settles go to
// settled. lines_missing when check lacks one of the page's lines.
page_result settle_page(const listing_check &check, const page_record &page, std::vector<settled_line> &settled,
                        std::uint64_t steps = SEARCH_STEPS_MAX);

#include "velkfix.h"
#include "listing.h"

#include "format.h"
#include "frame.h"
#include "verify.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char TOOL[] = "velkfix";
constexpr char USAGE[] = "usage: velkfix [-o FIXED] [--check CHECK] [FILE]";
constexpr char HELP[] = "Reads a typed listing from FILE or standard input and reports, for every\n"
                        "bad line, each single error that explains it: a fix, several possible\n"
                        "repairs, or none; lines missing or typed twice; and a summary last.\n"
                        "\n"
                        "  -o FIXED   also write the repaired listing to FIXED, a regular file or a\n"
                        "             new name, replaced once the run is complete\n"
                        "  --check CHECK\n"
                        "             the check of the whole listing, as bin2velk --check or the\n"
                        "             page headers give it: \"RTYU IDFG HJKC VBNM\"\n" STANDARD_OPTION_LINES "\n"
                        "With a check, from --check or from page headers in the input, the repaired\n"
                        "listing is compared with it, each page with its own, and it chooses among\n"
                        "the possible repairs. Without one, only the fixes that leave a line as sure\n"
                        "as one that checks are made; the others are possible repairs.\n"
                        "\n"
                        "Exit status: 0 when no line is left to check by hand and a known check\n"
                        "matches, 2 when some are or it does not, 1 after a usage error, 3 when a\n"
                        "file or stream could not be read or written.\n";
constexpr int EXIT_LEFT_TO_CHECK = 2;
constexpr std::size_t FIXED_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t TO_CHECK_MAX = 4096;
constexpr std::size_t TYPED_TO_CHECK_MAX = 1024;

// The repaired listing: the frame's file while -o is given.
struct fixed_file {
    output_file file;
    bool wanted = false;
    char buffer[FIXED_BUFFER_SIZE];
};

// Listing lines first to first + count - 1, for checking by hand.
struct check_entry {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    // Missing lines and lines past the end are named whatever the check says.
    bool always_named = false;
};

constexpr std::size_t TO_CHECK_ENTRIES_MAX = std::size_t{1} << 16;

struct tally {
    std::uint64_t good = 0;
    std::uint64_t fixed = 0;
    std::uint64_t missing = 0;
    std::uint64_t ambiguous = 0;
    std::uint64_t unrepaired = 0;
    // The listing lines left to a person, as the report names them; past
    // TO_CHECK_ENTRIES_MAX they are only counted, so that memory stays
    // bounded whatever the listing holds, and the summary names as many as
    // TO_CHECK_MAX characters hold.
    std::vector<check_entry> to_check;
    std::uint64_t to_check_not_kept = 0;
    // The typed lines with no place in the listing, named after those.
    char typed_to_check[TYPED_TO_CHECK_MAX];
    std::size_t typed_to_check_length = 0;
    std::uint64_t typed_to_check_count = 0;
    std::uint64_t findings_not_listed = 0;
    // Lines typed out of order in a run, as a page typed in the wrong
    // place is: reported as one finding once the run ends.
    std::uint32_t moved_first = 0;
    std::uint64_t moved_typed_first = 0;
    std::uint32_t moved_count = 0;
};

void put_fixed(fixed_file &fixed, const char *text, std::size_t length)
{
    if (fixed.wanted)
        write_file(fixed.file, text, length);
}

void write_repair(const repair &found)
{
    char text[REPAIR_TEXT_MAX];
    write_output(text, write_repair_text(found, text));
}

// How much of a line that is not a listing line the report quotes.
constexpr std::size_t QUOTED_TEXT_MAX = 40;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Adds an entry to a list of the summary, or counts it once the list is
// full.
void append_entry(std::uint64_t &not_listed, char *list, std::size_t &list_length, std::size_t room, const char *entry,
                  std::size_t length)
{
    std::size_t separator = list_length > 0 ? 2 : 0;
    if (separator + length > room - list_length) {
        ++not_listed;
        return;
    }
    std::memcpy(list + list_length, ", ", separator);
    std::memcpy(list + list_length + separator, entry, length);
    list_length += separator + length;
}

// Names listing lines first to first + count - 1 for checking by hand.
void note_to_check(tally &counts, std::uint32_t first, std::uint32_t count, bool always_named = false)
{
    if (counts.to_check.size() == TO_CHECK_ENTRIES_MAX)
        ++counts.to_check_not_kept;
    else
        counts.to_check.push_back({first, count, always_named});
}

// The summary's list of listing lines to check, as far as it has room.
std::size_t write_to_check_list(const tally &counts, char *list, std::uint64_t *not_listed)
{
    std::size_t length = 0;
    *not_listed = counts.to_check_not_kept;
    for (const check_entry &line : counts.to_check) {
        char entry[32];
        char *end = std::to_chars(entry, entry + sizeof entry, line.first).ptr;
        if (line.count > 1) {
            *end++ = '-';
            end = std::to_chars(end, entry + sizeof entry, line.first + (line.count - 1)).ptr;
        }
        append_entry(*not_listed, list, length, TO_CHECK_MAX, entry, static_cast<std::size_t>(end - entry));
    }
    return length;
}

// Names a typed line with no place in the listing for checking by hand.
void note_typed_to_check(tally &counts, std::uint64_t typed_number)
{
    char entry[24];
    char *end = std::to_chars(entry, entry + sizeof entry, typed_number).ptr;
    append_entry(counts.findings_not_listed, counts.typed_to_check, counts.typed_to_check_length, TYPED_TO_CHECK_MAX,
                 entry, static_cast<std::size_t>(end - entry));
    ++counts.typed_to_check_count;
}

// The end of a finding: where it stands in the typed file.
void write_typed_lines(std::uint64_t first, std::uint64_t last, const char *joint)
{
    write_text(" (typed line");
    if (last != first) {
        write_text("s ");
        write_number(first);
        write_text(joint);
        write_number(last);
    } else {
        write_text(" ");
        write_number(first);
    }
    write_text(")\n");
}

void write_typed_line_end(std::uint64_t typed_number)
{
    write_typed_lines(typed_number, typed_number, "");
}

void write_finding_start(std::uint32_t number)
{
    write_number(number);
    write_text(": ");
}

// The start of a typed line, in quotes: a quote, a backslash and every byte
// that is no printable ASCII character as escapes, the line end left out.
void write_quoted_start(const char *text, std::size_t length)
{
    if (length > 0 && text[length - 1] == '\n')
        --length;
    bool cut = length > QUOTED_TEXT_MAX;
    length = std::min(length, QUOTED_TEXT_MAX);
    write_text("\"");
    for (std::size_t index = 0; index < length; ++index) {
        auto byte = static_cast<unsigned char>(text[index]);
        if (byte == '"' || byte == '\\') {
            const char escape[] = {'\\', static_cast<char>(byte)};
            write_output(escape, 2);
        } else if (byte < 0x20 || byte >= 0x7F) {
            const char escape[] = {'\\', 'x', HEX_DIGITS[byte >> 4], HEX_DIGITS[byte & 15]};
            write_output(escape, 4);
        } else {
            write_output(text + index, 1);
        }
    }
    write_text(cut ? "...\"" : "\"");
}

// Listing lines first to first + count - 1: "1007", or "1007-1009".
void write_line_range(std::uint32_t first, std::uint32_t count)
{
    write_number(first);
    if (count > 1) {
        write_text("-");
        write_number(first + (count - 1));
    }
}

void report_missing(const line_verdict &verdict, tally &counts)
{
    write_line_range(verdict.number, verdict.missing_count);
    write_text(": missing (before typed line ");
    write_number(verdict.typed_number);
    write_text(")\n");
    counts.missing += verdict.missing_count;
    note_to_check(counts, verdict.number, verdict.missing_count, true);
}

// A typed line with no place in the listing, left out of the repaired one;
// a slipped copy of a listing line names it.
void report_left_out(const line_verdict &verdict, const char *reason)
{
    write_text("typed line ");
    write_number(verdict.typed_number);
    write_text(": ");
    write_text(reason);
    if (verdict.other_number != 0) {
        write_text(", a slipped copy of line ");
        write_number(verdict.other_number);
    }
    write_text(", left out: ");
    write_quoted_start(verdict.text, verdict.length);
    write_text("\n");
}

void report_moved(tally &counts)
{
    if (counts.moved_count == 0)
        return;
    write_line_range(counts.moved_first, counts.moved_count);
    write_text(counts.moved_count > 1 ? ": typed out of order, put back in their place"
                                      : ": typed out of order, put back in its place");
    write_typed_lines(counts.moved_typed_first, counts.moved_typed_first + (counts.moved_count - 1), "-");
    counts.moved_count = 0;
}

// Writes the findings of one verdict and counts it.
void report_verdict(const line_verdict &verdict, tally &counts)
{
    bool moved_run = verdict.outcome == line_outcome::out_of_order && counts.moved_count > 0 &&
                     verdict.number == counts.moved_first + counts.moved_count &&
                     verdict.typed_number == counts.moved_typed_first + counts.moved_count;
    if (!moved_run)
        report_moved(counts);
    if (verdict.outcome == line_outcome::out_of_order && counts.moved_count == 0) {
        counts.moved_first = verdict.number;
        counts.moved_typed_first = verdict.typed_number;
    }
    switch (verdict.outcome) {
    case line_outcome::good:
        ++counts.good;
        return;
    case line_outcome::missing:
        report_missing(verdict, counts);
        return;
    case line_outcome::typed_twice:
        ++counts.fixed;
        write_finding_start(verdict.number);
        write_text("typed twice");
        write_typed_lines(verdict.other_typed_number, verdict.typed_number, " and ");
        return;
    case line_outcome::retyped:
        ++counts.fixed;
        write_finding_start(verdict.number);
        write_text("typed again right, the bad copy left out");
        write_typed_lines(verdict.typed_number, verdict.other_typed_number, " and ");
        return;
    case line_outcome::out_of_order:
        ++counts.fixed;
        ++counts.moved_count;
        return;
    case line_outcome::split:
        ++counts.fixed;
        write_finding_start(verdict.number);
        write_text("split in two by a line end, joined");
        write_typed_lines(verdict.typed_number, verdict.other_typed_number, "-");
        return;
    case line_outcome::joined:
        ++counts.fixed;
        write_finding_start(verdict.number);
        write_text("typed together with the next line, split in two");
        write_typed_line_end(verdict.typed_number);
        return;
    case line_outcome::fixed:
        ++counts.fixed;
        write_finding_start(verdict.number);
        write_text("fixed: ");
        write_repair(verdict.repairs.items[0]);
        write_typed_line_end(verdict.typed_number);
        return;
    case line_outcome::not_listing:
        report_left_out(verdict, "not a listing line");
        return;
    case line_outcome::page_header:
    case line_outcome::parity_line:
        return;
    case line_outcome::extra:
        ++counts.unrepaired;
        if (verdict.number != 0) {
            write_finding_start(verdict.number);
            write_text("typed again, but not as at typed line ");
            write_number(verdict.other_typed_number);
            write_text("; left out");
            write_typed_line_end(verdict.typed_number);
        } else {
            report_left_out(verdict, "no place in the listing");
        }
        note_typed_to_check(counts, verdict.typed_number);
        return;
    case line_outcome::neighbour_letters:
        ++counts.unrepaired;
        write_finding_start(verdict.number);
        write_text("holds the letters of line ");
        write_number(verdict.other_number);
        if (verdict.from_group > 1) {
            write_text(" from group ");
            write_number(verdict.from_group);
            write_text(" on");
        }
        write_text(": type it again");
        write_typed_line_end(verdict.typed_number);
        break;
    case line_outcome::beyond_range:
        ++counts.unrepaired;
        report_left_out(verdict, "past the listing's last line 2147483647");
        note_typed_to_check(counts, verdict.typed_number);
        return;
    case line_outcome::ambiguous:
        ++counts.ambiguous;
        write_finding_start(verdict.number);
        if (verdict.repairs.count == 1) {
            write_text("one possible repair: ");
        } else {
            write_number(verdict.repairs.count);
            write_text(" possible repairs: ");
        }
        for (std::size_t index = 0; index < verdict.repairs.count; ++index) {
            if (index > 0)
                write_text("; ");
            write_repair(verdict.repairs.items[index]);
        }
        write_typed_line_end(verdict.typed_number);
        break;
    case line_outcome::unrepaired: {
        ++counts.unrepaired;
        write_finding_start(verdict.number);
        write_text("no repair found: ");
        char reason[REPAIR_TEXT_MAX];
        write_output(reason, write_no_repair_text(verdict.reason, verdict.letter_count, reason));
        write_typed_line_end(verdict.typed_number);
        break;
    }
    }
    note_to_check(counts, verdict.number, 1);
}

void report_summary(const listing_state &state, const tally &counts)
{
    write_number(state.lines_read);
    write_text(" lines read, last ");
    if (state.last_number < FIRST_LINE_NUMBER)
        write_text("none");
    else
        write_number(state.last_number);
    write_text(": ");
    write_number(counts.good);
    write_text(" good, ");
    write_number(counts.fixed);
    write_text(" fixed, ");
    write_number(counts.missing);
    write_text(" missing, ");
    write_number(counts.ambiguous);
    write_text(" ambiguous, ");
    write_number(counts.unrepaired);
    write_text(" without repair");
    char list[TO_CHECK_MAX];
    std::uint64_t not_listed = 0;
    std::size_t list_length = write_to_check_list(counts, list, &not_listed);
    not_listed += counts.findings_not_listed;
    if (list_length + counts.typed_to_check_length > 0)
        write_text("; to check by hand: ");
    write_output(list, list_length);
    // The typed lines are not in the repaired listing, which is why they
    // are left to a person: said so, with what to do.
    if (counts.typed_to_check_length > 0) {
        bool one = counts.typed_to_check_count == 1;
        write_text(list_length > 0 ? ", and " : "");
        write_text(one ? "typed line " : "typed lines ");
        write_output(counts.typed_to_check, counts.typed_to_check_length);
        write_text(one ? ", left out of the repaired listing: compare it with the paper"
                       : ", left out of the repaired listing: compare them with the paper");
    }
    if (not_listed > 0) {
        write_text(", and ");
        write_number(not_listed);
        write_text(" more");
    }
    write_text("\n");
}

// A missing line's place in the repaired listing: velkcheck marks it bad,
// so it uses up its number, and with no capital letter velk2bin takes
// nothing from it.
void write_placeholder(fixed_file &file, std::uint32_t number)
{
    char line[64];
    char *end = std::to_chars(line, line + sizeof line, number).ptr;
    constexpr char MIDDLE[] = " missing: type line ";
    std::memcpy(end, MIDDLE, sizeof MIDDLE - 1);
    end = std::to_chars(end + sizeof MIDDLE - 1, line + sizeof line, number).ptr;
    constexpr char TAIL[] = " here\n";
    std::memcpy(end, TAIL, sizeof TAIL - 1);
    put_fixed(file, line, static_cast<std::size_t>(end - line) + sizeof TAIL - 1);
}

// The repaired listing, in listing order: a good or fixed line in
// canonical form, a line left unresolved as typed for a person to mend,
// and a placeholder for each missing line. Returns true when the line went
// out as typed, so that the later pieces of an over-long line follow it.
bool write_fixed_line(fixed_file &file, const line_verdict &verdict)
{
    // Without FIXED there is nothing to write, nor any later piece to echo.
    if (!file.wanted)
        return false;
    switch (verdict.outcome) {
    case line_outcome::good:
    case line_outcome::fixed:
    case line_outcome::out_of_order:
    case line_outcome::split:
    case line_outcome::joined: {
        char group_text[GROUP_TEXT_LENGTH + 1];
        write_group_text(verdict.letters, group_text);
        char canonical[LISTING_LINE_MAX];
        put_fixed(file, canonical, canonical_listing_line(verdict.number, group_text, canonical));
        return false;
    }
    case line_outcome::ambiguous:
    case line_outcome::unrepaired:
    case line_outcome::neighbour_letters:
        put_fixed(file, verdict.text, verdict.length);
        return true;
    case line_outcome::missing:
        for (std::uint32_t offset = 0; offset < verdict.missing_count; ++offset)
            write_placeholder(file, verdict.number + offset);
        return false;
    case line_outcome::typed_twice:
    case line_outcome::retyped:
    case line_outcome::not_listing:
    case line_outcome::page_header:
    case line_outcome::parity_line:
    case line_outcome::extra:
    case line_outcome::beyond_range:
        return false;
    }
    return false;
}

void write_check(std::uint64_t check)
{
    char text[CHECK_TEXT_LENGTH];
    write_check_text(check, text);
    write_output(text, CHECK_TEXT_LENGTH);
}

// Reports a page's header or parity line that does not read, as read, so
// that a person can tell which it is: without the form feed of a page
// before it or its line end.
void report_misread(const line_verdict &verdict, const char *what)
{
    std::size_t start = 0;
    std::size_t shown = std::min(verdict.length, LINE_BUFFER_SIZE - 1);
    while (start < shown && (verdict.text[start] == '\f' || verdict.text[start] == ' '))
        ++start;
    while (shown > start && (verdict.text[shown - 1] == '\n' || verdict.text[shown - 1] == '\r'))
        --shown;
    write_text("typed line ");
    write_number(verdict.typed_number);
    write_text(": ");
    write_text(what);
    write_text(" misread, passed over: ");
    write_output(verdict.text + start, shown - start);
    write_text("\n");
}

// A page header: taken into the check, or reported as misread or as
// another listing's.
void take_header(listing_check &check, const line_verdict &verdict)
{
    page_header header;
    switch (take_page_header(check, verdict.text, verdict.length, header)) {
    case header_finding::taken:
        return;
    case header_finding::misread:
        report_misread(verdict, "page header");
        return;
    case header_finding::other_listing:
        write_text("page ");
        write_number(header.page);
        write_text(": header of another listing: check ");
        write_check(header.check);
        write_text(", not ");
        write_check(check.check);
        write_typed_line_end(verdict.typed_number);
        return;
    }
}

// A parity line: kept for its page, or reported as misread.
void take_parity(listing_check &check, const line_verdict &verdict)
{
    if (!take_parity_line(check, verdict.text, verdict.length))
        report_misread(verdict, "parity line");
}

// A line written to FIXED, for the check: its letters when they are
// certain, else what was typed. A fix of the line number alone leaves the
// letters as typed, which check under the number the line's place gives:
// as sure as a good line.
void take_for_check(listing_check &check, const line_verdict &verdict)
{
    check_line line;
    line.number = verdict.number;
    line.typed_number = verdict.typed_number;
    line.letters = verdict.letters;
    line.typed = verdict.text;
    line.typed_length = verdict.judged_length;
    switch (verdict.outcome) {
    case line_outcome::missing:
        take_missing_lines(check, verdict.missing_count);
        return;
    case line_outcome::typed_twice:
    case line_outcome::retyped:
    case line_outcome::not_listing:
    case line_outcome::page_header:
    case line_outcome::parity_line:
    case line_outcome::extra:
    case line_outcome::beyond_range:
        return;
    case line_outcome::good:
    case line_outcome::out_of_order:
    case line_outcome::split:
    case line_outcome::joined:
        line.certainty = line_certainty::known;
        break;
    case line_outcome::fixed:
        line.certainty = verdict.repairs.count > 0 && verdict.repairs.items[0].kind == repair_kind::line_number
                             ? line_certainty::known
                             : line_certainty::fixed;
        break;
    case line_outcome::ambiguous:
        line.certainty = line_certainty::ambiguous;
        break;
    case line_outcome::unrepaired:
    case line_outcome::neighbour_letters:
        line.certainty = line_certainty::unrepaired;
        break;
    }
    take_check_line(check, line);
}

// Reports and writes every line that can be settled; true when the last
// one went out as typed.
bool settle_lines(listing_state &state, bool input_ended, line_verdict &verdict, tally &counts, fixed_file &file,
                  listing_check &check)
{
    bool echoing = false;
    while (settle_line(state, input_ended, verdict)) {
        if (verdict.outcome == line_outcome::page_header) {
            take_header(check, verdict);
            report_moved(counts);
            continue;
        }
        if (verdict.outcome == line_outcome::parity_line) {
            take_parity(check, verdict);
            continue;
        }
        report_verdict(verdict, counts);
        echoing = write_fixed_line(file, verdict);
        take_for_check(check, verdict);
    }
    return echoing;
}

// What the loop over the typed lines carries from one piece to the next.
struct repair_run {
    listing_state *state = nullptr;
    tally *counts = nullptr;
    fixed_file *file = nullptr;
    listing_check *check = nullptr;
    std::unique_ptr<line_verdict> verdict = std::make_unique<line_verdict>();
    // A line longer than one piece is one line, judged by its first piece;
    // the later pieces follow it into the repaired listing when it is
    // written as typed.
    bool inside_line = false;
    bool echoing = false;
    std::uint64_t typed_lines = 0;
};

// Judges one piece of a typed line (its first or a later one), the line
// typed_number in the typed file. False after a failed write.
bool take_piece(repair_run &run, const char *piece, std::size_t length, std::uint64_t typed_number)
{
    bool whole = piece[length - 1] == '\n';
    if (!run.inside_line && whole && settle_clean_line(*run.state, piece, length, typed_number, *run.verdict)) {
        report_verdict(*run.verdict, *run.counts);
        // A canonical line is written as it was typed.
        put_fixed(*run.file, piece, length);
        take_for_check(*run.check, *run.verdict);
        run.echoing = false;
    } else if (!run.inside_line) {
        // So that the later pieces can follow it, the lines held before an
        // over-long line are settled first, and it at once.
        if (!whole)
            settle_lines(*run.state, true, *run.verdict, *run.counts, *run.file, *run.check);
        add_typed_line(*run.state, piece, length, typed_number);
        run.echoing = settle_lines(*run.state, !whole, *run.verdict, *run.counts, *run.file, *run.check);
    } else if (run.echoing) {
        put_fixed(*run.file, piece, length);
    }
    run.inside_line = !whole;
    return output_error() == 0 && run.file->file.error == 0;
}

// The most bytes of typed pages held to be put in the order of their
// headers; past it the rest is taken in the order typed.
constexpr std::size_t PAGES_HELD_MAX = std::size_t{16} * 1024 * 1024;

// A piece of a typed line held, as read, with a NUL behind it.
struct held_piece {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint64_t typed_number = 0;
};

// The typed text from the first page header on, held so that the pages
// can be taken in the order their headers give, whatever order they were
// typed or scanned in.
struct held_pages {
    bool holding = false;
    bool given_up = false;
    std::vector<char> text;
    std::vector<held_piece> pieces;
};

// A page of the held text: the pieces from its header to the next one.
struct held_page {
    std::size_t first_piece = 0;
    std::size_t end_piece = 0;
    std::uint32_t first_line = 0;
};

bool is_page_header(const char *piece, std::size_t length, page_header &header)
{
    // A listing line starts with its number: only a line that starts
    // otherwise is read as a header.
    std::size_t start = 0;
    while (start < length && (piece[start] == ' ' || piece[start] == '\t' || piece[start] == '\f'))
        ++start;
    if (start == length || (piece[start] >= '0' && piece[start] <= '9'))
        return false;
    return read_page_header(piece, length, header) == header_reading::header;
}

// Takes the held pages by their first lines, pages with equal ones and the
// text before the first header in the order typed.
bool take_held_pages(repair_run &run, const held_pages &held)
{
    std::vector<held_page> pages;
    bool line_start = true;
    for (std::size_t index = 0; index < held.pieces.size(); ++index) {
        const held_piece &piece = held.pieces[index];
        const char *text = held.text.data() + piece.start;
        page_header header;
        if (line_start && is_page_header(text, piece.length, header)) {
            if (!pages.empty())
                pages.back().end_piece = index;
            pages.push_back({index, held.pieces.size(), header.first_line});
        } else if (pages.empty()) {
            pages.push_back({index, held.pieces.size(), 0});
        }
        line_start = text[piece.length - 1] == '\n';
    }
    std::stable_sort(pages.begin(), pages.end(),
                     [](const held_page &one, const held_page &other) { return one.first_line < other.first_line; });
    for (const held_page &page : pages)
        for (std::size_t index = page.first_piece; index < page.end_piece; ++index) {
            const held_piece &piece = held.pieces[index];
            if (!take_piece(run, held.text.data() + piece.start, piece.length, piece.typed_number))
                return false;
        }
    return true;
}

// Every line of the input: judged, reported in listing order, and written
// to the repaired listing. From the first page header on the lines are
// held, as far as PAGES_HELD_MAX allows, and taken in the order of their
// pages. Returns false after a failed write.
bool repair_listing(listing_state &state, tally &counts, fixed_file &file, listing_check &check)
{
    repair_run run;
    run.state = &state;
    run.counts = &counts;
    run.file = &file;
    run.check = &check;
    held_pages held;
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    bool line_start = true;
    while (read_input_line(line, sizeof line, &length) != nullptr) {
        if (line_start)
            ++run.typed_lines;
        page_header header;
        if (!held.holding && !held.given_up && line_start && is_page_header(line, length, header))
            held.holding = true;
        if (held.holding && held.text.size() + length + 1 > PAGES_HELD_MAX) {
            // The pages held so far go in the order of their headers; the
            // rest as typed.
            if (!take_held_pages(run, held))
                return false;
            held = held_pages{};
            held.given_up = true;
        }
        if (held.holding) {
            held.pieces.push_back({held.text.size(), length, run.typed_lines});
            held.text.insert(held.text.end(), line, line + length + 1);
        } else if (!take_piece(run, line, length, run.typed_lines)) {
            return false;
        }
        line_start = line[length - 1] == '\n';
    }
    if (held.holding && !take_held_pages(run, held))
        return false;
    settle_lines(state, true, *run.verdict, counts, file, check);
    report_moved(counts);
    // The findings held to the end go out before FIXED takes its place, as
    // they would have while the lines were read: a reader that has gone ends
    // the run there, and FIXED stays as it was.
    flush_output();
    return file.file.error == 0;
}

// Creates FIXED beside the listing open as input. Returns 0, or the exit
// code of a run that ends here.
int create_fixed(const repair_request &request, input_file &input, fixed_file &fixed)
{
    const char *tool = request.tool;
    const char *fixed_name = request.fixed_name;
    if (fixed_name == nullptr)
        return 0;
    fixed.wanted = true;
    switch (create_output_file(tool, fixed_name, output_mode::replace_regular, input, fixed.buffer, FIXED_BUFFER_SIZE,
                               fixed.file)) {
    case create_outcome::created:
        return 0;
    case create_outcome::failed:
        end_files(tool, input, 0, nullptr, false);
        return finish_run(tool, 0, true);
    case create_outcome::is_input:
        end_files(tool, input, 0, nullptr, false);
        return fail_usage(tool, request.usage, "FIXED is the listing read", fixed_name);
    case create_outcome::is_output:
        end_files(tool, input, 0, nullptr, false);
        return fail_usage(tool, request.usage, "FIXED is standard output", fixed_name);
    case create_outcome::not_regular:
        end_files(tool, input, 0, nullptr, false);
        return fail_usage(tool, request.usage, "FIXED must be a regular file", fixed_name);
    }
    return 0;
}

// The room settled_line_text needs for a settled line.
std::size_t settled_text_room(const settled_line &settled)
{
    return settled.how == settle_kind::as_typed ? settled.typed_length + 1 : LISTING_LINE_MAX;
}

// Writes a settled line into text, with its line end: its letters in the
// canonical form, or a fix the check puts in doubt as typed. Returns its
// length.
std::size_t settled_line_text(const settled_line &settled, char *text)
{
    if (settled.how == settle_kind::as_typed) {
        std::memcpy(text, settled.typed, settled.typed_length);
        std::size_t length = settled.typed_length;
        if (length == 0 || text[length - 1] != '\n')
            text[length++] = '\n';
        return length;
    }
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(settled.letters, group_text);
    return canonical_listing_line(settled.number, group_text, text);
}

// Puts the lines the check settled into FIXED, which is complete by now but
// not yet in place, in place of what was written for them. False after a
// reported failure.
bool put_settled_lines(const char *tool, fixed_file &fixed, const check_record &record)
{
    std::size_t room = 0;
    for (const settled_line &settled : record.settled)
        room += settled_text_room(settled);
    std::vector<char> texts(room);
    std::vector<output_line_edit> edits(record.settled.size());
    std::size_t used = 0;
    for (std::size_t index = 0; index < record.settled.size(); ++index) {
        char *text = texts.data() + used;
        std::size_t length = settled_line_text(record.settled[index], text);
        edits[index] = {record.settled[index].fixed_index, text, length};
        used += length;
    }
    return replace_output_lines(tool, fixed.file, edits.data(), edits.size());
}

// The most characters of line numbers the check's list of lines to compare
// names; the rest are counted.
constexpr std::size_t COMPARE_LIST_MAX = 2048;

void write_range(const check_record &record)
{
    write_text(" (");
    if (record.length_known) {
        write_number(record.byte_count);
        write_text(record.byte_count == 1 ? " byte, " : " bytes, ");
    }
    if (record.line_count == 0) {
        write_text("no lines)");
        return;
    }
    write_text("lines ");
    write_number(FIRST_LINE_NUMBER);
    write_text(" to ");
    write_number(FIRST_LINE_NUMBER + record.line_count - 1);
    write_text(")");
}

// The lines a check that does not match leaves to compare with the paper;
// with none in doubt, what else can be wrong.
void write_compare_list(const std::vector<std::uint32_t> &lines, bool nothing_in_doubt, bool compare_first,
                        const check_record &record)
{
    if (nothing_in_doubt) {
        // Nothing is in doubt, so nothing would be named.
        write_text("; every line checks, so ");
        if (!record.length_known && record.line_count > 0) {
            write_text("lines after ");
            write_number(FIRST_LINE_NUMBER + record.line_count - 1);
            write_text(" may be missing, ");
        }
        write_text("a line holds errors that its checksum does not show, or the check is not this listing's");
        return;
    }
    if (lines.empty()) {
        write_text("; to check by hand: the lines its pages name");
        return;
    }
    write_text("; to check by hand: ");
    std::size_t written = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (written > COMPARE_LIST_MAX) {
            write_text(", and ");
            write_number(lines.size() - index);
            write_text(" more");
            break;
        }
        char number[16];
        auto end = std::to_chars(number, number + sizeof number, lines[index]).ptr;
        if (index > 0)
            write_text(", ");
        write_output(number, static_cast<std::size_t>(end - number));
        written += static_cast<std::size_t>(end - number) + 2;
    }
    if (compare_first)
        write_text("; then run velkfix again, and the check chooses among the other lines in doubt");
}

// The words after "check CHECK" for a check that does not match.
const char *mismatch_words(check_status status)
{
    switch (status) {
    case check_status::several_match:
        return " does not match, and more than one choice among the possible repairs gives it";
    case check_status::too_many:
        return " does not match, and the choices among the possible repairs are too many to try";
    default:
        return " does not match, and no choice among the possible repairs gives it";
    }
}

// A line settled by more than one change, said by its groups.
void write_several_errors(const char *letters)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    group_text[GROUP_TEXT_LENGTH - 1] = '\0';
    write_text("several errors, now ");
    write_text(group_text);
}

void report_settled(const settled_line &settled)
{
    if (settled.how == settle_kind::as_typed)
        return;
    write_finding_start(settled.number);
    if (settled.how == settle_kind::rebuilt) {
        write_text("rebuilt from the page's parity lines");
        if (settled.typed_number == 0)
            write_text("\n");
        else
            write_typed_line_end(settled.typed_number);
        return;
    }
    if (settled.how == settle_kind::corrects_good)
        write_text("the check corrects a line that checked: ");
    else
        write_text(settled.was == line_certainty::fixed ? "the check corrects the fix: " : "settled by the check: ");
    if (settled.how == settle_kind::repair)
        write_repair(settled.found);
    else
        write_several_errors(settled.letters);
    write_typed_line_end(settled.typed_number);
}

void report_unexplained(const std::vector<std::uint32_t> &lines)
{
    std::size_t named = lines.size();
    write_text(" not compared: nothing explains ");
    write_text(named == 1 ? "line " : "lines ");
    for (std::size_t index = 0; index < named; ++index) {
        if (index > 0)
            write_text(", ");
        write_number(lines[index]);
    }
    write_text(named == 1 ? "; type it again and run velkfix again, and the check chooses among the other lines\n"
                          : "; type them again and run velkfix again, and the check chooses among the other lines\n");
}

// A line that checks, which the check found holding a neighbour's letters.
void report_holder(const neighbour_holder &holder)
{
    write_finding_start(holder.number);
    write_text("checks, but holds the letters of line ");
    write_number(holder.neighbour);
    write_text(" from group ");
    write_number(holder.from_group);
    write_text(" on: compare it with the paper");
    write_typed_line_end(holder.typed_number);
}

// Each page with a check of its own that does not match, or could not be
// compared, on a line; then the pages verified, as runs.
void report_pages(const check_record &record)
{
    std::size_t verified = 0;
    for (const page_result &page : record.pages) {
        if (page.status == check_status::verified) {
            ++verified;
            continue;
        }
        write_text("page ");
        write_number(page.page);
        write_text(" of ");
        write_number(page.page_count);
        write_text(" (lines ");
        write_number(page.first_line);
        write_text(" to ");
        write_number(page.last_line);
        write_text(")");
        if (page.status == check_status::lines_missing) {
            write_text(": not compared: lines are missing; once they are typed, its check chooses among its lines "
                       "in doubt\n");
        } else if (page.status == check_status::lines_not_kept) {
            write_text(": not compared: the listing is too long to keep its lines\n");
        } else if (page.status == check_status::unexplained) {
            write_text(":");
            report_unexplained(page.to_compare);
        } else {
            write_text(": its check");
            write_text(mismatch_words(page.status));
            write_compare_list(page.to_compare, page.to_compare.empty(), page.compare_first, record);
            write_text("\n");
        }
    }
    if (verified == 0)
        return;
    write_text(verified == 1 ? "page " : "pages ");
    std::size_t index = 0;
    bool first_run = true;
    while (index < record.pages.size()) {
        if (record.pages[index].status != check_status::verified) {
            ++index;
            continue;
        }
        std::size_t end = index + 1;
        while (end < record.pages.size() && record.pages[end].status == check_status::verified &&
               record.pages[end].page == record.pages[end - 1].page + 1)
            ++end;
        if (!first_run)
            write_text(", ");
        first_run = false;
        write_number(record.pages[index].page);
        if (end - index > 1) {
            write_text("-");
            write_number(record.pages[end - 1].page);
        }
        index = end;
    }
    write_text(" of ");
    write_number(record.pages.front().page_count);
    write_text(verified == 1 ? " verified by its own check\n" : " verified by their own checks\n");
}

// Takes the settled lines, sorted, out of the lines to check, splitting a
// run of missing lines around those rebuilt.
void leave_out_settled(std::vector<check_entry> &to_check, const std::vector<std::uint32_t> &settled)
{
    std::vector<check_entry> kept;
    for (const check_entry &entry : to_check) {
        std::uint32_t from = entry.first;
        std::uint32_t end = entry.first + entry.count;
        auto line = std::lower_bound(settled.begin(), settled.end(), from);
        for (; line != settled.end() && *line < end; ++line) {
            if (*line > from)
                kept.push_back({from, *line - from, entry.always_named});
            from = *line + 1;
        }
        if (from < end)
            kept.push_back({from, end - from, entry.always_named});
    }
    to_check = std::move(kept);
}

// What the check found, once FIXED is in place: lines past the end or
// missing, every line it settled, and one line with the result.
void report_check(const check_record &record)
{
    if (record.past_end_count > 0) {
        write_line_range(record.past_end_first, record.past_end_count);
        write_text(": past the listing's last line, ");
        write_number(FIRST_LINE_NUMBER + record.line_count - 1);
        write_text(", that the page headers give; not compared\n");
    }
    if (record.missing_count > 0) {
        write_line_range(record.missing_first, record.missing_count);
        write_text(": missing\n");
    }
    if (record.status == check_status::not_known)
        return;
    for (const settled_line &settled : record.settled)
        report_settled(settled);
    for (const page_result &page : record.pages)
        for (const neighbour_holder &holder : page.holders)
            report_holder(holder);
    for (const neighbour_holder &holder : record.holders)
        report_holder(holder);
    if (record.parity_unused)
        write_text("parity lines read, not used: this build rebuilds no lines from them (built without libfec)\n");
    report_pages(record);
    write_text("check ");
    write_check(record.check);
    switch (record.status) {
    case check_status::not_known:
        return;
    case check_status::lines_not_kept:
        write_text(" not compared: the listing is too long to keep its lines\n");
        return;
    case check_status::lines_missing:
        write_text(" not compared: lines are missing");
        write_range(record);
        write_text("\n");
        return;
    case check_status::unexplained:
        report_unexplained(record.to_compare);
        return;
    case check_status::verified:
        write_text(record.settled.empty() ? " matches: the listing is verified"
                                          : " matches the listing as the check settled it: verified");
        write_range(record);
        write_text("\n");
        return;
    case check_status::no_match:
    case check_status::several_match:
    case check_status::too_many:
        write_text(mismatch_words(record.status));
        break;
    }
    write_compare_list(record.to_compare, record.nothing_in_doubt, record.compare_first, record);
    write_text("\n");
}

// Whether a line in doubt is for a person to compare now: a check that
// names some lines first, or a page that waits for its missing lines,
// leaves the others to the next run.
bool named_to_compare(const check_record &record, std::uint32_t number)
{
    auto named_in = [number](const std::vector<std::uint32_t> &lines, bool compare_first) {
        return !compare_first || std::binary_search(lines.begin(), lines.end(), number);
    };
    if (const page_result *page = page_of(record.pages, number))
        return page->status != check_status::lines_missing &&
               named_in(page->to_compare, page->compare_first || page->status == check_status::unexplained);
    return named_in(record.to_compare, record.compare_first);
}

// What the check settled, into the counts: missing lines at the end, and
// lines that were ambiguous or without repair and now are fixed. Once the
// check matches nothing is left to check by hand; while it does not, the
// fixes it doubts, written as typed, are named for checking as well. Lines
// past the listing's end are always named.
void take_settled(const check_record &record, tally &counts)
{
    if (record.missing_count > 0) {
        counts.missing += record.missing_count;
        note_to_check(counts, record.missing_first, record.missing_count, true);
    }
    for (const settled_line &settled : record.settled) {
        if (settled.how == settle_kind::as_typed)
            continue;
        ++counts.fixed;
        if (settled.was == line_certainty::known)
            --counts.good;
        else if (settled.was == line_certainty::missing)
            --counts.missing;
        else if (settled.was == line_certainty::ambiguous)
            --counts.ambiguous;
        else if (settled.was == line_certainty::unrepaired)
            --counts.unrepaired;
        else
            --counts.fixed;
    }
    if (record.status == check_status::verified) {
        counts.to_check.clear();
        counts.to_check_not_kept = 0;
    } else if (record.status == check_status::unexplained) {
        // Only those lines are for a person; the rest the check settles
        // once they are typed right.
        counts.to_check.clear();
        counts.to_check_not_kept = 0;
        for (std::uint32_t number : record.to_compare)
            note_to_check(counts, number, 1);
    } else {
        // The lines that a page's check settled are no longer in doubt, nor
        // those the check settles once the lines it names first are typed
        // again.
        std::vector<std::uint32_t> settled_numbers;
        for (const settled_line &settled : record.settled)
            if (settled.how != settle_kind::as_typed)
                settled_numbers.push_back(settled.number);
        std::sort(settled_numbers.begin(), settled_numbers.end());
        leave_out_settled(counts.to_check, settled_numbers);
        std::erase_if(counts.to_check, [&](const check_entry &line) {
            return !line.always_named && !named_to_compare(record, line.first);
        });
        for (const settled_line &settled : record.settled)
            if (settled.how == settle_kind::as_typed && named_to_compare(record, settled.number))
                note_to_check(counts, settled.number, 1);
        // Lines that check but hold a neighbour's letters.
        for (const neighbour_holder &holder : record.holders)
            note_to_check(counts, holder.number, 1);
        for (const page_result &page : record.pages)
            for (const neighbour_holder &holder : page.holders)
                note_to_check(counts, holder.number, 1);
    }
    if (record.past_end_count > 0)
        note_to_check(counts, record.past_end_first, record.past_end_count, true);
}

} // namespace

int check_repair_request(const repair_request &request)
{
    std::uint64_t value = 0;
    if (request.check_text != nullptr && !read_check_text(request.check_text, std::strlen(request.check_text), &value))
        return fail_usage(request.tool, request.usage, "bad check, not 16 code letters", request.check_text);
    // FIXED goes to a file; standard output carries the report.
    if (request.fixed_name != nullptr && std::strcmp(request.fixed_name, "-") == 0)
        return fail_usage(request.tool, request.usage, "FIXED must be a file, not standard output", request.fixed_name);
    return 0;
}

int repair_open_listing(const repair_request &request, input_file &input)
{
    const char *tool = request.tool;
    auto check = std::make_unique<listing_check>();
    check->doubts = request.doubts;
    if (request.check_text != nullptr) {
        std::uint64_t value = 0;
        read_check_text(request.check_text, std::strlen(request.check_text), &value);
        take_given_check(*check, value);
    }
    fixed_file fixed;
    if (int status = create_fixed(request, input, fixed); status != 0)
        return status;
    // The window of held lines is too big for the stack.
    auto state = std::make_unique<listing_state>();
    state->check_known = request.check_text != nullptr;
    auto counts = std::make_unique<tally>();
    bool written = repair_listing(*state, *counts, fixed, *check);
    bool complete = written && input_error() == 0;
    check_record record;
    bool failed = false;
    // FIXED takes in the lines the check settles before it takes its place,
    // and the check is reported only once it is there.
    if (complete) {
        record = settle_listing(*check);
        failed = !record.settled.empty() && fixed.wanted && !put_settled_lines(tool, fixed, record);
    }
    if (end_files(tool, input, input_error(), fixed.wanted ? &fixed.file : nullptr, complete && !failed))
        failed = true;
    if (complete && !failed) {
        report_check(record);
        take_settled(record, *counts);
        report_summary(*state, *counts);
    }
    bool left = counts->missing + counts->ambiguous + counts->unrepaired > 0 ||
                (check->known && record.status != check_status::verified) || record.past_end_count > 0;
    return finish_run(tool, left ? EXIT_LEFT_TO_CHECK : 0, failed);
}

int run_velkfix(int argc, char **argv)
{
    tool_option options[] = {{"-o", nullptr, true}, {nullptr, "--check", true}};
    const tool_option &fixed_option = options[0];
    const tool_option &check_option = options[1];
    command_line command;
    if (int status = 0; !take_command_line({TOOL, USAGE, HELP}, argc, argv, options, sizeof options / sizeof options[0],
                                           command, &status))
        return status;
    repair_request request{TOOL, USAGE, fixed_option.value, check_option.given ? check_option.value : nullptr};
    if (int status = check_repair_request(request); status != 0)
        return status;
    input_file input;
    if (!open_input(TOOL, command.operand, input))
        return finish_run(TOOL, 0, true);
    return repair_open_listing(request, input);
}

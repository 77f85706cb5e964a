#include "repair.h"

#include "listing_check.h"

#include "format.h"
#include "frame.h"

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
                        "listing is compared with it, and it chooses among the possible repairs.\n"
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

struct tally {
    std::uint64_t good = 0;
    std::uint64_t fixed = 0;
    std::uint64_t missing = 0;
    std::uint64_t ambiguous = 0;
    std::uint64_t unrepaired = 0;
    // The findings left to a person, as the report names them; past
    // TO_CHECK_MAX characters they are only counted, so that memory stays
    // bounded whatever the listing holds.
    char to_check[TO_CHECK_MAX];
    std::size_t to_check_length = 0;
    // The typed lines with no place in the listing, named after those.
    char typed_to_check[TYPED_TO_CHECK_MAX];
    std::size_t typed_to_check_length = 0;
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
void append_entry(tally &counts, char *list, std::size_t &list_length, std::size_t room, const char *entry,
                  std::size_t length)
{
    std::size_t separator = list_length > 0 ? 2 : 0;
    if (separator + length > room - list_length) {
        ++counts.findings_not_listed;
        return;
    }
    std::memcpy(list + list_length, ", ", separator);
    std::memcpy(list + list_length + separator, entry, length);
    list_length += separator + length;
}

// Names listing lines first to first + count - 1 for checking by hand.
void note_to_check(tally &counts, std::uint32_t first, std::uint32_t count)
{
    char entry[32];
    char *end = std::to_chars(entry, entry + sizeof entry, first).ptr;
    if (count > 1) {
        *end++ = '-';
        end = std::to_chars(end, entry + sizeof entry, first + (count - 1)).ptr;
    }
    append_entry(counts, counts.to_check, counts.to_check_length, TO_CHECK_MAX, entry,
                 static_cast<std::size_t>(end - entry));
}

// Names a typed line with no place in the listing for checking by hand.
void note_typed_to_check(tally &counts, std::uint64_t typed_number)
{
    char entry[24];
    char *end = std::to_chars(entry, entry + sizeof entry, typed_number).ptr;
    append_entry(counts, counts.typed_to_check, counts.typed_to_check_length, TYPED_TO_CHECK_MAX, entry,
                 static_cast<std::size_t>(end - entry));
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

void report_missing(const line_verdict &verdict, tally &counts)
{
    write_number(verdict.number);
    if (verdict.missing_count > 1) {
        write_text("-");
        write_number(verdict.number + (verdict.missing_count - 1));
    }
    write_text(": missing (before typed line ");
    write_number(verdict.typed_number);
    write_text(")\n");
    counts.missing += verdict.missing_count;
    note_to_check(counts, verdict.number, verdict.missing_count);
}

// A typed line with no place in the listing, left out of the repaired one.
void report_left_out(const line_verdict &verdict, const char *reason)
{
    write_text("typed line ");
    write_number(verdict.typed_number);
    write_text(": ");
    write_text(reason);
    write_text(", left out: ");
    write_quoted_start(verdict.text, verdict.length);
    write_text("\n");
}

void report_moved(tally &counts)
{
    if (counts.moved_count == 0)
        return;
    write_number(counts.moved_first);
    if (counts.moved_count > 1) {
        write_text("-");
        write_number(counts.moved_first + (counts.moved_count - 1));
    }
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
    if (counts.to_check_length + counts.typed_to_check_length > 0)
        write_text("; to check by hand: ");
    write_output(counts.to_check, counts.to_check_length);
    if (counts.typed_to_check_length > 0) {
        write_text(counts.to_check_length > 0 ? ", typed lines " : "typed lines ");
        write_output(counts.typed_to_check, counts.typed_to_check_length);
    }
    if (counts.findings_not_listed > 0) {
        write_text(", and ");
        write_number(counts.findings_not_listed);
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
    case line_outcome::extra:
    case line_outcome::beyond_range:
        return false;
    }
    return false;
}

// Reports and writes every line that can be settled; true when the last
// one went out as typed.
bool settle_lines(listing_state &state, bool input_ended, line_verdict &verdict, tally &counts, fixed_file &file,
                  listing_check &check)
{
    bool echoing = false;
    while (settle_line(state, input_ended, verdict)) {
        if (verdict.outcome == line_outcome::page_header) {
            read_header_line(check, verdict.text, verdict.length, verdict.typed_number);
            report_moved(counts);
            continue;
        }
        report_verdict(verdict, counts);
        echoing = write_fixed_line(file, verdict);
        take_listing_line(check, verdict);
    }
    return echoing;
}

// Every line of the input: judged, reported in listing order, and written
// to the repaired listing. Returns false after a failed write.
bool repair_listing(listing_state &state, tally &counts, fixed_file &file, listing_check &check)
{
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    auto verdict = std::make_unique<line_verdict>();
    // A line longer than one piece is one line, judged by its first piece;
    // the later pieces follow it into the repaired listing when it is
    // written as typed. So that they can, the lines held before it are
    // settled first, and it at once.
    bool inside_line = false;
    bool echoing = false;
    while (read_input_line(line, sizeof line, &length) != nullptr) {
        bool whole = line[length - 1] == '\n';
        if (!inside_line) {
            if (!whole)
                settle_lines(state, true, *verdict, counts, file, check);
            add_typed_line(state, line, length);
            echoing = settle_lines(state, !whole, *verdict, counts, file, check);
        } else if (echoing) {
            put_fixed(file, line, length);
        }
        inside_line = !whole;
        if (output_error() != 0 || file.file.error != 0)
            return false;
    }
    settle_lines(state, true, *verdict, counts, file, check);
    report_moved(counts);
    // The findings held to the end go out before FIXED takes its place, as
    // they would have while the lines were read: a reader that has gone ends
    // the run there, and FIXED stays as it was.
    flush_output();
    return file.file.error == 0;
}

// Opens the listing and creates FIXED beside it. Returns 0, or the exit code
// of a run that ends here.
int open_files(const command_line &command, const tool_option &fixed_option, input_file &input, fixed_file &fixed)
{
    const char *fixed_name = fixed_option.value;
    // FIXED goes to a file; standard output carries the report.
    if (fixed_name != nullptr && std::strcmp(fixed_name, "-") == 0)
        return fail_usage(TOOL, USAGE, "FIXED must be a file, not standard output", fixed_name);
    if (!open_input(TOOL, command.operand, input))
        return finish_run(TOOL, 0, true);
    if (fixed_name == nullptr)
        return 0;
    fixed.wanted = true;
    switch (create_output_file(TOOL, fixed_name, output_mode::replace_regular, input, fixed.buffer, FIXED_BUFFER_SIZE,
                               fixed.file)) {
    case create_outcome::created:
        return 0;
    case create_outcome::failed:
        end_files(TOOL, input, 0, nullptr, false);
        return finish_run(TOOL, 0, true);
    case create_outcome::is_input:
        end_files(TOOL, input, 0, nullptr, false);
        return fail_usage(TOOL, USAGE, "FIXED is the listing read", fixed_name);
    case create_outcome::is_output:
        end_files(TOOL, input, 0, nullptr, false);
        return fail_usage(TOOL, USAGE, "FIXED is standard output", fixed_name);
    case create_outcome::not_regular:
        end_files(TOOL, input, 0, nullptr, false);
        return fail_usage(TOOL, USAGE, "FIXED must be a regular file", fixed_name);
    }
    return 0;
}

// The room settled_line_text needs for a settled line.
std::size_t settled_text_room(const settled_line &settled)
{
    return settled.as_typed != nullptr ? settled.as_typed->typed_length + 1 : LISTING_LINE_MAX;
}

// Writes a settled line into text, with its line end: its letters in the
// canonical form, or a fix the check puts in doubt as typed. Returns its
// length.
std::size_t settled_line_text(const settled_line &settled, char *text)
{
    if (settled.as_typed != nullptr) {
        const open_line &typed = *settled.as_typed;
        std::memcpy(text, typed.typed, typed.typed_length);
        std::size_t length = typed.typed_length;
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
bool put_settled_lines(fixed_file &fixed, const check_result &result)
{
    std::size_t room = 0;
    for (std::size_t index = 0; index < result.settled_count; ++index)
        room += settled_text_room(result.settled[index]);
    std::vector<char> texts(room);
    std::vector<output_line_edit> edits(result.settled_count);
    std::size_t used = 0;
    for (std::size_t index = 0; index < result.settled_count; ++index) {
        char *text = texts.data() + used;
        std::size_t length = settled_line_text(result.settled[index], text);
        edits[index] = {result.settled[index].fixed_index, text, length};
        used += length;
    }
    return replace_output_lines(TOOL, fixed.file, edits.data(), edits.size());
}

// The check of --check into state. False when it is no check.
bool take_given_check(const char *text, listing_check &state)
{
    if (!read_check_text(text, std::strlen(text), &state.check))
        return false;
    state.known = true;
    state.given = true;
    return true;
}

// What the check settled, into the counts: missing lines at the end, and
// lines that were ambiguous or without repair and now are fixed. Once the
// check matches nothing is left to check by hand; while it does not, the
// fixes it doubts, written as typed, are named for checking as well.
void take_settled(const check_result &settled, tally &counts)
{
    if (settled.missing_count > 0) {
        counts.missing += settled.missing_count;
        note_to_check(counts, settled.missing_first, settled.missing_count);
    }
    counts.fixed += settled.ambiguous_settled + settled.unrepaired_settled + settled.good_corrected;
    counts.good -= settled.good_corrected;
    counts.ambiguous -= settled.ambiguous_settled;
    counts.unrepaired -= settled.unrepaired_settled;
    if (settled.verified) {
        counts.to_check_length = 0;
        return;
    }
    if (settled.unknown_count > 0) {
        // Only those lines are for a person; the rest the check settles
        // once they are typed right.
        counts.to_check_length = 0;
        for (std::size_t index = 0; index < settled.unknown_count; ++index)
            note_to_check(counts, settled.unknown[index], 1);
        return;
    }
    for (std::size_t index = 0; index < settled.settled_count; ++index)
        if (settled.settled[index].as_typed != nullptr)
            note_to_check(counts, settled.settled[index].number, 1);
}

} // namespace

int run_velkfix(int argc, char **argv)
{
    tool_option options[] = {{"-o", nullptr, true}, {nullptr, "--check", true}};
    const tool_option &fixed_option = options[0];
    const tool_option &check_option = options[1];
    command_line command;
    if (int status = 0; !take_command_line({TOOL, USAGE, HELP}, argc, argv, options, sizeof options / sizeof options[0],
                                           command, &status))
        return status;

    // The window of held lines and the check's open lines are too big for
    // the stack.
    auto check = std::make_unique<listing_check>();
    if (check_option.given && !take_given_check(check_option.value, *check))
        return fail_usage(TOOL, USAGE, "bad check, not 16 code letters", check_option.value);

    input_file input;
    fixed_file fixed;
    if (int status = open_files(command, fixed_option, input, fixed); status != 0)
        return status;
    auto state = std::make_unique<listing_state>();
    auto counts = std::make_unique<tally>();
    bool written = repair_listing(*state, *counts, fixed, *check);
    bool complete = written && input_error() == 0;
    auto settled = std::make_unique<check_result>();
    bool failed = false;
    // FIXED takes in the lines the check settles before it takes its place.
    if (complete) {
        settle_by_check(*check, *settled);
        take_settled(*settled, *counts);
        failed = settled->settled_count > 0 && fixed.wanted && !put_settled_lines(fixed, *settled);
    }
    if (end_files(TOOL, input, input_error(), fixed.wanted ? &fixed.file : nullptr, complete && !failed))
        failed = true;
    if (complete && !failed)
        report_summary(*state, *counts);
    bool left = counts->missing + counts->ambiguous + counts->unrepaired > 0 || (check->known && !settled->verified);
    return finish_run(TOOL, left ? EXIT_LEFT_TO_CHECK : 0, failed);
}

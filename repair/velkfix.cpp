#include "repair.h"

#include "listing_check.h"

#include "format.h"
#include "frame.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr char TOOL[] = "velkfix";
constexpr char USAGE[] = "usage: velkfix [-o FIXED] [--check CHECK] [FILE]";
constexpr char HELP[] = "Reads a typed listing from FILE or standard input and reports, for every\n"
                        "bad line, each single error that explains it: a fix, several possible\n"
                        "repairs, or none; lines missing or typed twice; and a summary last.\n"
                        "\n"
                        "  -o FIXED   also write the repaired listing to FIXED\n"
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
    std::uint64_t findings_not_listed = 0;
};

void put_fixed(fixed_file &fixed, const char *text, std::size_t length)
{
    if (fixed.wanted)
        write_file(fixed.file, text, length);
}

void write_text(const char *text)
{
    write_output(text, std::strlen(text));
}

void write_number(std::uint64_t value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    write_output(digits, static_cast<std::size_t>(result.ptr - digits));
}

void note_to_check(tally &counts, std::uint32_t first, std::uint32_t count)
{
    char entry[48];
    char *end = entry;
    if (counts.to_check_length > 0) {
        *end++ = ',';
        *end++ = ' ';
    }
    end = std::to_chars(end, entry + sizeof entry, first).ptr;
    if (count > 1) {
        *end++ = '-';
        end = std::to_chars(end, entry + sizeof entry, first + (count - 1)).ptr;
    }
    auto length = static_cast<std::size_t>(end - entry);
    if (length > TO_CHECK_MAX - counts.to_check_length) {
        ++counts.findings_not_listed;
        return;
    }
    std::memcpy(counts.to_check + counts.to_check_length, entry, length);
    counts.to_check_length += length;
}

void report_missing(const line_verdict &verdict, tally &counts)
{
    write_number(verdict.missing_first);
    if (verdict.missing_count > 1) {
        write_text("-");
        write_number(verdict.missing_first + (verdict.missing_count - 1));
    }
    write_text(": missing\n");
    counts.missing += verdict.missing_count;
    note_to_check(counts, verdict.missing_first, verdict.missing_count);
}

// Writes the findings of one line and counts it.
void report_verdict(const line_verdict &verdict, tally &counts)
{
    if (verdict.missing_count > 0)
        report_missing(verdict, counts);
    switch (verdict.outcome) {
    case line_outcome::blank:
        return;
    case line_outcome::good:
        ++counts.good;
        return;
    case line_outcome::typed_twice:
        ++counts.fixed;
        write_number(verdict.number);
        write_text(": typed twice\n");
        return;
    case line_outcome::fixed:
        ++counts.fixed;
        write_number(verdict.number);
        write_text(": fixed: ");
        write_text(verdict.repairs.items[0].change);
        write_text("\n");
        return;
    case line_outcome::ambiguous:
        ++counts.ambiguous;
        write_number(verdict.number);
        write_text(": ");
        write_number(verdict.repairs.count);
        write_text(" possible repairs: ");
        for (std::size_t index = 0; index < verdict.repairs.count; ++index) {
            if (index > 0)
                write_text("; ");
            write_text(verdict.repairs.items[index].change);
        }
        write_text("\n");
        break;
    case line_outcome::unrepaired:
        ++counts.unrepaired;
        write_number(verdict.number);
        write_text(": no repair found\n");
        break;
    }
    note_to_check(counts, verdict.number, 1);
}

void report_summary(const listing_state &state, const tally &counts)
{
    write_number(state.lines_judged);
    write_text(" lines read, last ");
    if (state.lines_judged == 0)
        write_text("none");
    else
        write_number(state.count);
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
    if (counts.to_check_length > 0) {
        write_text("; to check by hand: ");
        write_output(counts.to_check, counts.to_check_length);
    }
    if (counts.findings_not_listed > 0) {
        write_text(", and ");
        write_number(counts.findings_not_listed);
        write_text(" more");
    }
    write_text("\n");
}

// A good or fixed line goes out in canonical form; the line as typed, for
// a person to mend, when it was left unresolved.
bool write_fixed_line(fixed_file &file, const line_verdict &verdict, const char *line, std::size_t length)
{
    switch (verdict.outcome) {
    case line_outcome::good:
    case line_outcome::fixed: {
        char group_text[GROUP_TEXT_LENGTH + 1];
        write_group_text(verdict.letters, group_text);
        char canonical[LISTING_LINE_MAX];
        put_fixed(file, canonical, format_listing_line(verdict.number, group_text, canonical));
        return false;
    }
    case line_outcome::ambiguous:
    case line_outcome::unrepaired:
        put_fixed(file, line, length);
        return true;
    case line_outcome::blank:
    case line_outcome::typed_twice:
        return false;
    }
    return false;
}

// Every line of the input: judged, reported, and written to the repaired
// listing. Returns false after a failed write.
bool repair_listing(listing_state &state, tally &counts, fixed_file &file, listing_check &check)
{
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    static line_verdict verdict;
    // A line longer than one piece is one line, judged by its first piece;
    // the later pieces follow it into the repaired listing when it is
    // written as typed.
    bool inside_line = false;
    bool echoing = false;
    while (read_input_line(line, sizeof line, &length) != nullptr) {
        if (!inside_line && read_header_line(check, line, length)) {
            echoing = false;
        } else if (!inside_line) {
            judge_line(state, line, length, verdict);
            report_verdict(verdict, counts);
            echoing = write_fixed_line(file, verdict, line, length);
            if (verdict.outcome != line_outcome::blank && verdict.outcome != line_outcome::typed_twice)
                take_listing_line(check, verdict, line, length);
        } else if (echoing) {
            put_fixed(file, line, length);
        }
        inside_line = line[length - 1] != '\n';
        if (output_error() != 0 || file.file.error != 0)
            return false;
    }
    return true;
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
    switch (create_output_file(TOOL, fixed_name, output_mode::replace, input, fixed.buffer, FIXED_BUFFER_SIZE,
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
    }
    return 0;
}

// The line of FIXED that the check settled in place of line, or nullptr;
// *next moves past it.
const settled_line *settled_at(const check_result &result, std::uint64_t line_index, std::size_t *next)
{
    if (*next >= result.settled_count || result.settled[*next].fixed_index != line_index)
        return nullptr;
    return &result.settled[(*next)++];
}

// Writes a settled line: its letters in the canonical form, or a fix the
// check puts in doubt as typed.
void put_settled_line(fixed_file &fixed, const settled_line &settled)
{
    if (settled.as_typed != nullptr) {
        const open_line &typed = *settled.as_typed;
        put_fixed(fixed, typed.typed, typed.typed_length);
        if (typed.typed_length == 0 || typed.typed[typed.typed_length - 1] != '\n')
            put_fixed(fixed, "\n", 1);
        return;
    }
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(settled.letters, group_text);
    char canonical[LISTING_LINE_MAX];
    put_fixed(fixed, canonical, format_listing_line(settled.number, group_text, canonical));
}

// Puts the lines the check settled into FIXED, which is complete by now, in
// place of what was written for them: FIXED is read again and replaced by
// the frame as on the first writing. Standard input and output were found
// apart from FIXED then. False after a reported failure.
bool rewrite_fixed(fixed_file &fixed, const check_result &result)
{
    const char *name = fixed.file.name;
    input_file reading;
    if (!open_input(TOOL, name, reading))
        return false;
    if (create_output_file(TOOL, name, output_mode::replace, input_file{}, fixed.buffer, FIXED_BUFFER_SIZE,
                           fixed.file) != create_outcome::created) {
        end_files(TOOL, reading, 0, nullptr, false);
        return false;
    }
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    std::uint64_t line_index = 0;
    std::size_t next = 0;
    bool inside_line = false;
    bool replacing = false;
    while (read_input_line(line, sizeof line, &length) != nullptr) {
        if (!inside_line) {
            const settled_line *settled = settled_at(result, line_index++, &next);
            replacing = settled != nullptr;
            if (replacing)
                put_settled_line(fixed, *settled);
        }
        if (!replacing)
            put_fixed(fixed, line, length);
        inside_line = line[length - 1] != '\n';
    }
    return !end_files(TOOL, reading, input_error(), &fixed.file, true);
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
// check matches nothing is left to check by hand.
void take_settled(const check_result &settled, tally &counts)
{
    if (settled.missing_count > 0) {
        counts.missing += settled.missing_count;
        note_to_check(counts, settled.missing_first, settled.missing_count);
    }
    counts.fixed += settled.ambiguous_settled + settled.unrepaired_settled;
    counts.ambiguous -= settled.ambiguous_settled;
    counts.unrepaired -= settled.unrepaired_settled;
    if (settled.verified)
        counts.to_check_length = 0;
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

    static listing_check check;
    if (check_option.given && !take_given_check(check_option.value, check))
        return fail_usage(TOOL, USAGE, "bad check, not 16 code letters", check_option.value);

    input_file input;
    fixed_file fixed;
    if (int status = open_files(command, fixed_option, input, fixed); status != 0)
        return status;
    static listing_state state;
    tally counts;
    bool written = repair_listing(state, counts, fixed, check);
    bool complete = written && input_error() == 0;
    bool failed = end_files(TOOL, input, input_error(), fixed.wanted ? &fixed.file : nullptr, complete);
    static check_result settled;
    if (complete && !failed) {
        settle_by_check(check, settled);
        take_settled(settled, counts);
        if (settled.settled_count > 0 && fixed.wanted && !rewrite_fixed(fixed, settled))
            failed = true;
    }
    if (complete && !failed)
        report_summary(state, counts);
    bool left = counts.missing + counts.ambiguous + counts.unrepaired > 0 || (check.known && !settled.verified);
    return finish_run(TOOL, left ? EXIT_LEFT_TO_CHECK : 0, failed);
}

#include "repair.h"

#include "format.h"
#include "frame.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr char TOOL[] = "velkfix";
constexpr char USAGE[] = "usage: velkfix [-o FIXED] [FILE]";
constexpr char HELP[] = "Reads a typed listing from FILE or standard input and reports, for every\n"
                        "bad line, each single error that explains it: a fix, several possible\n"
                        "repairs, or none; lines missing or typed twice; and a summary last.\n"
                        "\n"
                        "  -o FIXED   also write the repaired listing to FIXED\n" STANDARD_OPTION_LINES "\n"
                        "Exit status: 0 when no line is left to check by hand, 2 when some are,\n"
                        "1 after a usage error, 3 when a file or stream could not be read or written.\n";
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

void write_repair(const repair &found)
{
    char text[REPAIR_TEXT_MAX];
    write_output(text, write_repair_text(found, text));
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
        write_repair(verdict.repairs.items[0]);
        write_text("\n");
        return;
    case line_outcome::ambiguous:
        ++counts.ambiguous;
        write_number(verdict.number);
        if (verdict.repairs.count == 1) {
            write_text(": one possible repair: ");
        } else {
            write_text(": ");
            write_number(verdict.repairs.count);
            write_text(" possible repairs: ");
        }
        for (std::size_t index = 0; index < verdict.repairs.count; ++index) {
            if (index > 0)
                write_text("; ");
            write_repair(verdict.repairs.items[index]);
        }
        write_text("\n");
        break;
    case line_outcome::unrepaired: {
        ++counts.unrepaired;
        write_number(verdict.number);
        write_text(": no repair found: ");
        char reason[REPAIR_TEXT_MAX];
        write_output(reason, write_no_repair_text(verdict.reason, verdict.letter_count, reason));
        write_text("\n");
        break;
    }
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
bool repair_listing(listing_state &state, tally &counts, fixed_file &file)
{
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    line_verdict verdict;
    // A line longer than one piece is one line, judged by its first piece;
    // the later pieces follow it into the repaired listing when it is
    // written as typed.
    bool inside_line = false;
    bool echoing = false;
    while (read_input_line(line, sizeof line, &length) != nullptr) {
        if (!inside_line) {
            judge_line(state, line, length, verdict);
            report_verdict(verdict, counts);
            echoing = write_fixed_line(file, verdict, line, length);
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

} // namespace

int run_velkfix(int argc, char **argv)
{
    tool_option fixed_option{"-o", nullptr, true};
    command_line command;
    if (int status = 0; !take_command_line({TOOL, USAGE, HELP}, argc, argv, &fixed_option, 1, command, &status))
        return status;

    input_file input;
    fixed_file fixed;
    if (int status = open_files(command, fixed_option, input, fixed); status != 0)
        return status;
    listing_state state;
    tally counts;
    bool written = repair_listing(state, counts, fixed);
    bool complete = written && input_error() == 0;
    bool failed = end_files(TOOL, input, input_error(), fixed.wanted ? &fixed.file : nullptr, complete);
    if (complete && !failed)
        report_summary(state, counts);
    bool left = counts.missing + counts.ambiguous + counts.unrepaired > 0;
    return finish_run(TOOL, left ? EXIT_LEFT_TO_CHECK : 0, failed);
}

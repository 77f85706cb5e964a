#include "repair.h"

#include "format.h"
#include "platform.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr char TOOL[] = "velkfix";
constexpr char USAGE[] = "usage: velkfix [-o FIXED] [FILE]\n";
constexpr char HELP[] = "usage: velkfix [-o FIXED] [FILE]\n"
                        "Reads a typed listing from FILE or standard input and reports, for every\n"
                        "bad line, each single error that explains it: a fix, several possible\n"
                        "repairs, or none; lines missing or typed twice; and a summary last.\n"
                        "\n"
                        "  -o FIXED   also write the repaired listing to FIXED\n"
                        "  --help     show this text\n"
                        "  --version  show the version\n"
                        "\n"
                        "Exit status: 0 when no line is left to check by hand, 2 when some are,\n"
                        "1 after a usage error, 3 when a file or stream could not be read or written.\n";
constexpr char VERSION_LINE[] = "velkfix " VELK_VERSION "\n";
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_LEFT_TO_CHECK = 2;
constexpr std::size_t INPUT_READ_SIZE = std::size_t{64} * 1024;
constexpr std::size_t FIXED_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t TO_CHECK_MAX = 4096;

struct command_line {
    const char *input_name = nullptr;
    const char *fixed_name = nullptr;
    bool help = false;
    bool version = false;
    // What was wrong with the command line, and the argument.
    const char *fault = nullptr;
    const char *fault_argument = nullptr;
};

// The repaired listing, written in blocks.
struct fixed_file {
    int descriptor = -1;
    const char *name = nullptr;
    char buffer[FIXED_BUFFER_SIZE];
    std::size_t fill = 0;
    int error = 0;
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

bool is_option(const char *argument, const char *option)
{
    return std::strcmp(argument, option) == 0;
}

bool command_fault(command_line &command, const char *fault, const char *argument)
{
    command.fault = fault;
    command.fault_argument = argument;
    return false;
}

// Returns false on a usage error, with its reason in command.
bool read_command_line(int argc, char **argv, command_line &command)
{
    bool options_done = false;
    for (int index = 1; index < argc; ++index) {
        const char *argument = argv[index];
        if (!options_done && argument[0] == '-' && argument[1] != '\0') {
            if (is_option(argument, "--")) {
                options_done = true;
            } else if (is_option(argument, "--help")) {
                command.help = true;
            } else if (is_option(argument, "--version")) {
                command.version = true;
            } else if (argument[1] == 'o') {
                if (command.fixed_name != nullptr)
                    return command_fault(command, "option given twice", "-o");
                if (argument[2] != '\0')
                    command.fixed_name = argument + 2;
                else if (index + 1 < argc)
                    command.fixed_name = argv[++index];
                else
                    return command_fault(command, "option requires an argument", "-o");
            } else {
                return command_fault(command, "unknown option", argument);
            }
        } else if (command.input_name == nullptr) {
            command.input_name = argument;
        } else {
            return command_fault(command, "extra operand", argument);
        }
    }
    return true;
}

void write_fixed_buffer(fixed_file &file)
{
    if (file.fill > 0 && file.error == 0)
        file.error = platform_write(file.descriptor, file.buffer, file.fill);
    file.fill = 0;
}

void put_fixed(fixed_file &file, const char *text, std::size_t length)
{
    if (file.descriptor < 0)
        return;
    while (length > 0) {
        if (file.fill == FIXED_BUFFER_SIZE)
            write_fixed_buffer(file);
        std::size_t part = std::min(length, FIXED_BUFFER_SIZE - file.fill);
        std::memcpy(file.buffer + file.fill, text, part);
        file.fill += part;
        text += part;
        length -= part;
    }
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

// Reports what was wrong with the command line and the usage line on
// standard error.
int fail_usage(const command_line &command)
{
    report_line({TOOL, ": ", command.fault, ": ", command.fault_argument});
    platform_write(STANDARD_ERROR, USAGE, sizeof USAGE - 1);
    return std::max(EXIT_USAGE, finish_output(TOOL));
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
        if (output_error() != 0 || file.error != 0)
            return false;
    }
    return true;
}

// Writes out and closes the repaired listing; false after a reported failure.
bool close_fixed(fixed_file &file)
{
    if (file.descriptor < 0)
        return true;
    write_fixed_buffer(file);
    int close_error = platform_close(file.descriptor);
    if (file.error != 0) {
        report_failure(TOOL, "cannot write", file.error, file.name);
        return false;
    }
    if (close_error != 0) {
        report_failure(TOOL, "cannot close", close_error, file.name);
        return false;
    }
    return true;
}

} // namespace

int run_velkfix(int argc, char **argv)
{
    command_line command;
    if (!read_command_line(argc, argv, command))
        return fail_usage(command);
    if (command.help || command.version) {
        if (command.help)
            write_output(HELP, sizeof HELP - 1);
        else
            write_output(VERSION_LINE, sizeof VERSION_LINE - 1);
        return finish_output(TOOL);
    }

    int error = 0;
    bool named_input = command.input_name != nullptr && !is_option(command.input_name, "-");
    int input_descriptor = STANDARD_INPUT;
    if (named_input) {
        input_descriptor = platform_open(command.input_name, &error);
        if (input_descriptor < 0) {
            report_failure(TOOL, "cannot open", error, command.input_name);
            finish_output(TOOL);
            return EXIT_IO_FAILURE;
        }
        select_input(input_descriptor, INPUT_READ_SIZE);
    }
    // Creating FIXED empties it: it must not be the listing being read.
    if (command.fixed_name != nullptr && platform_same_file(command.fixed_name, input_descriptor)) {
        command_fault(command, "FIXED is the listing read", command.fixed_name);
        return fail_usage(command);
    }
    fixed_file file;
    if (command.fixed_name != nullptr) {
        file.name = command.fixed_name;
        file.descriptor = platform_create(file.name, &error);
        if (file.descriptor < 0) {
            report_failure(TOOL, "cannot create", error, file.name);
            finish_output(TOOL);
            return EXIT_IO_FAILURE;
        }
    }

    listing_state state;
    tally counts;
    bool written = repair_listing(state, counts, file);
    bool failed = false;
    if (input_error() != 0) {
        if (named_input)
            report_failure(TOOL, "cannot read", input_error(), command.input_name);
        else
            report_failure(TOOL, "read error", input_error());
        failed = true;
    }
    if (!close_fixed(file))
        failed = true;
    if (written && !failed)
        report_summary(state, counts);
    if (finish_output(TOOL) != 0 || failed)
        return EXIT_IO_FAILURE;
    bool left = counts.missing + counts.ambiguous + counts.unrepaired > 0;
    return left ? EXIT_LEFT_TO_CHECK : 0;
}

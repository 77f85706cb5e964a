#include "repair.h"

#include "format.h"
#include "platform.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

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
constexpr std::size_t TYPED_TO_CHECK_MAX = 1024;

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
        write_text(verdict.repairs.items[0].change);
        write_typed_line_end(verdict.typed_number);
        return;
    case line_outcome::not_listing:
        report_left_out(verdict, "not a listing line");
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
        write_number(verdict.repairs.count);
        write_text(" possible repairs: ");
        for (std::size_t index = 0; index < verdict.repairs.count; ++index) {
            if (index > 0)
                write_text("; ");
            write_text(verdict.repairs.items[index].change);
        }
        write_typed_line_end(verdict.typed_number);
        break;
    case line_outcome::unrepaired:
        ++counts.unrepaired;
        write_finding_start(verdict.number);
        write_text("no repair found");
        write_typed_line_end(verdict.typed_number);
        break;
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
        put_fixed(file, canonical, format_listing_line(verdict.number, group_text, canonical));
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
    case line_outcome::extra:
    case line_outcome::beyond_range:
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

// Reports and writes every line that can be settled; true when the last
// one went out as typed.
bool settle_lines(listing_state &state, bool input_ended, line_verdict &verdict, tally &counts, fixed_file &file)
{
    bool echoing = false;
    while (settle_line(state, input_ended, verdict)) {
        report_verdict(verdict, counts);
        echoing = write_fixed_line(file, verdict);
    }
    return echoing;
}

// Every line of the input: judged, reported in listing order, and written
// to the repaired listing. Returns false after a failed write.
bool repair_listing(listing_state &state, tally &counts, fixed_file &file)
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
                settle_lines(state, true, *verdict, counts, file);
            add_typed_line(state, line, length);
            echoing = settle_lines(state, !whole, *verdict, counts, file);
        } else if (echoing) {
            put_fixed(file, line, length);
        }
        inside_line = !whole;
        if (output_error() != 0 || file.error != 0)
            return false;
    }
    settle_lines(state, true, *verdict, counts, file);
    report_moved(counts);
    return output_error() == 0 && file.error == 0;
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
    static fixed_file file;
    if (command.fixed_name != nullptr) {
        file.name = command.fixed_name;
        file.descriptor = platform_create(file.name, &error);
        if (file.descriptor < 0) {
            report_failure(TOOL, "cannot create", error, file.name);
            finish_output(TOOL);
            return EXIT_IO_FAILURE;
        }
    }

    auto state = std::make_unique<listing_state>();
    auto counts = std::make_unique<tally>();
    bool written = repair_listing(*state, *counts, file);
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
        report_summary(*state, *counts);
    if (finish_output(TOOL) != 0 || failed)
        return EXIT_IO_FAILURE;
    bool left = counts->missing + counts->ambiguous + counts->unrepaired > 0;
    return left ? EXIT_LEFT_TO_CHECK : 0;
}

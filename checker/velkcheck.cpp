#include "velkcheck.h"
#include "line_check_vector.h"

#include "format.h"
#include "frame.h"

namespace {

constexpr char TOOL[] = "velkcheck";

// Checks one line by its first piece and writes its result: the groups of a
// good line as a line of code text, a bad line as read behind ">".
bool check_line(const char *line, std::size_t length, std::uint32_t expected_number)
{
    char group_text[LINE_BUFFER_SIZE];
    const char *number_end = nullptr;
    std::uint32_t number = parse_decimal(line, &number_end);
    if (number == expected_number && check_listing_line(number, number_end, group_text) == 0) {
        group_text[GROUP_TEXT_LENGTH] = '\n';
        write_output(group_text, GROUP_TEXT_LENGTH + 1);
        return true;
    }
    write_output(">", 1);
    write_output(line, length);
    return false;
}

// Judges the canonical lines at the front of the reader's block where they
// lie, and writes their group text; stops before the first other line, which
// goes the way of every line. Returns false once a write failed.
bool judge_buffered_lines(std::uint32_t &expected_number)
{
    for (;;) {
        std::size_t available = 0;
        const char *text = buffered_input(&available);
        const char *group_text = nullptr;
        std::size_t length = check_canonical_line(text, available, expected_number, &group_text);
        if (length == 0)
            return true;
        write_output(group_text, GROUP_TEXT_LENGTH);
        write_output("\n", 1);
        consume_input(length);
        ++expected_number;
        if (output_error() != 0)
            return false;
    }
}

// Checks every line of the input and writes its result; stops at the first
// failed write.
void check_input()
{
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    std::uint32_t expected_number = FIRST_LINE_NUMBER;
    // A line longer than one piece is still one line: its later pieces carry
    // no number of their own and are echoed only when the line was bad.
    bool inside_line = false;
    bool echoing = false;
    for (;;) {
        if (!inside_line && !judge_buffered_lines(expected_number))
            return;
        if (read_input_line(line, sizeof line, &length) == nullptr)
            return;
        if (!inside_line) {
            echoing = !check_line(line, length, expected_number);
            ++expected_number;
        } else if (echoing) {
            write_output(line, length);
        }
        inside_line = line[length - 1] != '\n';
        if (output_error() != 0)
            return;
    }
}

} // namespace

int run_velkcheck(int, char **)
{
    input_file input;
    open_input(TOOL, nullptr, input);
    check_input();
    bool failed = end_files(TOOL, input, input_error(), nullptr, true);
    return finish_run(TOOL, 0, failed);
}

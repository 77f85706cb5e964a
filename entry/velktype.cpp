/*
 * Runs a typing session: run_velktype reads what FILE holds into a session, calls take_line until
 * the listing is complete, the person ends it or a write fails, and lets report_end sum up.
 * take_line asks for the line target_number names, judges it and hands an accepted one to
 * store_line, which updates the lines held and FILE together. A stored change may complete or
 * alter a page; verify_page then puts doubtful lines at the front of to_visit, which steers the
 * next prompts. Write failures are reported where they happen and remembered in session::failed.
 */
#include "velktype.h"

#include "entry.h"
#include "format.h"
#include "frame.h"
#include "line_check_vector.h"
#include "line_input.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr char TOOL[] = "velktype";
constexpr char USAGE[] = "usage: velktype [--check CHECK] FILE";
constexpr char HELP[] = "Takes a listing typed line by line at the terminal into FILE. Each line is\n"
                        "judged as Enter is pressed: a good one is added to FILE at once, a bad one\n"
                        "is asked for again with what looks wrong and the line ready to mend. A\n"
                        "page header typed, or the check given, verifies each page as it ends and\n"
                        "the whole listing at the end. Started again, it goes on after FILE's last\n"
                        "line.\n"
                        "\n"
                        "  --check CHECK\n"
                        "             the check of the whole listing, as bin2velk --check or the\n"
                        "             page headers give it: \"RTYU IDFG HJKC VBNM\"\n" STANDARD_OPTION_LINES "\n"
                        "Exit status: 0 when every line of FILE checks and a known check matches,\n"
                        "2 when misprints or bad lines are kept or the check does not match, 1\n"
                        "after a usage error or without a terminal, 3 when FILE could not be read\n"
                        "or written.\n";
// The keys, in one line as a session starts; Up recalls a line only where
// libedit edits it.
constexpr char KEYS_START[] = "keys: Enter takes a line";
constexpr char KEYS_HISTORY[] = ", Up recalls one";
constexpr char KEYS_END[] =
    "; :NUMBER goes back to a line, :where shows where you are, :end or Ctrl-D or Ctrl-C ends\n";
// report_end returns this while something is left to compare or mend; a write failure is told
// apart by session::failed instead.
constexpr int EXIT_LEFT_TO_CHECK = 2;
constexpr std::size_t REWRITE_BUFFER_SIZE = std::size_t{64} * 1024;
// The most line numbers a list of the summary names; the rest are counted.
constexpr std::size_t NAMED_LINES_MAX = 40;

// The state shared by the functions below. The lines in listing and the text of FILE are kept in
// step: a change to one is followed by an append or a rewrite of the other.
struct session {
    // Points at the operand in argv and is not owned.
    const char *name = nullptr;
    // Open for appending while lines are taken; -1 before that, and after a rewrite that failed,
    // so that it is not closed twice.
    int descriptor = -1;
    // Set once a failure to write or reopen FILE has been reported. It stops the loop in
    // run_velktype, leaves out the summary and decides the exit code.
    bool failed = false;
    // The entry at index i is line FIRST_LINE_NUMBER + i, without gaps; the number itself is not
    // stored.
    entry_listing listing;
    line_input *input = nullptr;
    // Lines to go back to, the next first; the end of the listing follows.
    std::vector<std::uint32_t> to_visit;
    // The pages found verified, by their first lines.
    std::vector<std::uint32_t> verified_pages;
    // The last bad line as typed, to tell a line typed the same again.
    std::string last_bad;
};

// text has room for the characters of the check and no NUL, so the length is passed along.
void write_check(std::uint64_t check)
{
    char text[CHECK_TEXT_LENGTH];
    write_check_text(check, text);
    write_output(text, CHECK_TEXT_LENGTH);
}

// The count of lines held gives the number, so with 3 lines held it is FIRST_LINE_NUMBER + 3. It
// moves on as soon as a line is added, which is why callers ask before adding.
std::uint32_t next_number(const session &run)
{
    return static_cast<std::uint32_t>(FIRST_LINE_NUMBER + run.listing.lines.size());
}

// The line to type now: one gone back to, or the next.
std::uint32_t target_number(const session &run)
{
    return run.to_visit.empty() ? next_number(run) : run.to_visit.front();
}

// With 45 numbers the first 40 are named, followed by "and 5 more".
void write_number_list(const std::vector<std::uint32_t> &numbers)
{
    for (std::size_t index = 0; index < numbers.size() && index < NAMED_LINES_MAX; ++index) {
        if (index > 0)
            write_text(", ");
        write_number(numbers[index]);
    }
    if (numbers.size() > NAMED_LINES_MAX) {
        write_text(" and ");
        write_number(numbers.size() - NAMED_LINES_MAX);
        write_text(" more");
    }
}

// The numbers come out ascending, so the result can serve as to_visit and lead the person through
// the listing from the top.
std::vector<std::uint32_t> lines_standing(const entry_listing &listing, line_standing standing)
{
    std::vector<std::uint32_t> numbers;
    for (std::size_t index = 0; index < listing.lines.size(); ++index)
        if (listing.lines[index].standing == standing)
            numbers.push_back(static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index));
    return numbers;
}

void report_write_failure(session &run, int error)
{
    report_failure(TOOL, "cannot write", error, run.name);
    run.failed = true;
}

// Reads what FILE holds, line by line as velkcheck counts them. A missing
// FILE is a new listing. False after a reported failure.
bool read_file(session &run, bool *ends_in_line_end)
{
    *ends_in_line_end = true;
    // ENOENT alone counts as a new listing; another error must stop the session, or lines would be
    // numbered from the start again although FILE holds some.
    int error = 0;
    int descriptor = platform_open(run.name, &error);
    if (descriptor < 0) {
        if (error == ENOENT)
            return true;
        report_failure(TOOL, "cannot open", error, run.name);
        return false;
    }
    // A device or a pipe would be read without end and never written again.
    if (std::uint64_t place = 0; !platform_file_place(descriptor, &place)) {
        platform_close(descriptor);
        report_line({TOOL, ": FILE must be a regular file: ", run.name});
        return false;
    }
    select_input(descriptor, std::size_t{64} * 1024);
    char piece[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    bool line_start = true;
    // A line longer than piece arrives in several pieces. Its first piece is judged and the rest
    // passed over, so that it counts as one line and the numbers after it stay right.
    while (read_input_line(piece, sizeof piece, &length) != nullptr) {
        bool whole = length > 0 && piece[length - 1] == '\n';
        if (line_start) {
            // Asked for before emplace_back, which moves next_number on by one.
            std::uint32_t number = next_number(run);
            entered_line &line = run.listing.lines.emplace_back();
            // A line velktype wrote is canonical: one vector pass judges it.
            const char *group_text = nullptr;
            if (whole && check_canonical_line(piece, length, number, &group_text) == length) {
                // One character stands between the groups in the text and none in letters: group 2
                // starts at 2 * (GROUP_LENGTH + 1) in the one and at 2 * GROUP_LENGTH in the
                // other. The new entry's standing is good by default.
                for (std::size_t group = 0; group < GROUP_COUNT; ++group)
                    std::memcpy(line.letters + group * GROUP_LENGTH, group_text + group * (GROUP_LENGTH + 1),
                                GROUP_LENGTH);
            } else {
                // read_entered_line wants the line without its line end; a last line that has none
                // is passed at its full length.
                read_entered_line(piece, whole ? length - 1 : length, number, line);
            }
        }
        line_start = whole;
    }
    *ends_in_line_end = line_start;
    // Asked for before the descriptor is closed. A read error goes before a close error, as it is
    // the one that cut the lines short.
    error = input_error();
    if (int close_error = platform_close(descriptor); error == 0)
        error = close_error;
    // The input functions share one selected descriptor, and the one selected above is closed by
    // now, so they are pointed back at standard input on the error path too.
    select_input(STANDARD_INPUT, std::size_t{64} * 1024);
    if (error != 0) {
        report_failure(TOOL, "cannot read", error, run.name);
        return false;
    }
    return true;
}

// Used at the start and again after each rewrite: the rename puts another file under the name, and
// a descriptor opened before it would go on writing to the replaced one.
bool open_for_appending(session &run)
{
    int error = 0;
    run.descriptor = platform_open_append(run.name, &error);
    if (run.descriptor < 0) {
        report_failure(TOOL, "cannot open", error, run.name);
        run.failed = true;
        return false;
    }
    return true;
}

// False means that the failure is already reported and run.failed set; callers only have to stop.
bool append_text(session &run, const char *text, std::size_t length)
{
    if (int error = platform_write(run.descriptor, text, length); error != 0) {
        report_write_failure(run, error);
        return false;
    }
    return true;
}

// Writes FILE again from the lines held, the way velkfix writes FIXED: a
// temporary file beside it, put in its place with one rename once it is
// whole, so that FILE is never half written.
bool rewrite_file(session &run)
{
    platform_close(run.descriptor);
    // Cleared at once, so that the early returns below leave no closed descriptor for run_velktype
    // to close again.
    run.descriptor = -1;
    auto buffer = std::make_unique_for_overwrite<char[]>(REWRITE_BUFFER_SIZE);
    output_file file;
    input_file terminal;
    if (create_output_file(TOOL, run.name, output_mode::replace_regular, terminal, buffer.get(), REWRITE_BUFFER_SIZE,
                           file) != create_outcome::created) {
        run.failed = true;
        return false;
    }
    char text[ENTERED_TEXT_MAX];
    for (std::size_t index = 0; index < run.listing.lines.size(); ++index) {
        auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index);
        // text is filled while the arguments are evaluated, so write_file already finds the line
        // in it. One buffer serves for the whole loop.
        write_file(file, text, write_entered_line(run.listing.lines[index], number, text));
    }
    // The temporary file takes FILE's place here. When this fails the lines held are ahead of
    // FILE, and run.failed keeps the session from going on with them.
    if (end_files(TOOL, terminal, 0, &file, true)) {
        run.failed = true;
        return false;
    }
    return open_for_appending(run);
}

// Puts line number in FILE: appended when it is the next, else FILE is
// written again with it in its place, when it changed (*changed). False
// after a reported failure.
bool store_line(session &run, std::uint32_t number, const entered_line &line, bool *changed)
{
    *changed = true;
    // number must lie between FIRST_LINE_NUMBER and next_number. The next line is the cheap case,
    // an append; a line further up needs the whole FILE written again, as its new text may differ
    // in length.
    if (number == next_number(run)) {
        run.listing.lines.push_back(line);
        char text[ENTERED_TEXT_MAX];
        return append_text(run, text, write_entered_line(line, number, text));
    }
    // Letters are compared for good lines alone, since a misprint or bad line is known by its
    // typed text. An unchanged line costs no rewrite, and take_line then skips the page check too.
    entered_line &held = run.listing.lines[number - FIRST_LINE_NUMBER];
    *changed = held.standing != line.standing || held.typed != line.typed ||
               (line.standing == line_standing::good && std::memcmp(held.letters, line.letters, LETTER_COUNT) != 0);
    if (!*changed)
        return true;
    held = line;
    return rewrite_file(run);
}

void write_page_name(const page_record &page)
{
    write_text("page ");
    write_number(page.page);
    write_text(" of ");
    write_number(page.page_count);
}

// Keeps verified_pages ascending and without duplicates, which the binary search in report_where
// relies on. A page that matched once is taken out again when a later change breaks it.
void mark_verified(session &run, const page_record &page, bool verified)
{
    auto place = std::lower_bound(run.verified_pages.begin(), run.verified_pages.end(), page.first_line);
    bool listed = place != run.verified_pages.end() && *place == page.first_line;
    if (verified && !listed)
        run.verified_pages.insert(place, page.first_line);
    else if (!verified && listed)
        run.verified_pages.erase(place);
}

// A line the check settles: a misprint or bad line takes the letters it
// gives; a line that checked is named for comparing, as its checksum hid
// an error.
void take_settled_lines(session &run, const std::vector<settled_line> &settled, std::vector<std::uint32_t> &compare)
{
    bool changed = false;
    for (const settled_line &line : settled) {
        // Numbers outside the lines held are skipped, as they would index past either end of the
        // deque.
        if (line.number < FIRST_LINE_NUMBER || line.number >= next_number(run))
            continue;
        entered_line &held = run.listing.lines[line.number - FIRST_LINE_NUMBER];
        // A good line is not overwritten, even though the check gives other letters for it: the
        // person compares it with the paper first. The callers take a non-empty compare as a
        // reason not to call the result verified.
        if (held.standing == line_standing::good || line.how == settle_kind::as_typed) {
            compare.push_back(line.number);
            continue;
        }
        write_number(line.number);
        write_text(": settled by the check, now ");
        char group_text[GROUP_TEXT_LENGTH + 1];
        write_group_text(line.letters, group_text);
        write_output(group_text, GROUP_TEXT_LENGTH - 1);
        write_text("\n");
        // typed is emptied with the change of standing, because store_line compares it and would
        // otherwise see a difference when the same letters are typed again.
        held.standing = line_standing::good;
        held.typed.clear();
        std::memcpy(held.letters, line.letters, LETTER_COUNT);
        changed = true;
    }
    if (changed)
        rewrite_file(run);
}

// Verifies the page once its lines are all typed, and says so.
void verify_page(session &run, const page_record &page)
{
    // Without a check of its own a page cannot be judged alone; its lines are covered by the
    // listing's check in report_end.
    if (!page.has_page_check)
        return;
    std::vector<settled_line> settled;
    page_result result = check_entry_page(run.listing, page, settled);
    if (result.status == check_status::lines_missing)
        return;
    std::vector<std::uint32_t> compare = result.to_compare;
    if (result.status == check_status::verified)
        take_settled_lines(run, settled, compare);
    // Matching the check is not enough. If the match needed other letters for a line that had
    // passed its own checksum, that line is in compare and the page stays unverified until it has
    // been looked at.
    bool verified = result.status == check_status::verified && compare.empty();
    mark_verified(run, page, verified);
    write_page_name(page);
    if (verified) {
        write_text(" verified\n");
        return;
    }
    write_text(" does not match its check");
    // compare may hold numbers from both the result and the settled lines, in no set order. Sorted
    // and without repeats, they are listed, and then visited, from the top of the page down.
    std::sort(compare.begin(), compare.end());
    compare.erase(std::unique(compare.begin(), compare.end()), compare.end());
    if (compare.empty()) {
        write_text(": every line checks, so one holds errors its checksum does not show\n");
        return;
    }
    write_text(": compare ");
    write_text(compare.size() == 1 ? "line " : "lines ");
    write_number_list(compare);
    write_text(" with the paper\n");
    // Gone back to at once, while the page is in front of the person.
    run.to_visit.insert(run.to_visit.begin(), compare.begin(), compare.end());
}

// After line number is stored: the page it ends, or one gone back into.
void check_page_of(session &run, std::uint32_t number)
{
    const page_record *page = page_of_line(run.listing, number);
    if (page != nullptr && page->last_line < next_number(run))
        verify_page(run, *page);
}

// A header takes up no line number, so the prompt stays at the same line after it. It may be typed
// before, within or after its page.
void take_header(session &run, const page_header &header)
{
    switch (take_entry_header(run.listing, header)) {
    case header_taken::other_listing:
        write_text("page header of another listing: check ");
        write_check(header.check);
        write_text(", not ");
        write_check(run.listing.check);
        write_text("; passed over\n");
        return;
    // A header typed again is treated like a new one, which gives the person a way to have a full
    // page checked once more.
    case header_taken::again:
    case header_taken::taken:
        break;
    }
    const page_record *page = page_of_line(run.listing, header.first_line);
    if (page == nullptr) {
        write_text("page header of a page without lines\n");
        return;
    }
    write_page_name(*page);
    write_text(": lines ");
    write_number(page->first_line);
    write_text(" to ");
    write_number(page->last_line);
    write_text(page->has_page_check ? "\n" : ", without a check of its own\n");
    // A header typed after its page was filled still gets the page verified, at once.
    if (page->last_line < next_number(run))
        verify_page(run, *page);
}

void report_where(const session &run)
{
    std::uint32_t number = target_number(run);
    write_text("line ");
    write_number(number);
    if (const page_record *page = page_of_line(run.listing, number); page != nullptr) {
        write_text(", ");
        write_page_name(*page);
        if (std::binary_search(run.verified_pages.begin(), run.verified_pages.end(), page->first_line))
            write_text(", verified");
    }
    std::uint32_t last = listing_last_line(run.listing);
    if (last == 0) {
        write_text("; ");
        write_number(run.listing.lines.size());
        write_text(" lines in FILE, the listing's length not known\n");
        return;
    }
    write_text(", ");
    write_number(last >= next_number(run) ? last - next_number(run) + 1 : 0);
    write_text(" lines left of ");
    write_number(FIRST_LINE_NUMBER);
    write_text(" to ");
    write_number(last);
    write_text("\n");
}

// none means the text is to be judged as a line of the listing; handled means the session goes on
// with the next prompt; end closes it with the summary.
enum class command_result : unsigned char { none, handled, end };

// A line starting with ':' is a command.
command_result take_command(session &run, const char *line, std::size_t length)
{
    // Spaces before the colon are skipped. The word behind it must match in full, so a space after
    // the word makes it unknown.
    std::size_t start = 0;
    while (start < length && line[start] == ' ')
        ++start;
    if (start == length || line[start] != ':')
        return command_result::none;
    const char *word = line + start + 1;
    std::size_t word_length = length - start - 1;
    auto is = [&](const char *name) {
        return word_length == std::strlen(name) && std::memcmp(word, name, word_length) == 0;
    };
    if (is("end") || is("q"))
        return command_result::end;
    if (is("where") || is("w")) {
        report_where(run);
        return command_result::handled;
    }
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(word, word + word_length, number);
    // Both tests are needed: the first catches text without a number and one too large for 32
    // bits, the second a number with something behind it, such as 12x.
    if (error != std::errc{} || end != word + word_length) {
        write_text("no such key: type :NUMBER, :where or :end\n");
        return command_result::handled;
    }
    if (number < FIRST_LINE_NUMBER || number > next_number(run)) {
        write_text("no line ");
        write_number(number);
        write_text(" to go back to: FILE holds lines ");
        write_number(FIRST_LINE_NUMBER);
        write_text(" to ");
        write_number(next_number(run) - 1);
        write_text("\n");
        return command_result::handled;
    }
    // Removed first, so that a line already waiting moves to the front instead of standing there
    // twice. The next number itself is not queued, since target_number comes to it when the queue
    // is empty.
    run.to_visit.erase(std::remove(run.to_visit.begin(), run.to_visit.end(), number), run.to_visit.end());
    if (number < next_number(run))
        run.to_visit.insert(run.to_visit.begin(), number);
    return command_result::handled;
}

// The text of line number as it stands in FILE, ready to mend.
std::string held_text(const session &run, std::uint32_t number)
{
    if (number >= next_number(run))
        return {};
    char text[ENTERED_TEXT_MAX];
    const entered_line &line = run.listing.lines[number - FIRST_LINE_NUMBER];
    if (line.standing != line_standing::good)
        return line.typed;
    // A good line is rebuilt from its letters in canonical form, and its line end is then left
    // off. take_line compares typed text with this result to see whether a line was left alone.
    std::size_t length = write_entered_line(line, number, text);
    return std::string(text, length - 1);
}

// Asks a question of the person; true for yes.
bool ask(session &run, const char *question, bool *ended)
{
    // An answer that does not start with y or Y, an empty one included, counts as no. Input that
    // ends also gives false, and *ended tells the two apart.
    char answer[16];
    std::size_t length = 0;
    // Output is buffered, and what was written so far has to appear before the prompt.
    flush_output();
    *ended = read_typed_entry(*run.input, question, "", answer, sizeof answer, &length) != input_event::line;
    return !*ended && length > 0 && (answer[0] == 'y' || answer[0] == 'Y');
}

// prompt needs room for 18 characters: up to 16 for the number, then a space and the NUL. A 32-bit
// number takes 10 at most.
void write_prompt(std::uint32_t number, char *prompt)
{
    char *end = std::to_chars(prompt, prompt + 16, number).ptr;
    *end++ = ' ';
    *end = '\0';
}

// Says where the next line goes when it is no longer after number: back
// to an earlier line, its text ready, or on at the end.
void announce_target(const session &run, std::uint32_t number, std::string &ready)
{
    std::uint32_t target = target_number(run);
    if (target == number)
        return;
    if (target < next_number(run)) {
        write_text("back to line ");
        write_number(target);
        write_text(": Enter keeps it as it is\n");
        ready = held_text(run, target);
    } else if (number + 1 != target) {
        write_text("on at line ");
        write_number(target);
        write_text("\n");
    }
}

// After line number: false when the listing is complete and no line is
// left to go back to, else where the next line goes.
bool goes_on(const session &run, std::uint32_t number, std::string &ready)
{
    // A last line of 0 means that no header gave the length, so such a session goes on until the
    // person ends it. With a last line of 200 the listing is complete when next_number is 201.
    bool complete = listing_last_line(run.listing) != 0 && next_number(run) > listing_last_line(run.listing);
    if (complete && run.to_visit.empty())
        return false;
    announce_target(run, number, ready);
    return true;
}

// One line typed for number and what comes of it. False when the session
// ends.
bool take_line(session &run, std::string &ready)
{
    std::uint32_t number = target_number(run);
    char prompt[24];
    write_prompt(number, prompt);
    char line[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    flush_output();
    if (read_typed_entry(*run.input, prompt, ready.c_str(), line, sizeof line, &length) != input_event::line)
        return false;
    // Cleared after each read, so that old text is not offered for another line; the cases below
    // that want the line mended fill it again.
    ready.clear();
    switch (take_command(run, line, length)) {
    case command_result::end:
        return false;
    case command_result::handled:
        announce_target(run, number, ready);
        return true;
    case command_result::none:
        break;
    }
    // A line gone back to and left as it stands in FILE is kept so, even
    // a misprint or a bad line.
    if (number < next_number(run) && held_text(run, number) == std::string_view(line, length)) {
        run.to_visit.erase(run.to_visit.begin());
        return goes_on(run, number, ready);
    }
    // The letters of the line before are passed on only if that line is good; for a misprint or
    // bad line they are not known.
    const char *previous =
        number > FIRST_LINE_NUMBER && run.listing.lines[number - FIRST_LINE_NUMBER - 1].standing == line_standing::good
            ? run.listing.lines[number - FIRST_LINE_NUMBER - 1].letters
            : nullptr;
    auto verdict = std::make_unique<entry_verdict>();
    judge_entry_line(line, length, number, previous, run.listing.header_known ? &run.listing.first_header : nullptr,
                     *verdict);
    entered_line entered;
    // Cases that return true store nothing, and the same number is asked for again. Those that
    // break have filled entered, which is stored below.
    switch (verdict->outcome) {
    case entry_outcome::blank:
        return true;
    case entry_outcome::page_header:
        take_header(run, verdict->header);
        return true;
    case entry_outcome::header_misread:
        write_text("page header misread: compare it with the paper\n");
        ready.assign(line, length);
        return true;
    // ready stays empty here: the text belongs to another line and would be of no use for mending
    // this one.
    case entry_outcome::other_line:
        write_number(number);
        write_text(": ");
        write_text(verdict->diagnosis);
        write_text(": type line ");
        write_number(number);
        write_text("\n");
        return true;
    case entry_outcome::bad: {
        std::string typed(line, length);
        // The question comes when the same text is typed a second time running, so a single slip
        // is not offered as a misprint. With the line editor, pressing Enter on the unchanged
        // ready line is enough.
        if (typed == run.last_bad) {
            bool ended = false;
            write_number(number);
            write_text(": typed the same again\n");
            char question[64];
            write_prompt(number, question);
            std::strcat(question, "as typed, a misprint on the paper? [y/n] ");
            if (ask(run, question, &ended)) {
                entered.standing = line_standing::misprint;
                // The text as judged is kept rather than the raw typing, so that it has its number
                // in front even when that was left out.
                entered.typed.assign(verdict->text, verdict->text_length);
                break;
            }
            // Input that ended at the question is not a no: the session closes and the line is not
            // stored.
            if (ended)
                return false;
        }
        write_number(number);
        write_text(": ");
        write_text(verdict->diagnosis);
        write_text("\n");
        // Remembered for the comparison above, and offered for mending at the next prompt.
        run.last_bad = typed;
        ready = typed;
        return true;
    }
    case entry_outcome::taken:
        write_number(number);
        write_text(": taken: ");
        write_text(verdict->diagnosis);
        write_text("\n");
        [[fallthrough]];
    case entry_outcome::good:
        entered.standing = line_standing::good;
        std::memcpy(entered.letters, verdict->letters, LETTER_COUNT);
        break;
    }
    // The next line starts afresh; its first bad typing is not taken for a repeat.
    run.last_bad.clear();
    bool changed = false;
    if (!store_line(run, number, entered, &changed))
        return false;
    // Must come before check_page_of, which may put lines to compare at the front of to_visit;
    // erasing afterwards could drop one of those.
    if (!run.to_visit.empty() && run.to_visit.front() == number)
        run.to_visit.erase(run.to_visit.begin());
    // A line kept as it was changes no check.
    if (changed)
        check_page_of(run, number);
    return goes_on(run, number, ready);
}

// The lines FILE held as bad when the session started: named, with the
// offer to go back to them first.
bool offer_bad_lines(session &run, std::string &ready)
{
    // Called before the first line is typed, when to_visit is still empty, so it can simply be set
    // to the whole list.
    std::vector<std::uint32_t> bad = lines_standing(run.listing, line_standing::bad);
    if (bad.empty())
        return true;
    write_text(bad.size() == 1 ? "line " : "lines ");
    write_number_list(bad);
    write_text(bad.size() == 1 ? " of FILE does not check\n" : " of FILE do not check\n");
    bool ended = false;
    if (ask(run, "go back to them now? [y/n] ", &ended)) {
        run.to_visit = bad;
        // Passing the next number makes the first bad line count as a jump, so that it is
        // announced and its text made ready.
        announce_target(run, next_number(run), ready);
    }
    // A no still goes on, and the lines stay bad in FILE. False, for ended input, skips the typing
    // but not the summary.
    return !ended;
}

void report_start(const session &run)
{
    write_text(run.name);
    if (run.listing.lines.empty()) {
        write_text(": a new listing, from line ");
    } else {
        write_text(": lines ");
        write_number(FIRST_LINE_NUMBER);
        write_text(" to ");
        write_number(next_number(run) - 1);
        write_text(" are in; on at line ");
    }
    write_number(next_number(run));
    write_text("\n");
    write_text(KEYS_START);
    if (line_input_edits())
        write_text(KEYS_HISTORY);
    write_text(KEYS_END);
}

// The end of the session: the lines kept as they are, and the check of the
// whole listing, or that there was none. Returns the exit code's verdict.
int report_end(session &run)
{
    // Raised to EXIT_LEFT_TO_CHECK by misprints or bad lines. It stands as the result when the
    // listing cannot be compared with a check.
    int verdict = 0;
    write_text(run.name);
    write_text(": ");
    write_number(run.listing.lines.size());
    write_text(run.listing.lines.size() == 1 ? " line" : " lines");
    std::uint32_t last = listing_last_line(run.listing);
    // Needs a last line from a header; with 100 the last and 61 next, 40 lines are left to type.
    if (last != 0 && next_number(run) <= last) {
        write_text(", ");
        write_number(last - next_number(run) + 1);
        write_text(" left to type from line ");
        write_number(next_number(run));
    }
    write_text("\n");
    std::vector<std::uint32_t> misprints = lines_standing(run.listing, line_standing::misprint);
    if (!misprints.empty()) {
        write_text("kept as misprints: ");
        write_number_list(misprints);
        write_text(run.listing.check_known ? "\n" : "; a check settles them (velkfix --check)\n");
        verdict = EXIT_LEFT_TO_CHECK;
    }
    std::vector<std::uint32_t> bad = lines_standing(run.listing, line_standing::bad);
    if (!bad.empty()) {
        write_text("bad lines left in FILE: ");
        write_number_list(bad);
        write_text("\n");
        verdict = EXIT_LEFT_TO_CHECK;
    }
    if (!run.listing.check_known) {
        write_text("no check was given: the listing is not verified\n");
        return verdict;
    }
    // An unfinished listing is not compared with the check, and stopping half way is no error:
    // with good lines alone the result is 0.
    if (last != 0 && next_number(run) <= last)
        return verdict;
    check_record record = check_entry_listing(run.listing);
    std::vector<std::uint32_t> compare = record.to_compare;
    // May change lines and write FILE again, so run_velktype closes the descriptor and looks at
    // run.failed after this function has returned.
    if (record.status == check_status::verified)
        take_settled_lines(run, record.settled, compare);
    write_text("check ");
    write_check(run.listing.check);
    // The standings are counted anew, as lines the check has just settled are good now. The result
    // is then 0, even if they were listed as misprints or bad lines above.
    if (record.status == check_status::verified && compare.empty() &&
        lines_standing(run.listing, line_standing::good).size() == run.listing.lines.size()) {
        write_text(" matches: the listing is verified\n");
        return 0;
    }
    if (record.status == check_status::verified && compare.empty()) {
        write_text(" matches the listing as the check settled it\n");
        return verdict;
    }
    write_text(" does not match");
    // Without a page header the lines may match nothing simply because some are still to type, so
    // the message names the unknown length instead of blaming a line.
    if (!run.listing.length_known && compare.empty()) {
        write_text(" the lines typed; the listing's length is not known (a page header gives it)\n");
        return EXIT_LEFT_TO_CHECK;
    }
    std::sort(compare.begin(), compare.end());
    compare.erase(std::unique(compare.begin(), compare.end()), compare.end());
    if (!compare.empty()) {
        write_text(": compare ");
        write_text(compare.size() == 1 ? "line " : "lines ");
        write_number_list(compare);
        write_text(" with the paper");
    }
    write_text("\n");
    return EXIT_LEFT_TO_CHECK;
}

} // namespace

int run_velktype(int argc, char **argv)
{
    tool_option options[] = {{nullptr, "--check", true}};
    const tool_option &check_option = options[0];
    command_line command;
    // False means there is nothing left to run, and status holds the exit code to return.
    if (int status = 0; !take_command_line({TOOL, USAGE, HELP}, argc, argv, options, sizeof options / sizeof options[0],
                                           command, &status))
        return status;
    auto run = std::make_unique<session>();
    if (check_option.given) {
        // The check goes straight into the listing, so that page headers typed later are held
        // against it and one with another check is passed over.
        if (!read_check_text(check_option.value, std::strlen(check_option.value), &run->listing.check))
            return fail_usage(TOOL, USAGE, "bad check, not 16 code letters", check_option.value);
        run->listing.check_known = true;
    }
    // A dash is refused along with a missing operand: the session needs a named file that it can
    // read, append to and replace.
    if (command.operand == nullptr || std::strcmp(command.operand, "-") == 0)
        return fail_usage(TOOL, USAGE, "FILE must be a file", command.operand == nullptr ? "none given" : "-");
    run->name = command.operand;
    // Tested before FILE is touched, so a run from a pipe or script leaves no new file behind.
    if (!platform_is_terminal(STANDARD_INPUT)) {
        report_line({TOOL, ": standard input is not a terminal: to check a typed listing, use velkfix"});
        return finish_run(TOOL, EXIT_USAGE, false);
    }
    bool ends_in_line_end = true;
    // Read first: a FILE that could not be read in full is not opened for appending, where new
    // lines would get wrong numbers.
    if (!read_file(*run, &ends_in_line_end) || !open_for_appending(*run))
        return finish_run(TOOL, 0, true);
    // A last line without its line end gets one, so that the next line
    // starts a line of its own.
    if (!ends_in_line_end && !append_text(*run, "\n", 1))
        return finish_run(TOOL, 0, true);
    run->input = open_line_input(TOOL);
    if (run->input == nullptr) {
        report_line({TOOL, ": cannot use the terminal"});
        return finish_run(TOOL, 0, true);
    }
    report_start(*run);
    std::string ready;
    if (offer_bad_lines(*run, ready))
        while (!run->failed && take_line(*run, ready))
            ;
    // After a write failure the summary is left out, since the lines held may no longer be those
    // in FILE.
    int verdict = run->failed ? 0 : report_end(*run);
    close_line_input(run->input);
    if (run->descriptor >= 0)
        if (int error = platform_close(run->descriptor); error != 0 && !run->failed)
            report_write_failure(*run, error);
    // run->failed is read here, after the summary and the close, as both can still set it.
    return finish_run(TOOL, verdict, run->failed);
}

/*
 * Judges lines of a listing as they are typed in, turns entered lines to text and back, and checks
 * a page or the whole listing by CRC-64. Judging fills an entry_verdict and touches no listing.
 * The later functions share an entry_listing, whose lines are found at their number less
 * FIRST_LINE_NUMBER and whose page records stay sorted by first line. Headers taken into it supply
 * the check value, the length and the page records that the checks compare with. Both checks first
 * try a plain comparison of good lines, and pass a copy on to be settled when that does not
 * decide.
 */
#include "entry.h"

#include "crc64.h"
#include "format.h"
#include "line_bytes.h"
#include "listing_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Words that do not fit are cut off, and the diagnosis stays terminated after each call. This
// relies on diagnosis_length never passing DIAGNOSIS_MAX - 1, or the subtraction would wrap round.
void append_words(entry_verdict &verdict, const char *words, std::size_t length)
{
    length = std::min(length, DIAGNOSIS_MAX - 1 - verdict.diagnosis_length);
    std::memcpy(verdict.diagnosis + verdict.diagnosis_length, words, length);
    verdict.diagnosis_length += length;
    verdict.diagnosis[verdict.diagnosis_length] = '\0';
}

void append_words(entry_verdict &verdict, const char *words)
{
    append_words(verdict, words, std::strlen(words));
}

// The repairs velkfix would list for the line, as many as a prompt holds:
// "A; B or C", the rest counted.
void write_repairs(entry_verdict &verdict, const repair_list &list)
{
    char text[REPAIR_TEXT_MAX];
    // One repair over the limit is still shown, as counting it would take a phrase of its own. So
    // the count at the end is at least 2: with DIAGNOSIS_REPAIRS_MAX + 2 repairs, the limit is
    // shown and "2 more" follows.
    std::size_t shown = list.count <= DIAGNOSIS_REPAIRS_MAX + 1 ? list.count : DIAGNOSIS_REPAIRS_MAX;
    for (std::size_t index = 0; index < shown; ++index) {
        if (index > 0)
            append_words(verdict, index + 1 == list.count ? " or " : "; ");
        std::size_t length = write_repair_text(list.items[index], text);
        append_words(verdict, text, length);
    }
    if (list.count > shown) {
        char count[24];
        char *end = std::to_chars(count, count + sizeof count, list.count - shown).ptr;
        append_words(verdict, "; or one of ");
        append_words(verdict, count, static_cast<std::size_t>(end - count));
        append_words(verdict, " more");
    }
}

// True when the line, read as number, checks: its letters to letters.
bool checks_as(const typed_line &typed, std::uint32_t number, char *letters)
{
    // The range is tested first, so callers may pass whatever number was typed.
    return number >= FIRST_LINE_NUMBER && number <= LAST_LINE_NUMBER && typed_line_checks(typed, number, letters);
}

// True when the line's letters and checksum, whatever its number field,
// are those of line number: the eye was on that line.
bool holds_line(const typed_line &typed, std::uint32_t number, char *letters)
{
    std::uint32_t checksum = 0;
    // The range test lets callers pass number - 1 and number + 1 at either end of the listing.
    if (number < FIRST_LINE_NUMBER || number > LAST_LINE_NUMBER || typed.middle_length != LETTER_COUNT ||
        !std::all_of(typed.middle, typed.middle + LETTER_COUNT, [](char letter) { return is_code_letter(letter); }) ||
        !exact_number(typed.checksum, typed.checksum_length, &checksum))
        return false;
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(typed.middle, group_text);
    // The letters are written before the checksum is compared, so they mean something only when
    // the result is true.
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    return line_checksum(number, group_text) == checksum;
}

// The line as judged: a number left out is put in front.
void write_judged_text(const char *line, std::size_t length, std::uint32_t number, entry_verdict &verdict)
{
    // Leading spaces are dropped, and a line that starts with a digit keeps its own number even if
    // it is the wrong one. With number 12, "  ABC" becomes "12 ABC" and "11 ABC" stays. A blank
    // line gets no number, so its text is empty.
    std::size_t start = 0;
    while (start < length && is_field_space(line[start]))
        ++start;
    std::size_t used = 0;
    if (start < length && !is_digit(line[start])) {
        used = static_cast<std::size_t>(std::to_chars(verdict.text, verdict.text + 16, number).ptr - verdict.text);
        verdict.text[used++] = ' ';
    }
    std::memcpy(verdict.text + used, line + start, length - start);
    verdict.text_length = used + length - start;
    verdict.text[verdict.text_length] = '\0';
}

// Each group in the text is followed by one separator, hence the step of GROUP_LENGTH + 1; the
// letters are packed without it.
void letters_of_group_text(const char *group_text, char *letters)
{
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        std::memcpy(letters + group * GROUP_LENGTH, group_text + group * (GROUP_LENGTH + 1), GROUP_LENGTH);
}

// The register is returned before the final inversion, so callers compare its complement with a
// check value. Both ends of the range are included, and every line in it must be good, as only
// then are its letters set.
std::uint64_t lines_register(const entry_listing &listing, std::uint32_t first, std::uint32_t last)
{
    std::uint64_t crc_register = CRC64_START;
    for (std::uint32_t number = first; number <= last; ++number) {
        unsigned char bytes[LINE_BYTES];
        letters_to_bytes(listing.lines[number - FIRST_LINE_NUMBER].letters, bytes);
        crc_register = crc64_update(crc_register, bytes, LINE_BYTES);
    }
    return crc_register;
}

// An empty range, with last below first, counts as good.
bool all_good(const entry_listing &listing, std::uint32_t first, std::uint32_t last)
{
    for (std::uint32_t number = first; number <= last; ++number)
        if (listing.lines[number - FIRST_LINE_NUMBER].standing != line_standing::good)
            return false;
    return true;
}

// The lines typed from first to last, as velkfix hands a repaired listing
// to the check: good lines known, the others open, searched from what was
// typed. The lines before first stand as missing, which a page's check
// does not look at.
listing_check listing_for_check(const entry_listing &listing, std::uint32_t first, std::uint32_t last)
{
    listing_check check;
    take_given_check(check, listing.check);
    check.length_known = listing.length_known;
    check.byte_count = listing.byte_count;
    check.pages = listing.pages;
    for (std::uint32_t number = first; number <= last; ++number) {
        const entered_line &entered = listing.lines[number - FIRST_LINE_NUMBER];
        check_line line;
        line.number = number;
        // The place in the listing counted from 1, whatever FIRST_LINE_NUMBER is.
        line.typed_number = number - FIRST_LINE_NUMBER + 1;
        // The letters and the typed text are pointers into listing, which outlives the check in
        // both callers.
        line.letters = entered.letters;
        line.typed = entered.typed.c_str();
        line.typed_length = entered.typed.size();
        line.certainty = entered.standing == line_standing::good ? line_certainty::known : line_certainty::unrepaired;
        take_check_line(check, line);
    }
    return check;
}

} // namespace

// The order of the tests decides the outcome: blank, page header, good as the expected line,
// another line's letters, one safe repair, then bad. The letters in the verdict are to be used
// only when the outcome is good or taken; previous may be null when there is no line before.
void judge_entry_line(const char *line, std::size_t length, std::uint32_t number, const char *previous,
                      const page_header *known, entry_verdict &verdict)
{
    // Blank also stands for text that read_typed_line cannot split into fields, as that return
    // leaves the outcome alone.
    verdict.outcome = entry_outcome::blank;
    verdict.number = number;
    verdict.other_number = 0;
    verdict.diagnosis_length = 0;
    verdict.diagnosis[0] = '\0';
    length = std::min(length, LINE_BUFFER_SIZE - 1);
    while (length > 0 && is_field_space(line[length - 1]))
        --length;
    write_judged_text(line, length, number, verdict);
    if (verdict.text_length == 0)
        return;
    // The header is read from the line as typed, since the judged text may have a number put in
    // front. A header that cannot be read is tried again with the help of the known one, and may
    // then turn out to be no header at all.
    header_reading reading = read_page_header(line, length, verdict.header);
    if (reading == header_reading::unreadable)
        reading = mend_page_header(line, length, known, verdict.header);
    if (reading != header_reading::not_header) {
        verdict.outcome =
            reading == header_reading::header ? entry_outcome::page_header : entry_outcome::header_misread;
        return;
    }
    typed_line typed;
    if (!read_typed_line(verdict.text, verdict.text_length, typed))
        return;
    if (checks_as(typed, number, verdict.letters)) {
        verdict.outcome = entry_outcome::good;
        return;
    }
    // A line that checks as another: its own number, the line before typed
    // again, or the line after, the eye a line down.
    char letters[LETTER_COUNT];
    // The typed number cannot be the expected one here, as that test has just failed. The checksum
    // covers the line number, so a match with a neighbour is no accident of equal letters. If 12
    // is expected and the line has the letters and checksum of 13, the other number is 13 whatever
    // its number field says.
    std::uint32_t own = 0;
    bool own_checks = exact_number(typed.number, typed.number_length, &own) && checks_as(typed, own, letters);
    bool repeats = previous != nullptr && holds_line(typed, number - 1, letters) &&
                   std::memcmp(letters, previous, LETTER_COUNT) == 0;
    // The choice falls to number + 1 by default, and holds only if the last test below is true.
    std::uint32_t other = own_checks ? own : repeats ? number - 1 : number + 1;
    if (own_checks || repeats || holds_line(typed, number + 1, letters)) {
        verdict.outcome = entry_outcome::other_line;
        verdict.other_number = other;
        append_words(verdict, "holds the letters of line ");
        char digits[16];
        auto digit_count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, other).ptr - digits);
        append_words(verdict, digits, digit_count);
        return;
    }
    repair_list list;
    // From here the line fits no number as it stands. A safe repair is taken with its letters;
    // otherwise the repairs found are only listed, and with none found the reason is given
    // instead.
    find_repairs(typed, number, list);
    if (repair_is_safe(list)) {
        verdict.outcome = entry_outcome::taken;
        std::memcpy(verdict.letters, list.items[0].letters, LETTER_COUNT);
        // Every group changed would be said; the case is what changed.
        if (list.items[0].kind == repair_kind::lower_case)
            append_words(verdict, "the letters in capitals");
        else
            write_repairs(verdict, list);
        return;
    }
    verdict.outcome = entry_outcome::bad;
    if (list.count > 0) {
        write_repairs(verdict, list);
        return;
    }
    char text[REPAIR_TEXT_MAX];
    std::size_t reason_length = write_no_repair_text(why_no_repair(typed, number), typed.middle_length, text);
    append_words(verdict, text, reason_length);
}

// The tests run from the mark to the checksum: a marked line is a misprint even if its text would
// check. Only a good line sets the letters; the other two keep their text for write_entered_line.
void read_entered_line(const char *text, std::size_t length, std::uint32_t number, entered_line &line)
{
    char copy[LINE_BUFFER_SIZE];
    length = std::min(length, LINE_BUFFER_SIZE - 1);
    // The copy is cut to the buffer and terminated, since parse_decimal is given no length.
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    std::size_t end = length;
    while (end > 0 && is_field_space(copy[end - 1]))
        --end;
    constexpr std::size_t MARK_LENGTH = sizeof MISPRINT_MARK - 1;
    // The strict comparison leaves room for the space before the mark, so a line of the mark alone
    // is not a misprint.
    if (end > MARK_LENGTH && std::memcmp(copy + end - MARK_LENGTH, MISPRINT_MARK, MARK_LENGTH) == 0 &&
        is_field_space(copy[end - MARK_LENGTH - 1])) {
        end -= MARK_LENGTH;
        while (end > 0 && is_field_space(copy[end - 1]))
            --end;
        line.standing = line_standing::misprint;
        line.typed.assign(copy, end);
        return;
    }
    // As velkcheck reads it: the number its place gives, then the groups.
    const char *number_end = nullptr;
    char group_text[LINE_BUFFER_SIZE];
    // A number_end still at the start means no digits were read, so a zero result is not mistaken
    // for a number.
    if (parse_decimal(copy, &number_end) == number && number_end != copy &&
        check_listing_line(number, number_end, group_text) == 0) {
        line.standing = line_standing::good;
        letters_of_group_text(group_text, line.letters);
        // The text of a good line is not kept, since it can be written anew from the number and
        // letters.
        line.typed.clear();
        return;
    }
    line.standing = line_standing::bad;
    // The whole text is kept, trailing spaces included, so that a bad line is written back as it
    // was typed.
    line.typed.assign(copy, length);
}

// Returns the length; misprint and bad lines end in a newline without a terminator. A misprint
// from read_entered_line had its mark and a space cut off, so with them back and the newline added
// it still fits in LINE_BUFFER_SIZE.
std::size_t write_entered_line(const entered_line &line, std::uint32_t number, char *text)
{
    if (line.standing == line_standing::good) {
        char group_text[GROUP_TEXT_LENGTH + 1];
        write_group_text(line.letters, group_text);
        return canonical_listing_line(number, group_text, text);
    }
    std::size_t length = line.typed.copy(text, LINE_BUFFER_SIZE - 1);
    if (line.standing == line_standing::misprint) {
        text[length++] = ' ';
        std::memcpy(text + length, MISPRINT_MARK, sizeof MISPRINT_MARK - 1);
        length += sizeof MISPRINT_MARK - 1;
    }
    text[length++] = '\n';
    return length;
}

std::uint32_t listing_last_line(const entry_listing &listing)
{
    if (!listing.length_known)
        return 0;
    // Rounds up, so a partly filled last line counts: LINE_BYTES + 1 bytes take two lines and end
    // at FIRST_LINE_NUMBER + 1. No bytes give FIRST_LINE_NUMBER - 1.
    return static_cast<std::uint32_t>(FIRST_LINE_NUMBER - 1 + (listing.byte_count + LINE_BYTES - 1) / LINE_BYTES);
}

header_taken take_entry_header(entry_listing &listing, const page_header &header)
{
    // A header of another listing is turned away before anything is changed. The check can be
    // known without the length; then the check alone is compared and the header supplies the
    // length.
    if (listing.check_known &&
        (header.check != listing.check || (listing.length_known && header.byte_count != listing.byte_count)))
        return header_taken::other_listing;
    listing.check_known = true;
    listing.check = header.check;
    listing.length_known = true;
    listing.byte_count = header.byte_count;
    if (!listing.header_known) {
        listing.header_known = true;
        listing.first_header = header;
    }
    // Inserting at the lower bound keeps the pages sorted by first line, which page_of_line needs
    // for its search. A page already there keeps its first record.
    auto place = std::lower_bound(listing.pages.begin(), listing.pages.end(), header.first_line,
                                  [](const page_record &page, std::uint32_t first) { return page.first_line < first; });
    if (place != listing.pages.end() && place->first_line == header.first_line)
        return header_taken::again;
    listing.pages.insert(place, {header.page, header.page_count, header.first_line, header.last_line,
                                 header.has_page_check, header.page_check});
    return header_taken::taken;
}

// The pointer leads into listing.pages, so it must not be kept across a take_entry_header that
// adds a page.
const page_record *page_of_line(const entry_listing &listing, std::uint32_t number)
{
    auto place = std::upper_bound(listing.pages.begin(), listing.pages.end(), number,
                                  [](std::uint32_t line, const page_record &page) { return line < page.first_line; });
    if (place == listing.pages.begin())
        return nullptr;
    --place;
    return number <= place->last_line ? &*place : nullptr;
}

page_result check_entry_page(const entry_listing &listing, const page_record &page, std::vector<settled_line> &settled)
{
    settled.clear();
    page_result result;
    result.page = page.page;
    result.page_count = page.page_count;
    result.first_line = page.first_line;
    result.last_line = page.last_line;
    // A page whose last line is not yet entered is reported as such, without a search.
    if (page.last_line < page.first_line || page.last_line - FIRST_LINE_NUMBER >= listing.lines.size()) {
        result.status = check_status::lines_missing;
        return result;
    }
    // The test for good lines must come first, as the register reads letters that other lines do
    // not have. When all are good but the check differs, the page still goes on to settle_page.
    if (all_good(listing, page.first_line, page.last_line) &&
        ~lines_register(listing, page.first_line, page.last_line) == page.page_check) {
        result.status = check_status::verified;
        return result;
    }
    return settle_page(listing_for_check(listing, page.first_line, page.last_line), page, settled);
}

check_record check_entry_listing(const entry_listing &listing)
{
    if (!listing.check_known)
        return {};
    // With no lines entered this is one below the first, an empty range for the calls that follow.
    auto last = static_cast<std::uint32_t>(FIRST_LINE_NUMBER - 1 + listing.lines.size());
    // Good lines are compared at once. Without the listing's length a
    // difference may be the lines still to type, and no search is made.
    if (all_good(listing, FIRST_LINE_NUMBER, last) &&
        (~lines_register(listing, FIRST_LINE_NUMBER, last) == listing.check || !listing.length_known)) {
        check_record record;
        record.check = listing.check;
        record.line_count = listing.lines.size();
        // This can be false only while the length is unknown, since the condition above lets a
        // difference through in no other case.
        bool matches = ~lines_register(listing, FIRST_LINE_NUMBER, last) == listing.check;
        record.status = matches ? check_status::verified : check_status::no_match;
        record.nothing_in_doubt = true;
        return record;
    }
    listing_check check = listing_for_check(listing, FIRST_LINE_NUMBER, last);
    // Pages verified as they ended need no search again.
    check.pages.clear();
    return settle_listing(check);
}

#include "repair.h"

#include "format.h"

#include <cstring>

namespace {

// The line as velkcheck reads it, so that every line it takes for good is
// good here too (text behind the checksum included).
bool checks_strictly(const char *line, std::uint32_t number, char *letters)
{
    char group_text[LINE_BUFFER_SIZE];
    const char *number_end = nullptr;
    if (parse_decimal(line, &number_end) != number || check_listing_line(number, number_end, group_text) != 0)
        return false;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        std::memcpy(letters + group * GROUP_LENGTH, group_text + group * (GROUP_LENGTH + 1), GROUP_LENGTH);
    return true;
}

kept_line *find_kept(listing_state &state, std::uint32_t number)
{
    kept_line &kept = state.kept[number % KEPT_LINES];
    return kept.used && kept.number == number ? &kept : nullptr;
}

// What a bad line held in the groups' place and its checksum, for telling
// a second copy of it; 0 when it is too long to keep.
std::size_t typed_text(const typed_line &typed, char *text)
{
    std::size_t length = typed.middle_length + 1 + typed.checksum_length;
    if (length > KEPT_TEXT_MAX)
        return 0;
    std::memcpy(text, typed.middle, typed.middle_length);
    text[typed.middle_length] = ' ';
    if (typed.checksum_length > 0)
        std::memcpy(text + typed.middle_length + 1, typed.checksum, typed.checksum_length);
    return length;
}

void keep(listing_state &state, std::uint32_t number, const char *letters)
{
    kept_line &kept = state.kept[number % KEPT_LINES];
    kept.used = true;
    kept.number = number;
    kept.resolved = true;
    std::memcpy(kept.letters, letters, LETTER_COUNT);
}

void keep_unresolved(listing_state &state, std::uint32_t number, const typed_line &typed)
{
    kept_line &kept = state.kept[number % KEPT_LINES];
    kept.used = true;
    kept.number = number;
    kept.resolved = false;
    kept.typed_length = typed_text(typed, kept.typed);
}

void settle_good(listing_state &state, line_verdict &verdict, std::uint32_t number)
{
    verdict.outcome = line_outcome::good;
    verdict.number = number;
    keep(state, number, verdict.letters);
    state.count = number;
}

// The line is judged as line number by its repairs: one is a fix.
void settle_repairs(listing_state &state, line_verdict &verdict, std::uint32_t number, const typed_line &typed)
{
    verdict.number = number;
    state.count = number;
    if (repair_is_certain(verdict.repairs)) {
        verdict.outcome = line_outcome::fixed;
        std::memcpy(verdict.letters, verdict.repairs.items[0].letters, LETTER_COUNT);
        keep(state, number, verdict.letters);
        return;
    }
    verdict.outcome = verdict.repairs.count == 0 ? line_outcome::unrepaired : line_outcome::ambiguous;
    verdict.reason = why_no_repair(typed, number);
    verdict.letter_count = typed.middle_length;
    keep_unresolved(state, number, typed);
}

void mark_missing(line_verdict &verdict, std::uint32_t first, std::uint32_t next)
{
    verdict.missing_first = first;
    verdict.missing_count = next - first;
}

// A line that checks as the earlier line number.
void judge_line_behind(listing_state &state, line_verdict &verdict, std::uint32_t number)
{
    kept_line *kept = find_kept(state, number);
    if (kept != nullptr && kept->resolved && std::memcmp(kept->letters, verdict.letters, LETTER_COUNT) == 0) {
        verdict.outcome = line_outcome::typed_twice;
        verdict.number = number;
        return;
    }
    // Right after a bad line of its number it is that line typed again.
    if (kept != nullptr && !kept->resolved && number == state.count) {
        verdict.outcome = line_outcome::good;
        verdict.number = number;
        keep(state, number, verdict.letters);
        return;
    }
    // An extra line: the count stays for the line that follows it.
    verdict.outcome = line_outcome::unrepaired;
    verdict.reason = no_repair_reason::earlier_line;
    verdict.number = state.count + 1;
}

// A bad line whose own number is behind the count and that, repaired,
// equals that earlier good line, or equals that earlier bad line as typed.
bool repeats_kept_line(listing_state &state, const typed_line &typed, std::uint32_t number, line_verdict &verdict)
{
    kept_line *kept = find_kept(state, number);
    if (kept == nullptr)
        return false;
    bool repeats = false;
    if (kept->resolved) {
        find_repairs(typed, number, verdict.repairs);
        for (std::size_t index = 0; index < verdict.repairs.count; ++index)
            repeats = repeats || std::memcmp(verdict.repairs.items[index].letters, kept->letters, LETTER_COUNT) == 0;
    } else {
        char text[KEPT_TEXT_MAX];
        std::size_t length = typed_text(typed, text);
        repeats = length > 0 && length == kept->typed_length && std::memcmp(text, kept->typed, length) == 0;
    }
    if (repeats) {
        verdict.outcome = line_outcome::typed_twice;
        verdict.number = number;
    }
    return repeats;
}

} // namespace

void judge_line(listing_state &state, const char *line, std::size_t length, line_verdict &verdict)
{
    verdict.outcome = line_outcome::blank;
    verdict.missing_count = 0;
    verdict.repairs.count = 0;
    typed_line typed;
    if (!read_typed_line(line, length, typed))
        return;
    ++state.lines_judged;
    std::uint32_t expected = state.count + 1;
    verdict.number = expected;
    if (checks_strictly(line, expected, verdict.letters) || typed_line_checks(typed, expected, verdict.letters)) {
        settle_good(state, verdict, expected);
        return;
    }

    std::uint32_t own = 0;
    if (exact_number(typed.number, typed.number_length, &own) && own != expected &&
        typed_line_checks(typed, own, verdict.letters)) {
        if (own > expected) {
            mark_missing(verdict, expected, own);
            settle_good(state, verdict, own);
        } else {
            judge_line_behind(state, verdict, own);
        }
        return;
    }

    find_repairs(typed, expected, verdict.repairs);
    if (verdict.repairs.count > 0) {
        settle_repairs(state, verdict, expected, typed);
        return;
    }
    std::uint32_t read_as = 0;
    if (lookalike_number(typed.number, typed.number_length, &read_as)) {
        if (read_as > expected && read_as - expected <= GAP_WINDOW) {
            find_repairs(typed, read_as, verdict.repairs);
            if (verdict.repairs.count > 0) {
                mark_missing(verdict, expected, read_as);
                settle_repairs(state, verdict, read_as, typed);
                return;
            }
        } else if (read_as < expected && repeats_kept_line(state, typed, read_as, verdict)) {
            return;
        }
    }
    verdict.repairs.count = 0;
    settle_repairs(state, verdict, expected, typed);
}

#include "listing.h"

#include "line_check_vector.h"
#include "page_header.h"
#include "page_parity.h"

#include "format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";
constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);
// Fewer code letters than this in the groups' place make a line text: with
// a number a split line's first half still has a group, without one its
// second half still has half the letters.
constexpr std::size_t TEXT_LETTERS_WITH_NUMBER = GROUP_LENGTH;
constexpr std::size_t TEXT_LETTERS_WITHOUT_NUMBER = LETTER_COUNT / 2;
// The most digits of a line number.
constexpr std::size_t MAX_NUMBER_DIGITS = 10;

bool in_listing_range(std::uint32_t number)
{
    return number >= FIRST_LINE_NUMBER && number <= LAST_LINE_NUMBER;
}

// Where the judged part of a line ends: text typed behind the checksum (a
// word with no digit after the last word of digits) is left out of it, as
// velkcheck never looks there.
std::size_t judged_length(const char *line, std::size_t length)
{
    std::size_t words = 0;
    std::size_t cut = length;
    bool digits_last = false;
    for (std::size_t index = 0; index < length;) {
        if (is_field_space(line[index])) {
            ++index;
            continue;
        }
        std::size_t start = index;
        bool digits_only = true;
        while (index < length && !is_field_space(line[index])) {
            digits_only = digits_only && (is_digit(line[index]) || (index == start && line[index] == '+'));
            ++index;
        }
        ++words;
        bool ends_in_digit = is_digit(line[index - 1]);
        if (words > 2 && (digits_only || ends_in_digit)) {
            cut = index;
            digits_last = true;
        } else if (ends_in_digit || !digits_last) {
            cut = length;
            digits_last = false;
        }
    }
    return cut;
}

// The code letters in the groups' place; a line typed with caps lock off
// has them in lower case, in groups of four.
std::size_t code_letter_count(const char *line, std::size_t length, const typed_line &typed)
{
    std::size_t count = 0;
    for (std::size_t index = 0; index < typed.middle_length; ++index)
        count += is_code_letter(typed.middle[index]) ? 1 : 0;
    std::size_t lower_count = 0;
    for (std::size_t index = 0; index < length;) {
        std::size_t start = index;
        while (index < length && !is_field_space(line[index]))
            ++index;
        bool group = index - start == GROUP_LENGTH;
        for (std::size_t place = start; group && place < index; ++place)
            group =
                line[place] >= 'a' && line[place] <= 'z' && is_code_letter(static_cast<char>(line[place] - 'a' + 'A'));
        lower_count += group ? GROUP_LENGTH : 0;
        while (index < length && is_field_space(line[index]))
            ++index;
    }
    return std::max(count, lower_count);
}

held_line &held(listing_state &state, std::size_t index)
{
    return state.window[(state.window_first + index) % WINDOW_LINES];
}

const held_line &held(const listing_state &state, std::size_t index)
{
    return state.window[(state.window_first + index) % WINDOW_LINES];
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

void add_asking(listing_state &state, std::size_t slot, int change)
{
    for (std::size_t node = slot + 1; node <= WINDOW_LINES; node += node & (~node + 1))
        state.asking_tree[node] = static_cast<std::uint16_t>(state.asking_tree[node] + change);
}

// The lines that ask in the slots before end.
std::size_t asking_before(const listing_state &state, std::size_t end)
{
    std::size_t count = 0;
    for (std::size_t node = end; node > 0; node -= node & (~node + 1))
        count += state.asking_tree[node];
    return count;
}

std::size_t slot_of(const listing_state &state, const held_line &line)
{
    return static_cast<std::size_t>(&line - state.window);
}

held_copy &copy_at(listing_state &state, std::size_t slot)
{
    if (!state.copies)
        state.copies = std::make_unique_for_overwrite<held_copy[]>(WINDOW_LINES);
    return state.copies[slot];
}

// The held line's text, NUL-ended: a line held by its letters alone is
// written out again in canonical form, which is how it was typed.
const char *held_text(listing_state &state, held_line &line)
{
    held_copy &copy = copy_at(state, slot_of(state, line));
    if (!line.text_held) {
        char group_text[GROUP_TEXT_LENGTH + 1];
        write_group_text(line.letters, group_text);
        copy.text[canonical_listing_line(line.strong_number, group_text, copy.text)] = '\0';
        line.text_held = true;
    }
    return copy.text;
}

// The judged part of the held line read leniently, read once.
const typed_line &held_typed(listing_state &state, held_line &line)
{
    held_copy &copy = copy_at(state, slot_of(state, line));
    if (!line.typed_read) {
        read_typed_line(held_text(state, line), line.judged_length, copy.typed);
        line.typed_read = true;
    }
    return copy.typed;
}

// Takes the held line out of the window, and sets what every verdict on it
// carries.
void take_line(listing_state &state, held_line &line)
{
    if (line.strong && !line.used)
        --state.strong_held;
    if (line.asks)
        add_asking(state, slot_of(state, line), -1);
    line.asks = false;
    line.used = true;
}

// A line waiting no more may be an anchor again.
void stop_waiting(listing_state &state, held_line &line)
{
    line.deferred = false;
    state.clear_to = state.clear_from;
}

// Whether a line settled as outcome stands for its letters alone: it is
// neither quoted nor written as typed.
bool letters_only(line_outcome outcome)
{
    switch (outcome) {
    case line_outcome::good:
    case line_outcome::out_of_order:
    case line_outcome::split:
    case line_outcome::joined:
    case line_outcome::typed_twice:
    case line_outcome::retyped:
        return true;
    default:
        return false;
    }
}

void settle_held(listing_state &state, held_line &line, line_verdict &verdict, line_outcome outcome)
{
    take_line(state, line);
    verdict.outcome = outcome;
    verdict.typed_number = line.typed_number;
    verdict.text = letters_only(outcome) && !line.text_held ? nullptr : held_text(state, line);
    verdict.length = line.length;
    verdict.judged_length = line.judged_length;
}

void keep(listing_state &state, std::uint32_t number, const char *letters, std::uint64_t typed_number)
{
    kept_line &kept = state.kept[number % KEPT_LINES];
    kept.used = true;
    kept.number = number;
    kept.typed_number = typed_number;
    kept.resolved = true;
    std::memcpy(kept.letters, letters, LETTER_COUNT);
}

// A good line takes its place in the listing.
// The count moves on to number, a good line's letters in verdict.
void take_good_letters(listing_state &state, line_verdict &verdict, std::uint32_t number, const char *letters,
                       std::uint64_t typed_number)
{
    verdict.number = number;
    std::memcpy(verdict.letters, letters, LETTER_COUNT);
    keep(state, number, letters, typed_number);
    state.last_number = number;
}

void settle_good(listing_state &state, held_line &line, line_verdict &verdict, std::uint32_t number,
                 line_outcome outcome)
{
    settle_held(state, line, verdict, outcome);
    take_good_letters(state, verdict, number, line.letters, line.typed_number);
}

bool all_code_letters(const char *letters, std::size_t count)
{
    return std::all_of(letters, letters + count, [](char letter) { return is_code_letter(letter); });
}

std::uint32_t letters_checksum(std::uint32_t number, const char *letters)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    return line_checksum(number, group_text);
}

// The first group (from 0) from which typed's letters are those of
// letters, when typed's checksum is theirs as line number: the eye went to
// that line and stayed there to the checksum. GROUP_COUNT when not so.
std::size_t neighbour_from(const typed_line &typed, std::uint32_t checksum, std::uint32_t number, const char *letters)
{
    if (letters_checksum(number, letters) != checksum)
        return GROUP_COUNT;
    std::size_t group = GROUP_COUNT;
    while (group > 0 && std::memcmp(typed.middle + (group - 1) * GROUP_LENGTH, letters + (group - 1) * GROUP_LENGTH,
                                    GROUP_LENGTH) == 0)
        --group;
    return group;
}

// True when the bad line typed as number holds the letters of the listing
// line before it (settled) or after it (held and checking), whole or from
// some group on, with that line's checksum: verdict then names that line.
bool holds_neighbour(listing_state &state, const held_line &line, std::uint32_t number, const typed_line &typed,
                     line_verdict &verdict)
{
    std::uint32_t checksum = 0;
    if (typed.middle_length != LETTER_COUNT || !all_code_letters(typed.middle, LETTER_COUNT) ||
        !exact_number(typed.checksum, typed.checksum_length, &checksum))
        return false;
    std::size_t from = GROUP_COUNT;
    std::uint32_t other = number - 1;
    if (const kept_line *before = find_kept(state, other); before != nullptr && before->resolved)
        from = neighbour_from(typed, checksum, other, before->letters);
    std::size_t index = static_cast<std::size_t>(line.sequence - held(state, 0).sequence);
    std::size_t end = std::min(state.window_count, index + 1 + LOOKAHEAD_LINES);
    for (std::size_t next = index + 1; from == GROUP_COUNT && next < end; ++next) {
        const held_line &after = held(state, next);
        if (!after.used && after.strong && after.strong_number == number + 1) {
            other = number + 1;
            from = neighbour_from(typed, checksum, other, after.letters);
            break;
        }
    }
    if (from == GROUP_COUNT)
        return false;
    verdict.other_number = other;
    verdict.from_group = static_cast<std::uint8_t>(from + 1);
    return true;
}

// A line left for a person, written as typed: kept by what was typed, so
// that a second copy of it is told.
void keep_unresolved(listing_state &state, const held_line &line, std::uint32_t number, const typed_line &typed)
{
    kept_line &kept = state.kept[number % KEPT_LINES];
    kept.used = true;
    kept.number = number;
    kept.typed_number = line.typed_number;
    kept.resolved = false;
    kept.typed_length = typed_text(typed, kept.typed);
}

// The line is judged as line number by its repairs, found in verdict: one
// that the line pins is a fix when the listing's check will verify it, and
// otherwise only when it is safe. A line that holds a neighbour's letters
// is never fixed.
void finish_repairs(listing_state &state, held_line &line, line_verdict &verdict, std::uint32_t number,
                    const typed_line &typed)
{
    verdict.number = number;
    state.last_number = number;
    if (holds_neighbour(state, line, number, typed, verdict)) {
        settle_held(state, line, verdict, line_outcome::neighbour_letters);
        verdict.repairs.count = 0;
        keep_unresolved(state, line, number, typed);
        return;
    }
    // Without the check, a repair the line pins but that is not safe is
    // only a possible one: so its record says.
    if (!state.check_known && repair_is_certain(verdict.repairs) && !repair_is_safe(verdict.repairs))
        verdict.repairs.items[0].pinned = false;
    if (repair_is_certain(verdict.repairs)) {
        settle_held(state, line, verdict, line_outcome::fixed);
        std::memcpy(verdict.letters, verdict.repairs.items[0].letters, LETTER_COUNT);
        keep(state, number, verdict.letters, line.typed_number);
        return;
    }
    settle_held(state, line, verdict, verdict.repairs.count == 0 ? line_outcome::unrepaired : line_outcome::ambiguous);
    verdict.reason = why_no_repair(typed, number);
    verdict.letter_count = typed.middle_length;
    keep_unresolved(state, line, number, typed);
}

void settle_repairs(listing_state &state, held_line &line, line_verdict &verdict, std::uint32_t number)
{
    const typed_line &typed = held_typed(state, line);
    find_repairs(typed, number, verdict.repairs);
    finish_repairs(state, line, verdict, number, typed);
}

bool has_repairs(listing_state &state, held_line &line, std::uint32_t number, repair_list &scratch)
{
    find_repairs(held_typed(state, line), number, scratch);
    return scratch.count > 0;
}

// True when a repair of the line as number gives letters.
bool repairs_to(listing_state &state, held_line &line, std::uint32_t number, const char *letters, repair_list &scratch)
{
    find_repairs(held_typed(state, line), number, scratch);
    for (std::size_t index = 0; index < scratch.count; ++index) {
        if (std::memcmp(scratch.items[index].letters, letters, LETTER_COUNT) == 0)
            return true;
    }
    return false;
}

// A line whose own number is behind the count and that equals that earlier
// line: as it is, after a repair, or as typed when that one was bad too.
bool repeats_kept_line(listing_state &state, held_line &line, std::uint32_t number, line_verdict &verdict)
{
    kept_line *kept = find_kept(state, number);
    if (kept == nullptr)
        return false;
    if (kept->resolved) {
        if (line.strong)
            return line.strong_number == number && std::memcmp(line.letters, kept->letters, LETTER_COUNT) == 0;
        return repairs_to(state, line, number, kept->letters, verdict.repairs);
    }
    char text[KEPT_TEXT_MAX];
    std::size_t length = typed_text(held_typed(state, line), text);
    return length > 0 && length == kept->typed_length && std::memcmp(text, kept->typed, length) == 0;
}

bool settle_typed_twice(listing_state &state, held_line &line, std::uint32_t number, line_verdict &verdict)
{
    if (!repeats_kept_line(state, line, number, verdict))
        return false;
    verdict.other_typed_number = find_kept(state, number)->typed_number;
    settle_held(state, line, verdict, line_outcome::typed_twice);
    verdict.number = number;
    verdict.repairs.count = 0;
    return true;
}

// True when typed holds letters with one or two slips: the same letters
// in all but a few places, or with a letter left out or one too many.
bool slipped_copy(const typed_line &typed, const char *letters)
{
    constexpr std::size_t SLIPPED_LETTERS_MAX = 4;
    char upper[LINE_BUFFER_SIZE];
    std::size_t length = typed.middle_length;
    if (length + 1 < LETTER_COUNT || length > LETTER_COUNT + 1)
        return false;
    for (std::size_t place = 0; place < length; ++place)
        upper[place] = typed.middle[place] >= 'a' && typed.middle[place] <= 'z'
                           ? static_cast<char>(typed.middle[place] - 'a' + 'A')
                           : typed.middle[place];
    std::size_t shorter = std::min(length, LETTER_COUNT);
    if (length == LETTER_COUNT) {
        std::size_t same = 0;
        for (std::size_t place = 0; place < LETTER_COUNT; ++place)
            same += upper[place] == letters[place] ? 1 : 0;
        return same + SLIPPED_LETTERS_MAX >= LETTER_COUNT;
    }
    std::size_t prefix = 0;
    while (prefix < shorter && upper[prefix] == letters[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && upper[length - 1 - suffix] == letters[LETTER_COUNT - 1 - suffix])
        ++suffix;
    return prefix + suffix + SLIPPED_LETTERS_MAX >= shorter;
}

// The listing line that the line with no place is a slipped copy of: one
// settled lately or held that checks; 0 when there is none.
std::uint32_t copied_line(listing_state &state, held_line &line)
{
    const typed_line &typed = held_typed(state, line);
    for (const kept_line &kept : state.kept) {
        if (kept.used && kept.resolved && slipped_copy(typed, kept.letters))
            return kept.number;
    }
    for (std::size_t index = 0; index < state.window_count; ++index) {
        const held_line &other = held(state, index);
        if (&other != &line && other.strong && slipped_copy(typed, other.letters))
            return other.strong_number;
    }
    return 0;
}

void settle_extra(listing_state &state, held_line &line, line_verdict &verdict)
{
    std::uint32_t copied = line.kind == line_kind::listing ? copied_line(state, line) : 0;
    settle_held(state, line, verdict, line_outcome::extra);
    verdict.number = 0;
    verdict.other_number = copied;
    verdict.repairs.count = 0;
}

// The next held line after index that checks under a number ahead of the
// count: the anchor the lines before it are matched against.
std::size_t next_anchor(listing_state &state, std::size_t index)
{
    if (state.strong_held == 0)
        return NOT_FOUND;
    std::size_t end = std::min(state.window_count, index + 1 + LOOKAHEAD_LINES);
    // A line that is no anchor stays none while the count only grows, so the
    // lines found so already are not looked at again.
    std::uint64_t first = held(state, 0).sequence;
    std::uint64_t from = first + index + 1;
    std::size_t next = index + 1;
    if (state.clear_count <= state.last_number && state.clear_from <= from && from < state.clear_to)
        next = static_cast<std::size_t>(state.clear_to - first);
    for (; next < end; ++next) {
        const held_line &line = held(state, next);
        if (!line.used && !line.deferred && line.strong && line.strong_number > state.last_number)
            break;
    }
    state.clear_from = from;
    state.clear_to = first + std::min(next, end);
    state.clear_count = state.last_number;
    return next < end ? next : NOT_FOUND;
}

// A line that checks under number, typed ahead of the line at index that
// closes the gap it belongs in, stands later than the lines after it
// confirm: it waits for its gap.
bool typed_ahead(const listing_state &state, std::size_t index, std::uint32_t number)
{
    if (number - state.last_number > LOOKAHEAD_LINES)
        return false;
    std::size_t end = std::min(state.window_count, index + 1 + LOOKAHEAD_LINES);
    for (std::size_t next = index + 1; next < end; ++next) {
        const held_line &line = held(state, next);
        if (!line.used && line.strong && line.strong_number == number)
            return false;
        if (!line.used && line.strong && line.strong_number > number)
            return true;
    }
    // The held lines end before any line beyond it: it may be the last.
    return end == state.window_count && !window_full(state);
}

// The held lines that ask for a place between the line at index and the
// anchor at anchor: every listing line not settled that is no repeat.
// The second half of a line split in two asks for no place of its own.
bool second_half(const listing_state &state, std::size_t index)
{
    const held_line &line = held(state, index);
    return index > 0 && !line.numbered && held(state, index - 1).short_line &&
           held(state, index - 1).typed_number + 1 == line.typed_number;
}

// The lines from index to the anchor that take a number there. Between
// them only weak lines can: a strong one before the first anchor is behind
// the count, used or waiting.
std::size_t lines_before_anchor(const listing_state &state, std::size_t index, std::size_t anchor)
{
    const held_line &line = held(state, index);
    std::size_t count = !line.used && !line.deferred && line.kind == line_kind::listing && !second_half(state, index) &&
                                !(line.strong && line.strong_number <= state.last_number)
                            ? 1
                            : 0;
    if (anchor <= index + 1)
        return count;
    std::size_t start = (state.window_first + index + 1) % WINDOW_LINES;
    std::size_t last = (state.window_first + anchor - 1) % WINDOW_LINES;
    if (start <= last)
        return count + asking_before(state, last + 1) - asking_before(state, start);
    return count + asking_before(state, WINDOW_LINES) - asking_before(state, start) + asking_before(state, last + 1);
}

// How many lines typed ahead of their place, before index, wait for a
// number below anchor_number.
std::uint32_t waiting_before(const listing_state &state, std::size_t index, std::uint32_t anchor_number)
{
    std::uint32_t count = 0;
    for (std::size_t other = 0; other < index; ++other) {
        const held_line &line = held(state, other);
        if (!line.used && line.deferred && line.strong_number < anchor_number)
            ++count;
    }
    return count;
}

// True when a held line checks under number.
bool number_claimed(const listing_state &state, std::uint32_t number)
{
    for (std::size_t index = 0; index < state.window_count; ++index) {
        const held_line &line = held(state, index);
        if (!line.used && line.strong && line.strong_number == number)
            return true;
    }
    return false;
}

// The one number from first to below end, that no held line checks under,
// that own turns into with one digit slip: a line number slip that left the
// line in its place.
bool nearest_number(const listing_state &state, std::uint32_t own, std::uint32_t first, std::uint32_t end,
                    std::uint32_t *nearest)
{
    if (end - first > GAP_WINDOW)
        return false;
    char typed[16];
    auto typed_length = static_cast<std::size_t>(std::to_chars(typed, typed + sizeof typed, own).ptr - typed);
    std::size_t found = 0;
    for (std::uint32_t number = first; number < end; ++number) {
        char digits[16];
        auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
        std::size_t place = 0;
        if (!number_claimed(state, number) &&
            find_digit_slip(typed, typed_length, digits, length, &place) != digit_slip::none) {
            ++found;
            *nearest = number;
        }
    }
    return found == 1;
}

// How near a line typed out of order stands to its neighbours in the
// listing when it has been typed among them.
constexpr std::uint32_t NEIGHBOUR_REACH = 3;

// True when a line checking under a number near number stands right before
// or after the line at index: it was typed among its neighbours, as a page
// typed out of order is.
bool among_neighbours(const listing_state &state, std::size_t index, std::uint32_t number)
{
    for (std::size_t other = index > 0 ? index - 1 : index + 1; other <= index + 1 && other < state.window_count;
         other += 2) {
        const held_line &line = held(state, other);
        std::uint32_t distance =
            line.strong_number > number ? line.strong_number - number : number - line.strong_number;
        if (line.strong && distance > 0 && distance <= NEIGHBOUR_REACH)
            return true;
    }
    return false;
}

// True when another held line checks under the number of the line at
// index, or, with named_only, has it in its number field.
bool claimed_elsewhere(const listing_state &state, std::size_t index, bool named_only = false)
{
    const held_line &line = held(state, index);
    for (std::size_t other = 0; other < state.window_count; ++other) {
        const held_line &rival = held(state, other);
        if (other == index || rival.used || rival.kind != line_kind::listing)
            continue;
        if ((rival.strong && rival.strong_number == line.strong_number) ||
            (named_only && rival.has_own_number && rival.own_number == line.strong_number))
            return true;
    }
    return false;
}

bool named_elsewhere(const listing_state &state, std::size_t index)
{
    return claimed_elsewhere(state, index, true);
}

// Settles the line after the count, in the gap before the line at index
// that closes it at number: a line typed elsewhere that checks as it, one
// whose own number names it, a line typed ahead that waited in the gap, or
// missing lines up to the next number some held line names.
void settle_gap(listing_state &state, std::size_t index, std::uint32_t number, line_verdict &verdict)
{
    std::uint32_t wanted = state.last_number + 1;
    std::size_t waiting = NOT_FOUND;
    std::uint32_t next_named = number;
    for (std::size_t other = 0; other < state.window_count; ++other) {
        held_line &line = held(state, other);
        if (line.used || other == index || line.kind != line_kind::listing)
            continue;
        if (line.strong && line.strong_number == wanted) {
            stop_waiting(state, line);
            settle_good(state, line, verdict, wanted, line_outcome::out_of_order);
            return;
        }
        if (line.deferred && other < index && waiting == NOT_FOUND && claimed_elsewhere(state, other))
            waiting = other;
        std::uint32_t named = line.strong ? line.strong_number : line.own_number;
        if ((line.strong || line.has_own_number) && named > wanted && named < next_named)
            next_named = named;
    }
    std::size_t end = std::min(state.window_count, index + 1 + LOOKAHEAD_LINES);
    for (std::size_t other = index + 1; other < end; ++other) {
        held_line &line = held(state, other);
        if (!line.used && !line.strong && line.has_own_number && line.own_number == wanted &&
            line.kind == line_kind::listing && among_neighbours(state, other, wanted)) {
            settle_repairs(state, line, verdict, wanted);
            return;
        }
    }
    if (waiting != NOT_FOUND) {
        held_line &line = held(state, waiting);
        stop_waiting(state, line);
        settle_repairs(state, line, verdict, wanted);
        return;
    }
    const held_line &closing = held(state, index);
    verdict.outcome = line_outcome::missing;
    verdict.number = wanted;
    verdict.missing_count = next_named - wanted;
    verdict.typed_number = closing.typed_number;
    verdict.text = nullptr;
    verdict.length = 0;
    state.last_number = next_named - 1;
}

// Joins the line at index and the typed line after it when together they
// check as number: one line split in two by a stray line end.
bool settle_split(listing_state &state, std::size_t index, std::uint32_t number, line_verdict &verdict)
{
    if (index + 1 >= state.window_count)
        return false;
    held_line &first = held(state, index);
    held_line &second = held(state, index + 1);
    if (second.used || second.typed_number != first.typed_number + 1)
        return false;
    const char *first_text = held_text(state, first);
    std::size_t first_length = first.judged_length;
    while (first_length > 0 && is_field_space(first_text[first_length - 1]))
        --first_length;
    if (first_length + 1 + second.length >= LINE_BUFFER_SIZE)
        return false;
    char joined[LINE_BUFFER_SIZE];
    std::memcpy(joined, first_text, first_length);
    joined[first_length] = ' ';
    std::memcpy(joined + first_length + 1, held_text(state, second), second.length + 1);
    std::size_t length = first_length + 1 + second.judged_length;
    typed_line typed;
    std::uint32_t strict_number = 0;
    if (!(checks_strictly(joined, &strict_number, first.letters) && strict_number == number) &&
        !(read_typed_line(joined, length, typed) && typed_line_checks(typed, number, first.letters)))
        return false;
    take_line(state, second);
    settle_good(state, first, verdict, number, line_outcome::split);
    verdict.other_typed_number = second.typed_number;
    return true;
}

void fill_held(held_line &line, held_copy &copy, std::uint64_t typed_number, const char *text, std::size_t length);

// Splits the line at index into two that check as number and the one
// after: two lines typed as one, a line end left out. The second stays
// held in its place.
bool settle_joined(listing_state &state, std::size_t index, std::uint32_t number, line_verdict &verdict)
{
    held_line &line = held(state, index);
    if (number >= LAST_LINE_NUMBER || line.judged_length < 2 * LETTER_COUNT)
        return false;
    const char *text = held_text(state, line);
    for (std::size_t cut = LETTER_COUNT; cut + LETTER_COUNT < line.judged_length; ++cut) {
        if (!is_field_space(text[cut]) || !is_digit(text[cut + 1]))
            continue;
        char first[LINE_BUFFER_SIZE];
        std::memcpy(first, text, cut);
        first[cut] = '\0';
        typed_line typed;
        std::uint32_t strict_number = 0;
        if (!(checks_strictly(first, &strict_number, line.letters) && strict_number == number) &&
            !(read_typed_line(first, cut, typed) && typed_line_checks(typed, number, line.letters)))
            continue;
        held_line second;
        held_copy second_copy;
        fill_held(second, second_copy, line.typed_number, text + cut + 1, line.length - cut - 1);
        if (!second.strong || second.strong_number != number + 1)
            continue;
        settle_good(state, line, verdict, number, line_outcome::joined);
        std::memcpy(verdict.letters, line.letters, LETTER_COUNT);
        std::uint64_t sequence = line.sequence;
        line = second;
        line.sequence = sequence;
        held_copy &copy = copy_at(state, slot_of(state, line));
        std::memcpy(copy.text, second_copy.text, line.length + 1);
        // The reading's fields point into the text it was read from.
        read_typed_line(copy.text, line.judged_length, copy.typed);
        state.strong_held += line.strong ? 1 : 0;
        return true;
    }
    return false;
}

// A line that does not check under its own number: it takes the number
// after the count unless its own number, within what the next anchor
// leaves room for, says lines are missing before it; with no room left it
// is a repeat, a bad copy of the anchor typed again, or an extra line.
void settle_weak(listing_state &state, std::size_t index, line_verdict &verdict)
{
    held_line &line = held(state, index);
    std::uint32_t count = state.last_number;
    std::uint32_t own = line.strong ? line.strong_number : line.own_number;
    bool has_own = line.strong || line.has_own_number;
    if (has_own && own <= count && settle_typed_twice(state, line, own, verdict))
        return;
    std::uint32_t wanted = count + 1;
    std::size_t anchor = next_anchor(state, index);
    if (anchor != NOT_FOUND) {
        const held_line &closing = held(state, anchor);
        std::uint32_t room = closing.strong_number - wanted - waiting_before(state, index, closing.strong_number);
        std::size_t asking = lines_before_anchor(state, index, anchor);
        std::uint32_t nearest = 0;
        if (has_own && (own < wanted || own >= closing.strong_number) &&
            nearest_number(state, own, wanted, closing.strong_number, &nearest))
            own = nearest;
        if (room == 0) {
            if ((has_own && own == closing.strong_number) ||
                repairs_to(state, line, closing.strong_number, closing.letters, verdict.repairs)) {
                settle_held(state, line, verdict, line_outcome::retyped);
                verdict.number = closing.strong_number;
                verdict.other_typed_number = closing.typed_number;
                verdict.repairs.count = 0;
                return;
            }
            if (!settle_split(state, index, wanted, verdict))
                settle_extra(state, line, verdict);
            return;
        }
        if (has_own && own > wanted && own < closing.strong_number && asking <= room && own - wanted <= room - asking) {
            settle_gap(state, index, own, verdict);
            return;
        }
        // With room for a gap and a number field that names no place, the
        // one number in the room that the line checks under places it.
        if (asking < room && room - asking <= GAP_WINDOW &&
            !(has_own && own >= wanted && own < closing.strong_number)) {
            std::uint32_t fitting = 0;
            std::uint32_t fits = 0;
            for (std::uint32_t number = wanted; number <= wanted + (room - asking); ++number) {
                if (has_repairs(state, line, number, verdict.repairs)) {
                    fitting = number;
                    ++fits;
                }
            }
            if (fits == 1 && fitting > wanted) {
                settle_gap(state, index, fitting, verdict);
                return;
            }
        }
        if (asking > room && !(has_own && own == wanted) && !has_repairs(state, line, wanted, verdict.repairs)) {
            if (settle_split(state, index, wanted, verdict) || settle_joined(state, index, wanted, verdict))
                return;
            settle_extra(state, line, verdict);
            return;
        }
    } else if (has_own && own > wanted && own - wanted <= GAP_WINDOW &&
               !has_repairs(state, line, wanted, verdict.repairs) && has_repairs(state, line, own, verdict.repairs)) {
        settle_gap(state, index, own, verdict);
        return;
    }
    const typed_line &typed = held_typed(state, line);
    find_repairs(typed, wanted, verdict.repairs);
    if (verdict.repairs.count == 0 &&
        (settle_split(state, index, wanted, verdict) || settle_joined(state, index, wanted, verdict)))
        return;
    finish_repairs(state, line, verdict, wanted, typed);
}

// A line that checks under its own number: in its place, behind the count,
// closing a gap the lines after it confirm, typed ahead of its place, or
// odd (its number and checksum wrong together) and judged as a weak line.
void settle_strong(listing_state &state, std::size_t index, bool forced, line_verdict &verdict)
{
    held_line &line = held(state, index);
    std::uint32_t number = line.strong_number;
    std::uint32_t count = state.last_number;
    if (number == count + 1) {
        if (line.length > 2 * (LETTER_COUNT + 8) && settle_joined(state, index, number, verdict))
            return;
        settle_good(state, line, verdict, number, line_outcome::good);
        return;
    }
    if (number <= count) {
        if (!settle_typed_twice(state, line, number, verdict)) {
            settle_extra(state, line, verdict);
            verdict.number = number;
            kept_line *kept = find_kept(state, number);
            verdict.other_typed_number = kept != nullptr ? kept->typed_number : 0;
        }
        return;
    }
    std::size_t anchor = next_anchor(state, index);
    // The next anchor confirms the gap when it follows the line; two lines
    // that check under one number but differ confirm nothing.
    bool confirmed = number - count <= GAP_WINDOW;
    if (anchor != NOT_FOUND) {
        const held_line &next = held(state, anchor);
        confirmed = next.strong_number > number ||
                    (next.strong_number == number && std::memcmp(next.letters, line.letters, LETTER_COUNT) == 0);
    }
    if (confirmed || forced) {
        settle_gap(state, index, number, verdict);
        return;
    }
    // Room before the next anchor for the lines typed up to it: the line
    // is one of them, its number and checksum wrong together, when another
    // line carries its number.
    bool slot = anchor != NOT_FOUND &&
                held(state, anchor).strong_number - count - 1 >= lines_before_anchor(state, index, anchor) &&
                named_elsewhere(state, index);
    if (!slot && typed_ahead(state, index, number)) {
        line.deferred = true;
        return;
    }
    settle_weak(state, index, verdict);
}

// A line typed ahead of its place, before index, settles once the count
// reaches it.
bool settle_waiting(listing_state &state, std::size_t index, line_verdict &verdict)
{
    for (std::size_t other = 0; other < index; ++other) {
        held_line &line = held(state, other);
        if (!line.used && line.deferred && line.strong_number == state.last_number + 1) {
            stop_waiting(state, line);
            settle_good(state, line, verdict, line.strong_number, line_outcome::out_of_order);
            return true;
        }
    }
    return false;
}

void fill_held(held_line &line, held_copy &copy, std::uint64_t typed_number, const char *text, std::size_t length)
{
    line.typed_number = typed_number;
    line.used = false;
    line.deferred = false;
    line.asks = false;
    line.strong = false;
    line.numbered = false;
    line.short_line = false;
    line.has_own_number = false;
    std::memcpy(copy.text, text, length);
    copy.text[length] = '\0';
    line.length = length;
    line.judged_length = judged_length(copy.text, length);
    line.text_held = true;
    line.typed_read = true;
    typed_line &typed = copy.typed;
    line.kind = classify_line(copy.text, line.judged_length, typed);
    if (line.kind != line_kind::listing)
        return;
    line.numbered = typed.number_length > 0;
    line.short_line = typed.middle_length + GROUP_LENGTH < LETTER_COUNT && typed.checksum_length == 0;
    std::uint32_t exact = 0;
    if (exact_number(typed.number, typed.number_length, &exact)) {
        line.has_own_number = true;
        line.own_number = exact;
    } else {
        line.has_own_number = lookalike_number(typed.number, typed.number_length, &line.own_number);
    }
    std::uint32_t strict_number = 0;
    if (checks_strictly(copy.text, &strict_number, line.letters)) {
        line.strong = true;
        line.strong_number = strict_number;
    } else if (line.has_own_number && typed_line_checks(typed, line.own_number, line.letters)) {
        line.strong = true;
        line.strong_number = line.own_number;
    }
    line.strong = line.strong && in_listing_range(line.strong_number);
}

// Holds a line in canonical form that checks under the number it starts
// with, the way fill_held would judge it, by that number and its letters:
// its text and lenient reading wait until a later step asks for them.
// False for every other line, which fill_held is for.
bool fill_canonical(held_line &line, std::uint64_t typed_number, const char *text, std::size_t length)
{
    if (length > LISTING_LINE_MAX)
        return false;
    std::uint32_t number = 0;
    for (std::size_t index = 0; index < std::min(length, MAX_NUMBER_DIGITS) && is_digit(text[index]); ++index)
        number = number * 10 + static_cast<std::uint32_t>(text[index] - '0');
    const char *group_text = nullptr;
    if (!in_listing_range(number) || check_canonical_line(text, length, number, &group_text) != length)
        return false;
    line.typed_number = typed_number;
    line.kind = line_kind::listing;
    line.strong = true;
    line.strong_number = number;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        std::memcpy(line.letters + group * GROUP_LENGTH, group_text + group * (GROUP_LENGTH + 1), GROUP_LENGTH);
    line.has_own_number = true;
    line.own_number = number;
    line.numbered = true;
    line.short_line = false;
    line.used = false;
    line.deferred = false;
    line.asks = false;
    line.length = length;
    // All but the line end: the checksum is the last word.
    line.judged_length = length - 1;
    line.text_held = false;
    line.typed_read = false;
    return true;
}

// What a verdict carries besides its outcome, cleared before each.
void start_verdict(line_verdict &verdict)
{
    verdict.missing_count = 0;
    verdict.other_typed_number = 0;
    verdict.other_number = 0;
    verdict.from_group = 1;
    verdict.repairs.count = 0;
}

// The oldest held line checks under the next number and is no longer than
// one line: it is good whatever follows, so it need not wait for the lines
// after it.
bool settles_now(const listing_state &state)
{
    const held_line &line = held(state, 0);
    return line.strong && !line.used && !line.deferred && line.kind == line_kind::listing &&
           line.strong_number == state.last_number + 1 && line.length <= 2 * (LETTER_COUNT + 8) &&
           state.last_number != LAST_LINE_NUMBER;
}

} // namespace

bool checks_strictly(const char *line, std::uint32_t *number, char *letters)
{
    char group_text[LINE_BUFFER_SIZE];
    const char *number_end = nullptr;
    *number = parse_decimal(line, &number_end);
    if (check_listing_line(*number, number_end, group_text) != 0)
        return false;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        std::memcpy(letters + group * GROUP_LENGTH, group_text + group * (GROUP_LENGTH + 1), GROUP_LENGTH);
    return true;
}

line_kind classify_line(const char *line, std::size_t length, typed_line &typed)
{
    if (!read_typed_line(line, length, typed))
        return line_kind::blank;
    // A header's mark is no number, and its check and sums would read as
    // letters and numbers of a listing line.
    if (page_header header; read_page_header(line, length, header) != header_reading::not_header)
        return line_kind::page_header;
    // Its groups would read as a listing line's whose number was lost.
    if (parity_line parity; read_parity_line(line, length, parity) != parity_reading::not_parity)
        return line_kind::parity;
    std::size_t letters = code_letter_count(line, length, typed);
    if (typed.number_length == 0)
        return letters < TEXT_LETTERS_WITHOUT_NUMBER ? line_kind::text : line_kind::listing;
    // A number in the listing's range marks a listing line however badly
    // the rest came out.
    std::uint32_t number = 0;
    bool listing_number = lookalike_number(typed.number, typed.number_length, &number) && in_listing_range(number);
    return letters < TEXT_LETTERS_WITH_NUMBER && !listing_number ? line_kind::text : line_kind::listing;
}

bool window_full(const listing_state &state)
{
    return state.window_count == WINDOW_LINES;
}

void add_typed_line(listing_state &state, const char *line, std::size_t length, std::uint64_t typed_number)
{
    state.typed_lines = typed_number != 0 ? typed_number : state.typed_lines + 1;
    length = std::min(length, LINE_BUFFER_SIZE - 1);
    if (state.typed_lines == 1 && length >= 3 && std::memcmp(line, BYTE_ORDER_MARK, 3) == 0) {
        line += 3;
        length -= 3;
    }
    std::size_t slot = (state.window_first + state.window_count) % WINDOW_LINES;
    held_line &added = state.window[slot];
    if (!fill_canonical(added, state.typed_lines, line, length))
        fill_held(added, copy_at(state, slot), state.typed_lines, line, length);
    if (added.kind == line_kind::blank)
        return;
    added.sequence = state.held_added++;
    // A page header or parity line is no line of the listing.
    state.lines_read += added.kind == line_kind::page_header || added.kind == line_kind::parity ? 0 : 1;
    ++state.window_count;
    state.strong_held += added.strong ? 1 : 0;
    added.asks = !added.strong && added.kind == line_kind::listing && !second_half(state, state.window_count - 1);
    if (added.asks)
        add_asking(state, slot, 1);
}

bool settle_clean_line(listing_state &state, const char *line, std::size_t length, std::uint64_t typed_number,
                       line_verdict &verdict)
{
    while (state.window_count > 0 && held(state, 0).used) {
        state.window_first = (state.window_first + 1) % WINDOW_LINES;
        --state.window_count;
    }
    if (state.window_count > 0 || typed_number <= 1 || state.last_number == LAST_LINE_NUMBER ||
        length > 2 * (LETTER_COUNT + 8))
        return false;
    // The line as the window would hold it, judged the same way.
    held_line clean;
    if (!fill_canonical(clean, typed_number, line, length) || clean.strong_number != state.last_number + 1)
        return false;
    state.typed_lines = typed_number;
    ++state.held_added;
    ++state.lines_read;
    start_verdict(verdict);
    verdict.outcome = line_outcome::good;
    verdict.typed_number = typed_number;
    verdict.text = nullptr;
    verdict.length = length;
    verdict.judged_length = clean.judged_length;
    take_good_letters(state, verdict, clean.strong_number, clean.letters, typed_number);
    return true;
}

bool settle_line(listing_state &state, bool input_ended, line_verdict &verdict)
{
    start_verdict(verdict);
    for (;;) {
        while (state.window_count > 0 && held(state, 0).used) {
            state.window_first = (state.window_first + 1) % WINDOW_LINES;
            --state.window_count;
        }
        if (state.window_count == 0 || (!input_ended && !window_full(state) && !settles_now(state)))
            return false;
        // The oldest line not waiting for its gap; a waiting one when the
        // window is full or nothing else is left.
        std::size_t index = 0;
        while (index < state.window_count && (held(state, index).used || held(state, index).deferred))
            ++index;
        bool forced = index == state.window_count || (index > 0 && window_full(state));
        if (forced) {
            index = 0;
            stop_waiting(state, held(state, index));
        }
        if (settle_waiting(state, index, verdict))
            return true;
        held_line &line = held(state, index);
        if (page_header header;
            line.kind == line_kind::page_header &&
            read_page_header(held_text(state, line), line.judged_length, header) == header_reading::header)
            state.check_known = true;
        if (line.kind == line_kind::text || line.kind == line_kind::page_header || line.kind == line_kind::parity) {
            settle_held(state, line, verdict,
                        line.kind == line_kind::text          ? line_outcome::not_listing
                        : line.kind == line_kind::page_header ? line_outcome::page_header
                                                              : line_outcome::parity_line);
            return true;
        }
        if (state.last_number == LAST_LINE_NUMBER) {
            settle_held(state, line, verdict, line_outcome::beyond_range);
            return true;
        }
        if (line.strong)
            settle_strong(state, index, forced, verdict);
        else
            settle_weak(state, index, verdict);
        if (!line.deferred)
            return true;
    }
}

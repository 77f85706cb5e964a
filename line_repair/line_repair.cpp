#include "line_repair.h"

#include "error_model.h"
#include "format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr std::size_t NUMBER_TEXT_MAX = 20;

char upper_case(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

// A field that reads as a number: an optional sign, digits, and fewer
// characters that OCR reads for digits than digits.
bool looks_like_number(const char *text, std::size_t length)
{
    std::size_t index = 0;
    if (length > 0 && (text[0] == '+' || text[0] == '-'))
        index = 1;
    std::size_t digits = 0;
    std::size_t lookalikes = 0;
    for (; index < length; ++index) {
        if (is_digit(text[index]))
            ++digits;
        else if (lookalike_digit(text[index]) != 0)
            ++lookalikes;
        else
            return false;
    }
    return digits > 0 && lookalikes < digits;
}

// True when a character that is no code letter, typed where right was
// meant, is one slip: a neighbouring key or OCR confusion of right, or a
// character that stands for no code letter at all, so that nothing says
// which was meant. A code letter in lower case, or a character near other
// letters, read as right is two slips.
bool pins_letter(char typed, char right)
{
    if (is_code_letter(upper_case(typed)))
        return false;
    return likely_slip(right, typed) || LIKELY_CODE_LETTERS[static_cast<unsigned char>(typed)] == 0;
}

bool all_code_letters(const char *letters, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (!is_code_letter(letters[index]))
            return false;
    }
    return true;
}

// The line sum of any 24 characters: the checksum is linear in each byte,
// with the weight of its position in the group text.
std::uint32_t letters_sum(std::uint32_t number, const char *letters)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    return line_checksum(number, group_text);
}

std::int32_t place_weight(std::size_t place)
{
    return static_cast<std::int32_t>(place / GROUP_LENGTH * (GROUP_LENGTH + 1) + place % GROUP_LENGTH + 1);
}

// How the sum moves when the letter at place is read as one that OCR most
// often confuses it with: up to ALTERNATIVES_MAX such moves, 0 for none.
std::size_t strong_confusion_moves(const char *letters, std::size_t place, std::int32_t *moves)
{
    std::size_t count = 0;
    char typed = letters[place];
    for (const char *right = strong_alternatives(typed); *right != '\0'; ++right)
        moves[count++] = place_weight(place) * (*right - typed);
    return count;
}

// True when two of the confusions OCR makes most, at two other places,
// move the sum by difference as well: T read as I at places p and q moves
// it as an I read as T at place p + q does.
bool two_strong_confusions_fit(const char *letters, std::size_t place, std::int32_t difference)
{
    for (std::size_t first = 0; first < LETTER_COUNT; ++first) {
        std::int32_t first_moves[ALTERNATIVES_MAX];
        std::size_t first_count = first == place ? 0 : strong_confusion_moves(letters, first, first_moves);
        for (std::size_t second = first + 1; second < LETTER_COUNT && first_count > 0; ++second) {
            std::int32_t second_moves[ALTERNATIVES_MAX];
            std::size_t second_count = second == place ? 0 : strong_confusion_moves(letters, second, second_moves);
            for (std::size_t one = 0; one < first_count; ++one) {
                for (std::size_t other = 0; other < second_count; ++other) {
                    if (first_moves[one] + second_moves[other] == difference)
                        return true;
                }
            }
        }
    }
    return false;
}

// A code letter read for another is pinned only as one of the confusions
// OCR makes most, and only when no two of them explain the line as well.
bool pins_code_letter(const char *letters, std::size_t place, char right, std::int32_t difference)
{
    return strong_confusion(right, letters[place]) && !two_strong_confusions_fit(letters, place, difference);
}

// The one character for the place that moves sum to checksum, when it is
// a code letter; 0 when there is none.
char solve_letter(std::uint32_t sum, std::uint32_t checksum, std::size_t place, char typed)
{
    auto difference = static_cast<std::int32_t>(checksum - sum);
    std::int32_t weight = place_weight(place);
    if (difference % weight != 0)
        return 0;
    std::int32_t right = static_cast<unsigned char>(typed) + difference / weight;
    if (right <= 0 || right > 'Z' || right == static_cast<unsigned char>(typed))
        return 0;
    auto letter = static_cast<char>(right);
    return is_code_letter(letter) ? letter : '\0';
}

bool number_reads_as(const typed_line &typed, std::uint32_t number)
{
    std::uint32_t value = 0;
    return exact_number(typed.number, typed.number_length, &value) && value == number;
}

bool typed_checksum(const typed_line &typed, std::uint32_t *checksum)
{
    return exact_number(typed.checksum, typed.checksum_length, checksum);
}

// What the letter classes need: the number right and a checksum to match.
bool letters_searchable(const typed_line &typed, std::uint32_t number, std::uint32_t *checksum)
{
    return number_reads_as(typed, number) && typed_checksum(typed, checksum);
}

bool letters_check(std::uint32_t number, const char *letters, std::uint32_t checksum)
{
    return letters_sum(number, letters) == checksum;
}

// A record with its kind, place and weight; the texts and line follow.
repair new_repair(repair_kind kind, std::size_t group, std::size_t place, std::uint16_t weight, bool pinned)
{
    repair made;
    made.kind = kind;
    made.group = static_cast<std::uint8_t>(group);
    made.place = static_cast<std::uint8_t>(place);
    made.weight = weight;
    made.pinned = pinned;
    return made;
}

void set_texts(repair &made, const char *typed, std::size_t typed_length, const char *right, std::size_t right_length)
{
    made.typed_length = static_cast<std::uint8_t>(std::min(typed_length, CHANGE_PART_MAX));
    made.right_length = static_cast<std::uint8_t>(std::min(right_length, CHANGE_PART_MAX));
    std::memcpy(made.typed, typed, made.typed_length);
    std::memcpy(made.right, right, made.right_length);
}

// Adds made for line number with letters, unless the same line is listed.
void add_repair(repair_list &list, repair &made, std::uint32_t number, const char *letters)
{
    for (std::size_t index = 0; index < list.count; ++index) {
        const repair &known = list.items[index];
        if (known.number == number && std::memcmp(known.letters, letters, LETTER_COUNT) == 0)
            return;
    }
    if (list.count == MAX_REPAIRS)
        return;
    made.number = number;
    std::memcpy(made.letters, letters, LETTER_COUNT);
    list.items[list.count++] = made;
}

// A change of one letter at place, with its typed and right character.
void add_letter_repair(repair_list &list, repair_kind kind, std::uint16_t weight, bool pinned, std::uint32_t number,
                       const char *letters, std::size_t place, char typed)
{
    repair made = new_repair(kind, place / GROUP_LENGTH + 1, place % GROUP_LENGTH + 1, weight, pinned);
    set_texts(made, &typed, 1, letters + place, 1);
    add_repair(list, made, number, letters);
}

void add_lower_case_repairs(const typed_line &typed, std::uint32_t number, std::uint32_t checksum, repair_list &list)
{
    if (typed.middle_length != LETTER_COUNT)
        return;
    char letters[LETTER_COUNT];
    std::size_t changed = 0;
    std::size_t last_place = 0;
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        letters[place] = typed.middle[place];
        if (is_code_letter(letters[place]))
            continue;
        letters[place] = upper_case(letters[place]);
        if (!is_code_letter(letters[place]))
            return;
        ++changed;
        last_place = place;
    }
    if (changed == 0 || !letters_check(number, letters, checksum))
        return;
    if (changed == 1) {
        add_letter_repair(list, repair_kind::lower_case, WEIGHT_LOWER_CASE, true, number, letters, last_place,
                          typed.middle[last_place]);
        return;
    }
    repair made = new_repair(repair_kind::lower_case, 0, 0, WEIGHT_LOWER_CASE, true);
    set_texts(made, typed.middle, LETTER_COUNT, letters, LETTER_COUNT);
    add_repair(list, made, number, letters);
}

void add_wrong_character_repairs(const typed_line &typed, std::uint32_t number, std::uint32_t checksum,
                                 std::uint32_t sum, repair_list &list)
{
    if (typed.middle_length != LETTER_COUNT)
        return;
    // A character that is no code letter pins the place of the error.
    std::size_t first = 0;
    std::size_t last = LETTER_COUNT;
    std::size_t foreign = 0;
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        if (!is_code_letter(typed.middle[place])) {
            ++foreign;
            first = place;
            last = place + 1;
        }
    }
    if (foreign > 1)
        return;
    char letters[LETTER_COUNT];
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    for (std::size_t place = first; place < last; ++place) {
        char typed_character = typed.middle[place];
        char right = solve_letter(sum, checksum, place, typed_character);
        if (right == 0)
            continue;
        letters[place] = right;
        auto difference = static_cast<std::int32_t>(checksum - sum);
        bool pinned = foreign == 1 ? pins_letter(typed_character, right)
                                   : pins_code_letter(typed.middle, place, right, difference);
        add_letter_repair(list, foreign == 1 ? repair_kind::no_code_letter : repair_kind::code_letter,
                          letter_weight(typed_character, right), pinned, number, letters, place, typed_character);
        letters[place] = typed_character;
    }
}

// The 23 letters typed with a space for the letter at place: adds the
// repair and returns true when a code letter fits there.
bool add_space_repair_at(const typed_line &typed, std::uint32_t number, std::uint32_t checksum, std::size_t place,
                         repair_list &list)
{
    char letters[LETTER_COUNT];
    std::memcpy(letters, typed.middle, place);
    std::memcpy(letters + place + 1, typed.middle + place, LETTER_COUNT - 1 - place);
    letters[place] = ' ';
    char right = solve_letter(letters_sum(number, letters), checksum, place, ' ');
    letters[place] = right;
    if (right == 0 || !all_code_letters(letters, LETTER_COUNT))
        return false;
    add_letter_repair(list, repair_kind::space_for_letter, WEIGHT_SPACE_FOR_LETTER, true, number, letters, place, ' ');
    return true;
}

void add_space_for_letter_repairs(const typed_line &typed, std::uint32_t number, std::uint32_t checksum,
                                  repair_list &list)
{
    if (typed.has_split_group)
        add_space_repair_at(typed, number, checksum, typed.split_place, list);
}

void add_swap_repairs(const typed_line &typed, std::uint32_t number, std::uint32_t checksum, std::uint32_t sum,
                      repair_list &list)
{
    if (typed.middle_length != LETTER_COUNT || !all_code_letters(typed.middle, LETTER_COUNT))
        return;
    // Neighbours a, b swapped move the sum by a - b: their weights differ by one.
    auto difference = static_cast<std::int32_t>(checksum - sum);
    char letters[LETTER_COUNT];
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    for (std::size_t place = 0; place + 1 < LETTER_COUNT; ++place) {
        if (place % GROUP_LENGTH == GROUP_LENGTH - 1 || letters[place] - letters[place + 1] != difference)
            continue;
        std::swap(letters[place], letters[place + 1]);
        std::size_t start = place / GROUP_LENGTH * GROUP_LENGTH;
        repair made =
            new_repair(repair_kind::swap, place / GROUP_LENGTH + 1, place % GROUP_LENGTH + 1, WEIGHT_SWAP, false);
        set_texts(made, typed.middle + start, GROUP_LENGTH, letters + start, GROUP_LENGTH);
        add_repair(list, made, number, letters);
        std::swap(letters[place], letters[place + 1]);
    }
}

std::uint16_t left_out_weight(const char *group, std::size_t place)
{
    bool doubles = (place > 0 && group[place - 1] == group[place]) ||
                   (place + 1 < GROUP_LENGTH && group[place + 1] == group[place]);
    return doubles ? WEIGHT_LEFT_OUT_DOUBLE : WEIGHT_LEFT_OUT;
}

std::uint16_t too_many_weight(const char *typed_group, std::size_t place)
{
    char extra = typed_group[place];
    if ((place > 0 && typed_group[place - 1] == extra) || (place < GROUP_LENGTH && typed_group[place + 1] == extra))
        return WEIGHT_DOUBLED_LETTER;
    return extra_letter(extra) ? model_of(slip_kind::extra_letter).weight : WEIGHT_LETTER_TOO_MANY;
}

// A group of three with the line's one wide gap on one side of it: a space
// was typed for the group's first or last letter. Adds that repair and
// returns true when the letter fits.
bool add_space_at_group_edge_repair(const typed_line &typed, std::uint32_t number, std::uint32_t checksum,
                                    repair_list &list)
{
    bool wide_before = typed.space_before_odd_run > 1;
    bool wide_after = typed.space_after_odd_run > 1;
    if (typed.middle_length != LETTER_COUNT - 1 || !typed.has_odd_run || typed.odd_run_length != GROUP_LENGTH - 1 ||
        typed.wide_gaps != 1 || wide_before == wide_after)
        return false;
    std::size_t place = typed.odd_run_start + (wide_before ? 0 : GROUP_LENGTH - 1);
    return add_space_repair_at(typed, number, checksum, place, list);
}

void add_left_out_or_extra_repairs(const typed_line &typed, std::uint32_t number, std::uint32_t checksum,
                                   repair_list &list)
{
    bool left_out = typed.middle_length == LETTER_COUNT - 1;
    bool extra = typed.middle_length == LETTER_COUNT + 1;
    if ((!left_out && !extra) || !typed.has_odd_run)
        return;
    // The odd run stands at a group start; any of its groups may be the odd one.
    std::size_t typed_length = left_out ? GROUP_LENGTH - 1 : GROUP_LENGTH + 1;
    std::size_t groups = (typed.odd_run_length + GROUP_LENGTH - typed_length) / GROUP_LENGTH;
    for (std::size_t index = 0; index < groups; ++index) {
        std::size_t start = typed.odd_run_start + index * GROUP_LENGTH;
        std::size_t group = start / GROUP_LENGTH;
        const char *group_typed = typed.middle + start;
        char letters[LETTER_COUNT];
        std::memcpy(letters, typed.middle, start);
        std::memcpy(letters + start + GROUP_LENGTH, group_typed + typed_length,
                    typed.middle_length - start - typed_length);
        char *right = letters + start;
        std::size_t places = left_out ? GROUP_LENGTH : GROUP_LENGTH + 1;
        for (std::size_t place = 0; place < places; ++place) {
            repair made;
            if (left_out) {
                std::memcpy(right, group_typed, place);
                right[place] = ' ';
                std::memcpy(right + place + 1, group_typed + place, GROUP_LENGTH - 1 - place);
                right[place] = solve_letter(letters_sum(number, letters), checksum, start + place, ' ');
                if (right[place] == 0)
                    continue;
                // Nothing shows which letter was left out, and one more slip
                // would often look the same; only in the last group, whose
                // places weigh 26 to 29, would it have to move the sum by
                // such a multiple, which it rarely does.
                made = new_repair(repair_kind::letter_left_out, group + 1, place + 1, left_out_weight(right, place),
                                  group + 1 == GROUP_COUNT);
            } else {
                std::memcpy(right, group_typed, place);
                std::memcpy(right + place, group_typed + place + 1, GROUP_LENGTH - place);
                if (!letters_check(number, letters, checksum))
                    continue;
                made = new_repair(repair_kind::letter_too_many, group + 1, place + 1,
                                  too_many_weight(group_typed, place), true);
            }
            if (!all_code_letters(letters, LETTER_COUNT))
                continue;
            set_texts(made, group_typed, typed_length, right, GROUP_LENGTH);
            add_repair(list, made, number, letters);
        }
    }
}

// Seven groups of which two in a row are the same: the eye went back to
// a group and it was typed again. Taking one out leaves the letters as
// typed, which must then check.
void add_group_typed_twice_repairs(const typed_line &typed, std::uint32_t number, std::uint32_t checksum,
                                   repair_list &list)
{
    if (typed.middle_length != LETTER_COUNT + GROUP_LENGTH)
        return;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        const char *first = typed.middle + group * GROUP_LENGTH;
        if (std::memcmp(first, first + GROUP_LENGTH, GROUP_LENGTH) != 0)
            continue;
        char letters[LETTER_COUNT];
        std::memcpy(letters, typed.middle, (group + 1) * GROUP_LENGTH);
        std::memcpy(letters + (group + 1) * GROUP_LENGTH, first + 2 * GROUP_LENGTH,
                    LETTER_COUNT - (group + 1) * GROUP_LENGTH);
        if (!all_code_letters(letters, LETTER_COUNT) || !letters_check(number, letters, checksum))
            continue;
        repair made = new_repair(repair_kind::group_typed_twice, group + 1, 0, WEIGHT_LETTER_TOO_MANY, true);
        set_texts(made, first, 2 * GROUP_LENGTH, first, GROUP_LENGTH);
        add_repair(list, made, number, letters);
    }
}

// The number field wrong, and the letters in capitals or, as with caps lock
// off, all of them in lower case: either way the line then checks.
void add_line_number_repair(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    if (number_reads_as(typed, number) || typed.number_length > NUMBER_TEXT_MAX ||
        typed.middle_length != LETTER_COUNT || !typed_checksum(typed, &checksum))
        return;
    char letters[LETTER_COUNT];
    bool lower_case = false;
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        letters[place] = upper_case(typed.middle[place]);
        lower_case = lower_case || letters[place] != typed.middle[place];
    }
    if (lower_case && !std::all_of(typed.middle, typed.middle + LETTER_COUNT,
                                   [](char letter) { return letter >= 'a' && letter <= 'z'; }))
        return;
    if (!all_code_letters(letters, LETTER_COUNT) || !letters_check(number, letters, checksum))
        return;
    char right[NUMBER_TEXT_MAX];
    auto result = std::to_chars(right, right + sizeof right, number);
    repair made = new_repair(repair_kind::line_number, 0, 0, WEIGHT_LINE_NUMBER, true);
    set_texts(made, typed.number, typed.number_length, right, static_cast<std::size_t>(result.ptr - right));
    made.lower_case = lower_case;
    add_repair(list, made, number, letters);
}

// The checksum slip that turns right into typed, with its weight; false
// when they are not one slip apart. *loose is set where typed pins the sum
// only loosely, so that one more slip in the letters explains it as well: a
// wrong or left-out last digit fits any sum of its ten, which a small slip
// in the letters, a swap above all, reaches as easily; and a wrong digit
// that is no neighbouring key or OCR confusion of the right one is a rarer
// slip than two.
bool checksum_slip(const char *typed, std::size_t typed_length, const char *right, std::size_t right_length,
                   repair_kind *kind, std::uint16_t *weight, bool *loose)
{
    *loose = false;
    std::size_t place = 0;
    switch (find_digit_slip(typed, typed_length, right, right_length, &place)) {
    case digit_slip::none:
        return false;
    case digit_slip::wrong: {
        *kind = repair_kind::checksum_digit;
        *loose = place + 1 == typed_length || !likely_slip(right[place], typed[place]);
        *weight = checksum_digit_weight(typed[place], right[place]);
        return true;
    }
    case digit_slip::swap:
        *kind = repair_kind::checksum_swap;
        *weight = WEIGHT_CHECKSUM_SWAP;
        return true;
    case digit_slip::left_out:
        *kind = repair_kind::checksum_left_out;
        *weight = WEIGHT_CHECKSUM_LENGTH;
        *loose = place == typed_length;
        return true;
    case digit_slip::too_many:
        *kind = repair_kind::checksum_too_many;
        *weight = WEIGHT_CHECKSUM_LENGTH;
        return true;
    }
    return false;
}

void add_checksum_repair(const typed_line &typed, std::uint32_t number, std::uint32_t sum, repair_list &list)
{
    if (!number_reads_as(typed, number) || typed.middle_length != LETTER_COUNT ||
        !all_code_letters(typed.middle, LETTER_COUNT) || typed.checksum_length == 0 ||
        typed.checksum_length > NUMBER_TEXT_MAX)
        return;
    std::uint32_t checksum = 0;
    if (typed_checksum(typed, &checksum) && sum == checksum)
        return;
    char right[NUMBER_TEXT_MAX];
    auto result = std::to_chars(right, right + sizeof right, sum);
    auto right_length = static_cast<std::size_t>(result.ptr - right);
    const char *digits = typed.checksum;
    std::size_t digits_length = typed.checksum_length;
    if (digits[0] == '+') {
        ++digits;
        --digits_length;
    }
    repair_kind kind = repair_kind::checksum_digit;
    std::uint16_t weight = 0;
    bool loose = false;
    if (!checksum_slip(digits, digits_length, right, right_length, &kind, &weight, &loose))
        return;
    repair made = new_repair(kind, 0, 0, weight, !loose);
    set_texts(made, typed.checksum, typed.checksum_length, right, right_length);
    add_repair(list, made, number, typed.middle);
}

// Report text, cut at its room.
struct change_text {
    char *data;
    std::size_t length;
};

void append(change_text &text, const char *part, std::size_t length)
{
    length = std::min(length, REPAIR_TEXT_MAX - 1 - text.length);
    std::memcpy(text.data + text.length, part, length);
    text.length += length;
    text.data[text.length] = '\0';
}

void append(change_text &text, const char *part)
{
    append(text, part, std::strlen(part));
}

void append_number(change_text &text, std::uint64_t value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    append(text, digits, static_cast<std::size_t>(result.ptr - digits));
}

// Typed characters in quotes: a quote, a backslash and every byte that is
// no printable ASCII character are written as escapes.
void append_quoted(change_text &text, const char *typed, std::size_t length)
{
    append(text, "\"");
    for (std::size_t index = 0; index < length; ++index) {
        auto byte = static_cast<unsigned char>(typed[index]);
        if (byte == '"' || byte == '\\') {
            const char escape[] = {'\\', static_cast<char>(byte)};
            append(text, escape, 2);
        } else if (byte < 0x20 || byte >= 0x7F) {
            const char hex[] = "0123456789ABCDEF";
            const char escape[] = {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
            append(text, escape, 4);
        } else {
            append(text, typed + index, 1);
        }
    }
    append(text, "\"");
}

void append_group_change(change_text &text, std::size_t group, const char *typed, std::size_t typed_length,
                         const char *right, std::size_t right_length)
{
    append(text, "group ");
    append_number(text, group);
    append(text, " ");
    append_quoted(text, typed, typed_length);
    append(text, " -> ");
    append_quoted(text, right, right_length);
}

// A number field's change: the field as typed (none when it was not) and
// as it should be, without quotes.
void append_field_change(change_text &text, const char *field, const repair &found)
{
    append(text, field);
    if (found.typed_length == 0)
        append(text, "none");
    else
        append(text, found.typed, found.typed_length);
    append(text, " -> ");
    append(text, found.right, found.right_length);
}

// Each group that a whole-line change touches, one after the other.
void append_changed_groups(change_text &text, const repair &found)
{
    bool first = true;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        const char *group_typed = found.typed + group * GROUP_LENGTH;
        const char *group_right = found.right + group * GROUP_LENGTH;
        if (std::memcmp(group_typed, group_right, GROUP_LENGTH) == 0)
            continue;
        if (!first)
            append(text, ", ");
        first = false;
        append_group_change(text, group + 1, group_typed, GROUP_LENGTH, group_right, GROUP_LENGTH);
    }
}

// Characters that are no code letters in any case.
std::size_t count_foreign_characters(const typed_line &typed)
{
    std::size_t count = 0;
    for (std::size_t place = 0; place < typed.middle_length; ++place)
        count += is_code_letter(upper_case(typed.middle[place])) ? 0 : 1;
    return count;
}

constexpr const char *GROUP_COUNT_WORDS[] = {"no", "one", "two", "three", "four", "five", "six", "seven"};

} // namespace

digit_slip find_digit_slip(const char *typed, std::size_t typed_length, const char *right, std::size_t right_length,
                           std::size_t *place)
{
    std::size_t prefix = 0;
    std::size_t shorter = std::min(typed_length, right_length);
    while (prefix < shorter && typed[prefix] == right[prefix])
        ++prefix;
    *place = prefix;
    if (typed_length == right_length) {
        if (prefix == typed_length)
            return digit_slip::none;
        if (std::memcmp(typed + prefix + 1, right + prefix + 1, typed_length - prefix - 1) == 0)
            return digit_slip::wrong;
        bool swapped = prefix + 1 < typed_length && typed[prefix] == right[prefix + 1] &&
                       typed[prefix + 1] == right[prefix] &&
                       std::memcmp(typed + prefix + 2, right + prefix + 2, typed_length - prefix - 2) == 0;
        return swapped ? digit_slip::swap : digit_slip::none;
    }
    if (typed_length + 1 == right_length)
        return std::memcmp(typed + prefix, right + prefix + 1, typed_length - prefix) == 0 ? digit_slip::left_out
                                                                                           : digit_slip::none;
    if (typed_length == right_length + 1 && std::memcmp(typed + prefix + 1, right + prefix, right_length - prefix) == 0)
        return digit_slip::too_many;
    return digit_slip::none;
}

bool exact_number(const char *text, std::size_t length, std::uint32_t *value)
{
    if (text == nullptr || length == 0)
        return false;
    std::size_t index = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (index == length)
        return false;
    for (; index < length; ++index) {
        if (!is_digit(text[index]))
            return false;
    }
    // The field ends at white space, a letter or the line's end, where
    // parse_decimal stops too.
    const char *end = nullptr;
    *value = parse_decimal(text, &end);
    return end == text + length;
}

bool lookalike_number(const char *text, std::size_t length, std::uint32_t *value)
{
    char digits[NUMBER_TEXT_MAX + 1];
    std::size_t count = 0;
    for (std::size_t index = 0; index < length; ++index) {
        char digit = is_digit(text[index]) ? text[index] : lookalike_digit(text[index]);
        if (digit == 0 || count == NUMBER_TEXT_MAX)
            return false;
        digits[count++] = digit;
    }
    digits[count] = '\0';
    return exact_number(digits, count, value);
}

void write_group_text(const char *letters, char *group_text)
{
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        std::memcpy(group_text + group * (GROUP_LENGTH + 1), letters + group * GROUP_LENGTH, GROUP_LENGTH);
        group_text[group * (GROUP_LENGTH + 1) + GROUP_LENGTH] = ' ';
    }
    group_text[GROUP_TEXT_LENGTH] = '\0';
}

bool read_typed_line(const char *line, std::size_t length, typed_line &typed)
{
    typed = typed_line{};
    length = std::min(length, LINE_BUFFER_SIZE - 1);
    if (length > 0 && line[length - 1] == '\n')
        --length;
    struct run {
        std::size_t start;
        std::size_t length;
    };
    run runs[LINE_BUFFER_SIZE / 2 + 1];
    std::size_t run_count = 0;
    for (std::size_t index = 0; index < length && run_count < sizeof runs / sizeof runs[0];) {
        if (is_field_space(line[index])) {
            ++index;
            continue;
        }
        std::size_t start = index;
        while (index < length && !is_field_space(line[index]))
            ++index;
        runs[run_count++] = {start, index - start};
    }
    if (run_count == 0)
        return false;

    // The number field: the whole first run, or the digits it starts with.
    std::size_t first_run = 0;
    std::size_t first_offset = 0;
    typed.number = line + runs[0].start;
    if (looks_like_number(typed.number, runs[0].length)) {
        typed.number_length = runs[0].length;
        first_run = 1;
    } else {
        std::size_t digits = typed.number[0] == '+' ? 1 : 0;
        while (digits < runs[0].length && is_digit(typed.number[digits]))
            ++digits;
        typed.number_length = digits > 0 && is_digit(typed.number[digits - 1]) ? digits : 0;
        first_offset = typed.number_length;
    }

    // The checksum field: the whole last run, or the digits it ends with.
    std::size_t end_run = run_count;
    std::size_t last_cut = 0;
    if (run_count > first_run) {
        const run &last = runs[run_count - 1];
        const char *text = line + last.start;
        // A single run may hold the number too: the checksum begins after it.
        std::size_t floor = run_count == 1 ? first_offset : 0;
        if (floor == 0 && looks_like_number(text, last.length)) {
            typed.checksum = text;
            typed.checksum_length = last.length;
            end_run = run_count - 1;
        } else {
            std::size_t start = last.length;
            while (start > floor && is_digit(text[start - 1]))
                --start;
            if (start < last.length && start > floor && (text[start - 1] == '+' || text[start - 1] == '-'))
                --start;
            typed.checksum = text + start;
            typed.checksum_length = last.length - start;
            last_cut = typed.checksum_length;
        }
    }

    for (std::size_t index = 1; index < run_count; ++index) {
        if (runs[index].start - (runs[index - 1].start + runs[index - 1].length) != 1)
            ++typed.wide_gaps;
    }

    // The group text between them, white space taken out.
    std::size_t odd_runs = 0;
    std::size_t last_odd_run = 0;
    for (std::size_t index = first_run; index < end_run; ++index) {
        std::size_t start = runs[index].start;
        std::size_t run_length = runs[index].length;
        if (index == 0) {
            start += first_offset;
            run_length -= first_offset;
        }
        if (index == run_count - 1)
            run_length -= last_cut;
        if (run_length == 0)
            continue;
        if (run_length % GROUP_LENGTH != 0) {
            if (++odd_runs == 2) {
                typed.has_split_group =
                    last_odd_run + 1 == index &&
                    typed.odd_run_length % GROUP_LENGTH + run_length % GROUP_LENGTH == GROUP_LENGTH - 1;
                typed.split_place = typed.middle_length;
            } else {
                typed.odd_run_start = typed.middle_length;
                typed.odd_run_length = run_length;
                // Glued to the number or the checksum, a side has no gap.
                if (index > 0)
                    typed.space_before_odd_run = runs[index].start - (runs[index - 1].start + runs[index - 1].length);
                if (index + 1 < run_count)
                    typed.space_after_odd_run = runs[index + 1].start - (runs[index].start + runs[index].length);
            }
            last_odd_run = index;
        }
        std::memcpy(typed.middle + typed.middle_length, line + start, run_length);
        typed.middle_length += run_length;
    }
    typed.has_odd_run = odd_runs == 1;
    typed.has_split_group = typed.has_split_group && odd_runs == 2 && typed.middle_length == LETTER_COUNT - 1;
    return true;
}

bool typed_line_checks(const typed_line &typed, std::uint32_t number, char *letters)
{
    std::uint32_t checksum = 0;
    if (typed.middle_length != LETTER_COUNT || !all_code_letters(typed.middle, LETTER_COUNT) ||
        !letters_searchable(typed, number, &checksum) || !letters_check(number, typed.middle, checksum))
        return false;
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    return true;
}

void find_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    list.count = 0;
    if (number_reads_as(typed, number)) {
        // The sum of the letters as typed, for every class that changes one
        // or two of them: only the change moves it.
        std::uint32_t sum = typed.middle_length == LETTER_COUNT ? letters_sum(number, typed.middle) : 0;
        // The letter classes meet the typed checksum.
        std::uint32_t checksum = 0;
        if (typed_checksum(typed, &checksum)) {
            add_lower_case_repairs(typed, number, checksum, list);
            add_wrong_character_repairs(typed, number, checksum, sum, list);
            add_space_for_letter_repairs(typed, number, checksum, list);
            add_swap_repairs(typed, number, checksum, sum, list);
            if (!add_space_at_group_edge_repair(typed, number, checksum, list))
                add_left_out_or_extra_repairs(typed, number, checksum, list);
            add_group_typed_twice_repairs(typed, number, checksum, list);
        }
        add_checksum_repair(typed, number, sum, list);
    } else {
        add_line_number_repair(typed, number, list);
    }
    // Likeliest first, in the order found among equals; the list is short.
    for (std::size_t index = 1; index < list.count; ++index) {
        std::size_t place = index;
        while (place > 0 && list.items[place - 1].weight < list.items[index].weight)
            --place;
        if (place < index)
            std::rotate(list.items + place, list.items + index, list.items + index + 1);
    }
}

bool repair_is_certain(const repair_list &list)
{
    return list.count == 1 && list.items[0].pinned;
}

bool repair_is_safe(const repair_list &list)
{
    // bench/typing-sessions measures every kind of fix against the lines
    // that check as typed: only these were wrong about as often, by slips
    // that cancel in the checksum; every other kind four times as often
    // or more.
    if (!repair_is_certain(list))
        return false;
    repair_kind kind = list.items[0].kind;
    return kind == repair_kind::lower_case || kind == repair_kind::line_number ||
           kind == repair_kind::group_typed_twice;
}

std::size_t write_repair_text(const repair &found, char *text)
{
    change_text out{text, 0};
    text[0] = '\0';
    switch (found.kind) {
    case repair_kind::lower_case:
        if (found.group == 0) {
            append_changed_groups(out, found);
            break;
        }
        [[fallthrough]];
    case repair_kind::no_code_letter:
    case repair_kind::code_letter:
    case repair_kind::space_for_letter:
        append(out, "group ");
        append_number(out, found.group);
        append(out, " letter ");
        append_number(out, found.place);
        append(out, " ");
        append_quoted(out, found.typed, found.typed_length);
        append(out, " -> ");
        append_quoted(out, found.right, found.right_length);
        break;
    case repair_kind::swap:
    case repair_kind::letter_left_out:
    case repair_kind::letter_too_many:
    case repair_kind::group_typed_twice:
        append_group_change(out, found.group, found.typed, found.typed_length, found.right, found.right_length);
        break;
    case repair_kind::line_number:
        append_field_change(out, "line number ", found);
        if (found.lower_case)
            append(out, ", letters in lower case");
        break;
    case repair_kind::checksum_digit:
    case repair_kind::checksum_left_out:
    case repair_kind::checksum_too_many:
    case repair_kind::checksum_swap:
        append_field_change(out, "checksum ", found);
        break;
    }
    return out.length;
}

no_repair_reason why_no_repair(const typed_line &typed, std::uint32_t number)
{
    if (typed.number_length == 0)
        return no_repair_reason::no_line_number;
    if (typed.checksum_length == 0)
        return no_repair_reason::no_checksum;
    if (typed.middle_length == 0)
        return no_repair_reason::no_letters;
    if (typed.middle_length < LETTER_COUNT - 1)
        return no_repair_reason::letters_missing;
    if (typed.middle_length > LETTER_COUNT + 1)
        return no_repair_reason::letters_too_many;
    if (typed.middle_length != LETTER_COUNT && !typed.has_odd_run && !typed.has_split_group)
        return no_repair_reason::uneven_groups;
    if (number_reads_as(typed, number) && count_foreign_characters(typed) > 1)
        return no_repair_reason::no_code_letters;
    return no_repair_reason::more_than_one_error;
}

std::size_t write_no_repair_text(no_repair_reason reason, std::size_t letter_count, char *text)
{
    // In the order of no_repair_reason; the counts are said below.
    constexpr const char *WORDS[] = {
        "no line number",
        "no checksum",
        "no letters",
        nullptr,
        nullptr,
        "groups of uneven length",
        "several characters that are no code letters",
        "more than one error",
        "checks as an earlier line",
    };
    change_text out{text, 0};
    text[0] = '\0';
    if (const char *words = WORDS[static_cast<std::size_t>(reason)]; words != nullptr) {
        append(out, words);
    } else if (letter_count % GROUP_LENGTH == 0 &&
               letter_count / GROUP_LENGTH < sizeof GROUP_COUNT_WORDS / sizeof GROUP_COUNT_WORDS[0]) {
        // Whole groups are said as groups, other counts as letters.
        append(out, GROUP_COUNT_WORDS[letter_count / GROUP_LENGTH]);
        append(out, letter_count == GROUP_LENGTH ? " group" : " groups");
    } else {
        append_number(out, letter_count);
        append(out, " letters");
    }
    return out.length;
}

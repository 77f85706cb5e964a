/*
 * Splits a typed line into number, letters and checksum, and searches for the single errors that
 * would explain why it does not check. read_typed_line fills a typed_line first; typed_line_checks
 * and the repair searches work from that alone. Each search builds candidate letters, a number or
 * a checksum, tests them through line_checksum and hands what passes to add_repair, which drops
 * duplicates. find_repairs runs the searches that fit the number field and puts the likely repairs
 * first. The typed_line keeps pointers into the caller's line, so that text must outlive it.
 */
#include "repair.h"

#include "format.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Each pair is a character OCR may read for a digit and that digit.
constexpr char DIGIT_LOOKALIKES[] = "O0o0Q0D0I1l1|1!1Z2z2S5s5G6b6B8q9g9";
// Characters that OCR confuses, two by two, in either direction.
constexpr char OCR_CONFUSIONS[] = "0DODQD8B3B1IlI|I!I5D6GCGUVVYMNEF0O0Q1l5S2Z385617686B";
// The index of a row and the place in its string serve as key coordinates, so the order of rows
// and of characters carries meaning.
constexpr const char *KEY_ROWS[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::size_t NUMBER_TEXT_MAX = 20;

// The range from tab to carriage return also takes in line feed, vertical tab and form feed,
// whatever the locale.
bool is_field_space(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool is_digit(char character)
{
    return character >= '0' && character <= '9';
}

char upper_case(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

// The digit OCR may have read as character, or 0 when there is none.
char lookalike_digit(char character)
{
    // The pairs are walked two characters at a time, so the string must keep an even length for
    // the end test to meet its terminator. The result '0' is a character and not zero, so it stays
    // distinct from the 0 that means no digit.
    for (std::size_t index = 0; DIGIT_LOOKALIKES[index] != '\0'; index += 2) {
        if (DIGIT_LOOKALIKES[index] == character)
            return DIGIT_LOOKALIKES[index + 1];
    }
    return 0;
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
    // Look-alikes must be the minority: "1O5" has two digits and one look-alike and passes, while
    // "1O" has one of each and is not taken as a number. A lone sign has no digits and fails too.
    return digits > 0 && lookalikes < digits;
}

// Finds character's key on a QWERTY keyboard; false when it has none.
bool key_place(char character, int *row, int *column)
{
    character = upper_case(character);
    // A zero byte must be kept out, because strchr would find the terminator of the first row and
    // report a column past its last key.
    for (int index = 0; index < 4 && character != '\0'; ++index) {
        if (const char *key = std::strchr(KEY_ROWS[index], character); key != nullptr) {
            *row = index;
            *column = static_cast<int>(key - KEY_ROWS[index]);
            return true;
        }
    }
    return false;
}

// Compares key coordinates, so case does not matter. A key is no neighbour of itself, and a
// character without a key has no neighbours.
bool keyboard_neighbours(char first, char second)
{
    int first_row = 0;
    int first_column = 0;
    int second_row = 0;
    int second_column = 0;
    if (!key_place(first, &first_row, &first_column) || !key_place(second, &second_row, &second_column))
        return false;
    if (first_row == second_row)
        return first_column - second_column == 1 || second_column - first_column == 1;
    // Puts the upper row first; the columns must be swapped along with the rows, since the test
    // below is not symmetric. For E (row 1, column 2) it accepts D (row 2, column 2) and S (row 2,
    // column 1).
    if (first_row > second_row) {
        std::swap(first_row, second_row);
        std::swap(first_column, second_column);
    }
    // Each row stands half a key right of the one above it.
    return second_row == first_row + 1 && (second_column == first_column || second_column == first_column - 1);
}

// Tries each pair both ways round, so a confusion needs to be listed only once. Case counts here:
// the entries with a small l do not cover a capital L.
bool ocr_confusable(char first, char second)
{
    for (std::size_t index = 0; OCR_CONFUSIONS[index] != '\0'; index += 2) {
        char one = OCR_CONFUSIONS[index];
        char other = OCR_CONFUSIONS[index + 1];
        if ((first == one && second == other) || (first == other && second == one))
            return true;
    }
    return false;
}

// A typed character that is likely to stand for right: a neighbouring key,
// an OCR confusion, or the right letter in lower case.
bool likely_change(char typed, char right)
{
    // The two characters must already be known to differ, because equal ones would pass the first
    // test. Both callers make sure of that before they ask.
    return upper_case(typed) == right || keyboard_neighbours(typed, right) || ocr_confusable(typed, right);
}

// Report text, cut at its room.
struct change_text {
    // Must point to CHANGE_TEXT_MAX bytes, the room that append reckons with whatever the real
    // size of the buffer.
    char *data;
    std::size_t length;
};

// Keeps length at CHANGE_TEXT_MAX - 1 or less, which leaves a byte for the terminator and keeps
// the subtraction from wrapping. Text that does not fit is cut without notice, and later calls
// then add nothing.
void append(change_text &text, const char *part, std::size_t length)
{
    length = std::min(length, CHANGE_TEXT_MAX - 1 - text.length);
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
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room. It writes no
    // terminator, hence the length taken from its end pointer.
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
            // Splits the byte into its two hex digits: a tab, 0x09, becomes \x09.
            const char escape[] = {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
            append(text, escape, 4);
        } else {
            append(text, typed + index, 1);
        }
    }
    append(text, "\"");
}

void append_group_change(change_text &text, std::size_t group, const char *typed, std::size_t typed_length,
                         const char *right)
{
    append(text, "group ");
    append_number(text, group + 1);
    append(text, " ");
    append_quoted(text, typed, typed_length);
    append(text, " -> ");
    append_quoted(text, right, GROUP_LENGTH);
}

void append_letter_change(change_text &text, std::size_t place, char typed, char right)
{
    append(text, "group ");
    // Groups and letters count from zero in the code and from one in the report. With groups of
    // four, place 5 would be group 2 letter 2.
    append_number(text, place / GROUP_LENGTH + 1);
    append(text, " letter ");
    append_number(text, place % GROUP_LENGTH + 1);
    append(text, " ");
    append_quoted(text, &typed, 1);
    append(text, " -> ");
    append_quoted(text, &right, 1);
}

bool all_code_letters(const char *letters, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        if (!is_code_letter(letters[index]))
            return false;
    }
    return true;
}

// The checksum is computed over the number as well as the group text, so letters can only be
// judged together with the number they are supposed to stand under.
bool letters_check(std::uint32_t number, const char *letters, std::uint32_t checksum)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    return line_checksum(number, group_text) == checksum;
}

// Takes the field strictly: one that holds look-alike characters does not read as its number here,
// which sends the line to add_line_number_repair.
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

// Different searches can reach the same line, for instance when either of two equal letters is
// dropped as the extra one. The first entry stays with its text and its likely flag, so the order
// of the searches decides what is reported. Without this test one repair found twice would look
// like two possible ones.
void add_repair(repair_list &list, std::uint32_t number, const char *letters, bool likely, const change_text &text)
{
    for (std::size_t index = 0; index < list.count; ++index) {
        const repair &known = list.items[index];
        if (known.number == number && std::memcmp(known.letters, letters, LETTER_COUNT) == 0)
            return;
    }
    // A full list ignores further repairs, so a count of MAX_REPAIRS means at least that many.
    if (list.count == MAX_REPAIRS)
        return;
    repair &added = list.items[list.count++];
    added.number = number;
    std::memcpy(added.letters, letters, LETTER_COUNT);
    added.likely = likely;
    std::memcpy(added.change, text.data, text.length + 1);
}

// True when typed is right with one character wrong, left out, one too
// many, or two neighbours swapped; sets *likely for a wrong character that
// is a neighbouring key or an OCR confusion.
bool one_edit_apart(const char *typed, std::size_t typed_length, const char *right, std::size_t right_length,
                    bool *likely)
{
    *likely = false;
    // Skips the part both texts share; the single error must then stand at prefix, and the rest
    // has to agree once it is stepped over.
    std::size_t prefix = 0;
    std::size_t shorter = std::min(typed_length, right_length);
    while (prefix < shorter && typed[prefix] == right[prefix])
        ++prefix;
    if (typed_length == right_length) {
        // Equal texts are no edits apart, not one. The return also keeps the reads at prefix below
        // inside the text.
        if (prefix == typed_length)
            return false;
        if (std::memcmp(typed + prefix + 1, right + prefix + 1, typed_length - prefix - 1) == 0) {
            *likely = likely_change(typed[prefix], right[prefix]);
            return true;
        }
        // Two neighbours swapped: typed 1324 against 1234 has prefix 1, the pair 32 mirrors 23,
        // and the remaining 4 agrees.
        return prefix + 1 < typed_length && typed[prefix] == right[prefix + 1] && typed[prefix + 1] == right[prefix] &&
               std::memcmp(typed + prefix + 2, right + prefix + 2, typed_length - prefix - 2) == 0;
    }
    // One character left out: typed 134 against 1234 has prefix 1, and 34 matches what follows the
    // 2 in right. When the last character is missing, nothing remains to compare and the test
    // holds.
    if (typed_length + 1 == right_length)
        return std::memcmp(typed + prefix, right + prefix + 1, typed_length - prefix) == 0;
    // One character too many: typed 12234 against 1234 has prefix 2, and 34 is left on both sides
    // after the second 2 is stepped over.
    if (typed_length == right_length + 1)
        return std::memcmp(typed + prefix + 1, right + prefix, right_length - prefix) == 0;
    return false;
}

} // namespace

// Accepts the field only when an optional sign and digits fill it entirely. On false *value may
// still have been written, so callers must look at the result first. parse_decimal is given no
// length, so the text needs a readable character after the field that ends the number.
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

// Reads "1O5l" as 1051 by putting the digits into a terminated copy. A sign has no look-alike
// digit and makes it fail, as do an empty field and one longer than NUMBER_TEXT_MAX.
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
    // Each group moves right by one place for every group before it, to make room for the spaces:
    // group 2 starts at 2 * (GROUP_LENGTH + 1). The caller provides GROUP_TEXT_LENGTH + 1 bytes.
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        std::memcpy(group_text + group * (GROUP_LENGTH + 1), letters + group * GROUP_LENGTH, GROUP_LENGTH);
        group_text[group * (GROUP_LENGTH + 1) + GROUP_LENGTH] = ' ';
    }
    group_text[GROUP_TEXT_LENGTH] = '\0';
}

// Finds the number from the left and the checksum from the right, and takes what lies between as
// letters, so missing or extra spaces do not upset it. Returns false for a blank line. Nothing is
// judged here: the fields may be empty or hold wrong characters, and the searches check what they
// need.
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
    // Two runs need a space between them, so a line of LINE_BUFFER_SIZE - 1 characters cannot hold
    // more runs than this.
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
    // Characters of the first run that belong to the number, when the letters follow it without a
    // space.
    std::size_t first_offset = 0;
    typed.number = line + runs[0].start;
    if (looks_like_number(typed.number, runs[0].length)) {
        typed.number_length = runs[0].length;
        first_run = 1;
    } else {
        // For a run such as "12ABCD" the number is the 12 and the rest is left as letters. A plus
        // sign with no digit after it does not count, so the length is then 0.
        std::size_t digits = typed.number[0] == '+' ? 1 : 0;
        while (digits < runs[0].length && is_digit(typed.number[digits]))
            ++digits;
        typed.number_length = digits > 0 && is_digit(typed.number[digits - 1]) ? digits : 0;
        first_offset = typed.number_length;
    }

    // The checksum field: the whole last run, or the digits it ends with.
    std::size_t end_run = run_count;
    // Characters at the end of the last run that belong to the checksum; it stays 0 when the
    // checksum has a run of its own, since end_run then leaves that run out.
    std::size_t last_cut = 0;
    if (run_count > first_run) {
        const run &last = runs[run_count - 1];
        const char *text = line + last.start;
        // A single run may hold the number too: the checksum begins after it.
        std::size_t floor = run_count == 1 ? first_offset : 0;
        // In a single run, a number already found at its start rules out taking the whole run as
        // the checksum. For "12ABCD345" floor is 2, the digits are followed back from the end, and
        // 345 becomes the checksum with last_cut 3.
        if (floor == 0 && looks_like_number(text, last.length)) {
            typed.checksum = text;
            typed.checksum_length = last.length;
            end_run = run_count - 1;
        } else {
            std::size_t start = last.length;
            while (start > floor && is_digit(text[start - 1]))
                --start;
            // A sign belongs to the checksum only when digits follow it and it stands after the
            // number.
            if (start < last.length && start > floor && (text[start - 1] == '+' || text[start - 1] == '-'))
                --start;
            typed.checksum = text + start;
            typed.checksum_length = last.length - start;
            last_cut = typed.checksum_length;
        }
    }

    // The group text between them, white space taken out.
    std::size_t odd_runs = 0;
    // An odd run is one whose length is not a whole number of groups. Where such runs stand tells
    // the searches where a character was lost or added.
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
        // Happens when number and checksum use up the run, as in "12+34". The two cuts cannot
        // overlap, because the checksum was not allowed to start before first_offset.
        if (run_length == 0)
            continue;
        if (run_length % GROUP_LENGTH != 0) {
            if (++odd_runs == 2) {
                // Two odd runs side by side that together lack one letter look like a group with a
                // space typed in place of a letter. With groups of four, AB and D leave remainders
                // 2 and 1, which add up to 3.
                typed.has_split_group =
                    last_odd_run + 1 == index &&
                    typed.odd_run_length % GROUP_LENGTH + run_length % GROUP_LENGTH == GROUP_LENGTH - 1;
                // The letters so far end where the space stood, so this is the place of the lost
                // letter in the full line.
                typed.split_place = typed.middle_length;
            } else {
                // All runs before the first odd one are whole groups, so it starts at a group
                // boundary, which add_left_out_or_extra_repairs relies on.
                typed.odd_run_start = typed.middle_length;
                typed.odd_run_length = run_length;
            }
            last_odd_run = index;
        }
        std::memcpy(typed.middle + typed.middle_length, line + start, run_length);
        typed.middle_length += run_length;
    }
    // Only the count over the whole line decides. A third odd run overwrites the start and length
    // kept above, but then neither flag is set and those values are not used.
    typed.has_odd_run = odd_runs == 1;
    typed.has_split_group = typed.has_split_group && odd_runs == 2 && typed.middle_length == LETTER_COUNT - 1;
    return true;
}

// Accepts the line exactly as typed, with no repair. letters is written only on success. The
// length is tested first because all_code_letters reads LETTER_COUNT characters.
bool typed_line_checks(const typed_line &typed, std::uint32_t number, char *letters)
{
    std::uint32_t checksum = 0;
    if (typed.middle_length != LETTER_COUNT || !all_code_letters(typed.middle, LETTER_COUNT) ||
        !letters_searchable(typed, number, &checksum) || !letters_check(number, typed.middle, checksum))
        return false;
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    return true;
}

// Treats wrong case as one slip however many letters it touches. Every character that is no code
// letter must become one in upper case; a single one that does not ends the search. A line with
// nothing to change is left to the other searches.
void add_lower_case_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    if (typed.middle_length != LETTER_COUNT || !letters_searchable(typed, number, &checksum))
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
    char buffer[CHANGE_TEXT_MAX] = "";
    change_text text{buffer, 0};
    if (changed == 1) {
        append_letter_change(text, last_place, typed.middle[last_place], letters[last_place]);
    } else {
        // Several changed letters are reported by group, leaving out the groups that stayed the
        // same, to keep the text short.
        for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
            const char *group_typed = typed.middle + group * GROUP_LENGTH;
            const char *group_right = letters + group * GROUP_LENGTH;
            if (std::memcmp(group_typed, group_right, GROUP_LENGTH) == 0)
                continue;
            if (text.length > 0)
                append(text, ", ");
            append_group_change(text, group, group_typed, GROUP_LENGTH, group_right);
        }
    }
    add_repair(list, number, letters, true, text);
}

// Tries every other code letter at each place, 15 per place, and keeps those that match the
// checksum. One foreign character narrows this to 16 trials at its place; two or more cannot be
// explained by a single wrong character.
void add_wrong_character_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    if (typed.middle_length != LETTER_COUNT || !letters_searchable(typed, number, &checksum))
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
        for (std::size_t value = 0; value < 16; ++value) {
            char right = code_alphabet[value];
            if (right == typed.middle[place])
                continue;
            letters[place] = right;
            if (letters_check(number, letters, checksum)) {
                char buffer[CHANGE_TEXT_MAX] = "";
                change_text text{buffer, 0};
                append_letter_change(text, place, typed.middle[place], right);
                add_repair(list, number, letters, likely_change(typed.middle[place], right), text);
            }
        }
        // Puts the typed character back, so that each trial differs from the typed line in one
        // place only.
        letters[place] = typed.middle[place];
    }
}

// Opens a gap at split_place and tries the 16 code letters in it: AB and D become AB?D. The
// letters around the gap have not been checked yet, hence all_code_letters on every trial.
void add_space_for_letter_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    if (!typed.has_split_group || !letters_searchable(typed, number, &checksum))
        return;
    char letters[LETTER_COUNT];
    std::size_t place = typed.split_place;
    std::memcpy(letters, typed.middle, place);
    std::memcpy(letters + place + 1, typed.middle + place, LETTER_COUNT - 1 - place);
    for (std::size_t value = 0; value < 16; ++value) {
        letters[place] = code_alphabet[value];
        if (!all_code_letters(letters, LETTER_COUNT) || !letters_check(number, letters, checksum))
            continue;
        char buffer[CHANGE_TEXT_MAX] = "";
        change_text text{buffer, 0};
        append_letter_change(text, place, ' ', letters[place]);
        add_repair(list, number, letters, false, text);
    }
}

void add_swap_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    if (typed.middle_length != LETTER_COUNT || !all_code_letters(typed.middle, LETTER_COUNT) ||
        !letters_searchable(typed, number, &checksum))
        return;
    char letters[LETTER_COUNT];
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    for (std::size_t place = 0; place + 1 < LETTER_COUNT; ++place) {
        // Swaps are tried within a group only, so the last letter of a group is not paired with
        // the first of the next. Swapping equal letters would give the typed line again.
        if (place % GROUP_LENGTH == GROUP_LENGTH - 1 || letters[place] == letters[place + 1])
            continue;
        std::swap(letters[place], letters[place + 1]);
        if (letters_check(number, letters, checksum)) {
            std::size_t group = place / GROUP_LENGTH;
            char buffer[CHANGE_TEXT_MAX] = "";
            change_text text{buffer, 0};
            append_group_change(text, group, typed.middle + group * GROUP_LENGTH, GROUP_LENGTH,
                                letters + group * GROUP_LENGTH);
            add_repair(list, number, letters, false, text);
        }
        // Undoes the swap, so that the next trial starts from the typed letters.
        std::swap(letters[place], letters[place + 1]);
    }
}

void add_left_out_or_extra_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    bool left_out = typed.middle_length == LETTER_COUNT - 1;
    bool extra = typed.middle_length == LETTER_COUNT + 1;
    if ((!left_out && !extra) || !typed.has_odd_run || !letters_searchable(typed, number, &checksum))
        return;
    // The odd run stands at a group start; any of its groups may be the odd one.
    std::size_t typed_length = left_out ? GROUP_LENGTH - 1 : GROUP_LENGTH + 1;
    // Counts the groups that fit in the odd run if one of them has the wrong length. With groups
    // of four, a run of 7 with a letter left out gives (7 + 4 - 3) / 4 = 2, and a run of 9 with
    // one too many gives (9 + 4 - 5) / 4 = 2. Adding before subtracting keeps the unsigned value
    // from wrapping.
    std::size_t groups = (typed.odd_run_length + GROUP_LENGTH - typed_length) / GROUP_LENGTH;
    for (std::size_t index = 0; index < groups; ++index) {
        std::size_t start = typed.odd_run_start + index * GROUP_LENGTH;
        std::size_t group = start / GROUP_LENGTH;
        const char *group_typed = typed.middle + start;
        char letters[LETTER_COUNT];
        std::memcpy(letters, typed.middle, start);
        // The groups after the odd one move by one place, back to where they belong; only the
        // GROUP_LENGTH letters at start are left for the trials to fill.
        std::memcpy(letters + start + GROUP_LENGTH, group_typed + typed_length,
                    typed.middle_length - start - typed_length);
        std::size_t places = left_out ? GROUP_LENGTH : GROUP_LENGTH + 1;
        for (std::size_t place = 0; place < places; ++place) {
            // A left-out letter needs 16 trials at each place, an extra one only its removal, so
            // the loop then runs once.
            for (std::size_t value = 0; value < (left_out ? 16u : 1u); ++value) {
                char *right = letters + start;
                if (left_out) {
                    std::memcpy(right, group_typed, place);
                    right[place] = code_alphabet[value];
                    std::memcpy(right + place + 1, group_typed + place, GROUP_LENGTH - 1 - place);
                } else {
                    std::memcpy(right, group_typed, place);
                    std::memcpy(right + place, group_typed + place + 1, GROUP_LENGTH - place);
                }
                if (!all_code_letters(letters, LETTER_COUNT) || !letters_check(number, letters, checksum))
                    continue;
                char buffer[CHANGE_TEXT_MAX] = "";
                change_text text{buffer, 0};
                append_group_change(text, group, group_typed, typed_length, right);
                add_repair(list, number, letters, false, text);
            }
        }
    }
}

// Requires letters that match the typed checksum under the expected number, so the number is the
// only thing wrong. The typed field goes into the report without quotes, since read_typed_line
// lets only digits, signs and look-alikes into it.
void add_line_number_repair(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    std::uint32_t checksum = 0;
    if (number_reads_as(typed, number) || typed.number_length > NUMBER_TEXT_MAX ||
        typed.middle_length != LETTER_COUNT || !all_code_letters(typed.middle, LETTER_COUNT) ||
        !typed_checksum(typed, &checksum) || !letters_check(number, typed.middle, checksum))
        return;
    char buffer[CHANGE_TEXT_MAX] = "";
    change_text text{buffer, 0};
    append(text, "line number ");
    if (typed.number_length == 0)
        append(text, "none");
    else
        append(text, typed.number, typed.number_length);
    append(text, " -> ");
    append_number(text, number);
    add_repair(list, number, typed.middle, false, text);
}

void add_checksum_repair(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    if (!number_reads_as(typed, number) || typed.middle_length != LETTER_COUNT ||
        !all_code_letters(typed.middle, LETTER_COUNT) || typed.checksum_length == 0 ||
        typed.checksum_length > NUMBER_TEXT_MAX)
        return;
    std::uint32_t checksum = 0;
    // With a matching checksum there is nothing to repair.
    if (typed_checksum(typed, &checksum) && letters_check(number, typed.middle, checksum))
        return;
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(typed.middle, group_text);
    char right[16];
    auto result = std::to_chars(right, right + sizeof right, line_checksum(number, group_text));
    auto right_length = static_cast<std::size_t>(result.ptr - right);
    const char *digits = typed.checksum;
    std::size_t digits_length = typed.checksum_length;
    // A plus sign is not counted as an error, since the computed digits carry none.
    if (digits[0] == '+') {
        ++digits;
        --digits_length;
    }
    bool likely = false;
    // Any letters have some checksum, so the computed one proves nothing by itself. Only when the
    // typed field is a single slip away from it are the letters taken as right.
    if (!one_edit_apart(digits, digits_length, right, right_length, &likely))
        return;
    char buffer[CHANGE_TEXT_MAX] = "";
    change_text text{buffer, 0};
    append(text, "checksum ");
    append(text, typed.checksum, typed.checksum_length);
    append(text, " -> ");
    append(text, right, right_length);
    add_repair(list, number, typed.middle, likely, text);
}

// Starts the list afresh on each call. The number field decides the branch: the first six searches
// need it right and the last needs it wrong, as a wrong number together with another error would
// be two errors. Lower case goes before wrong characters, so that a single lower-case letter found
// by both is kept as the first one describes it.
void find_repairs(const typed_line &typed, std::uint32_t number, repair_list &list)
{
    list.count = 0;
    if (number_reads_as(typed, number)) {
        add_lower_case_repairs(typed, number, list);
        add_wrong_character_repairs(typed, number, list);
        add_space_for_letter_repairs(typed, number, list);
        add_swap_repairs(typed, number, list);
        add_left_out_or_extra_repairs(typed, number, list);
        add_checksum_repair(typed, number, list);
    } else {
        add_line_number_repair(typed, number, list);
    }
    // Being stable, the sort keeps the order of the searches among repairs that are equally
    // likely.
    std::stable_sort(list.items, list.items + list.count,
                     [](const repair &first, const repair &second) { return first.likely && !second.likely; });
}

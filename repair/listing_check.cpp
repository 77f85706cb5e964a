#include "listing_check.h"

#include "checker.h"
#include "format.h"
#include "page_header.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// The most repairs of one line kept when two errors are searched.
constexpr std::size_t TWO_ERROR_REPAIRS_MAX = 4096;
// The most combinations put in the table of the first half of the lines,
// and tried against it from the second half.
constexpr std::uint64_t TABLE_COMBINATIONS_MAX = std::uint64_t{1} << 20;
constexpr std::uint64_t TRIED_COMBINATIONS_MAX = std::uint64_t{1} << 26;
constexpr std::size_t HAND_LIST_MAX = 2048;

void write_typed_line_end(std::uint64_t typed_number)
{
    write_text(" (typed line ");
    write_number(typed_number);
    write_text(")\n");
}

void write_check(std::uint64_t check)
{
    char text[CHECK_TEXT_LENGTH];
    write_check_text(check, text);
    write_output(text, CHECK_TEXT_LENGTH);
}

void letters_to_bytes(const char *letters, unsigned char *bytes)
{
    for (std::size_t index = 0; index < LINE_BYTE_COUNT; ++index)
        bytes[index] =
            static_cast<unsigned char>(letter_value(letters[2 * index]) << 4 | letter_value(letters[2 * index + 1]));
}

void bytes_to_letters(const unsigned char *bytes, char *letters)
{
    for (std::size_t index = 0; index < LINE_BYTE_COUNT; ++index) {
        letters[2 * index] = code_alphabet[bytes[index] >> 4];
        letters[2 * index + 1] = code_alphabet[bytes[index] & 15];
    }
}

// The register after one more line of the listing.
void add_line(listing_check &state, const unsigned char *bytes)
{
    state.crc_register = crc64_update(state.crc_register, bytes, LINE_BYTE_COUNT);
    ++state.line_count;
}

// Where the line at line_index stands: a new entry of the places only
// where they do not follow from the last one.
void keep_place(listing_check &state, std::uint64_t line_index, std::uint64_t fixed_index, std::uint64_t typed_number)
{
    if (!state.kept_places.empty()) {
        line_places &last = state.kept_places.back();
        if (last.line_index == line_index) {
            last.fixed_index = fixed_index;
            last.typed_number = typed_number;
            return;
        }
        std::uint64_t after = line_index - last.line_index;
        if (last.fixed_index + after == fixed_index && last.typed_number + after == typed_number)
            return;
    }
    state.kept_places.push_back({line_index, fixed_index, typed_number});
}

void keep_line(listing_check &state, const unsigned char *bytes, std::uint64_t fixed_index, std::uint64_t typed_number)
{
    // Without a check known from the start there is nothing to search for.
    if (!state.known)
        state.kept_all = false;
    if (!state.kept_all)
        return;
    if (state.kept.size() == LISTING_LINES_KEPT_MAX || state.kept_places.size() == LISTING_LINES_KEPT_MAX) {
        state.kept_all = false;
        state.kept = {};
        state.kept_places = {};
        return;
    }
    keep_place(state, state.kept.size(), fixed_index, typed_number);
    std::memcpy(state.kept.emplace_back().data(), bytes, LINE_BYTE_COUNT);
}

line_places place_of(const listing_check &state, std::uint64_t line_index)
{
    auto entry =
        std::upper_bound(state.kept_places.begin(), state.kept_places.end(), line_index,
                         [](std::uint64_t index, const line_places &places) { return index < places.line_index; });
    const line_places &from = *(entry - 1);
    std::uint64_t after = line_index - from.line_index;
    return {line_index, from.fixed_index + after, from.typed_number + after};
}

std::uint64_t listing_lines(const listing_check &state)
{
    return state.length_known ? (state.byte_count + LINE_BYTE_COUNT - 1) / LINE_BYTE_COUNT : state.line_count;
}

// One line's choices: the letters of each and its effect on the register
// at the end of the listing.
struct choices {
    std::size_t open_index = 0;
    std::vector<std::array<char, LETTER_COUNT>> letters;
    std::vector<std::uint64_t> effects;
    std::vector<bool> two_errors;
    // How unlikely each is: 0 for a fix or a single repair, more for each
    // further error; the likelier choices are tried first.
    std::vector<std::uint8_t> ranks;
};

// The ranks a choice can have.
constexpr std::uint8_t RANK_BASE = 1;              // the line number from its place, and one error
constexpr std::uint8_t RANK_EDITED = 3;            // one more error of any kind
constexpr std::uint8_t RANK_MAX = RANK_EDITED + 4; // and three confusions with a misread checksum

// The map from a line's bytes to their effect on the final register: the
// bytes through a register started at 0, then past the lines behind it.
struct line_effect {
    std::uint64_t columns[64];
};

line_effect effect_of_place(std::uint64_t lines_behind)
{
    line_effect effect{};
    for (int bit = 0; bit < 64; ++bit)
        effect.columns[bit] = crc64_zeros(std::uint64_t{1} << bit, lines_behind * LINE_BYTE_COUNT);
    return effect;
}

std::uint64_t effect_of(const line_effect &effect, const char *letters)
{
    unsigned char bytes[LINE_BYTE_COUNT];
    letters_to_bytes(letters, bytes);
    std::uint64_t value = crc64_update(0, bytes, LINE_BYTE_COUNT);
    std::uint64_t result = 0;
    for (int bit = 0; value != 0; ++bit, value >>= 1)
        if ((value & 1) != 0)
            result ^= effect.columns[bit];
    return result;
}

bool has_letters(const choices &line, const char *letters)
{
    for (const auto &known : line.letters)
        if (std::memcmp(known.data(), letters, LETTER_COUNT) == 0)
            return true;
    return false;
}

void add_choice(choices &line, const line_effect &effect, const char *letters, bool two_errors, std::uint8_t rank)
{
    if (has_letters(line, letters))
        return;
    std::array<char, LETTER_COUNT> copy{};
    std::memcpy(copy.data(), letters, LETTER_COUNT);
    line.letters.push_back(copy);
    line.effects.push_back(effect_of(effect, letters));
    line.two_errors.push_back(two_errors);
    line.ranks.push_back(rank);
}

// The single-error repairs of an open line, as judge_line found them.
void add_single_repairs(choices &line, const open_line &open, const line_effect &effect)
{
    static typed_line typed;
    static repair_list repairs;
    if (!read_typed_line(open.typed, open.typed_length, typed))
        return;
    find_repairs(typed, open.number, repairs);
    for (std::size_t index = 0; index < repairs.count; ++index)
        add_choice(line, effect, repairs.items[index].letters, false, 0);
}

// A first field that reads as no number but stands where the number does:
// digits with a letter OCR put for one ("M126" for 4126), when the groups
// without it leave room for no more than 24 letters and a checksum follows.
// Its place in line goes to *start and *end; both are 0 when there is none.
void find_misread_number_field(const char *line, std::size_t length, const typed_line &typed, std::size_t *start,
                               std::size_t *end)
{
    *start = 0;
    *end = 0;
    std::size_t first = 0;
    while (first < length && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    std::size_t last = first;
    std::size_t digits = 0;
    while (last < length && line[last] != ' ' && line[last] != '\t') {
        digits += line[last] >= '0' && line[last] <= '9' ? 1 : 0;
        ++last;
    }
    std::size_t field = last - first;
    if (digits < 2 || 2 * digits <= field || typed.checksum_length == 0 || typed.middle_length < field ||
        typed.middle_length - field > LETTER_COUNT + 1)
        return;
    *start = first;
    *end = last;
}

// The typed line with the number field made the expected number (put in
// when there was none): a line's number follows from its place, so a wrong
// one costs the check nothing. Returns the length of base, 0 when too long.
std::size_t with_expected_number(const open_line &open, const typed_line &typed, char *base)
{
    std::size_t length = std::min(open.typed_length, LINE_BUFFER_SIZE - 1);
    if (length > 0 && open.typed[length - 1] == '\n')
        --length;
    char number[16];
    auto number_length =
        static_cast<std::size_t>(std::to_chars(number, number + sizeof number, open.number).ptr - number);
    std::size_t start = 0;
    std::size_t rest_start = 0;
    if (typed.number_length > 0) {
        start = static_cast<std::size_t>(typed.number - open.typed);
        rest_start = start + typed.number_length;
    } else {
        find_misread_number_field(open.typed, length, typed, &start, &rest_start);
    }
    std::size_t rest = length - rest_start;
    std::size_t base_length = start + number_length + 1 + rest;
    if (base_length >= LINE_BUFFER_SIZE - 2)
        return 0;
    std::memcpy(base, open.typed, start);
    std::memcpy(base + start, number, number_length);
    base[start + number_length] = ' ';
    std::memcpy(base + start + number_length + 1, open.typed + rest_start, rest);
    base[base_length] = '\0';
    return base_length;
}

// Every line that one more error explains: the typed line with the expected
// number, and each single change to its groups' place (a code letter put
// in, taken out or put for another), searched for the single-error repairs
// that follow from there. Those not already choices of known are added, at
// most TWO_ERROR_REPAIRS_MAX.
void add_two_error_repairs(choices &line, const open_line &open, const line_effect &effect, const choices &known)
{
    static typed_line typed;
    static typed_line edited_typed;
    static repair_list repairs;
    if (!read_typed_line(open.typed, open.typed_length, typed))
        return;
    static char base[LINE_BUFFER_SIZE];
    std::size_t length = with_expected_number(open, typed, base);
    if (length == 0 || !read_typed_line(base, length, typed))
        return;
    auto groups_start = static_cast<std::size_t>(typed.number + typed.number_length - base);
    std::size_t groups_end = typed.checksum_length > 0 ? static_cast<std::size_t>(typed.checksum - base) : length;

    static char edited[LINE_BUFFER_SIZE + 16];
    // The number fields are read up to the character after them, so an
    // edited line ends where it ends, not in what a longer edit left.
    std::uint8_t rank = RANK_BASE;
    auto try_edited = [&](char *text, std::size_t edited_length) {
        text[edited_length] = '\0';
        if (line.letters.size() >= TWO_ERROR_REPAIRS_MAX || !read_typed_line(text, edited_length, edited_typed))
            return;
        find_repairs(edited_typed, open.number, repairs);
        for (std::size_t index = 0; index < repairs.count; ++index)
            if (!has_letters(known, repairs.items[index].letters))
                add_choice(line, effect, repairs.items[index].letters, true, rank);
    };
    try_edited(base, length);
    rank = RANK_EDITED;
    for (std::size_t place = groups_start; place <= groups_end; ++place) {
        for (const char *letter = code_alphabet; *letter != '\0'; ++letter) {
            // Put in before place.
            std::memcpy(edited, base, place);
            edited[place] = *letter;
            std::memcpy(edited + place + 1, base + place, length - place);
            try_edited(edited, length + 1);
            // Put for the character at place.
            if (place < groups_end && base[place] != ' ' && base[place] != *letter) {
                std::memcpy(edited, base, length);
                edited[place] = *letter;
                try_edited(edited, length);
            }
        }
        // Taken out.
        if (place < groups_end && base[place] != ' ') {
            std::memcpy(edited, base, place);
            std::memcpy(edited + place, base + place + 1, length - place - 1);
            try_edited(edited, length - 1);
        }
    }
}

// The letters OCR reads for each character of the groups' place, as
// measured on scans: a digit is never right there.
const char *ocr_alternatives(char character)
{
    switch (character) {
    case 'I':
        return "TJ";
    case 'T':
        return "I";
    case 'J':
        return "IU";
    case 'U':
        return "J";
    case 'Y':
        return "V";
    case 'V':
        return "Y";
    case 'H':
        return "N";
    case 'N':
        return "H";
    case '1':
        return "IT";
    case '8':
        return "B";
    case '0':
        return "DR";
    case '6':
        return "G";
    case '7':
        return "T";
    case '3':
        return "J";
    default:
        return "";
    }
}

// The most characters of a line that OCR confusions change together.
constexpr std::size_t CONFUSIONS_MAX = 3;

// The digits OCR reads for each digit of a checksum, as measured on scans.
const char *ocr_digit_alternatives(char digit)
{
    switch (digit) {
    case '0':
        return "86";
    case '1':
        return "7";
    case '3':
        return "58";
    case '5':
        return "36";
    case '6':
        return "580";
    case '7':
        return "1";
    case '8':
        return "036";
    case '9':
        return "8";
    default:
        return "";
    }
}

// The longest checksum field that misread digits are looked for in.
constexpr std::size_t CHECKSUM_DIGITS_MAX = 12;

void add_checksum_value(const char *digits, std::size_t length, std::vector<std::uint32_t> &values)
{
    std::uint32_t value = 0;
    if (exact_number(digits, length, &value))
        values.push_back(value);
}

// The checksums a field of digits may have been printed as: itself, one or
// two of its digits read for another by OCR, or one digit read that was
// not printed.
std::vector<std::uint32_t> misread_checksums(const char *field, std::size_t length)
{
    std::vector<std::uint32_t> values;
    if (length == 0 || length > CHECKSUM_DIGITS_MAX)
        return values;
    char digits[CHECKSUM_DIGITS_MAX];
    std::memcpy(digits, field, length);
    add_checksum_value(digits, length, values);
    for (std::size_t first = 0; first < length; ++first) {
        char kept_first = digits[first];
        for (const char *one = ocr_digit_alternatives(kept_first); *one != '\0'; ++one) {
            digits[first] = *one;
            add_checksum_value(digits, length, values);
            for (std::size_t second = first + 1; second < length; ++second) {
                char kept_second = digits[second];
                for (const char *two = ocr_digit_alternatives(kept_second); *two != '\0'; ++two) {
                    digits[second] = *two;
                    add_checksum_value(digits, length, values);
                }
                digits[second] = kept_second;
            }
        }
        digits[first] = kept_first;
        char shorter[CHECKSUM_DIGITS_MAX];
        std::memcpy(shorter, digits, first);
        std::memcpy(shorter + first, digits + first + 1, length - first - 1);
        add_checksum_value(shorter, length - 1, values);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Every line that up to CONFUSIONS_MAX confusions of OCR explain: 24
// characters in the groups' place, some of them read for the letters of
// ocr_alternatives, and the typed checksum, or one that OCR may have misread
// as it, right for the letters put back.
void add_confusion_repairs(choices &line, const open_line &open, const line_effect &effect, const choices &known,
                           std::uint8_t rank_from = 0)
{
    static typed_line typed;
    static char base[LINE_BUFFER_SIZE];
    if (!read_typed_line(open.typed, open.typed_length, typed))
        return;
    std::size_t length = with_expected_number(open, typed, base);
    if (length == 0 || !read_typed_line(base, length, typed) || typed.middle_length != LETTER_COUNT)
        return;
    std::vector<std::uint32_t> checksums = misread_checksums(typed.checksum, typed.checksum_length);
    if (checksums.empty())
        return;
    std::uint32_t typed_checksum = 0;
    bool checksum_read = exact_number(typed.checksum, typed.checksum_length, &typed_checksum);
    char letters[LETTER_COUNT];
    std::memcpy(letters, typed.middle, LETTER_COUNT);
    std::size_t places[LETTER_COUNT];
    std::size_t place_count = 0;
    std::size_t must_change = 0;
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        if (*ocr_alternatives(letters[place]) != '\0')
            places[place_count++] = place;
        else if (!is_code_letter(letters[place]))
            return;
        must_change += is_code_letter(letters[place]) ? 0 : 1;
    }
    if (must_change > CONFUSIONS_MAX)
        return;
    // A misread checksum digit counts as one more confusion.
    auto try_letters = [&](std::size_t changed) {
        for (std::size_t place = 0; place < LETTER_COUNT; ++place)
            if (!is_code_letter(letters[place]))
                return;
        char group_text[GROUP_TEXT_LENGTH + 1];
        write_group_text(letters, group_text);
        std::uint32_t sum = line_checksum(open.number, group_text);
        if (std::binary_search(checksums.begin(), checksums.end(), sum) && !has_letters(known, letters) &&
            line.letters.size() < TWO_ERROR_REPAIRS_MAX) {
            std::size_t rank = changed + (checksum_read && sum == typed_checksum ? 0 : 1);
            add_choice(line, effect, letters, true,
                       static_cast<std::uint8_t>(rank_from + std::max<std::size_t>(rank, RANK_BASE)));
        }
    };
    // Each set of up to CONFUSIONS_MAX places, each place with each of its
    // alternatives.
    auto change = [&](auto &self, std::size_t from, std::size_t left) -> void {
        try_letters(CONFUSIONS_MAX - left);
        if (left == 0)
            return;
        for (std::size_t index = from; index < place_count; ++index) {
            std::size_t place = places[index];
            char original = letters[place];
            for (const char *alternative = ocr_alternatives(original); *alternative != '\0'; ++alternative) {
                letters[place] = *alternative;
                self(self, index + 1, left - 1);
            }
            letters[place] = original;
        }
    };
    change(change, 0, CONFUSIONS_MAX);
}

enum class match_count { none, one, several, too_many };

struct search {
    const std::vector<choices> *lines = nullptr;
    // The lines with more than one choice; the others are folded into the
    // target.
    std::vector<std::size_t> varying;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> table; // effect, combination
    std::size_t split = 0;
    std::size_t found = 0;
    std::vector<std::size_t> first_choice;
    std::vector<std::size_t> current;
};

std::size_t choice_count(const search &state, std::size_t position)
{
    return (*state.lines)[state.varying[position]].effects.size();
}

// Walks the combinations of the varying lines at positions [position, to),
// calling visit with the xor of their effects.
template<typename Visit>
void walk(search &state, std::size_t position, std::size_t to, std::uint64_t sum, Visit &visit)
{
    if (position == to) {
        visit(sum);
        return;
    }
    std::size_t line = state.varying[position];
    const choices &options = (*state.lines)[line];
    for (std::size_t option = 0; option < options.effects.size() && state.found < 2; ++option) {
        state.current[line] = option;
        walk(state, position + 1, to, sum ^ options.effects[option], visit);
    }
}

// Counts the ways of taking one choice of each line whose effects xor to
// target (none, one or several), meeting in the middle: a sorted table of
// the first lines' combinations, looked up from each of the rest.
match_count count_matches(const std::vector<choices> &lines, std::uint64_t target, std::vector<std::size_t> &choice)
{
    search state;
    state.lines = &lines;
    state.current.assign(lines.size(), 0);
    double total = 1;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        std::size_t count = lines[line].effects.size();
        if (count == 0)
            return match_count::none;
        if (count == 1)
            target ^= lines[line].effects[0];
        else
            state.varying.push_back(line);
        total *= static_cast<double>(count);
    }
    double first = 1;
    while (state.split < state.varying.size() && first * first < total &&
           first * static_cast<double>(choice_count(state, state.split)) <=
               static_cast<double>(TABLE_COMBINATIONS_MAX)) {
        first *= static_cast<double>(choice_count(state, state.split));
        ++state.split;
    }
    if (total / first > static_cast<double>(TRIED_COMBINATIONS_MAX))
        return match_count::too_many;

    auto fill = [&](std::uint64_t sum) {
        std::uint64_t code = 0;
        for (std::size_t position = state.split; position-- > 0;)
            code = code * choice_count(state, position) + state.current[state.varying[position]];
        state.table.emplace_back(sum, code);
    };
    walk(state, 0, state.split, 0, fill);
    std::sort(state.table.begin(), state.table.end());
    auto look_up = [&](std::uint64_t sum) {
        auto wanted = target ^ sum;
        auto match = std::lower_bound(state.table.begin(), state.table.end(), std::make_pair(wanted, std::uint64_t{0}));
        for (; match != state.table.end() && match->first == wanted && state.found < 2; ++match) {
            if (++state.found == 1) {
                state.first_choice = state.current;
                std::uint64_t code = match->second;
                for (std::size_t position = 0; position < state.split; ++position) {
                    state.first_choice[state.varying[position]] = code % choice_count(state, position);
                    code /= choice_count(state, position);
                }
            }
        }
    };
    walk(state, state.split, state.varying.size(), 0, look_up);
    if (state.found == 0)
        return match_count::none;
    choice = state.first_choice;
    return state.found == 1 ? match_count::one : match_count::several;
}

// The choices of every line up to rank limit, or false when a line has
// none.
bool choices_up_to(const std::vector<choices> &lines, std::uint8_t limit, std::vector<choices> &kept)
{
    kept.assign(lines.size(), choices{});
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const choices &all = lines[line];
        choices &some = kept[line];
        some.open_index = all.open_index;
        for (std::size_t option = 0; option < all.letters.size(); ++option) {
            if (all.ranks[option] > limit)
                continue;
            some.letters.push_back(all.letters[option]);
            some.effects.push_back(all.effects[option]);
            some.two_errors.push_back(all.two_errors[option]);
            some.ranks.push_back(all.ranks[option]);
        }
        if (some.letters.empty())
            return false;
    }
    return true;
}

// count_matches over the likeliest choices first: each line's choices up to
// a rank, the rank raised while nothing matches. A match among fewer
// choices is as sure as among all, since the check leaves a wrong
// combination one chance in 2^64; the choices that matched go to used.
match_count count_likeliest_matches(const std::vector<choices> &lines, std::uint64_t target,
                                    std::vector<std::size_t> &choice, std::vector<choices> &used)
{
    // Past the first round, only a limit that adds choices is tried.
    bool tried = false;
    std::size_t tried_count = 0;
    for (std::uint8_t limit = 0; limit <= RANK_MAX; ++limit) {
        std::vector<choices> kept;
        if (!choices_up_to(lines, limit, kept))
            continue;
        std::size_t count = 0;
        for (const choices &line : kept)
            count += line.letters.size();
        if (tried && count == tried_count)
            continue;
        tried = true;
        tried_count = count;
        match_count found = count_matches(kept, target, choice);
        if (found != match_count::none) {
            used = std::move(kept);
            return found;
        }
    }
    return match_count::none;
}

// What one character read for another costs: OCR's common confusions
// little, any other change more.
constexpr unsigned COST_CONFUSION = 1;
constexpr unsigned COST_EXTRA_OCR_LETTER = 1;
constexpr unsigned COST_LOST = 2;
constexpr unsigned COST_EXTRA = 2;
constexpr unsigned COST_OTHER = 3;

// Digits OCR reads for one another besides ocr_digit_alternatives.
constexpr char DIGIT_CONFUSIONS[] = "4664";
// Letters OCR reads where none was printed.
constexpr char EXTRA_OCR_LETTERS[] = "IU";

bool digits_confused(char read, char printed)
{
    if (std::strchr(ocr_digit_alternatives(read), printed) != nullptr)
        return true;
    for (std::size_t index = 0; DIGIT_CONFUSIONS[index] != '\0'; index += 2)
        if (DIGIT_CONFUSIONS[index] == read && DIGIT_CONFUSIONS[index + 1] == printed)
            return true;
    return false;
}

// What reading each character for each other costs, and reading one where
// none was printed.
struct read_costs {
    std::uint8_t substitution[128][128];
    std::uint8_t extra[128];
};

template<typename Confused>
read_costs new_read_costs(Confused confused, const char *extra_letters)
{
    read_costs costs{};
    for (int read = 0; read < 128; ++read) {
        auto read_character = static_cast<char>(read);
        for (int printed = 0; printed < 128; ++printed)
            costs.substitution[read][printed] = static_cast<std::uint8_t>(
                read == printed                                                     ? 0
                : read != 0 && confused(read_character, static_cast<char>(printed)) ? COST_CONFUSION
                                                                                    : COST_OTHER);
        bool extra_letter = read != 0 && std::strchr(extra_letters, read_character) != nullptr;
        costs.extra[read] = static_cast<std::uint8_t>(extra_letter ? COST_EXTRA_OCR_LETTER : COST_EXTRA);
    }
    return costs;
}

const read_costs &letter_costs()
{
    static const read_costs costs = new_read_costs(
        [](char read, char printed) { return printed != 0 && std::strchr(ocr_alternatives(read), printed) != nullptr; },
        EXTRA_OCR_LETTERS);
    return costs;
}

const read_costs &digit_costs()
{
    static const read_costs costs =
        new_read_costs([](char read, char printed) { return printed != 0 && digits_confused(read, printed); }, "");
    return costs;
}

// The cheapest way from what was read to what was printed, a character at
// a time (substituted, read though not printed, or lost).
unsigned edit_cost(const char *read, std::size_t read_length, const char *printed, std::size_t printed_length,
                   const read_costs &costs)
{
    if (read_length >= LINE_BUFFER_SIZE || printed_length >= LINE_BUFFER_SIZE)
        return ~0U;
    unsigned rows[2][LINE_BUFFER_SIZE];
    unsigned *row = rows[0];
    unsigned *next = rows[1];
    for (std::size_t column = 0; column <= printed_length; ++column)
        row[column] = static_cast<unsigned>(column) * COST_LOST;
    for (std::size_t at = 0; at < read_length; ++at) {
        auto read_character = static_cast<unsigned char>(read[at]) & 127U;
        const std::uint8_t *substitution = costs.substitution[read_character];
        unsigned extra = costs.extra[read_character];
        next[0] = row[0] + extra;
        for (std::size_t column = 1; column <= printed_length; ++column) {
            unsigned kept = row[column - 1] + substitution[static_cast<unsigned char>(printed[column - 1]) & 127U];
            next[column] = std::min({kept, row[column] + extra, next[column - 1] + COST_LOST});
        }
        std::swap(row, next);
    }
    return row[printed_length];
}

// How far a choice's letters and checksum lie from what was read in the
// groups' place and the checksum field; the number field costs nothing,
// since the line's place gives it.
unsigned choice_cost(const typed_line &typed, std::uint32_t number, const char *letters)
{
    unsigned cost = edit_cost(typed.middle, typed.middle_length, letters, LETTER_COUNT, letter_costs());
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    char sum[16];
    auto sum_end = std::to_chars(sum, sum + sizeof sum, line_checksum(number, group_text)).ptr;
    unsigned checksum_cost =
        edit_cost(typed.checksum, typed.checksum_length, sum, static_cast<std::size_t>(sum_end - sum), digit_costs());
    return cost > ~0U - checksum_cost ? ~0U : cost + checksum_cost;
}

// Puts each line's choices in the order of their rank, and among equal
// ranks of their cost against what OCR read: on a scanned page the reading
// engine's confusions, not a typist's slips, tell the likeliest.
void order_by_cost(const listing_check &state, std::vector<choices> &lines)
{
    static typed_line typed;
    for (choices &line : lines) {
        const open_line &open = state.open[line.open_index];
        if (line.letters.size() < 2 || !read_typed_line(open.typed, open.typed_length, typed))
            continue;
        std::vector<std::pair<std::pair<unsigned, unsigned>, std::size_t>> keys(line.letters.size());
        for (std::size_t option = 0; option < keys.size(); ++option)
            keys[option] = {{line.ranks[option], choice_cost(typed, open.number, line.letters[option].data())}, option};
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &one, const auto &other) { return one.first < other.first; });
        choices sorted;
        sorted.open_index = line.open_index;
        for (const auto &key : keys) {
            sorted.letters.push_back(line.letters[key.second]);
            sorted.effects.push_back(line.effects[key.second]);
            sorted.two_errors.push_back(line.two_errors[key.second]);
            sorted.ranks.push_back(line.ranks[key.second]);
        }
        line = std::move(sorted);
    }
}

// One choice other than a line's first: how it moves the register from
// the first's.
struct alternative {
    std::uint64_t move = 0;
    std::uint32_t line = 0;
    std::uint32_t option = 0;
};

struct alternative_pair {
    std::uint64_t move = 0;
    std::uint32_t first = 0; // indexes into the alternatives, first < second
    std::uint32_t second = 0;
};

// The most alternatives tried in pairs: their table holds about half the
// square of it.
constexpr std::size_t PAIRED_ALTERNATIVES_MAX = 2048;
// The most alternatives looked at one or two at a time.
constexpr std::size_t CHANGED_ALTERNATIVES_MAX = std::size_t{1} << 16;

std::size_t alternative_count(const std::vector<choices> &lines)
{
    std::size_t count = 0;
    for (const choices &line : lines)
        count += line.letters.empty() ? 0 : line.letters.size() - 1;
    return count;
}

// The most lines that may take another choice than their first.
constexpr std::size_t CHANGES_MAX = 4;

struct few_changes {
    std::vector<alternative> alternatives;
    std::uint64_t residual = 0;
    std::size_t found = 0;
    std::uint32_t taken[CHANGES_MAX];
    std::size_t taken_count = 0;
};

void record_changes(few_changes &state, std::initializer_list<std::uint32_t> taken)
{
    for (std::uint32_t one : taken)
        for (std::uint32_t other : taken)
            if (one < other && state.alternatives[one].line == state.alternatives[other].line)
                return;
    if (++state.found == 1) {
        state.taken_count = 0;
        for (std::uint32_t one : taken)
            state.taken[state.taken_count++] = one;
    }
}

// The way of taking each line's first choice but in at most CHANGES_MAX
// lines, where the fewest changes that give the check are looked for:
// several OCR errors in one page are common, but a line's first choice is
// mostly right. A match among these few is as sure as any, since the
// combinations tried are far fewer than the check's 2^64 values.
match_count count_few_changes(const std::vector<choices> &lines, std::uint64_t target, std::vector<std::size_t> &choice)
{
    few_changes state;
    state.residual = target;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const choices &options = lines[line];
        if (options.effects.empty())
            return match_count::none;
        state.residual ^= options.effects[0];
        for (std::size_t option = 1; option < options.effects.size(); ++option)
            state.alternatives.push_back({options.effects[option] ^ options.effects[0],
                                          static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(option)});
    }
    auto by_move = [](const auto &one, const auto &other) { return one.move < other.move; };
    std::sort(state.alternatives.begin(), state.alternatives.end(), by_move);
    const std::vector<alternative> &all = state.alternatives;
    auto count = static_cast<std::uint32_t>(all.size());
    auto singles_moving = [&](std::uint64_t move) {
        return std::equal_range(all.begin(), all.end(), alternative{move, 0, 0}, by_move);
    };
    // Each number of changes only when fewer found nothing.
    if (state.residual == 0)
        record_changes(state, {});
    if (state.found == 0)
        for (auto [match, end] = singles_moving(state.residual); state.found < 2 && match != end; ++match)
            record_changes(state, {static_cast<std::uint32_t>(match - all.begin())});
    if (state.found == 0) {
        for (std::uint32_t first = 0; state.found < 2 && first < count; ++first) {
            for (auto [match, end] = singles_moving(state.residual ^ all[first].move); match != end; ++match) {
                auto second = static_cast<std::uint32_t>(match - all.begin());
                if (second > first)
                    record_changes(state, {first, second});
            }
        }
    }
    if (state.found == 0 && count <= PAIRED_ALTERNATIVES_MAX) {
        std::vector<alternative_pair> pairs;
        pairs.reserve(static_cast<std::size_t>(count) * (count - 1) / 2);
        for (std::uint32_t first = 0; first < count; ++first)
            for (std::uint32_t second = first + 1; second < count; ++second)
                if (all[first].line != all[second].line)
                    pairs.push_back({all[first].move ^ all[second].move, first, second});
        std::sort(pairs.begin(), pairs.end(), by_move);
        auto pairs_moving = [&](std::uint64_t move) {
            return std::equal_range(pairs.begin(), pairs.end(), alternative_pair{move, 0, 0}, by_move);
        };
        for (std::uint32_t third = 0; state.found < 2 && third < count; ++third)
            for (auto [match, end] = pairs_moving(state.residual ^ all[third].move); match != end; ++match)
                if (match->second < third)
                    record_changes(state, {match->first, match->second, third});
        bool three_found = state.found > 0;
        for (std::size_t index = 0; !three_found && state.found < 2 && index < pairs.size(); ++index) {
            const alternative_pair &low = pairs[index];
            for (auto [match, end] = pairs_moving(state.residual ^ low.move); state.found < 2 && match != end; ++match)
                if (low.second < match->first)
                    record_changes(state, {low.first, low.second, match->first, match->second});
        }
    }
    if (state.found == 0)
        return match_count::none;
    choice.assign(lines.size(), 0);
    for (std::size_t index = 0; index < state.taken_count; ++index)
        choice[all[state.taken[index]].line] = all[state.taken[index]].option;
    return state.found == 1 ? match_count::one : match_count::several;
}

// A change of up to two letters of a line, as the xor of its bytes, and how
// it moves the register of that line alone (started at 0).
struct letter_change {
    std::uint64_t move = 0;
    std::uint16_t first = 0; // place * 16 + xor of the letter's value
    std::uint16_t second = NO_SECOND_LETTER;
    static constexpr std::uint16_t NO_SECOND_LETTER = 0xFFFF;
};

void put_letter_change(unsigned char *bytes, std::uint16_t change)
{
    std::size_t place = change >> 4;
    auto value = static_cast<unsigned char>(change & 15);
    bytes[place / 2] ^= static_cast<unsigned char>(place % 2 == 0 ? value << 4 : value);
}

letter_change new_letter_change(std::uint16_t first, std::uint16_t second)
{
    unsigned char bytes[LINE_BYTE_COUNT] = {};
    put_letter_change(bytes, first);
    if (second != letter_change::NO_SECOND_LETTER)
        put_letter_change(bytes, second);
    return {crc64_update(0, bytes, LINE_BYTE_COUNT), first, second};
}

struct change_tables {
    std::vector<letter_change> changes; // of one letter or two, by their moves
    std::vector<letter_change> singles;
};

// Every change of one letter or two, by their moves, built on first use:
// the same for every line and every run.
const change_tables &letter_change_tables()
{
    static const change_tables tables = [] {
        change_tables built;
        for (std::uint16_t place = 0; place < LETTER_COUNT; ++place)
            for (std::uint16_t value = 1; value < 16; ++value) {
                auto first = static_cast<std::uint16_t>(place << 4 | value);
                built.changes.push_back(new_letter_change(first, letter_change::NO_SECOND_LETTER));
                built.singles.push_back(built.changes.back());
                for (std::uint16_t other = place + 1; other < LETTER_COUNT; ++other)
                    for (std::uint16_t other_value = 1; other_value < 16; ++other_value)
                        built.changes.push_back(
                            new_letter_change(first, static_cast<std::uint16_t>(other << 4 | other_value)));
            }
        auto by_move = [](const letter_change &one, const letter_change &other) { return one.move < other.move; };
        std::sort(built.changes.begin(), built.changes.end(), by_move);
        std::sort(built.singles.begin(), built.singles.end(), by_move);
        return built;
    }();
    return tables;
}

// The register one line (LINE_BYTE_COUNT zero bytes) earlier: each step of
// the register undone, as the table's high bytes tell which entry it took.
std::uint64_t line_back(std::uint64_t crc_register)
{
    static const std::array<std::uint8_t, 256> ENTRY_OF_HIGH_BYTE = [] {
        std::array<std::uint8_t, 256> entries{};
        for (std::size_t entry = 0; entry < 256; ++entry)
            entries[CRC64_TABLE[entry] >> 56] = static_cast<std::uint8_t>(entry);
        return entries;
    }();
    for (std::size_t step = 0; step < LINE_BYTE_COUNT; ++step) {
        std::uint8_t entry = ENTRY_OF_HIGH_BYTE[crc_register >> 56];
        crc_register = (crc_register ^ CRC64_TABLE[entry]) << 8 | entry;
    }
    return crc_register;
}

struct wrong_good_line {
    std::size_t found = 0;
    std::size_t line_index = 0;
    char letters[LETTER_COUNT];
};

// True when the checksum of changed letters is the one the line checks
// with, or one slip of a digit away from it: a fix of the checksum may have
// been wrong where the letters were wrong too.
bool checksums_agree(std::uint32_t changed, std::uint32_t checked)
{
    if (changed == checked)
        return true;
    char changed_digits[16];
    char checked_digits[16];
    auto changed_end = std::to_chars(changed_digits, changed_digits + sizeof changed_digits, changed).ptr;
    auto checked_end = std::to_chars(checked_digits, checked_digits + sizeof checked_digits, checked).ptr;
    std::size_t place = 0;
    return find_digit_slip(checked_digits, static_cast<std::size_t>(checked_end - checked_digits), changed_digits,
                           static_cast<std::size_t>(changed_end - changed_digits), &place) != digit_slip::none;
}

// What a line's letters are changed from, and the checksum they must then
// agree with.
struct line_base {
    unsigned char bytes[LINE_BYTE_COUNT];
    std::uint32_t checksum = 0;
};

std::uint32_t bytes_sum(std::uint32_t number, const unsigned char *bytes)
{
    char letters[LETTER_COUNT];
    bytes_to_letters(bytes, letters);
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    return line_checksum(number, group_text);
}

// Takes the change of line line_index into result when the line's checksum
// still holds with it, or nearly: two errors cancel there as often as not.
void try_change(const line_base &base, std::size_t line_index, std::initializer_list<std::uint16_t> changes,
                wrong_good_line &result)
{
    unsigned char bytes[LINE_BYTE_COUNT];
    std::memcpy(bytes, base.bytes, LINE_BYTE_COUNT);
    for (std::uint16_t change : changes)
        if (change != letter_change::NO_SECOND_LETTER)
            put_letter_change(bytes, change);
    auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line_index);
    if (std::memcmp(bytes, base.bytes, LINE_BYTE_COUNT) == 0 ||
        !checksums_agree(bytes_sum(number, bytes), base.checksum))
        return;
    char letters[LETTER_COUNT];
    bytes_to_letters(bytes, letters);
    if (result.found == 1 && result.line_index == line_index && std::memcmp(result.letters, letters, LETTER_COUNT) == 0)
        return;
    if (++result.found == 1) {
        result.line_index = line_index;
        std::memcpy(result.letters, letters, LETTER_COUNT);
    }
}

// The changes of up to three letters of base whose move is wanted, or up
// to four when deep.
void search_line(const change_tables &tables, const line_base &base, std::size_t line_index, std::uint64_t wanted,
                 bool deep, wrong_good_line &result)
{
    auto moving = [&](std::uint64_t move) {
        return std::equal_range(
            tables.changes.begin(), tables.changes.end(), letter_change{move, 0, 0},
            [](const letter_change &one, const letter_change &other) { return one.move < other.move; });
    };
    for (auto [match, end] = moving(wanted); match != end; ++match)
        try_change(base, line_index, {match->first, match->second}, result);
    for (const letter_change &single : tables.singles)
        for (auto [match, end] = moving(wanted ^ single.move); match != end; ++match)
            if (match->second != letter_change::NO_SECOND_LETTER && (single.first >> 4) != (match->first >> 4) &&
                (single.first >> 4) != (match->second >> 4))
                try_change(base, line_index, {single.first, match->first, match->second}, result);
    auto place = [](std::uint16_t change) { return change >> 4; };
    for (std::size_t index = 0; deep && index < tables.changes.size(); ++index) {
        const letter_change &low = tables.changes[index];
        if (low.second == letter_change::NO_SECOND_LETTER)
            continue;
        for (auto [match, end] = moving(wanted ^ low.move); match != end; ++match)
            if (match->second != letter_change::NO_SECOND_LETTER && place(match->first) != place(low.first) &&
                place(match->first) != place(low.second) && place(match->second) != place(low.first) &&
                place(match->second) != place(low.second))
                try_change(base, line_index, {low.first, low.second, match->first, match->second}, result);
    }
}

// The letters of an open line as typed, when they are 24 code letters (in
// either case) and a checksum is read: OCR's misreads are mostly one
// letter for another in place.
bool typed_base(const open_line &open, line_base &base)
{
    static typed_line typed;
    if (!read_typed_line(open.typed, open.typed_length, typed) || typed.middle_length != LETTER_COUNT ||
        !exact_number(typed.checksum, typed.checksum_length, &base.checksum))
        return false;
    char letters[LETTER_COUNT];
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        char character = typed.middle[place];
        letters[place] = character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
        if (!is_code_letter(letters[place]))
            return false;
    }
    letters_to_bytes(letters, base.bytes);
    return true;
}

// Looks for the one line whose letters, changed in up to three places with
// its checksum still right, make up the residual of the check: a line that
// checks, which a typist or an OCR engine got wrong twice in a way its
// checksum does not show, or an open line whose likeliest choice in lines,
// or whose letters as typed, are wrong in the same way (those letters, and
// the line at deep_line, in up to four places). Every line's changes are far
// fewer than the check's 2^64 values, so a match is as sure as any.
wrong_good_line find_wrong_line(const listing_check &state, const std::vector<choices> &lines, std::uint64_t residual,
                                std::size_t deep_line)
{
    wrong_good_line result;
    if (residual == 0)
        return result;
    const change_tables &tables = letter_change_tables();
    std::uint64_t wanted = residual;
    std::size_t open_index = state.open_count;
    for (std::size_t line_index = state.kept.size(); line_index-- > 0 && result.found < 2;) {
        auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line_index);
        line_base base;
        if (open_index > 0 && state.open[open_index - 1].line_index == line_index) {
            --open_index;
            letters_to_bytes(lines[open_index].letters[0].data(), base.bytes);
            base.checksum = bytes_sum(number, base.bytes);
            line_base typed;
            if (typed_base(state.open[open_index], typed) &&
                std::memcmp(typed.bytes, base.bytes, LINE_BYTE_COUNT) != 0) {
                // The residual was taken with the likeliest choice in place.
                unsigned char difference[LINE_BYTE_COUNT];
                for (std::size_t index = 0; index < LINE_BYTE_COUNT; ++index)
                    difference[index] = static_cast<unsigned char>(typed.bytes[index] ^ base.bytes[index]);
                search_line(tables, typed, line_index, wanted ^ crc64_update(0, difference, LINE_BYTE_COUNT), true,
                            result);
            }
        } else {
            std::memcpy(base.bytes, state.kept[line_index].data(), LINE_BYTE_COUNT);
            base.checksum = bytes_sum(number, base.bytes);
        }
        search_line(tables, base, line_index, wanted, line_index == deep_line, result);
        wanted = line_back(wanted);
    }
    return result;
}

void write_range(const listing_check &state)
{
    std::uint64_t lines = listing_lines(state);
    write_text(" (");
    if (state.length_known) {
        write_number(state.byte_count);
        write_text(state.byte_count == 1 ? " byte, " : " bytes, ");
    }
    if (lines == 0) {
        write_text("no lines)");
        return;
    }
    write_text("lines ");
    write_number(FIRST_LINE_NUMBER);
    write_text(" to ");
    write_number(FIRST_LINE_NUMBER + lines - 1);
    write_text(")");
}

// A check that does not match puts every fix in doubt: it is written as
// typed.
void doubt_fixes(const listing_check &state, check_result &result)
{
    for (std::size_t index = 0; index < state.open_count; ++index) {
        const open_line &open = state.open[index];
        if (open.outcome != line_outcome::fixed)
            continue;
        settled_line &doubted = result.settled[result.settled_count++];
        doubted.fixed_index = open.fixed_index;
        doubted.number = open.number;
        doubted.as_typed = &open;
    }
}

// True when the lines that have choices would all be tried together once
// the lines without any, at most UNKNOWN_MAX, are typed right.
bool others_can_be_tried(const std::vector<choices> &lines)
{
    double total = 1;
    std::size_t unknown = 0;
    for (const choices &line : lines) {
        total *= static_cast<double>(std::max<std::size_t>(line.letters.size(), 1));
        unknown += line.letters.empty() ? 1 : 0;
    }
    return unknown <= UNKNOWN_MAX &&
           total <= static_cast<double>(TABLE_COMBINATIONS_MAX) * static_cast<double>(TRIED_COMBINATIONS_MAX);
}

// The lines that nothing explains are all that keeps the check from
// choosing among the rest: only they are for a person, and velkfix run
// again on the mended file settles the others.
void report_unknown_lines(const listing_check &state, const std::vector<choices> &lines, check_result &result)
{
    write_text(" not compared: nothing explains ");
    std::size_t named = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (!lines[index].letters.empty())
            continue;
        std::uint32_t number = state.open[lines[index].open_index].number;
        result.unknown[named++] = number;
    }
    result.unknown_count = named;
    write_text(named == 1 ? "line " : "lines ");
    for (std::size_t index = 0; index < named; ++index) {
        if (index > 0)
            write_text(", ");
        write_number(result.unknown[index]);
    }
    write_text(named == 1 ? "; type it again and run velkfix again, and the check chooses among the other lines\n"
                          : "; type them again and run velkfix again, and the check chooses among the other lines\n");
    doubt_fixes(state, result);
}

void write_hand_list(const listing_check &state)
{
    if (state.open_count == 0) {
        // Nothing is in doubt, so nothing would be named.
        write_text("; every line checks, so a line holds errors that its checksum does not show, or the check is not "
                   "this listing's");
        return;
    }
    write_text("; to check by hand: ");
    std::size_t written = 0;
    for (std::size_t index = 0; index < state.open_count; ++index) {
        if (written > HAND_LIST_MAX) {
            write_text(", and ");
            write_number(state.open_count - index);
            write_text(" more");
            break;
        }
        char number[16];
        auto end = std::to_chars(number, number + sizeof number, state.open[index].number).ptr;
        if (index > 0)
            write_text(", ");
        write_output(number, static_cast<std::size_t>(end - number));
        written += static_cast<std::size_t>(end - number) + 2;
    }
}

// A line settled by more than one change, said by its groups.
void write_several_errors(const char *letters)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    group_text[GROUP_TEXT_LENGTH - 1] = '\0';
    write_text("several errors, now ");
    write_text(group_text);
}

void report_settled(const open_line &open, const char *letters, bool two_errors)
{
    write_number(open.number);
    write_text(open.outcome == line_outcome::fixed ? ": the check corrects the fix: " : ": settled by the check: ");
    if (two_errors) {
        write_several_errors(letters);
    } else {
        static typed_line typed;
        static repair_list repairs;
        read_typed_line(open.typed, open.typed_length, typed);
        find_repairs(typed, open.number, repairs);
        for (std::size_t index = 0; index < repairs.count; ++index)
            if (std::memcmp(repairs.items[index].letters, letters, LETTER_COUNT) == 0) {
                char text[REPAIR_TEXT_MAX];
                write_output(text, write_repair_text(repairs.items[index], text));
                break;
            }
    }
    write_typed_line_end(open.typed_number);
}

// Applies a matching choice: reports and records every line whose letters
// it sets or changes.
void apply_choice(const listing_check &state, const std::vector<choices> &lines, const std::vector<std::size_t> &choice,
                  check_result &result)
{
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const open_line &open = state.open[lines[index].open_index];
        const char *letters = lines[index].letters[choice[index]].data();
        if (open.outcome == line_outcome::fixed) {
            unsigned char bytes[LINE_BYTE_COUNT];
            letters_to_bytes(letters, bytes);
            if (std::memcmp(bytes, open.fix, LINE_BYTE_COUNT) == 0)
                continue;
        }
        report_settled(open, letters, lines[index].two_errors[choice[index]]);
        settled_line &settled = result.settled[result.settled_count++];
        settled.fixed_index = open.fixed_index;
        settled.number = open.number;
        std::memcpy(settled.letters, letters, LETTER_COUNT);
        if (open.outcome == line_outcome::ambiguous)
            ++result.ambiguous_settled;
        else if (open.outcome == line_outcome::unrepaired)
            ++result.unrepaired_settled;
    }
}

// Reports and records the correction of a line that checked as typed, in
// its place among the settled lines.
void correct_good_line(const listing_check &state, const wrong_good_line &wrong, check_result &result)
{
    line_places line = place_of(state, wrong.line_index);
    auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + wrong.line_index);
    write_number(number);
    write_text(": the check corrects a line that checked: ");
    write_several_errors(wrong.letters);
    write_typed_line_end(line.typed_number);
    settled_line &corrected = result.settled[result.settled_count++];
    corrected.fixed_index = line.fixed_index;
    corrected.number = number;
    std::memcpy(corrected.letters, wrong.letters, LETTER_COUNT);
    ++result.good_corrected;
    std::sort(result.settled, result.settled + result.settled_count,
              [](const settled_line &one, const settled_line &other) { return one.fixed_index < other.fixed_index; });
}

// The choices of every open line in the first round: a fix as applied, the
// single-error repairs of an ambiguous line, and two errors for a line
// without repair.
std::vector<choices> first_round(const listing_check &state, const std::vector<line_effect> &effects)
{
    std::vector<choices> lines(state.open_count);
    for (std::size_t index = 0; index < state.open_count; ++index) {
        const open_line &open = state.open[index];
        choices &line = lines[index];
        line.open_index = index;
        if (open.outcome == line_outcome::fixed) {
            char letters[LETTER_COUNT];
            bytes_to_letters(open.fix, letters);
            add_choice(line, effects[index], letters, false, 0);
        } else if (open.outcome == line_outcome::ambiguous) {
            // Its possible repairs first; OCR's confusions often explain
            // such a line as well, by more errors, tried once the lines
            // without repair have had theirs.
            add_single_repairs(line, open, effects[index]);
            add_confusion_repairs(line, open, effects[index], line, RANK_EDITED);
        } else {
            add_two_error_repairs(line, open, effects[index], line);
            add_confusion_repairs(line, open, effects[index], line);
        }
    }
    return lines;
}

} // namespace

void read_header_line(listing_check &state, const char *line, std::size_t length, std::uint64_t typed_number)
{
    page_header header;
    if (read_page_header(line, length, header) != header_reading::header) {
        // The line as read, so that a person can tell which page it heads.
        std::size_t shown = std::min(length, LINE_BUFFER_SIZE - 1);
        while (shown > 0 && (line[shown - 1] == '\n' || line[shown - 1] == '\r'))
            --shown;
        write_text("typed line ");
        write_number(typed_number);
        write_text(": page header misread, passed over: ");
        write_output(line, shown);
        write_text("\n");
        return;
    }
    ++state.headers_read;
    if (!state.known) {
        state.known = true;
        state.check = header.check;
    } else if (header.check != state.check) {
        write_text("page ");
        write_number(header.page);
        write_text(": header of another listing: check ");
        write_check(header.check);
        write_text(", not ");
        write_check(state.check);
        write_typed_line_end(typed_number);
        return;
    }
    if (!state.length_known) {
        state.length_known = true;
        state.byte_count = header.byte_count;
    }
}

void take_listing_line(listing_check &state, const line_verdict &verdict)
{
    switch (verdict.outcome) {
    case line_outcome::missing:
        // The zero bytes of missing lines go in when the next line comes.
        state.fixed_lines += verdict.missing_count;
        return;
    case line_outcome::typed_twice:
    case line_outcome::retyped:
    case line_outcome::not_listing:
    case line_outcome::page_header:
    case line_outcome::extra:
    case line_outcome::beyond_range:
        return;
    case line_outcome::good:
    case line_outcome::out_of_order:
    case line_outcome::split:
    case line_outcome::joined:
    case line_outcome::fixed:
    case line_outcome::ambiguous:
    case line_outcome::unrepaired:
        break;
    }
    std::uint64_t fixed_index = state.fixed_lines++;
    if (verdict.number < FIRST_LINE_NUMBER)
        return;
    std::uint64_t line_index = verdict.number - FIRST_LINE_NUMBER;
    if (state.length_known && line_index >= listing_lines(state))
        return;
    // A fix of the line number alone leaves the letters as typed, which
    // check under the number the line's place gives: as sure as a good line.
    bool number_fixed = verdict.outcome == line_outcome::fixed && verdict.repairs.count > 0 &&
                        verdict.repairs.items[0].kind == repair_kind::line_number;
    bool known =
        number_fixed || (verdict.outcome != line_outcome::fixed && verdict.outcome != line_outcome::ambiguous &&
                         verdict.outcome != line_outcome::unrepaired);
    unsigned char bytes[LINE_BYTE_COUNT] = {};
    if (known)
        letters_to_bytes(verdict.letters, bytes);

    bool replacing = false;
    if (line_index < state.line_count) {
        // A line typed again after an open one of its number replaces it.
        open_line *last = state.open_count > 0 ? &state.open[state.open_count - 1] : nullptr;
        if (last == nullptr || last->line_index != line_index || line_index + 1 != state.line_count)
            return;
        --state.open_count;
        replacing = true;
        if (state.kept_all) {
            std::memcpy(state.kept.back().data(), bytes, LINE_BYTE_COUNT);
            keep_place(state, line_index, fixed_index, verdict.typed_number);
        }
        if (known) {
            // The open line went in as zero bytes, and it is the last one.
            state.crc_register ^= crc64_update(0, bytes, LINE_BYTE_COUNT);
            return;
        }
    }
    while (state.line_count < line_index) {
        const unsigned char zeros[LINE_BYTE_COUNT] = {};
        add_line(state, zeros);
        keep_line(state, zeros, 0, 0);
        state.lines_missing = true;
    }
    if (!known) {
        if (state.open_count == OPEN_LINES_MAX) {
            state.too_many_open = true;
        } else {
            open_line &open = state.open[state.open_count++];
            open.number = verdict.number;
            open.line_index = line_index;
            open.typed_number = verdict.typed_number;
            open.fixed_index = fixed_index;
            open.outcome = verdict.outcome;
            if (verdict.outcome == line_outcome::fixed)
                letters_to_bytes(verdict.letters, open.fix);
            open.typed_length = std::min(verdict.judged_length, LINE_BUFFER_SIZE - 1);
            std::memcpy(open.typed, verdict.text, open.typed_length);
            open.typed[open.typed_length] = '\0';
        }
    }
    if (!replacing) {
        add_line(state, bytes);
        keep_line(state, bytes, fixed_index, verdict.typed_number);
    }
}

void settle_by_check(listing_check &state, check_result &result)
{
    result = check_result{};
    if (!state.known)
        return;
    std::uint64_t lines = listing_lines(state);
    if (state.line_count < lines) {
        state.lines_missing = true;
        result.missing_first = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + state.line_count);
        result.missing_count = static_cast<std::uint32_t>(lines - state.line_count);
        write_number(result.missing_first);
        if (result.missing_count > 1) {
            write_text("-");
            write_number(result.missing_first + result.missing_count - 1);
        }
        write_text(": missing\n");
    }
    if (state.lines_missing || state.too_many_open) {
        write_text("check ");
        write_check(state.check);
    }
    if (state.lines_missing) {
        write_text(" not compared: lines are missing");
        write_range(state);
        write_text("\n");
        return;
    }
    if (state.too_many_open) {
        write_text(" not compared: more than ");
        write_number(OPEN_LINES_MAX);
        write_text(" lines are not certain\n");
        return;
    }

    std::vector<line_effect> effects(state.open_count);
    for (std::size_t index = 0; index < state.open_count; ++index)
        effects[index] = effect_of_place(lines - 1 - state.open[index].line_index);
    std::uint64_t target = state.crc_register ^ ~state.check;

    std::vector<choices> round = first_round(state, effects);
    std::vector<std::size_t> choice;
    std::vector<choices> matched_lines;
    match_count found = count_likeliest_matches(round, target, choice, matched_lines);
    // A line without any choice leaves nothing to widen.
    bool every_line_has_choices =
        std::all_of(round.begin(), round.end(), [](const choices &line) { return !line.letters.empty(); });
    if (found == match_count::none && every_line_has_choices) {
        // More errors in one line: each fix and each ambiguous line in
        // turn, the others as in the first round.
        std::size_t matches = 0;
        for (std::size_t index = 0; index < state.open_count && matches < 2; ++index) {
            const open_line &open = state.open[index];
            if (open.outcome == line_outcome::unrepaired)
                continue;
            choices wider;
            wider.open_index = index;
            add_two_error_repairs(wider, open, effects[index], round[index]);
            add_confusion_repairs(wider, open, effects[index], round[index]);
            std::swap(round[index], wider);
            std::vector<std::size_t> trial_choice;
            std::vector<choices> trial_lines;
            match_count trial_found = count_likeliest_matches(round, target, trial_choice, trial_lines);
            if (trial_found == match_count::one) {
                ++matches;
                choice = trial_choice;
                matched_lines = std::move(trial_lines);
            }
            std::swap(round[index], wider);
            if (trial_found != match_count::none && trial_found != match_count::one) {
                matches = 2;
                found = trial_found;
            }
        }
        if (matches == 1)
            found = match_count::one;
        else if (matches > 1 && found == match_count::none)
            found = match_count::several;
    }

    // Too many lines in doubt to try every way, or a line without any
    // choice: each line's likeliest choice, with a few of them changed, or
    // with one line wrong (one that checks, or an open one). The likeliest
    // is the one a typist's slips explain best, then the one nearest to what
    // an OCR engine read; for scanned pages, known by their headers, only
    // that. A line that nothing explains stands in as typed, and then only
    // it may be the wrong one.
    wrong_good_line wrong;
    std::size_t without_choices = 0;
    std::size_t unexplained = 0;
    for (std::size_t index = 0; index < round.size(); ++index)
        if (round[index].letters.empty()) {
            ++without_choices;
            unexplained = index;
        }
    line_base unexplained_typed;
    bool stand_in = without_choices == 1 && state.kept_all && typed_base(state.open[unexplained], unexplained_typed);
    if ((found == match_count::none || found == match_count::too_many) && (without_choices == 0 || stand_in)) {
        if (stand_in) {
            char letters[LETTER_COUNT];
            bytes_to_letters(unexplained_typed.bytes, letters);
            add_choice(round[unexplained], effects[unexplained], letters, true, RANK_MAX);
        }
        for (bool by_cost : {false, true}) {
            if (!by_cost && state.headers_read > 0)
                continue;
            if (by_cost)
                order_by_cost(state, round);
            std::vector<std::size_t> few_choice;
            match_count few = !stand_in && alternative_count(round) <= CHANGED_ALTERNATIVES_MAX
                                  ? count_few_changes(round, target, few_choice)
                                  : match_count::none;
            if (few == match_count::one) {
                choice = std::move(few_choice);
                matched_lines = round;
            }
            if (few == match_count::one || few == match_count::several) {
                found = few;
                break;
            }
            if (!state.kept_all)
                continue;
            std::uint64_t residual = target;
            for (const choices &line : round)
                residual ^= line.effects[0];
            // The one line nothing explains is searched for more errors.
            wrong = find_wrong_line(state, round, residual,
                                    stand_in ? state.open[unexplained].line_index : state.kept.size());
            if (stand_in && wrong.found == 1 && wrong.line_index != state.open[unexplained].line_index)
                wrong.found = 0;
            if (wrong.found > 1) {
                found = match_count::several;
                break;
            }
            if (wrong.found == 1) {
                found = match_count::one;
                choice.assign(round.size(), 0);
                matched_lines = round;
                const open_line *first = state.open;
                const open_line *end = first + state.open_count;
                const open_line *open =
                    std::lower_bound(first, end, wrong.line_index, [](const open_line &line, std::uint64_t index) {
                        return line.line_index < index;
                    });
                if (open != end && open->line_index == wrong.line_index) {
                    // An open line: its choice is the letters found.
                    auto index = static_cast<std::size_t>(open - first);
                    add_choice(matched_lines[index], effects[index], wrong.letters, true, RANK_MAX);
                    choice[index] = matched_lines[index].letters.size() - 1;
                    wrong.found = 0;
                }
                break;
            }
        }
        if (stand_in)
            round[unexplained] = choices{round[unexplained].open_index, {}, {}, {}, {}};
    }
    if (found == match_count::one) {
        apply_choice(state, matched_lines, choice, result);
        if (wrong.found == 1)
            correct_good_line(state, wrong, result);
    }
    write_text("check ");
    write_check(state.check);
    if (found == match_count::none && !every_line_has_choices && others_can_be_tried(round)) {
        report_unknown_lines(state, round, result);
        return;
    }
    switch (found) {
    case match_count::one:
        result.verified = true;
        write_text(result.settled_count > 0 ? " matches the listing as the check settled it: verified"
                                            : " matches: the listing is verified");
        write_range(state);
        write_text("\n");
        return;
    case match_count::none:
        write_text(" does not match, and no choice among the possible repairs gives it");
        break;
    case match_count::several:
        write_text(" does not match, and more than one choice among the possible repairs gives it");
        break;
    case match_count::too_many:
        write_text(" does not match, and the choices among the possible repairs are too many to try");
        break;
    }
    write_hand_list(state);
    write_text("\n");
    doubt_fixes(state, result);
}

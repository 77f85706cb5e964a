#include "candidates.h"

#include "crc64.h"
#include "error_model.h"
#include "format.h"
#include "line_bytes.h"
#include "listing_line.h"
#include "verify.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace {

// The most choices of one line kept when more errors are searched.
constexpr std::size_t LINE_CHOICES_MAX = 4096;

// Steps the budget counts for one search of a line's single-error repairs,
// and for the cost of one choice against what was read.
constexpr std::uint64_t FIND_REPAIRS_STEPS = 64;
constexpr std::uint64_t COST_STEPS = 256;
// Steps for a choice's effect, and the choices compared with a new one in a
// step.
constexpr std::uint64_t EFFECT_STEPS = 64;
constexpr std::size_t COMPARED_CHOICES_A_STEP = 8;

// The longest checksum field that misread digits are looked for in.
constexpr std::size_t CHECKSUM_DIGITS_MAX = 12;

// The most characters of a line that OCR confusions change together.
constexpr std::size_t CONFUSIONS_MAX = 3;

std::uint64_t local_effect(const char *letters)
{
    unsigned char bytes[LINE_BYTES];
    letters_to_bytes(letters, bytes);
    return crc64_update(0, bytes, sizeof bytes);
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
// one costs the check nothing. typed holds the line read. Returns the
// length of base, 0 when too long.
std::size_t with_expected_number(const typed_text &line, const typed_line &typed, char *base)
{
    std::size_t length = std::min(line.length, LINE_BUFFER_SIZE - 1);
    if (length > 0 && line.text[length - 1] == '\n')
        --length;
    char number[16];
    auto number_length =
        static_cast<std::size_t>(std::to_chars(number, number + sizeof number, line.number).ptr - number);
    std::size_t start = 0;
    std::size_t rest_start = 0;
    if (typed.number_length > 0) {
        start = static_cast<std::size_t>(typed.number - line.text);
        rest_start = start + typed.number_length;
    } else {
        find_misread_number_field(line.text, length, typed, &start, &rest_start);
    }
    std::size_t rest = length - rest_start;
    std::size_t base_length = start + number_length + 1 + rest;
    if (base_length >= LINE_BUFFER_SIZE - 2)
        return 0;
    std::memcpy(base, line.text, start);
    std::memcpy(base + start, number, number_length);
    base[start + number_length] = ' ';
    std::memcpy(base + start + number_length + 1, line.text + rest_start, rest);
    base[base_length] = '\0';
    return base_length;
}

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
        for (const char *one = digit_alternatives(kept_first); *one != '\0'; ++one) {
            digits[first] = *one;
            add_checksum_value(digits, length, values);
            for (std::size_t second = first + 1; second < length; ++second) {
                char kept_second = digits[second];
                for (const char *two = digit_alternatives(kept_second); *two != '\0'; ++two) {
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

// The weight of a letter place in the line checksum: its position from 1
// among the 29 characters of the groups joined by spaces.
constexpr std::uint32_t place_weight(std::size_t place)
{
    return static_cast<std::uint32_t>(place / GROUP_LENGTH * (GROUP_LENGTH + 1) + place % GROUP_LENGTH + 1);
}

// The walk over the sets of up to CONFUSIONS_MAX confused places, each place
// with each of its alternatives, with the line sum kept as it goes.
struct confusion_walk {
    char letters[LETTER_COUNT];
    std::size_t places[LETTER_COUNT];
    std::size_t place_count = 0;
    std::size_t foreign = 0; // characters that are no code letter
    std::uint32_t sum = 0;
    const std::vector<std::uint32_t> *checksums = nullptr;
    bool checksum_read = false;
    std::uint32_t typed_checksum = 0;
    std::uint8_t rank_from = 0;
    line_choices *line = nullptr;
    const line_choices *known = nullptr;
    search_budget *budget = nullptr;
};

void try_confused_letters(confusion_walk &walk, std::size_t changed)
{
    if (walk.foreign != 0 || !std::binary_search(walk.checksums->begin(), walk.checksums->end(), walk.sum) ||
        has_letters(*walk.known, walk.letters) || walk.line->options.size() >= LINE_CHOICES_MAX)
        return;
    // A misread checksum digit counts as one more confusion.
    std::size_t rank = changed + (walk.checksum_read && walk.sum == walk.typed_checksum ? 0 : 1);
    add_choice(*walk.line, walk.letters, true,
               static_cast<std::uint8_t>(walk.rank_from + std::max<std::size_t>(rank, RANK_BASE)), *walk.budget);
}

void walk_confusions(confusion_walk &walk, std::size_t from, std::size_t left)
{
    if (!spend(*walk.budget, 1))
        return;
    try_confused_letters(walk, CONFUSIONS_MAX - left);
    if (left == 0)
        return;
    for (std::size_t index = from; index < walk.place_count; ++index) {
        std::size_t place = walk.places[index];
        char original = walk.letters[place];
        std::uint32_t weight = place_weight(place);
        bool was_foreign = !is_code_letter(original);
        for (const char *alternative = letter_alternatives(original); *alternative != '\0'; ++alternative) {
            walk.letters[place] = *alternative;
            walk.sum += weight * static_cast<std::uint32_t>(static_cast<unsigned char>(*alternative)) -
                        weight * static_cast<std::uint32_t>(static_cast<unsigned char>(original));
            walk.foreign -= was_foreign ? 1 : 0;
            walk_confusions(walk, index + 1, left - 1);
            walk.foreign += was_foreign ? 1 : 0;
            walk.sum -= weight * static_cast<std::uint32_t>(static_cast<unsigned char>(*alternative)) -
                        weight * static_cast<std::uint32_t>(static_cast<unsigned char>(original));
        }
        walk.letters[place] = original;
        if (walk.budget->spent)
            return;
    }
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
    unsigned cost = edit_cost(typed.middle, typed.middle_length, letters, LETTER_COUNT, LETTER_READ_COSTS);
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    char sum[16];
    auto sum_end = std::to_chars(sum, sum + sizeof sum, line_checksum(number, group_text)).ptr;
    unsigned checksum_cost = edit_cost(typed.checksum, typed.checksum_length, sum,
                                       static_cast<std::size_t>(sum_end - sum), DIGIT_READ_COSTS);
    return cost > ~0U - checksum_cost ? ~0U : cost + checksum_cost;
}

} // namespace

std::uint64_t letters_effect(const char *letters, std::uint64_t lines_behind)
{
    return crc64_zeros(local_effect(letters), lines_behind * LINE_BYTES);
}

bool has_letters(const line_choices &line, const char *letters)
{
    for (const choice &known : line.options)
        if (std::memcmp(known.letters.data(), letters, LETTER_COUNT) == 0)
            return true;
    return false;
}

void add_choice(line_choices &line, const char *letters, bool several_errors, std::uint8_t rank, search_budget &budget)
{
    if (!spend(budget, EFFECT_STEPS + line.options.size() / COMPARED_CHOICES_A_STEP) || has_letters(line, letters))
        return;
    choice &made = line.options.emplace_back();
    std::memcpy(made.letters.data(), letters, LETTER_COUNT);
    made.effect = letters_effect(letters, line.lines_behind);
    made.several_errors = several_errors;
    made.rank = rank;
}

namespace {

// The engine's doubts tried on a line: the likeliest ENGINE_DOUBTS_MAX, up
// to ENGINE_EDITS_MAX of them at once, at different places.
constexpr std::size_t ENGINE_DOUBTS_MAX = 12;
constexpr std::size_t ENGINE_EDITS_MAX = 3;

// A set of the engine's doubts read in place of what it read, by their
// indexes among the doubts tried, and how much likelier than the reading
// the engine found the set.
struct engine_edit {
    std::array<std::uint8_t, ENGINE_EDITS_MAX> doubts{};
    std::size_t count = 0;
    float likelihood = 0.0F;
};

// Every set of up to ENGINE_EDITS_MAX doubts at different places, each from
// index first on, added to edit.
void collect_engine_edits(const std::vector<const engine_doubt *> &doubts, std::size_t first, engine_edit edit,
                          std::vector<engine_edit> &edits)
{
    for (std::size_t index = first; index < doubts.size(); ++index) {
        bool same_place = false;
        for (std::size_t taken = 0; taken < edit.count; ++taken)
            same_place = same_place || doubts[edit.doubts[taken]]->place == doubts[index]->place;
        if (same_place)
            continue;
        engine_edit wider = edit;
        wider.doubts[wider.count++] = static_cast<std::uint8_t>(index);
        wider.likelihood *= doubts[index]->alternative_probability / std::max(doubts[index]->read_probability, 1e-6F);
        edits.push_back(wider);
        if (wider.count < ENGINE_EDITS_MAX)
            collect_engine_edits(doubts, index + 1, wider, edits);
    }
}

} // namespace

void add_engine_repairs(line_choices &line, const typed_text &typed, candidate_scratch &scratch, search_budget &budget)
{
    std::size_t length = std::min(typed.length, LINE_BUFFER_SIZE - 1);
    std::vector<const engine_doubt *> doubts;
    for (std::size_t index = 0; index < typed.doubt_count; ++index)
        if (typed.doubts[index].place < length)
            doubts.push_back(typed.doubts + index);
    if (doubts.empty())
        return;
    auto likelier = [](const engine_doubt *one, const engine_doubt *other) {
        return one->alternative_probability / std::max(one->read_probability, 1e-6F) >
               other->alternative_probability / std::max(other->read_probability, 1e-6F);
    };
    std::stable_sort(doubts.begin(), doubts.end(), likelier);
    doubts.resize(std::min(doubts.size(), ENGINE_DOUBTS_MAX));
    std::vector<engine_edit> edits;
    engine_edit none;
    none.likelihood = 1.0F;
    collect_engine_edits(doubts, 0, none, edits);
    std::stable_sort(edits.begin(), edits.end(), [](const engine_edit &one, const engine_edit &other) {
        return one.likelihood > other.likelihood;
    });
    std::uint8_t made = 0;
    char letters[LETTER_COUNT];
    for (const engine_edit &edit : edits) {
        if (made == ENGINE_CHOICES_MAX || !spend(budget, 1))
            return;
        char *edited = scratch.edited;
        std::memcpy(edited, typed.text, length);
        edited[length] = '\0';
        for (std::size_t taken = 0; taken < edit.count; ++taken)
            edited[doubts[edit.doubts[taken]]->place] = doubts[edit.doubts[taken]]->alternative;
        typed_text edited_line{edited, length, typed.number};
        if (!read_typed_line(edited, length, scratch.edited_typed))
            continue;
        std::size_t base_length = with_expected_number(edited_line, scratch.edited_typed, scratch.base);
        if (base_length == 0 || !read_typed_line(scratch.base, base_length, scratch.typed) ||
            !typed_line_checks(scratch.typed, typed.number, letters) || has_letters(line, letters))
            continue;
        add_choice(line, letters, edit.count > 1, 0, budget);
        if (!line.options.empty() && std::memcmp(line.options.back().letters.data(), letters, LETTER_COUNT) == 0)
            line.options.back().engine_order = ++made;
    }
}

void add_single_repairs(line_choices &line, const typed_text &typed, candidate_scratch &scratch, search_budget &budget)
{
    if (!spend(budget, FIND_REPAIRS_STEPS) || !read_typed_line(typed.text, typed.length, scratch.typed))
        return;
    find_repairs(scratch.typed, typed.number, scratch.repairs);
    for (std::size_t index = 0; index < scratch.repairs.count; ++index)
        add_choice(line, scratch.repairs.items[index].letters, false, 0, budget);
}

void add_two_error_repairs(line_choices &line, const typed_text &typed, const line_choices &known,
                           candidate_scratch &scratch, search_budget &budget)
{
    typed_line &read = scratch.typed;
    if (!read_typed_line(typed.text, typed.length, read))
        return;
    char *base = scratch.base;
    std::size_t length = with_expected_number(typed, read, base);
    if (length == 0 || !read_typed_line(base, length, read))
        return;
    auto groups_start = static_cast<std::size_t>(read.number + read.number_length - base);
    std::size_t groups_end = read.checksum_length > 0 ? static_cast<std::size_t>(read.checksum - base) : length;

    char *edited = scratch.edited;
    // The number fields are read up to the character after them, so an
    // edited line ends where it ends, not in what a longer edit left.
    std::uint8_t rank = RANK_BASE;
    auto try_edited = [&](char *text, std::size_t edited_length) {
        text[edited_length] = '\0';
        if (line.options.size() >= LINE_CHOICES_MAX || !spend(budget, FIND_REPAIRS_STEPS) ||
            !read_typed_line(text, edited_length, scratch.edited_typed))
            return;
        find_repairs(scratch.edited_typed, typed.number, scratch.repairs);
        for (std::size_t index = 0; index < scratch.repairs.count; ++index)
            if (!has_letters(known, scratch.repairs.items[index].letters))
                add_choice(line, scratch.repairs.items[index].letters, true, rank, budget);
    };
    try_edited(base, length);
    rank = RANK_EDITED;
    for (std::size_t place = groups_start; place <= groups_end && !budget.spent; ++place) {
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

void add_confusion_repairs(line_choices &line, const typed_text &typed, const line_choices &known,
                           std::uint8_t rank_from, candidate_scratch &scratch, search_budget &budget)
{
    typed_line &read = scratch.typed;
    char *base = scratch.base;
    if (!read_typed_line(typed.text, typed.length, read))
        return;
    std::size_t length = with_expected_number(typed, read, base);
    if (length == 0 || !read_typed_line(base, length, read) || read.middle_length != LETTER_COUNT)
        return;
    std::vector<std::uint32_t> checksums = misread_checksums(read.checksum, read.checksum_length);
    if (checksums.empty())
        return;
    confusion_walk walk;
    walk.checksums = &checksums;
    walk.checksum_read = exact_number(read.checksum, read.checksum_length, &walk.typed_checksum);
    walk.rank_from = rank_from;
    walk.line = &line;
    walk.known = &known;
    walk.budget = &budget;
    std::memcpy(walk.letters, read.middle, LETTER_COUNT);
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        char character = walk.letters[place];
        if (*letter_alternatives(character) != '\0')
            walk.places[walk.place_count++] = place;
        else if (!is_code_letter(character))
            return;
        walk.foreign += is_code_letter(character) ? 0 : 1;
    }
    if (walk.foreign > CONFUSIONS_MAX)
        return;
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(walk.letters, group_text);
    walk.sum = line_checksum(typed.number, group_text);
    walk_confusions(walk, 0, CONFUSIONS_MAX);
}

bool typed_letters(const typed_text &typed, char *letters, std::uint32_t *checksum, candidate_scratch &scratch)
{
    typed_line &read = scratch.typed;
    if (!read_typed_line(typed.text, typed.length, read) || read.middle_length != LETTER_COUNT ||
        !exact_number(read.checksum, read.checksum_length, checksum))
        return false;
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        char character = read.middle[place];
        letters[place] = character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
        if (!is_code_letter(letters[place]))
            return false;
    }
    return true;
}

void order_by_cost(std::vector<line_choices> &lines, const std::vector<typed_text> &typed, candidate_scratch &scratch,
                   search_budget &budget)
{
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::size_t>> keys;
    std::vector<choice> sorted;
    for (line_choices &line : lines) {
        const typed_text &text = typed[line.open_index];
        if (line.options.size() < 2 || !spend(budget, COST_STEPS * line.options.size()) ||
            !read_typed_line(text.text, text.length, scratch.typed))
            continue;
        keys.resize(line.options.size());
        for (std::size_t option = 0; option < keys.size(); ++option)
            keys[option] = {{line.options[option].rank,
                             line.options[option].engine_order > 0
                                 ? line.options[option].engine_order - 1U
                                 : static_cast<unsigned>(ENGINE_CHOICES_MAX) +
                                       choice_cost(scratch.typed, text.number, line.options[option].letters.data())},
                            option};
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto &one, const auto &other) { return one.first < other.first; });
        sorted.clear();
        for (const auto &key : keys)
            sorted.push_back(line.options[key.second]);
        line.options.swap(sorted);
    }
}

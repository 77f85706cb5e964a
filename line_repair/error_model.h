// The model of errors: what OCR engines read and typists type for what was
// printed. One table of pairs holds it, with the weights that rank velkfix's
// repairs and the costs that order the listing check's choices; every lookup
// the searches make is built from it when the program is built.
#pragma once

#include "format.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Weights rank a line's repairs, likeliest highest: what people typing and
// OCR reading monospace print do most often ranks first. These are the
// slips that are no pair of characters, and a character put for another
// that no pair explains.
inline constexpr std::uint16_t WEIGHT_LOWER_CASE = 900;
inline constexpr std::uint16_t WEIGHT_LINE_NUMBER = 800;
inline constexpr std::uint16_t WEIGHT_CHECKSUM_LENGTH = 700;
inline constexpr std::uint16_t WEIGHT_CHECKSUM_SWAP = 600;
inline constexpr std::uint16_t WEIGHT_DOUBLED_LETTER = 600;
inline constexpr std::uint16_t WEIGHT_SWAP = 520;
inline constexpr std::uint16_t WEIGHT_SPACE_FOR_LETTER = 500;
inline constexpr std::uint16_t WEIGHT_CHECKSUM_DIGIT = 400;
inline constexpr std::uint16_t WEIGHT_LEFT_OUT_DOUBLE = 400;
inline constexpr std::uint16_t WEIGHT_LEFT_OUT = 350;
inline constexpr std::uint16_t WEIGHT_NO_CODE_LETTER = 300;
inline constexpr std::uint16_t WEIGHT_LETTER_TOO_MANY = 300;
inline constexpr std::uint16_t WEIGHT_CODE_LETTER = 200;
// A likely slip (an OCR confusion or a neighbouring key) ranks by where it
// stands: a code letter put for another, a character that is no code
// letter put for one, a checksum digit put for another.
inline constexpr std::uint16_t WEIGHT_LIKELY_LETTER = 500;
inline constexpr std::uint16_t WEIGHT_LIKELY_NO_CODE_LETTER = 550;
inline constexpr std::uint16_t WEIGHT_LIKELY_CHECKSUM_DIGIT = 600;

// Costs price what was read against a choice in the listing's check,
// likeliest lowest: a character read for another that no pair explains, one
// read where none was printed, and one printed but not read.
inline constexpr std::uint8_t COST_OTHER = 3;
inline constexpr std::uint8_t COST_EXTRA = 2;
inline constexpr std::uint8_t COST_LOST = 2;
// A character read for another, or where none was printed, as a pair says.
inline constexpr std::uint8_t COST_MISREAD = 1;

// The kinds of slip that put one character for another.
enum class slip_kind : std::uint8_t {
    digit_lookalike,  // OCR reads it for the digit in a number field
    ocr_confusion,    // OCR confuses the two, either way: a likely slip
    strong_confusion, // of those, the ones OCR makes most reading monospace print
    letter_misread,   // OCR reads it for the letter in the groups' place, as measured on scans
    digit_misread,    // OCR reads it for the digit in the checksum, as measured on scans
    digit_confusion,  // OCR reads it for the digit too, priced but not searched for
    extra_letter,     // OCR reads it where nothing was printed
    neighbouring_key, // typed for the key beside it: a likely slip, from KEY_ROWS
};
inline constexpr std::size_t SLIP_KIND_COUNT = 8;

// How a kind of slip counts: weight 0 where velkfix's repairs do not weigh
// it, cost 0 where the check does not price it.
struct slip_model {
    slip_kind kind;
    bool both_ways; // a pair of the kind stands for its reverse as well
    std::uint16_t weight;
    std::uint8_t cost;
};

inline constexpr slip_model SLIP_MODELS[SLIP_KIND_COUNT] = {
    {slip_kind::digit_lookalike, false, 0, 0},           {slip_kind::ocr_confusion, true, WEIGHT_LIKELY_LETTER, 0},
    {slip_kind::strong_confusion, true, 650, 0},         {slip_kind::letter_misread, false, 0, COST_MISREAD},
    {slip_kind::digit_misread, false, 0, COST_MISREAD},  {slip_kind::digit_confusion, false, 0, COST_MISREAD},
    {slip_kind::extra_letter, false, 550, COST_MISREAD}, {slip_kind::neighbouring_key, true, WEIGHT_LIKELY_LETTER, 0},
};

constexpr bool models_in_kind_order()
{
    for (std::size_t index = 0; index < SLIP_KIND_COUNT; ++index)
        if (static_cast<std::size_t>(SLIP_MODELS[index].kind) != index)
            return false;
    return true;
}
static_assert(models_in_kind_order(), "SLIP_MODELS is indexed by kind");

constexpr const slip_model &model_of(slip_kind kind)
{
    return SLIP_MODELS[static_cast<std::size_t>(kind)];
}

// One character seen for one printed; printed is '\0' for a character seen
// where nothing was printed.
struct slip_pair {
    char printed;
    char seen;
    slip_kind kind;
};

// What OCR reads for what was printed. The misreadings of one seen
// character stand in the order the search tries them.
inline constexpr slip_pair SLIP_PAIRS[] = {
    {'0', 'O', slip_kind::digit_lookalike},  {'0', 'o', slip_kind::digit_lookalike},
    {'0', 'Q', slip_kind::digit_lookalike},  {'0', 'D', slip_kind::digit_lookalike},
    {'1', 'I', slip_kind::digit_lookalike},  {'1', 'l', slip_kind::digit_lookalike},
    {'1', '|', slip_kind::digit_lookalike},  {'1', '!', slip_kind::digit_lookalike},
    {'2', 'Z', slip_kind::digit_lookalike},  {'2', 'z', slip_kind::digit_lookalike},
    {'5', 'S', slip_kind::digit_lookalike},  {'5', 's', slip_kind::digit_lookalike},
    {'6', 'G', slip_kind::digit_lookalike},  {'6', 'b', slip_kind::digit_lookalike},
    {'8', 'B', slip_kind::digit_lookalike},  {'9', 'q', slip_kind::digit_lookalike},
    {'9', 'g', slip_kind::digit_lookalike},

    {'0', 'D', slip_kind::ocr_confusion},    {'O', 'D', slip_kind::ocr_confusion},
    {'Q', 'D', slip_kind::ocr_confusion},    {'8', 'B', slip_kind::ocr_confusion},
    {'3', 'B', slip_kind::ocr_confusion},    {'1', 'I', slip_kind::ocr_confusion},
    {'l', 'I', slip_kind::ocr_confusion},    {'L', 'I', slip_kind::ocr_confusion},
    {'|', 'I', slip_kind::ocr_confusion},    {'!', 'I', slip_kind::ocr_confusion},
    {'5', 'D', slip_kind::ocr_confusion},    {'6', 'G', slip_kind::ocr_confusion},
    {'C', 'G', slip_kind::ocr_confusion},    {'U', 'V', slip_kind::ocr_confusion},
    {'V', 'Y', slip_kind::ocr_confusion},    {'M', 'N', slip_kind::ocr_confusion},
    {'E', 'F', slip_kind::ocr_confusion},    {'0', 'O', slip_kind::ocr_confusion},
    {'0', 'Q', slip_kind::ocr_confusion},    {'1', 'l', slip_kind::ocr_confusion},
    {'5', 'S', slip_kind::ocr_confusion},    {'2', 'Z', slip_kind::ocr_confusion},
    {'3', '8', slip_kind::ocr_confusion},    {'5', '6', slip_kind::ocr_confusion},
    {'1', '7', slip_kind::ocr_confusion},    {'6', '8', slip_kind::ocr_confusion},
    {'6', 'B', slip_kind::ocr_confusion},

    {'T', 'I', slip_kind::strong_confusion}, {'J', 'U', slip_kind::strong_confusion},
    {'J', 'I', slip_kind::strong_confusion},

    {'T', 'I', slip_kind::letter_misread},   {'J', 'I', slip_kind::letter_misread},
    {'I', 'T', slip_kind::letter_misread},   {'I', 'J', slip_kind::letter_misread},
    {'U', 'J', slip_kind::letter_misread},   {'J', 'U', slip_kind::letter_misread},
    {'V', 'Y', slip_kind::letter_misread},   {'Y', 'V', slip_kind::letter_misread},
    {'N', 'H', slip_kind::letter_misread},   {'H', 'N', slip_kind::letter_misread},
    {'I', '1', slip_kind::letter_misread},   {'T', '1', slip_kind::letter_misread},
    {'B', '8', slip_kind::letter_misread},   {'D', '0', slip_kind::letter_misread},
    {'R', '0', slip_kind::letter_misread},   {'G', '6', slip_kind::letter_misread},
    {'T', '7', slip_kind::letter_misread},   {'J', '3', slip_kind::letter_misread},

    {'8', '0', slip_kind::digit_misread},    {'6', '0', slip_kind::digit_misread},
    {'7', '1', slip_kind::digit_misread},    {'5', '3', slip_kind::digit_misread},
    {'8', '3', slip_kind::digit_misread},    {'3', '5', slip_kind::digit_misread},
    {'6', '5', slip_kind::digit_misread},    {'5', '6', slip_kind::digit_misread},
    {'8', '6', slip_kind::digit_misread},    {'0', '6', slip_kind::digit_misread},
    {'1', '7', slip_kind::digit_misread},    {'0', '8', slip_kind::digit_misread},
    {'3', '8', slip_kind::digit_misread},    {'6', '8', slip_kind::digit_misread},
    {'8', '9', slip_kind::digit_misread},

    {'6', '4', slip_kind::digit_confusion},  {'4', '6', slip_kind::digit_confusion},

    {'\0', 'I', slip_kind::extra_letter},    {'\0', 'U', slip_kind::extra_letter},
};

// The keys a typist's finger slips between: a QWERTY keyboard, each row
// standing half a key right of the one above it.
inline constexpr const char *KEY_ROWS[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
inline constexpr int KEY_ROW_COUNT = 4;

constexpr bool keys_touch(int first_row, int first_column, int second_row, int second_column)
{
    if (first_row == second_row)
        return first_column - second_column == 1 || second_column - first_column == 1;
    if (first_row > second_row)
        return keys_touch(second_row, second_column, first_row, first_column);
    return second_row == first_row + 1 && (second_column == first_column || second_column == first_column - 1);
}

// The key beside each key of KEY_ROWS on its row, to the left ([0]) and to
// the right ([1]), or NUL: where a hand shifted one key over types.
using keys_beside = std::array<std::array<char, 128>, 2>;
inline constexpr keys_beside KEYS_BESIDE = [] {
    keys_beside beside{};
    for (const char *row : KEY_ROWS)
        for (int column = 0; row[column] != '\0'; ++column) {
            auto key = static_cast<unsigned char>(row[column]);
            beside[0][key] = column > 0 ? row[column - 1] : '\0';
            beside[1][key] = row[column + 1];
        }
    return beside;
}();

// The key beside key, one to the left (direction -1) or to the right (1);
// NUL at a row's end and for what is no key of KEY_ROWS.
constexpr char key_beside(char key, int direction)
{
    auto code = static_cast<unsigned char>(key);
    return code < 128 ? KEYS_BESIDE[direction > 0 ? 1 : 0][code] : '\0';
}

// The lookups cover ASCII; a byte above it takes part in no pair.
inline constexpr std::size_t SLIP_CHARACTERS = 128;

// For each printed and seen character, the kinds of the pairs between them
// (bit n for kind n); a pair of a kind read both ways is set both ways, and
// neighbouring keys for either case of a letter.
using slip_kind_set = std::uint8_t;
static_assert(SLIP_KIND_COUNT <= 8, "a slip_kind_set holds a bit for each kind");

constexpr slip_kind_set kind_bit(slip_kind kind)
{
    return static_cast<slip_kind_set>(1U << static_cast<unsigned>(kind));
}

using slip_kind_matrix = std::array<std::array<slip_kind_set, SLIP_CHARACTERS>, SLIP_CHARACTERS>;

// Marks second as a key seen for first, each in either case; the walk over
// the rows meets every two keys in both orders.
constexpr void add_key_pairs(slip_kind_matrix &kinds, char first, char second)
{
    char firsts[] = {first, first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first};
    char seconds[] = {second, second >= 'A' && second <= 'Z' ? static_cast<char>(second - 'A' + 'a') : second};
    for (char one : firsts) {
        for (char other : seconds) {
            kinds[static_cast<unsigned char>(one)][static_cast<unsigned char>(other)] |=
                kind_bit(slip_kind::neighbouring_key);
        }
    }
}

inline constexpr slip_kind_matrix SLIP_KINDS = [] {
    slip_kind_matrix kinds{};
    for (const slip_pair &pair : SLIP_PAIRS) {
        auto printed = static_cast<unsigned char>(pair.printed);
        auto seen = static_cast<unsigned char>(pair.seen);
        kinds[printed][seen] |= kind_bit(pair.kind);
        if (model_of(pair.kind).both_ways)
            kinds[seen][printed] |= kind_bit(pair.kind);
    }
    for (int row = 0; row < KEY_ROW_COUNT; ++row)
        for (int column = 0; KEY_ROWS[row][column] != '\0'; ++column)
            for (int other_row = 0; other_row < KEY_ROW_COUNT; ++other_row)
                for (int other_column = 0; KEY_ROWS[other_row][other_column] != '\0'; ++other_column)
                    if (keys_touch(row, column, other_row, other_column))
                        add_key_pairs(kinds, KEY_ROWS[row][column], KEY_ROWS[other_row][other_column]);
    return kinds;
}();

// The kinds of slip that put seen for printed; none for a byte above ASCII.
constexpr slip_kind_set slip_kinds(char printed, char seen)
{
    auto printed_byte = static_cast<unsigned char>(printed);
    auto seen_byte = static_cast<unsigned char>(seen);
    return printed_byte < SLIP_CHARACTERS && seen_byte < SLIP_CHARACTERS ? SLIP_KINDS[printed_byte][seen_byte] : 0;
}

inline constexpr slip_kind_set LIKELY_SLIPS =
    kind_bit(slip_kind::ocr_confusion) | kind_bit(slip_kind::neighbouring_key);

// True when seen, put for printed, is a likely slip: a neighbouring key or
// characters that OCR confuses.
constexpr bool likely_slip(char printed, char seen)
{
    return (slip_kinds(printed, seen) & LIKELY_SLIPS) != 0;
}

// True when seen, read for printed, is one of the confusions OCR makes most.
constexpr bool strong_confusion(char printed, char seen)
{
    return (slip_kinds(printed, seen) & kind_bit(slip_kind::strong_confusion)) != 0;
}

// True when OCR reads seen where nothing was printed.
constexpr bool extra_letter(char seen)
{
    return seen != '\0' && (slip_kinds('\0', seen) & kind_bit(slip_kind::extra_letter)) != 0;
}

// For every byte, the code letters it is a likely slip for (bit n for the
// letter of value n): the search asks this for every place of a line.
inline constexpr std::array<std::uint16_t, 256> LIKELY_CODE_LETTERS = [] {
    std::array<std::uint16_t, 256> masks{};
    for (std::size_t seen = 0; seen < SLIP_CHARACTERS; ++seen)
        for (std::uint8_t value = 0; value < 16; ++value)
            if ((SLIP_KINDS[static_cast<unsigned char>(code_alphabet[value])][seen] & LIKELY_SLIPS) != 0)
                masks[seen] |= static_cast<std::uint16_t>(1U << value);
    return masks;
}();

// The weight of a repair that puts printed, a code letter, for seen in the
// groups' place.
constexpr std::uint16_t letter_weight(char seen, char printed)
{
    bool code = LETTER_VALUES[static_cast<unsigned char>(seen)] != INVALID_LETTER;
    if (strong_confusion(printed, seen))
        return model_of(slip_kind::strong_confusion).weight;
    if (likely_slip(printed, seen))
        return code ? WEIGHT_LIKELY_LETTER : WEIGHT_LIKELY_NO_CODE_LETTER;
    return code ? WEIGHT_CODE_LETTER : WEIGHT_NO_CODE_LETTER;
}

// The weight of a repair that puts printed for seen, one digit of the checksum.
constexpr std::uint16_t checksum_digit_weight(char seen, char printed)
{
    return likely_slip(printed, seen) ? WEIGHT_LIKELY_CHECKSUM_DIGIT : WEIGHT_CHECKSUM_DIGIT;
}

// The most characters a seen one stands for in any kind.
inline constexpr std::size_t ALTERNATIVES_MAX = 3;

// For every seen character, the printed ones of one kind's pairs, in the
// table's order, ending with a NUL.
using slip_alternatives = std::array<std::array<char, ALTERNATIVES_MAX + 1>, SLIP_CHARACTERS>;

constexpr std::size_t most_alternatives(slip_kind kind)
{
    std::size_t most = 0;
    for (std::size_t seen = 0; seen < SLIP_CHARACTERS; ++seen) {
        std::size_t count = 0;
        for (const slip_pair &pair : SLIP_PAIRS) {
            if (pair.kind != kind)
                continue;
            count += static_cast<unsigned char>(pair.seen) == seen ? 1 : 0;
            count += model_of(kind).both_ways && static_cast<unsigned char>(pair.printed) == seen ? 1 : 0;
        }
        most = count > most ? count : most;
    }
    return most;
}

constexpr slip_alternatives new_alternatives(slip_kind kind)
{
    slip_alternatives alternatives{};
    std::size_t counts[SLIP_CHARACTERS]{};
    for (const slip_pair &pair : SLIP_PAIRS) {
        if (pair.kind != kind)
            continue;
        auto seen = static_cast<unsigned char>(pair.seen);
        alternatives[seen][counts[seen]++] = pair.printed;
        if (model_of(kind).both_ways) {
            auto printed = static_cast<unsigned char>(pair.printed);
            alternatives[printed][counts[printed]++] = pair.seen;
        }
    }
    return alternatives;
}

static_assert(most_alternatives(slip_kind::strong_confusion) <= ALTERNATIVES_MAX &&
                  most_alternatives(slip_kind::letter_misread) <= ALTERNATIVES_MAX &&
                  most_alternatives(slip_kind::digit_misread) <= ALTERNATIVES_MAX,
              "room for every alternative of a seen character");

inline constexpr slip_alternatives STRONG_CONFUSIONS = new_alternatives(slip_kind::strong_confusion);
inline constexpr slip_alternatives LETTER_MISREADINGS = new_alternatives(slip_kind::letter_misread);
inline constexpr slip_alternatives DIGIT_MISREADINGS = new_alternatives(slip_kind::digit_misread);

constexpr const char *alternatives_of(const slip_alternatives &alternatives, char seen)
{
    auto byte = static_cast<unsigned char>(seen);
    return byte < SLIP_CHARACTERS ? alternatives[byte].data() : "";
}

// The letters OCR confuses most with seen, read in either direction.
constexpr const char *strong_alternatives(char seen)
{
    return alternatives_of(STRONG_CONFUSIONS, seen);
}

// The letters OCR reads seen for in the groups' place, likeliest first: a
// digit is never right there.
constexpr const char *letter_alternatives(char seen)
{
    return alternatives_of(LETTER_MISREADINGS, seen);
}

// The digits OCR reads seen for in the checksum.
constexpr const char *digit_alternatives(char seen)
{
    return alternatives_of(DIGIT_MISREADINGS, seen);
}

// The digit OCR may have read as seen in a number field, or '\0' when there
// is none.
inline constexpr std::array<char, SLIP_CHARACTERS> LOOKALIKE_DIGITS = [] {
    std::array<char, SLIP_CHARACTERS> digits{};
    for (const slip_pair &pair : SLIP_PAIRS)
        if (pair.kind == slip_kind::digit_lookalike)
            digits[static_cast<unsigned char>(pair.seen)] = pair.printed;
    return digits;
}();

constexpr char lookalike_digit(char seen)
{
    auto byte = static_cast<unsigned char>(seen);
    return byte < SLIP_CHARACTERS ? LOOKALIKE_DIGITS[byte] : '\0';
}

// What reading each character for each other costs, and reading one where
// none was printed; indexed by the seen character first.
struct read_costs {
    std::uint8_t substitution[SLIP_CHARACTERS][SLIP_CHARACTERS];
    std::uint8_t extra[SLIP_CHARACTERS];
};

// The costs with the pairs of the kinds in substituted and extra priced at
// their kind's cost, everything else at COST_OTHER and COST_EXTRA.
constexpr read_costs new_read_costs(slip_kind_set substituted, slip_kind_set extra)
{
    read_costs costs{};
    for (std::size_t seen = 0; seen < SLIP_CHARACTERS; ++seen) {
        for (std::size_t printed = 0; printed < SLIP_CHARACTERS; ++printed)
            costs.substitution[seen][printed] = seen == printed ? 0 : COST_OTHER;
        costs.extra[seen] = COST_EXTRA;
    }
    for (const slip_pair &pair : SLIP_PAIRS) {
        auto seen = static_cast<unsigned char>(pair.seen);
        auto printed = static_cast<unsigned char>(pair.printed);
        if ((substituted & kind_bit(pair.kind)) != 0) {
            costs.substitution[seen][printed] = model_of(pair.kind).cost;
            if (model_of(pair.kind).both_ways)
                costs.substitution[printed][seen] = model_of(pair.kind).cost;
        }
        if ((extra & kind_bit(pair.kind)) != 0)
            costs.extra[seen] = model_of(pair.kind).cost;
    }
    return costs;
}

// The costs in the groups' place and in the checksum.
inline constexpr read_costs LETTER_READ_COSTS =
    new_read_costs(kind_bit(slip_kind::letter_misread), kind_bit(slip_kind::extra_letter));
inline constexpr read_costs DIGIT_READ_COSTS =
    new_read_costs(kind_bit(slip_kind::digit_misread) | kind_bit(slip_kind::digit_confusion), 0);

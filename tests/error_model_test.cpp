/*
 * Checks the table of reading and typing slips, and the lookups, weights and cost tables that go
 * with it, against slower calculations made here. The first test holds SLIP_PAIRS to its own
 * rules, such as no duplicates and the right sort of character for a kind. The second expands the
 * pairs into a set, works out touching keys from their positions, and compares the results with
 * the lookups for all 256 character values. The last does the same for the key beside a given key.
 * The second test's expected values rely on the rules that the first one checks.
 */
#include "error_model.h"
#include "format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

namespace {

using kind_pair = std::tuple<slip_kind, char, char>; // kind, printed, seen

// Characters are shown as numbers because printed may be '\0'. The cast through unsigned char
// keeps values from 128 up from showing as negative where char is signed.
std::string pair_name(const slip_pair &pair)
{
    return "kind " + std::to_string(static_cast<int>(pair.kind)) + ", printed " +
           std::to_string(static_cast<unsigned char>(pair.printed)) + ", seen " +
           std::to_string(static_cast<unsigned char>(pair.seen));
}

// Plain comparison accepts any char value, including the negative ones that std::isdigit must not
// be given; the tests below pass all 256.
bool is_digit(char character)
{
    return character >= '0' && character <= '9';
}

// Every pair of the table, and the reverse of those read both ways.
std::set<kind_pair> expanded_pairs()
{
    // A set swallows repeated pairs, so a duplicate in the table would not show here. The first
    // test looks for those while it inserts the pairs itself.
    std::set<kind_pair> pairs;
    for (const slip_pair &pair : SLIP_PAIRS) {
        pairs.insert({pair.kind, pair.printed, pair.seen});
        if (model_of(pair.kind).both_ways)
            pairs.insert({pair.kind, pair.seen, pair.printed});
    }
    return pairs;
}

// Keys touch when their centres lie one key apart, each row standing half
// a key right of the one above: in half keys, 2 apart in a row, 1 between
// rows next to each other.
bool keys_touch_by_centres(char first, char second)
{
    auto centre = [](char key, int *row, int *half_keys) {
        key = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
        // '\0' must be kept out: strchr would find it at the terminator and take the end of the
        // row for a key.
        for (int index = 0; index < KEY_ROW_COUNT && key != '\0'; ++index) {
            if (const char *place = std::strchr(KEY_ROWS[index], key); place != nullptr) {
                *row = index;
                *half_keys = 2 * static_cast<int>(place - KEY_ROWS[index]) + *row;
                return true;
            }
        }
        return false;
    };
    int first_row = 0;
    int first_half_keys = 0;
    int second_row = 0;
    int second_half_keys = 0;
    if (!centre(first, &first_row, &first_half_keys) || !centre(second, &second_row, &second_half_keys))
        return false;
    // A key in column c of row r has its centre at 2c + r. In the row below, columns c - 1 and c
    // lie at 2c + r - 1 and 2c + r + 1 and touch it, while column c + 1 is 3 half keys away and
    // does not. A key is 0 away from itself, so it does not count as touching itself.
    int rows_apart = std::abs(first_row - second_row);
    int half_keys_apart = std::abs(first_half_keys - second_half_keys);
    return (rows_apart == 0 && half_keys_apart == 2) || (rows_apart == 1 && half_keys_apart == 1);
}

// The printed characters of a kind's pairs for seen, in the table's order.
std::string alternatives_in_table(slip_kind kind, char seen)
{
    // The order is kept because the result is compared as a string, so a lookup that returned the
    // right characters in another order would fail.
    std::string alternatives;
    for (const slip_pair &pair : SLIP_PAIRS) {
        if (pair.kind != kind)
            continue;
        if (pair.seen == seen)
            alternatives += pair.printed;
        else if (model_of(kind).both_ways && pair.printed == seen)
            alternatives += pair.seen;
    }
    return alternatives;
}

TEST(ErrorModel, TheTableHoldsNoDuplicateOrContradictoryPair)
{
    // Holds the pairs as listed, without reversals, and grows with the loop. Whichever of two
    // clashing pairs comes second therefore finds the first already there.
    std::set<kind_pair> seen_pairs;
    for (const slip_pair &pair : SLIP_PAIRS) {
        SCOPED_TRACE(pair_name(pair));
        EXPECT_NE(pair.printed, pair.seen);
        // Both characters serve as indexes into the cost tables, which have SLIP_CHARACTERS
        // entries a side.
        EXPECT_LT(static_cast<unsigned char>(pair.printed), SLIP_CHARACTERS);
        EXPECT_LT(static_cast<unsigned char>(pair.seen), SLIP_CHARACTERS);
        // '\0' stands for nothing printed, which is what an extra letter means. It must occur with
        // that kind and with no other.
        EXPECT_EQ(pair.printed == '\0', pair.kind == slip_kind::extra_letter);
        EXPECT_TRUE(seen_pairs.insert({pair.kind, pair.printed, pair.seen}).second) << "listed twice";
        if (model_of(pair.kind).both_ways) {
            EXPECT_EQ(seen_pairs.count({pair.kind, pair.seen, pair.printed}), 0U) << "listed both ways";
        }
        switch (pair.kind) {
        case slip_kind::digit_lookalike:
            EXPECT_TRUE(is_digit(pair.printed) && !is_digit(pair.seen));
            break;
        case slip_kind::strong_confusion:
            EXPECT_TRUE(is_code_letter(pair.printed) && is_code_letter(pair.seen));
            break;
        // Only the printed side is restricted; the character seen in its place may be anything, a
        // digit included.
        case slip_kind::letter_misread:
            EXPECT_TRUE(is_code_letter(pair.printed)) << "a digit is never right in the groups' place";
            break;
        case slip_kind::digit_misread:
        case slip_kind::digit_confusion:
            EXPECT_TRUE(is_digit(pair.printed) && is_digit(pair.seen));
            break;
        case slip_kind::ocr_confusion:
        case slip_kind::extra_letter:
        case slip_kind::neighbouring_key:
            break;
        }
        EXPECT_NE(pair.kind, slip_kind::neighbouring_key) << "neighbouring keys come from KEY_ROWS";
    }
    // A number field reads one way, and a digit priced as a misreading
    // without the search trying it is no misreading the search tries.
    for (const slip_pair &pair : SLIP_PAIRS) {
        SCOPED_TRACE(pair_name(pair));
        if (pair.kind == slip_kind::digit_lookalike) {
            EXPECT_EQ(lookalike_digit(pair.seen), pair.printed) << "the lookalike of two digits";
        }
        if (pair.kind == slip_kind::digit_confusion) {
            EXPECT_EQ(seen_pairs.count({slip_kind::digit_misread, pair.printed, pair.seen}), 0U);
        }
    }
}

TEST(ErrorModel, EveryLookupFindsThePairsOfItsKindAndNoOthers)
{
    std::set<kind_pair> pairs = expanded_pairs();
    auto has = [&pairs](slip_kind kind, char printed, char seen) { return pairs.count({kind, printed, seen}) > 0; };
    for (int seen_value = 0; seen_value < 256; ++seen_value) {
        auto seen = static_cast<char>(seen_value);
        SCOPED_TRACE("seen " + std::to_string(seen_value));
        // Stays '\0' when no digit has this lookalike, and lookalike_digit must then return '\0'
        // as well.
        char digit = '\0';
        for (char printed = '0'; printed <= '9'; ++printed)
            digit = has(slip_kind::digit_lookalike, printed, seen) ? printed : digit;
        EXPECT_EQ(lookalike_digit(seen), digit);
        EXPECT_EQ(extra_letter(seen), has(slip_kind::extra_letter, '\0', seen));
        EXPECT_EQ(letter_alternatives(seen), alternatives_in_table(slip_kind::letter_misread, seen));
        EXPECT_EQ(digit_alternatives(seen), alternatives_in_table(slip_kind::digit_misread, seen));
        EXPECT_EQ(strong_alternatives(seen), alternatives_in_table(slip_kind::strong_confusion, seen));
        // The cost tables cover only values below SLIP_CHARACTERS, while the other lookups must
        // answer for all 256.
        bool ascii = seen_value < static_cast<int>(SLIP_CHARACTERS);
        if (ascii) {
            EXPECT_EQ(LETTER_READ_COSTS.extra[seen_value],
                      has(slip_kind::extra_letter, '\0', seen) ? model_of(slip_kind::extra_letter).cost : COST_EXTRA);
            // Extra letters get their special cost only where letters are read; among digits an
            // extra character costs COST_EXTRA whatever it is.
            EXPECT_EQ(DIGIT_READ_COSTS.extra[seen_value], COST_EXTRA);
        }
        // One bit for each code letter, at the position of its letter_value: likely letters of
        // values 2 and 5 give 4 + 32 = 36.
        std::uint16_t likely_letters = 0;
        for (int printed_value = 0; printed_value < 256; ++printed_value) {
            auto printed = static_cast<char>(printed_value);
            // Likely slips have two sources, the OCR pairs of the table and touching keys. The
            // second is worked out from the geometry, so it does not depend on the code under
            // test.
            bool likely = has(slip_kind::ocr_confusion, printed, seen) || keys_touch_by_centres(printed, seen);
            bool strong = has(slip_kind::strong_confusion, printed, seen);
            // ASSERT ends the test at the first mismatch. With 256 times 256 combinations, a wrong
            // table could otherwise report failures by the thousand.
            ASSERT_EQ(likely_slip(printed, seen), likely) << "printed " << printed_value;
            ASSERT_EQ(strong_confusion(printed, seen), strong) << "printed " << printed_value;
            if (is_code_letter(printed)) {
                likely_letters |= likely ? static_cast<std::uint16_t>(1U << letter_value(printed)) : 0;
                bool code = is_code_letter(seen) != 0;
                // The first condition that holds decides, so a pair that is both strong and likely
                // gets the strong weight. A letter seen as itself is neither, and is expected to
                // weigh WEIGHT_CODE_LETTER like an unrelated code letter.
                std::uint16_t weight = strong   ? model_of(slip_kind::strong_confusion).weight
                                       : likely ? (code ? WEIGHT_LIKELY_LETTER : WEIGHT_LIKELY_NO_CODE_LETTER)
                                       : code   ? WEIGHT_CODE_LETTER
                                                : WEIGHT_NO_CODE_LETTER;
                ASSERT_EQ(letter_weight(seen, printed), weight) << "printed " << printed_value;
            }
            // Equal digits are left out, since there is no slip to weigh.
            if (is_digit(printed) && is_digit(seen) && printed != seen) {
                ASSERT_EQ(checksum_digit_weight(seen, printed),
                          likely ? WEIGHT_LIKELY_CHECKSUM_DIGIT : WEIGHT_CHECKSUM_DIGIT);
            }
            // Has to stand before the cost tables are indexed, or values past their end would be
            // read. The checks above it still run for the full range.
            if (!ascii || printed_value >= static_cast<int>(SLIP_CHARACTERS))
                continue;
            // The cost when no pair of the table applies: nothing for a character read as itself,
            // COST_OTHER for any other. Touching keys and OCR pairs do not lower it.
            std::uint8_t other = printed == seen ? 0 : COST_OTHER;
            ASSERT_EQ(LETTER_READ_COSTS.substitution[seen_value][printed_value],
                      has(slip_kind::letter_misread, printed, seen) ? model_of(slip_kind::letter_misread).cost : other);
            ASSERT_EQ(DIGIT_READ_COSTS.substitution[seen_value][printed_value],
                      has(slip_kind::digit_misread, printed, seen)     ? model_of(slip_kind::digit_misread).cost
                      : has(slip_kind::digit_confusion, printed, seen) ? model_of(slip_kind::digit_confusion).cost
                                                                       : other);
        }
        // Compared after the inner loop, when all printed letters have had the chance to set their
        // bit.
        EXPECT_EQ(LIKELY_CODE_LETTERS[static_cast<unsigned char>(seen)], likely_letters);
    }
}

} // namespace

// A hand shifted one key over types the key beside on the same row, and
// nothing past a row's end or for a character that is no key.
TEST(ErrorModel, TheKeyBesideIsTheNextKeyOfItsRow)
{
    for (int code = 0; code < 256; ++code) {
        auto key = static_cast<char>(code);
        char left = '\0';
        char right = '\0';
        for (const char *row : KEY_ROWS)
            if (const char *place = key != '\0' ? std::strchr(row, key) : nullptr; place != nullptr) {
                // The start of a row needs a test of its own, as place[-1] would lie before the
                // string. At the end place[1] is the terminator, which already is the '\0' wanted.
                // Case is not folded here, unlike in keys_touch_by_centres.
                left = place > row ? place[-1] : '\0';
                right = place[1];
            }
        EXPECT_EQ(key_beside(key, -1), left) << code;
        EXPECT_EQ(key_beside(key, 1), right) << code;
    }
    // The loop takes its expected values from KEY_ROWS, so a wrong row would agree with itself.
    // These fixed keys tie the rows to a real keyboard, with M as the last key of its row.
    EXPECT_EQ(key_beside('U', 1), 'I');
    EXPECT_EQ(key_beside('F', -1), 'D');
    EXPECT_EQ(key_beside('M', 1), '\0');
}

#include "candidates.h"
#include "crc64.h"
#include "format.h"
#include "line_repair.h"
#include "listing_line.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using line_letters = std::array<char, LETTER_COUNT>;
using line_bytes = std::array<unsigned char, LINE_BYTES>;

line_bytes bytes_of(const line_letters &letters)
{
    line_bytes bytes{};
    for (std::size_t index = 0; index < LINE_BYTES; ++index)
        bytes[index] =
            static_cast<unsigned char>(letter_value(letters[2 * index]) << 4 | letter_value(letters[2 * index + 1]));
    return bytes;
}

line_letters letters_of(const char *letters)
{
    line_letters copy{};
    std::memcpy(copy.data(), letters, LETTER_COUNT);
    return copy;
}

std::uint64_t listing_crc(const std::vector<line_letters> &listing)
{
    std::vector<unsigned char> bytes;
    for (const line_letters &letters : listing) {
        line_bytes line = bytes_of(letters);
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    return crc64(bytes.data(), bytes.size());
}

std::string canonical_text(std::uint32_t number, const line_letters &letters)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters.data(), group_text);
    char line[LISTING_LINE_MAX];
    // The judged part of a line, as velkfix hands it on, ends before the LF.
    return {line, canonical_listing_line(number, group_text, line) - 1};
}

// Where letter place stands in a typed line of a four-digit number.
constexpr std::size_t text_place(std::size_t place)
{
    return 5 + place + place / GROUP_LENGTH;
}

// A letter's weight in the line checksum: its position among the groups
// joined by spaces.
constexpr int checksum_weight(std::size_t place)
{
    return static_cast<int>(place + place / GROUP_LENGTH + 1);
}

// The kinds of error planted in a line, each in a line of its own.
enum class slip : std::uint8_t {
    code_letter,    // a code letter typed for another
    no_code_letter, // a character that is no code letter, or a letter in lower case
    swap,           // two neighbours in a group swapped
    checksum_digit, // a checksum digit wrong
    two_letters,    // two code letters typed for others
    checks_anyway,  // two code letters wrong whose changes cancel in the checksum
    wrong_fix,      // no code letter in one place and a code letter wrong in another
};

using random_engine = std::mt19937;

// The engine's own numbers, so that a seed gives the same listings with
// every standard library.
std::size_t pick(random_engine &random, std::size_t count)
{
    return static_cast<std::size_t>(random() % count);
}

char other_code_letter(random_engine &random, char letter)
{
    char other = letter;
    while (other == letter)
        other = code_alphabet[pick(random, 16)];
    return other;
}

void plant_code_letter(random_engine &random, std::string &text, std::size_t place)
{
    char &typed = text[text_place(place)];
    typed = other_code_letter(random, typed);
}

void plant_no_code_letter(random_engine &random, std::string &text, std::size_t place)
{
    constexpr char FOREIGN[] = "AEOLPSWXZQ0%";
    char &typed = text[text_place(place)];
    typed = pick(random, 2) == 0 ? static_cast<char>(typed - 'A' + 'a') : FOREIGN[pick(random, sizeof FOREIGN - 1)];
}

void plant_swap(random_engine &random, std::string &text)
{
    for (;;) {
        std::size_t place = pick(random, GROUP_COUNT) * GROUP_LENGTH + pick(random, GROUP_LENGTH - 1);
        char &first = text[text_place(place)];
        char &second = text[text_place(place + 1)];
        if (first != second) {
            std::swap(first, second);
            return;
        }
    }
}

void plant_checksum_digit(random_engine &random, std::string &text)
{
    std::size_t start = text.rfind(' ') + 1;
    char &digit = text[start + pick(random, text.size() - start)];
    char other = digit;
    while (other == digit)
        other = static_cast<char>('0' + pick(random, 10));
    digit = other;
}

// Two code letters changed so that the line's sum stays: the line checks.
void plant_checks_anyway(random_engine &random, std::string &text)
{
    for (;;) {
        std::size_t first = pick(random, LETTER_COUNT);
        std::size_t second = pick(random, LETTER_COUNT);
        char &one = text[text_place(first)];
        char &other = text[text_place(second)];
        char changed = other_code_letter(random, one);
        int move = checksum_weight(first) * (changed - one);
        if (first == second || move % checksum_weight(second) != 0)
            continue;
        int needed = other - move / checksum_weight(second);
        if (needed <= 0 || needed > 'Z' || !is_code_letter(needed))
            continue;
        one = changed;
        other = static_cast<char>(needed);
        return;
    }
}

std::size_t error_count(slip kind)
{
    return kind == slip::two_letters || kind == slip::checks_anyway || kind == slip::wrong_fix ? 2 : 1;
}

void plant(random_engine &random, slip kind, std::string &text)
{
    std::size_t place = pick(random, LETTER_COUNT);
    std::size_t other = (place + 1 + pick(random, LETTER_COUNT - 1)) % LETTER_COUNT;
    switch (kind) {
    case slip::code_letter:
        plant_code_letter(random, text, place);
        return;
    case slip::no_code_letter:
        plant_no_code_letter(random, text, place);
        return;
    case slip::swap:
        plant_swap(random, text);
        return;
    case slip::checksum_digit:
        plant_checksum_digit(random, text);
        return;
    case slip::two_letters:
        plant_code_letter(random, text, place);
        plant_code_letter(random, text, other);
        return;
    case slip::checks_anyway:
        plant_checks_anyway(random, text);
        return;
    case slip::wrong_fix:
        plant_no_code_letter(random, text, place);
        plant_code_letter(random, text, other);
        return;
    }
}

// A typed line as velkfix judges it and hands it to the check.
struct judged_line {
    std::uint32_t number = 0;
    std::string text;
    line_certainty certainty = line_certainty::known;
    line_letters letters{};
    // The single-error repairs of an open line, each letters once.
    std::vector<line_letters> repairs;
};

// The certainty velkfix gives a typed line: known when it checks (or only
// its number was wrong), fixed when its one repair is certain, else
// ambiguous or unrepaired.
judged_line judge(std::uint32_t number, const std::string &text)
{
    judged_line judged;
    judged.number = number;
    judged.text = text;
    auto typed = std::make_unique<typed_line>();
    auto list = std::make_unique<repair_list>();
    EXPECT_TRUE(read_typed_line(text.c_str(), text.size(), *typed));
    if (typed_line_checks(*typed, number, judged.letters.data()))
        return judged;
    find_repairs(*typed, number, *list);
    for (std::size_t index = 0; index < list->count; ++index) {
        line_letters letters = letters_of(list->items[index].letters);
        if (std::find(judged.repairs.begin(), judged.repairs.end(), letters) == judged.repairs.end())
            judged.repairs.push_back(letters);
    }
    if (repair_is_certain(*list)) {
        judged.letters = judged.repairs[0];
        judged.certainty =
            list->items[0].kind == repair_kind::line_number ? line_certainty::known : line_certainty::fixed;
    } else {
        judged.certainty = list->count == 0 ? line_certainty::unrepaired : line_certainty::ambiguous;
    }
    return judged;
}

void take_judged(listing_check &check, const judged_line &judged)
{
    check_line line;
    line.number = judged.number;
    line.typed_number = judged.number - FIRST_LINE_NUMBER + 1;
    line.certainty = judged.certainty;
    line.letters = judged.letters.data();
    line.typed = judged.text.c_str();
    line.typed_length = judged.text.size();
    take_check_line(check, line);
}

bool is_open(const judged_line &judged)
{
    return judged.certainty != line_certainty::known;
}

// The listing as the record settles it: the letters handed to the check
// with the settled lines' put in. False when a line is left without
// letters (open, or a fix written back as typed) or a settled line is not
// where its number puts it.
bool settled_listing(const std::vector<judged_line> &lines, const check_record &record,
                     std::vector<line_letters> &listing)
{
    listing.clear();
    std::vector<bool> has_letters;
    for (const judged_line &line : lines) {
        listing.push_back(line.letters);
        has_letters.push_back(line.certainty == line_certainty::known || line.certainty == line_certainty::fixed);
    }
    for (const settled_line &settled : record.settled) {
        std::size_t index = settled.number - FIRST_LINE_NUMBER;
        if (index >= lines.size() || settled.fixed_index != index)
            return false;
        has_letters[index] = settled.how != settle_kind::as_typed;
        listing[index] = letters_of(settled.letters);
    }
    return std::find(has_letters.begin(), has_letters.end(), false) == has_letters.end();
}

// The brute-force count: every listing made of the known lines and one
// single-error repair of each open line, its CRC computed line by line.
struct reference_count {
    std::size_t matches = 0;
    std::vector<line_letters> first; // the first matching listing
};

void count_from(const std::vector<judged_line> &lines, std::size_t line, std::uint64_t crc_register,
                std::uint64_t check, std::vector<line_letters> &current, reference_count &count)
{
    if (line == lines.size()) {
        if (~crc_register == check && count.matches++ == 0)
            count.first = current;
        return;
    }
    const judged_line &judged = lines[line];
    const std::vector<line_letters> known{judged.letters};
    for (const line_letters &option : is_open(judged) ? judged.repairs : known) {
        current[line] = option;
        line_bytes bytes = bytes_of(option);
        count_from(lines, line + 1, crc64_update(crc_register, bytes.data(), LINE_BYTES), check, current, count);
    }
}

// Trials whose open lines give more combinations are left to the search.
constexpr double REFERENCE_COMBINATIONS_MAX = 1 << 16;

bool reference_matches(const std::vector<judged_line> &lines, std::uint64_t check, reference_count &count)
{
    double combinations = 1;
    for (const judged_line &line : lines)
        combinations *= is_open(line) ? static_cast<double>(line.repairs.size()) : 1;
    if (combinations > REFERENCE_COMBINATIONS_MAX)
        return false;
    std::vector<line_letters> current(lines.size());
    count_from(lines, 0, CRC64_START, check, current, count);
    return true;
}

struct scenario {
    const char *name;
    std::uint32_t seed;
    std::size_t trials;
    std::size_t lines_max;
    std::vector<slip> slips;
};

// How often the properties had something to hold on.
struct tally {
    std::size_t unique = 0; // the reference found one listing
    std::size_t beyond = 0; // verified though no single-error choice gives the check
    std::size_t tiny_verified = 0;
};

void run_trial(const scenario &test, random_engine &random, tally &counts)
{
    std::size_t line_count = test.slips.size() + pick(random, test.lines_max - test.slips.size() + 1);
    std::vector<line_letters> original(line_count);
    for (line_letters &letters : original)
        for (char &letter : letters)
            letter = code_alphabet[pick(random, 16)];
    std::vector<std::string> texts;
    for (std::size_t index = 0; index < line_count; ++index)
        texts.push_back(canonical_text(static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index), original[index]));
    std::vector<std::size_t> places(line_count);
    for (std::size_t index = 0; index < line_count; ++index)
        places[index] = index;
    std::shuffle(places.begin(), places.end(), random);
    for (std::size_t index = 0; index < test.slips.size(); ++index)
        plant(random, test.slips[index], texts[places[index]]);

    std::vector<judged_line> lines;
    auto check = std::make_unique<listing_check>();
    std::uint64_t value = listing_crc(original);
    take_given_check(*check, value);
    for (std::size_t index = 0; index < line_count; ++index) {
        lines.push_back(judge(static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index), texts[index]));
        take_judged(*check, lines.back());
    }
    std::string shown;
    for (std::size_t index = 0; index < line_count; ++index)
        shown += texts[index] + "  for  " + canonical_text(lines[index].number, original[index]) + "\n";
    SCOPED_TRACE("typed for the original:\n" + shown);

    check_record record = settle_listing(*check);
    std::vector<line_letters> settled;
    bool complete = settled_listing(lines, record, settled);
    // (a) A verified listing is the original, byte for byte.
    if (record.status == check_status::verified) {
        EXPECT_TRUE(complete);
        EXPECT_TRUE(settled == original);
    }
    reference_count reference;
    bool counted = reference_matches(lines, value, reference);
    if (counted && reference.matches == 1) {
        // (b) One choice among the single-error repairs gives the check: the
        // search verifies it, settling each open line but a fix by its repair.
        ++counts.unique;
        EXPECT_EQ(record.status, check_status::verified);
        EXPECT_TRUE(complete && settled == reference.first);
        std::size_t to_settle = 0;
        for (const judged_line &line : lines)
            to_settle += line.certainty == line_certainty::ambiguous ? 1 : 0;
        EXPECT_EQ(record.settled.size(), to_settle);
        for (const settled_line &line : record.settled)
            EXPECT_EQ(line.how, settle_kind::repair) << "line " << line.number;
    } else if (counted && reference.matches > 1) {
        // (c) Several do, which takes a CRC-64 collision: the search may not
        // pick one of them; it says so, or verifies the original, which its
        // further searches may single out.
        EXPECT_TRUE(record.status == check_status::several_match ||
                    (record.status == check_status::verified && settled == original));
    } else if (counted && record.status == check_status::verified) {
        ++counts.beyond;
    }

    // (d) A budget far too small for the searches verifies only the
    // original and otherwise says it ran out.
    check_record tiny = settle_listing(*check, 1000);
    EXPECT_TRUE(tiny.status == check_status::too_many || tiny.status == check_status::verified)
        << "status " << static_cast<int>(tiny.status);
    if (tiny.status == check_status::verified) {
        ++counts.tiny_verified;
        EXPECT_TRUE(settled_listing(lines, tiny, settled) && settled == original);
    }
}

} // namespace

// Small random listings with up to four planted errors of the kinds the
// search is for, held against a brute-force count of the combinations of
// the open lines' single-error repairs.
TEST(SettleListing, AgreesWithTheBruteForceCount)
{
    const std::vector<scenario> scenarios = {
        {"a code letter in one line", 1, 40, 40, {slip::code_letter}},
        {"a code letter in each of four lines",
         2,
         40,
         40,
         {slip::code_letter, slip::code_letter, slip::code_letter, slip::code_letter}},
        {"no code letters, as OCR reads them",
         3,
         40,
         40,
         {slip::no_code_letter, slip::no_code_letter, slip::code_letter}},
        {"swapped neighbours and a checksum digit", 4, 40, 40, {slip::swap, slip::swap, slip::checksum_digit}},
        {"two letters wrong in one line", 5, 40, 40, {slip::two_letters}},
        {"two letters wrong in one line and slips in two others",
         6,
         40,
         40,
         {slip::two_letters, slip::code_letter, slip::swap}},
        {"two lines with two letters wrong each", 7, 40, 40, {slip::two_letters, slip::two_letters}},
        {"a line that checks but is wrong", 8, 40, 40, {slip::checks_anyway}},
        {"a line that checks but is wrong and a slip elsewhere", 9, 40, 40, {slip::checks_anyway, slip::code_letter}},
        {"a fix made wrong by a second error", 10, 40, 40, {slip::wrong_fix}},
        {"a wrong fix and slips in two other lines",
         11,
         40,
         40,
         {slip::wrong_fix, slip::code_letter, slip::no_code_letter}},
    };
    tally all;
    for (const scenario &test : scenarios) {
        SCOPED_TRACE(test.name);
        std::size_t errors = 0;
        for (slip kind : test.slips)
            errors += error_count(kind);
        ASSERT_LE(errors, 4U);
        random_engine random(test.seed);
        for (std::size_t trial = 0; trial < test.trials && !HasFailure(); ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            run_trial(test, random, all);
        }
    }
    // The properties had cases to hold on: single-error choices alone, the
    // wider searches beyond them, and a tiny budget that still verifies.
    EXPECT_GT(all.unique, 100U);
    EXPECT_GT(all.beyond, 100U);
    EXPECT_GT(all.tiny_verified, 20U);
}

namespace {

// A doubt of the engine about the character at text place of line 1.
engine_doubt doubt_at(std::size_t place, char alternative, float alternative_probability, float read_probability)
{
    return {1, static_cast<std::uint32_t>(place), alternative, alternative_probability, read_probability};
}

} // namespace

TEST(EngineRepairs, TheEnginesAlternativesComeFirstWhenTheLineThenChecks)
{
    const line_letters printed = letters_of("RTYUIDFGHJKCVBNMRTYUIDFG");
    const std::string good = canonical_text(1000, printed);
    // Group 2 letter 3 (F) read as K, group 5 letter 1 (R) read as M.
    std::string one_wrong = good;
    one_wrong[text_place(6)] = 'K';
    std::string two_wrong = one_wrong;
    two_wrong[text_place(16)] = 'M';
    struct engine_case {
        const char *name;
        std::string read;
        std::vector<engine_doubt> doubts;
        std::size_t choices; // how many choices come from the engine
        bool several_errors; // of the first
    };
    const std::vector<engine_case> cases = {
        {"the right letter among the doubts",
         one_wrong,
         {doubt_at(text_place(6), 'F', 30, 60), doubt_at(text_place(9), 'B', 40, 60)},
         1,
         false},
        {"two doubts at two places",
         two_wrong,
         {doubt_at(text_place(6), 'F', 30, 60), doubt_at(text_place(16), 'R', 20, 70)},
         1,
         true},
        {"two doubts at one place never go together",
         two_wrong,
         {doubt_at(text_place(6), 'F', 30, 60), doubt_at(text_place(6), 'R', 20, 70)},
         0,
         false},
        {"doubts that leave the line bad", one_wrong, {doubt_at(text_place(3), 'T', 30, 60)}, 0, false},
        {"a doubt past the line's end", one_wrong, {doubt_at(400, 'F', 30, 60)}, 0, false},
        {"no doubts", one_wrong, {}, 0, false},
    };
    auto scratch = std::make_unique<candidate_scratch>();
    for (const engine_case &test : cases) {
        SCOPED_TRACE(test.name);
        std::string text = test.read + "\n";
        typed_text typed{text.data(), test.read.size(), 1000, test.doubts.data(), test.doubts.size()};
        line_choices line;
        search_budget budget{1000000, false};
        add_engine_repairs(line, typed, *scratch, budget);
        ASSERT_EQ(line.options.size(), test.choices);
        if (test.choices == 0)
            continue;
        EXPECT_EQ(line.options[0].letters, printed);
        EXPECT_EQ(line.options[0].engine_order, 1);
        EXPECT_EQ(line.options[0].rank, 0);
        EXPECT_EQ(line.options[0].several_errors, test.several_errors);
    }
}

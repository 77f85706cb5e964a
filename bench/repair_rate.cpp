// Puts one random error of each class into random listing lines many times,
// lets velkfix's judge read them, and prints per class how often the error
// was fixed correctly, listed among several repairs, fixed wrongly or not
// found. Run through bench/repair-rate.
//
//   repair_rate [TRIALS [SEED [LISTING]]]
//
// The lines come from LISTING (as bin2velk prints one), or are made here.
#include "repair.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t LISTING_LINES = 40;
constexpr char DIGITS[] = "0123456789";

std::mt19937_64 generator;

std::size_t pick(std::size_t count)
{
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

struct listing_line {
    std::uint32_t number;
    char letters[LETTER_COUNT];
    std::string text;
};

std::vector<listing_line> given_lines;

listing_line made_line(std::uint32_t number)
{
    listing_line line{number, {}, {}};
    char group_text[GROUP_TEXT_LENGTH + 1];
    for (std::size_t place = 0; place < LETTER_COUNT; ++place) {
        line.letters[place] = code_alphabet[pick(16)];
        group_text[place / GROUP_LENGTH * (GROUP_LENGTH + 1) + place % GROUP_LENGTH] = line.letters[place];
    }
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        group_text[group * (GROUP_LENGTH + 1) + GROUP_LENGTH] = ' ';
    char text[LISTING_LINE_MAX];
    line.text.assign(text, format_listing_line(number, group_text, text));
    return line;
}

// A line of the given listing, or a made one numbered number.
listing_line random_line(std::uint32_t number)
{
    return given_lines.empty() ? made_line(number) : given_lines[pick(given_lines.size())];
}

// Reads every good line of a listing; false when it cannot be read.
bool read_listing(const char *name)
{
    std::ifstream file(name);
    std::string text;
    while (std::getline(file, text)) {
        text += '\n';
        typed_line typed;
        listing_line line{};
        std::uint32_t number = 0;
        if (!read_typed_line(text.c_str(), text.size(), typed) ||
            !exact_number(typed.number, typed.number_length, &number) ||
            !typed_line_checks(typed, number, line.letters))
            return false;
        line.number = number;
        line.text = text;
        given_lines.push_back(line);
    }
    return !given_lines.empty();
}

// Offsets in a canonical line.
std::size_t letter_offset(const listing_line &line, std::size_t place)
{
    return line.text.find(' ') + 1 + place / GROUP_LENGTH * (GROUP_LENGTH + 1) + place % GROUP_LENGTH;
}

std::size_t checksum_offset(const listing_line &line)
{
    return line.text.rfind(' ') + 1;
}

char other_than(const char *choices, char typed)
{
    std::size_t count = std::strlen(choices);
    for (;;) {
        char choice = choices[pick(count)];
        if (choice != typed)
            return choice;
    }
}

// A digit field (from offset, length digits) with one digit error of the
// given kind: 0 wrong, 1 left out, 2 doubled, 3 neighbours swapped.
std::string digit_error(std::string text, std::size_t offset, std::size_t length, int kind)
{
    std::size_t place = offset + pick(length);
    switch (kind) {
    case 0:
        text[place] = other_than(DIGITS, text[place]);
        break;
    case 1:
        text.erase(place, 1);
        break;
    case 2:
        text.insert(place, 1, text[place]);
        break;
    default:
        if (text.substr(offset, length).find_first_not_of(text[offset]) == std::string::npos)
            return digit_error(text, offset, length, 0);
        for (;;) {
            place = offset + pick(length - 1);
            if (text[place] != text[place + 1])
                break;
        }
        std::swap(text[place], text[place + 1]);
        break;
    }
    return text;
}

std::string no_code_letters()
{
    std::string characters;
    for (int character = '!'; character <= '~'; ++character) {
        if (!is_code_letter(character))
            characters += static_cast<char>(character);
    }
    return characters;
}

std::string lower_case_letter(const listing_line &line)
{
    std::string text = line.text;
    std::size_t offset = letter_offset(line, pick(LETTER_COUNT));
    text[offset] = static_cast<char>(text[offset] - 'A' + 'a');
    return text;
}

std::string lower_case_line(const listing_line &line)
{
    std::string text = line.text;
    for (char &character : text) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return text;
}

std::string wrong_no_code_letter(const listing_line &line)
{
    static const std::string characters = no_code_letters();
    std::string text = line.text;
    text[letter_offset(line, pick(LETTER_COUNT))] = characters[pick(characters.size())];
    return text;
}

std::string space_for_letter(const listing_line &line)
{
    std::string text = line.text;
    text[letter_offset(line, pick(LETTER_COUNT))] = ' ';
    return text;
}

std::string wrong_code_letter(const listing_line &line)
{
    std::string text = line.text;
    std::size_t offset = letter_offset(line, pick(LETTER_COUNT));
    text[offset] = other_than(code_alphabet, text[offset]);
    return text;
}

std::string swapped_letters(const listing_line &line)
{
    for (;;) {
        std::size_t place = pick(GROUP_COUNT) * GROUP_LENGTH + pick(GROUP_LENGTH - 1);
        if (line.letters[place] == line.letters[place + 1])
            continue;
        std::string text = line.text;
        std::swap(text[letter_offset(line, place)], text[letter_offset(line, place + 1)]);
        return text;
    }
}

std::string left_out_letter(const listing_line &line)
{
    std::string text = line.text;
    text.erase(letter_offset(line, pick(LETTER_COUNT)), 1);
    return text;
}

std::string doubled_letter(const listing_line &line)
{
    std::string text = line.text;
    std::size_t offset = letter_offset(line, pick(LETTER_COUNT));
    text.insert(offset, 1, text[offset]);
    return text;
}

std::string wrong_line_number(const listing_line &line)
{
    int kind = static_cast<int>(pick(5));
    std::size_t number_length = line.text.find(' ');
    if (kind == 4 && line.text.find_first_of("01") < number_length) {
        // OCR: a 0 read as O or D, a 1 read as I or l.
        std::string text = line.text;
        for (;;) {
            std::size_t place = pick(number_length);
            if (text[place] == '0' || text[place] == '1') {
                const char *reads = text[place] == '0' ? "OD" : "Il";
                text[place] = reads[pick(2)];
                return text;
            }
        }
    }
    return digit_error(line.text, 0, number_length, kind % 4);
}

std::string checksum_error(const listing_line &line, int kind)
{
    std::size_t offset = checksum_offset(line);
    return digit_error(line.text, offset, line.text.size() - 1 - offset, kind);
}

struct row {
    const char *name;
    std::uint64_t trials = 0;
    std::uint64_t fixed_correctly = 0;
    std::uint64_t listed = 0;
    std::uint64_t fixed_wrongly = 0;
    std::uint64_t not_found = 0;
};

bool repaired_as(const repair &candidate, const listing_line &line)
{
    return candidate.number == line.number && std::memcmp(candidate.letters, line.letters, LETTER_COUNT) == 0;
}

line_verdict verdict;

// The verdict on one typed line judged as the next line after
// line.number - 1, the input ending after it.
void judge_one(row &counts, const listing_line &line, const std::string &typed)
{
    auto state = std::make_unique<listing_state>();
    state->last_number = line.number - 1;
    add_typed_line(*state, typed.c_str(), typed.size());
    bool gap = false;
    while (settle_line(*state, true, verdict) && verdict.outcome == line_outcome::missing)
        gap = true;
    ++counts.trials;
    bool among = false;
    for (std::size_t index = 0; index < verdict.repairs.count; ++index)
        among = among || repaired_as(verdict.repairs.items[index], line);
    bool same = verdict.number == line.number && std::memcmp(verdict.letters, line.letters, LETTER_COUNT) == 0;
    if (verdict.outcome == line_outcome::fixed || verdict.outcome == line_outcome::good) {
        if (same && !gap)
            ++counts.fixed_correctly;
        else
            ++counts.fixed_wrongly;
    } else if (verdict.outcome == line_outcome::ambiguous && among) {
        ++counts.listed;
    } else if (verdict.outcome == line_outcome::typed_twice) {
        ++counts.fixed_wrongly;
    } else {
        ++counts.not_found;
    }
}

// LISTING_LINES lines in a row from the given listing's start, or made.
std::vector<listing_line> random_listing()
{
    std::vector<listing_line> lines;
    std::size_t start = given_lines.size() >= LISTING_LINES ? pick(given_lines.size() - LISTING_LINES + 1) : 0;
    for (std::size_t index = 0; index < LISTING_LINES; ++index) {
        if (given_lines.size() >= LISTING_LINES)
            lines.push_back(given_lines[start + index]);
        else
            lines.push_back(made_line(FIRST_LINE_NUMBER + static_cast<std::uint32_t>(index)));
    }
    return lines;
}

// A whole listing with one line left out or one typed twice: right when
// that is the one finding and every other line is good.
void judge_listing(row &counts, bool drop)
{
    std::vector<listing_line> lines = random_listing();
    std::size_t chosen = 1 + pick(LISTING_LINES - 2);
    auto state = std::make_unique<listing_state>();
    state->last_number = lines.front().number - 1;
    for (std::size_t index = 0; index < LISTING_LINES; ++index) {
        if (drop && index == chosen)
            continue;
        for (int copy = 0; copy < (!drop && index == chosen ? 2 : 1); ++copy)
            add_typed_line(*state, lines[index].text.c_str(), lines[index].text.size());
    }
    std::size_t findings = 0;
    bool right = false;
    while (settle_line(*state, true, verdict)) {
        if (verdict.outcome == line_outcome::good)
            continue;
        ++findings;
        if (verdict.outcome == line_outcome::missing)
            right = drop && verdict.number == lines[chosen].number && verdict.missing_count == 1;
        else if (verdict.outcome == line_outcome::typed_twice)
            right = !drop && verdict.number == lines[chosen].number;
    }
    ++counts.trials;
    if (findings == 1 && right)
        ++counts.fixed_correctly;
    else if (findings > 0)
        ++counts.fixed_wrongly;
    else
        ++counts.not_found;
}

void print_share(std::uint64_t part, std::uint64_t whole)
{
    std::printf("  %11.2f%%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

} // namespace

int main(int argc, char **argv)
{
    std::uint64_t trials = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    generator.seed(seed);
    if (argc > 3 && !read_listing(argv[3])) {
        std::fprintf(stderr, "repair_rate: %s is no readable listing\n", argv[3]);
        return 1;
    }

    using injector = std::string (*)(const listing_line &);
    struct single_class {
        const char *name;
        injector inject;
    };
    const single_class classes[] = {
        {"lower case, one letter", lower_case_letter},
        {"lower case, whole line", lower_case_line},
        {"wrong character, no code letter", wrong_no_code_letter},
        {"wrong character, a space", space_for_letter},
        {"wrong character, a code letter", wrong_code_letter},
        {"neighbours swapped", swapped_letters},
        {"letter left out", left_out_letter},
        {"letter typed twice", doubled_letter},
        {"wrong line number", wrong_line_number},
        {"checksum digit wrong", [](const listing_line &line) { return checksum_error(line, 0); }},
        {"checksum digit left out", [](const listing_line &line) { return checksum_error(line, 1); }},
        {"checksum digit doubled", [](const listing_line &line) { return checksum_error(line, 2); }},
        {"checksum digits swapped", [](const listing_line &line) { return checksum_error(line, 3); }},
    };
    std::vector<row> rows;
    for (const single_class &error_class : classes) {
        row counts{error_class.name};
        for (std::uint64_t trial = 0; trial < trials; ++trial) {
            listing_line line = random_line(FIRST_LINE_NUMBER + static_cast<std::uint32_t>(pick(9000)));
            judge_one(counts, line, error_class.inject(line));
        }
        rows.push_back(counts);
    }
    row missing{"line missing (40-line listing)"};
    row twice{"line typed twice (40-line listing)"};
    for (std::uint64_t trial = 0; trial < trials; ++trial) {
        judge_listing(missing, true);
        judge_listing(twice, false);
    }
    rows.push_back(missing);
    rows.push_back(twice);
    // Not a single error: how often two wrong code letters pass for one.
    row two{"two wrong code letters (not single)"};
    for (std::uint64_t trial = 0; trial < trials; ++trial) {
        listing_line line = random_line(FIRST_LINE_NUMBER + static_cast<std::uint32_t>(pick(9000)));
        std::string typed = wrong_code_letter(line);
        for (;;) {
            std::string again = typed;
            std::size_t offset = letter_offset(line, pick(LETTER_COUNT));
            if (again[offset] != line.text[offset])
                continue;
            again[offset] = other_than(code_alphabet, again[offset]);
            typed = again;
            break;
        }
        judge_one(two, line, typed);
    }
    rows.push_back(two);

    std::printf("%-36s %8s %13s %13s %13s %13s\n", "error class", "trials", "fixed right", "among several",
                "fixed wrong", "not found");
    for (const row &counts : rows) {
        std::printf("%-36s %8llu", counts.name, static_cast<unsigned long long>(counts.trials));
        print_share(counts.fixed_correctly, counts.trials);
        print_share(counts.listed, counts.trials);
        print_share(counts.fixed_wrongly, counts.trials);
        print_share(counts.not_found, counts.trials);
        std::printf("\n");
    }
    return 0;
}

// Puts one random error of each class into random listing lines many times,
// lets velkfix's judge read them, and prints per class how often the error
// was fixed correctly, listed as a possible repair (and listed first), fixed
// wrongly or not found; then the same for two errors of every pair of
// classes in one line (TRIALS / 4 each). Run through bench/repair-rate.
//
//   repair_rate [TRIALS [SEED [LISTING]]]
//
// The lines come from LISTING (as bin2velk prints one), or are made here.
#include "listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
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
    line.text.assign(text, canonical_listing_line(number, group_text, text));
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

// A typed line in its parts, so that errors can be put in one after the
// other: the number field, the six groups as typed, the checksum field.
// touched is the group the last letter error went into, -1 for none.
struct typed_form {
    std::string number;
    std::string groups[GROUP_COUNT];
    std::string checksum;
    int touched = -1;
};

typed_form form_of(const listing_line &line)
{
    typed_form form;
    form.number = std::to_string(line.number);
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        form.groups[group].assign(line.letters + group * GROUP_LENGTH, GROUP_LENGTH);
    form.checksum = line.text.substr(line.text.rfind(' ') + 1);
    form.checksum.pop_back();
    return form;
}

std::string text_of(const typed_form &form)
{
    std::string text = form.number;
    for (const std::string &group : form.groups)
        text += ' ' + group;
    return text + ' ' + form.checksum + '\n';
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

// A code letter of a group no earlier error touched, picked at random; the
// group it is in is marked as touched. False when there is none.
bool pick_letter(typed_form &form, std::size_t *group, std::size_t *place)
{
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (std::size_t index = 0; index < GROUP_COUNT; ++index) {
        for (std::size_t offset = 0; offset < form.groups[index].size(); ++offset) {
            if (static_cast<int>(index) != form.touched && is_code_letter(form.groups[index][offset]))
                places.emplace_back(index, offset);
        }
    }
    if (places.empty())
        return false;
    std::tie(*group, *place) = places[pick(places.size())];
    form.touched = static_cast<int>(*group);
    return true;
}

// A digit field with one digit error of the given kind: 0 wrong, 1 left
// out, 2 doubled, 3 neighbours swapped.
void digit_error(std::string &text, int kind)
{
    std::size_t place = pick(text.size());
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
        if (text.find_first_not_of(text[0]) == std::string::npos) {
            digit_error(text, 0);
            return;
        }
        for (;;) {
            place = pick(text.size() - 1);
            if (text[place] != text[place + 1])
                break;
        }
        std::swap(text[place], text[place + 1]);
        break;
    }
}

std::string no_code_letters()
{
    std::string characters;
    for (int character = '!'; character <= '~'; ++character) {
        if (!is_code_letter(static_cast<char>(character)))
            characters += static_cast<char>(character);
    }
    return characters;
}

void lower_case_letter(typed_form &form)
{
    std::size_t group = 0;
    std::size_t place = 0;
    if (pick_letter(form, &group, &place))
        form.groups[group][place] = static_cast<char>(form.groups[group][place] - 'A' + 'a');
}

void lower_case_line(typed_form &form)
{
    for (std::string &group : form.groups) {
        for (char &character : group) {
            if (character >= 'A' && character <= 'Z')
                character = static_cast<char>(character - 'A' + 'a');
        }
    }
}

void wrong_no_code_letter(typed_form &form)
{
    static const std::string characters = no_code_letters();
    std::size_t group = 0;
    std::size_t place = 0;
    if (pick_letter(form, &group, &place))
        form.groups[group][place] = characters[pick(characters.size())];
}

void space_for_letter(typed_form &form)
{
    std::size_t group = 0;
    std::size_t place = 0;
    if (pick_letter(form, &group, &place))
        form.groups[group][place] = ' ';
}

void wrong_code_letter(typed_form &form)
{
    std::size_t group = 0;
    std::size_t place = 0;
    if (pick_letter(form, &group, &place))
        form.groups[group][place] = other_than(code_alphabet, form.groups[group][place]);
}

void swapped_letters(typed_form &form)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::size_t group = pick(GROUP_COUNT);
        std::string &letters = form.groups[group];
        if (static_cast<int>(group) == form.touched || letters.size() < 2)
            continue;
        std::size_t place = pick(letters.size() - 1);
        if (letters[place] == letters[place + 1] || !is_code_letter(letters[place]) ||
            !is_code_letter(letters[place + 1]))
            continue;
        std::swap(letters[place], letters[place + 1]);
        form.touched = static_cast<int>(group);
        return;
    }
}

void left_out_letter(typed_form &form)
{
    std::size_t group = 0;
    std::size_t place = 0;
    if (pick_letter(form, &group, &place))
        form.groups[group].erase(place, 1);
}

void doubled_letter(typed_form &form)
{
    std::size_t group = 0;
    std::size_t place = 0;
    if (pick_letter(form, &group, &place))
        form.groups[group].insert(place, 1, form.groups[group][place]);
}

void wrong_line_number(typed_form &form)
{
    int kind = static_cast<int>(pick(5));
    if (kind == 4 && form.number.find_first_of("01") != std::string::npos) {
        // OCR: a 0 read as O or D, a 1 read as I or l.
        for (;;) {
            std::size_t place = pick(form.number.size());
            char &digit = form.number[place];
            if (digit == '0' || digit == '1') {
                const char *reads = digit == '0' ? "OD" : "Il";
                digit = reads[pick(2)];
                return;
            }
        }
    }
    digit_error(form.number, kind % 4);
}

struct row {
    const char *name;
    std::uint64_t trials = 0;
    std::uint64_t fixed_correctly = 0;
    std::uint64_t listed = 0;
    std::uint64_t listed_first = 0;
    std::uint64_t fixed_wrongly = 0;
    std::uint64_t not_found = 0;
    // The right repair the only one reported: fixed, or the one possible
    // repair of a line that does not pin it.
    std::uint64_t alone = 0;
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
    // Errors that left the line good are no errors.
    if (typed == line.text)
        return;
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
        if (same && !gap) {
            ++counts.fixed_correctly;
            ++counts.alone;
        } else
            ++counts.fixed_wrongly;
    } else if (verdict.outcome == line_outcome::ambiguous && among) {
        ++counts.listed;
        if (repaired_as(verdict.repairs.items[0], line))
            ++counts.listed_first;
        if (verdict.repairs.count == 1)
            ++counts.alone;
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
    if (findings == 1 && right) {
        ++counts.fixed_correctly;
        ++counts.alone;
    } else if (findings > 0) {
        ++counts.fixed_wrongly;
    } else {
        ++counts.not_found;
    }
}

void print_share(std::uint64_t part, std::uint64_t whole)
{
    std::printf("  %11.2f%%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

void print_row(const row &counts)
{
    std::printf("%-44s %8llu", counts.name, static_cast<unsigned long long>(counts.trials));
    print_share(counts.fixed_correctly, counts.trials);
    print_share(counts.listed, counts.trials);
    print_share(counts.listed_first, counts.trials);
    print_share(counts.fixed_wrongly, counts.trials);
    print_share(counts.not_found, counts.trials);
    print_share(counts.alone, counts.trials);
    std::printf("\n");
}

void add_row(row &total, const row &counts)
{
    total.trials += counts.trials;
    total.fixed_correctly += counts.fixed_correctly;
    total.listed += counts.listed;
    total.listed_first += counts.listed_first;
    total.fixed_wrongly += counts.fixed_wrongly;
    total.not_found += counts.not_found;
    total.alone += counts.alone;
}

using injector = void (*)(typed_form &);
struct error_class {
    const char *name;
    injector inject;
    // Classes of one family (the number, the checksum, the case of the
    // whole line) are not paired with each other: two slips there may
    // cancel or be one.
    int family;
};

constexpr int LETTERS = 0;
constexpr int NUMBER = 1;
constexpr int CHECKSUM = 2;
constexpr int CASE = 3;

const error_class CLASSES[] = {
    {"lower case, one letter", lower_case_letter, CASE},
    {"lower case, whole line", lower_case_line, CASE},
    {"wrong character, no code letter", wrong_no_code_letter, LETTERS},
    {"wrong character, a space", space_for_letter, LETTERS},
    {"wrong character, a code letter", wrong_code_letter, LETTERS},
    {"neighbours swapped", swapped_letters, LETTERS},
    {"letter left out", left_out_letter, LETTERS},
    {"letter typed twice", doubled_letter, LETTERS},
    {"wrong line number", wrong_line_number, NUMBER},
    {"checksum digit wrong", [](typed_form &form) { digit_error(form.checksum, 0); }, CHECKSUM},
    {"checksum digit left out", [](typed_form &form) { digit_error(form.checksum, 1); }, CHECKSUM},
    {"checksum digit doubled", [](typed_form &form) { digit_error(form.checksum, 2); }, CHECKSUM},
    {"checksum digits swapped", [](typed_form &form) { digit_error(form.checksum, 3); }, CHECKSUM},
};

// The text of the pair's row: both class names.
const char *pair_name(std::vector<std::string> &names, const error_class &first, const error_class &second)
{
    names.push_back(std::string(first.name) + " + " + second.name);
    return names.back().c_str();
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

    std::printf("%-44s %8s %13s %13s %13s %13s %13s %13s\n", "error class", "trials", "fixed right", "listed",
                "listed first", "fixed wrong", "not found", "only one");
    row singles{"single errors, all classes"};
    for (const error_class &single : CLASSES) {
        row counts{single.name};
        for (std::uint64_t trial = 0; trial < trials; ++trial) {
            listing_line line = random_line(FIRST_LINE_NUMBER + static_cast<std::uint32_t>(pick(9000)));
            typed_form form = form_of(line);
            single.inject(form);
            judge_one(counts, line, text_of(form));
        }
        print_row(counts);
        add_row(singles, counts);
    }
    print_row(singles);
    row missing{"line missing (40-line listing)"};
    row twice{"line typed twice (40-line listing)"};
    for (std::uint64_t trial = 0; trial < trials; ++trial) {
        judge_listing(missing, true);
        judge_listing(twice, false);
    }
    print_row(missing);
    print_row(twice);

    // Two errors in one line, each pair of classes: a line that is not one
    // slip must not be fixed as one.
    std::printf("\n");
    std::vector<std::string> names;
    names.reserve(sizeof CLASSES / sizeof CLASSES[0] * sizeof CLASSES / sizeof CLASSES[0]);
    row pairs{"two errors, all pairs"};
    std::uint64_t pair_trials = std::max<std::uint64_t>(trials / 4, 1);
    for (std::size_t first = 0; first < sizeof CLASSES / sizeof CLASSES[0]; ++first) {
        for (std::size_t second = first; second < sizeof CLASSES / sizeof CLASSES[0]; ++second) {
            const error_class &one = CLASSES[first];
            const error_class &other = CLASSES[second];
            if (one.family == other.family && one.family != LETTERS)
                continue;
            row counts{pair_name(names, one, other)};
            for (std::uint64_t trial = 0; trial < pair_trials; ++trial) {
                listing_line line = random_line(FIRST_LINE_NUMBER + static_cast<std::uint32_t>(pick(9000)));
                typed_form form = form_of(line);
                // The whole line in lower case goes last, over the other slip.
                other.inject(form);
                one.inject(form);
                judge_one(counts, line, text_of(form));
            }
            print_row(counts);
            add_row(pairs, counts);
        }
    }
    print_row(pairs);
    return 0;
}

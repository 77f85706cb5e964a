// Slow inputs for velkfix's search by the listing's check: a listing as
// bin2velk prints it comes in on standard input and goes out with errors
// put in, each line made bad in a way velkfix's own search of the line
// confirms. Run through bench/check-search.
//
//   check_search_inputs ambiguous SEED          one letter in every line
//       replaced so that the line has more than one possible repair
//   check_search_inputs two-errors EVERY SEED   two letters changed in every
//       EVERY-th line (the first included), so that no single error explains it
//
// The same listing and arguments give the same output.
#include "listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

// Random changes tried on one line before giving up: far more than any line
// needs, only a bound for a line that has no such change.
constexpr int TRIES_PER_LINE = 100000;

std::mt19937_64 generator;

std::size_t pick(std::size_t count)
{
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

// The place of letter place (0-23) in a canonical line whose number takes
// number_length characters.
std::size_t letter_column(std::size_t number_length, std::size_t place)
{
    return number_length + 1 + place / GROUP_LENGTH * (GROUP_LENGTH + 1) + place % GROUP_LENGTH;
}

// How many single errors explain text (ending in LF) as line number; -1
// when the line checks as it is.
int repair_count(const std::string &text, std::uint32_t number, repair_list &repairs)
{
    typed_line typed;
    char letters[LETTER_COUNT];
    if (!read_typed_line(text.c_str(), text.size(), typed) || typed_line_checks(typed, number, letters))
        return -1;
    find_repairs(typed, number, repairs);
    return static_cast<int>(repairs.count);
}

// True when text (with its LF) is a good line numbered number as bin2velk
// prints it, so that letter_column finds its letters.
bool canonical_line(const std::string &text, std::uint32_t number)
{
    typed_line typed;
    char letters[LETTER_COUNT];
    if (!read_typed_line(text.c_str(), text.size(), typed) || !typed_line_checks(typed, number, letters))
        return false;
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    char line[LISTING_LINE_MAX];
    return text == std::string(line, canonical_listing_line(number, group_text, line));
}

// A printable character other than a space and than right.
char other_character(char right)
{
    for (;;) {
        char character = static_cast<char>('!' + pick('~' - '!' + 1));
        if (character != right)
            return character;
    }
}

// One letter replaced by any printable character, until the line has more
// than one possible repair.
bool make_ambiguous(std::string &text, std::uint32_t number, std::size_t number_length, repair_list &repairs)
{
    for (int attempt = 0; attempt < TRIES_PER_LINE; ++attempt) {
        std::string typed = text;
        char &letter = typed[letter_column(number_length, pick(LETTER_COUNT))];
        letter = other_character(letter);
        if (repair_count(typed, number, repairs) > 1) {
            text = typed;
            return true;
        }
    }
    return false;
}

// Two letters in different places each replaced by another code letter,
// until the line is bad and no single error explains it: changes that
// cancel in the checksum are tried again.
bool make_two_errors(std::string &text, std::uint32_t number, std::size_t number_length, repair_list &repairs)
{
    for (int attempt = 0; attempt < TRIES_PER_LINE; ++attempt) {
        std::string typed = text;
        std::size_t first = pick(LETTER_COUNT);
        std::size_t second = pick(LETTER_COUNT - 1);
        second += second >= first ? 1 : 0;
        for (std::size_t place : {first, second}) {
            char &letter = typed[letter_column(number_length, place)];
            char right = letter;
            while (letter == right)
                letter = code_alphabet[pick(16)];
        }
        if (repair_count(typed, number, repairs) == 0) {
            text = typed;
            return true;
        }
    }
    return false;
}

int usage()
{
    std::fputs("usage: check_search_inputs ambiguous SEED | two-errors EVERY SEED <LISTING >TYPED\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    bool ambiguous = argc == 3 && std::strcmp(argv[1], "ambiguous") == 0;
    bool two_errors = argc == 4 && std::strcmp(argv[1], "two-errors") == 0;
    if (!ambiguous && !two_errors)
        return usage();
    unsigned long long every = two_errors ? std::strtoull(argv[2], nullptr, 10) : 1;
    if (every == 0)
        return usage();
    generator.seed(std::strtoull(argv[argc - 1], nullptr, 10));
    auto repairs = std::make_unique<repair_list>();
    std::string text;
    for (unsigned long long index = 0; std::getline(std::cin, text); ++index) {
        text += '\n';
        std::size_t number_length = text.find(' ');
        std::uint32_t number = 0;
        if (number_length == std::string::npos || !exact_number(text.c_str(), number_length, &number) ||
            !canonical_line(text, number)) {
            std::fprintf(stderr, "check_search_inputs: line %llu: no line as bin2velk prints it\n", index + 1);
            return 1;
        }
        bool made = true;
        if (ambiguous)
            made = make_ambiguous(text, number, number_length, *repairs);
        else if (index % every == 0)
            made = make_two_errors(text, number, number_length, *repairs);
        if (!made) {
            std::fprintf(stderr, "check_search_inputs: line %llu: no change found that makes it as asked\n", index + 1);
            return 1;
        }
        std::fputs(text.c_str(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

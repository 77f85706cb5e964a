// The search for the one line whose letters, changed in a few places with
// its checksum still right, make up what the check still lacks: a line that
// checks although a typist or an OCR engine got it wrong twice, or a line in
// doubt whose likeliest choice, or whose letters as read, are wrong so.
#pragma once

#include "budget.h"
#include "candidates.h"
#include "move_index.h"
#include "verify.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A change of up to two letters of a line, as the xor of its bytes, and how
// it moves the register of that line alone (started at 0).
struct letter_change {
    std::uint64_t move = 0;
    std::uint16_t first = 0; // place * 16 + xor of the letter's value
    std::uint16_t second = NO_SECOND_LETTER;
    static constexpr std::uint16_t NO_SECOND_LETTER = 0xFFFF;
};

// Every change of one letter or two, indexed by their moves, and the single
// ones alone: the same for every line, made once for a search.
struct change_tables {
    std::vector<letter_change> changes;
    std::vector<letter_change> singles;
    move_index<letter_change> index;
};

inline constexpr std::size_t SINGLE_CHANGES = LETTER_COUNT * 15;
inline constexpr std::size_t CHANGES = SINGLE_CHANGES + SINGLE_CHANGES * (SINGLE_CHANGES - 15) / 2;
// Steps the budget counts for making the tables.
inline constexpr std::uint64_t CHANGE_TABLES_STEPS = CHANGES * 4;

void build_change_tables(change_tables &tables);

// What one search for a wrong line looks for: the residual the check still
// lacks, the line (if any) searched for four changes, and whether the
// letters as read of the lines in doubt are searched too.
struct wrong_line_search {
    const change_tables *tables = nullptr;
    std::uint64_t residual = 0;
    std::uint64_t deep_line = ~std::uint64_t{0};
    bool letters_as_read = true;
};

struct wrong_line {
    std::size_t found = 0; // 0, 1 or 2 for several
    std::uint64_t line_index = 0;
    char letters[LETTER_COUNT] = {};
};

// Looks, from the last line back, through every kept line of check (the
// open ones with their likeliest choice of lines in place) for changes of up
// to three letters that move the register by the residual, and of up to four
// in the letters as read of each open line and in the deep line. The
// changes of one line are far fewer than the check's 2^64 values, so a match
// is as sure as any. Stops at two matches, or where the budget ends.
wrong_line find_wrong_line(const listing_check &check, const std::vector<line_choices> &lines,
                           const std::vector<typed_text> &typed, const wrong_line_search &search,
                           candidate_scratch &scratch, search_budget &budget);

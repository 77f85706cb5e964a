// The search for the one line whose letters, changed in a few places with
// its checksum still right, make up what the check still lacks: a line that
// checks although a typist or an OCR engine got it wrong twice, or a line in
// doubt whose likeliest choice, or whose letters as read, are wrong so.
#pragma once

#include "budget.h"
#include "candidates.h"
#include "verify.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct wrong_line {
    std::size_t found = 0; // 0, 1 or 2 for several
    std::uint64_t line_index = 0;
    char letters[LETTER_COUNT] = {};
};

// Looks, from the last line back, through every kept line of check (the
// open ones with their likeliest choice of lines in place) for changes of up
// to three letters that move the register by residual, and of up to four in
// the letters as read of each open line and in the line at deep_line. The
// changes of one line are far fewer than the check's 2^64 values, so a match
// is as sure as any. Stops at two matches, or where the budget ends.
wrong_line find_wrong_line(const listing_check &check, const std::vector<line_choices> &lines,
                           const std::vector<typed_text> &typed, std::uint64_t residual, std::uint64_t deep_line,
                           candidate_scratch &scratch, search_budget &budget);

// The searches for one choice of each line in doubt whose effects together
// give the check: among all combinations, among the likeliest first, and
// among the ways that change each line's likeliest choice in a few lines.
#pragma once

#include "budget.h"
#include "candidates.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum class match_count { none, one, several, too_many };

// The most combinations put in the table of the first half of the lines,
// and tried against it from the second half.
inline constexpr std::uint64_t TABLE_COMBINATIONS_MAX = std::uint64_t{1} << 20;
inline constexpr std::uint64_t TRIED_COMBINATIONS_MAX = std::uint64_t{1} << 26;

// The ways of taking one choice of each line whose effects xor to target:
// none, one (its choice of each line into choice) or several; too_many when
// they are more than the budget lets it try.
match_count count_matches(const std::vector<line_choices> &lines, std::uint64_t target,
                          std::vector<std::size_t> &choice, search_budget &budget);

// count_matches over each line's choices up to a rank, the rank raised while
// nothing matches. A match among fewer choices is as sure as among all,
// since the check leaves a wrong combination one chance in 2^64; the lines
// with the choices that matched go to used.
match_count count_likeliest_matches(const std::vector<line_choices> &lines, std::uint64_t target,
                                    std::vector<std::size_t> &choice, std::vector<line_choices> &used,
                                    search_budget &budget);

// The most lines that may take another choice than their first.
inline constexpr std::size_t CHANGES_MAX = 4;

// The way of taking each line's first choice but in at most CHANGES_MAX
// lines, the fewest changes first: several OCR errors in one page are
// common, but a line's first choice is mostly right.
match_count count_few_changes(const std::vector<line_choices> &lines, std::uint64_t target,
                              std::vector<std::size_t> &choice, search_budget &budget);

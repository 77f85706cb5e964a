// The work the listing's check may spend on its search, counted in steps
// (a repair searched, a combination tried, a table entry made) rather than
// in time, so that a listing gets the same answer on every machine.
#pragma once

#include <cstdint>

struct search_budget {
    std::uint64_t left = 0;
    // Some search stopped because the budget ran out.
    bool spent = false;
};

// Takes steps from the budget: false, with nothing taken, once they are
// more than is left; the budget is then spent.
inline bool spend(search_budget &budget, std::uint64_t steps)
{
    if (steps > budget.left) {
        budget.left = 0;
        budget.spent = true;
        return false;
    }
    budget.left -= steps;
    return true;
}

// A part of the budget for one search, so that it cannot starve the
// searches after it; give_back returns what the part did not use.
inline search_budget budget_part(const search_budget &whole, std::uint64_t share_divisor)
{
    return {whole.left / share_divisor, false};
}

inline void give_back(search_budget &whole, std::uint64_t given, const search_budget &part)
{
    whole.left -= given - part.left;
    whole.spent = whole.spent || part.spent;
}

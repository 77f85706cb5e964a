/*
 * Finds one choice for each line so that the xor of all their effects equals a target, by meeting
 * in the middle: one part of the combinations goes into a table sorted by xor, and the other part
 * is looked up in it. count_matches splits the lines themselves in two; count_likeliest_matches
 * runs it on growing subsets of the choices. count_few_changes instead starts from every line's
 * first choice and tables single alternatives, then pairs of them. A second match already means
 * several, so the searches end soon after it. The budget is charged before a table is sorted, and
 * a refusal gives too_many.
 */
#include "combinations.h"

#include "move_index.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Steps the budget counts for a table entry made and sorted, and for a
// lookup.
constexpr std::uint64_t TABLE_ENTRY_STEPS = 4;
constexpr std::uint64_t LOOKUP_STEPS = 2;

struct table_entry {
    std::uint64_t move = 0; // the xor of the effects
    std::uint64_t code = 0; // the combination, in mixed radix
};

struct combination_walk {
    const std::vector<line_choices> *lines = nullptr;
    // The lines with more than one choice; the others are folded into the
    // target.
    std::vector<std::size_t> varying;
    // Positions of varying below split are combined in the table; those from split on are walked
    // against it.
    std::size_t split = 0;
    std::size_t found = 0;
    // Like current, indexed by line and not by position in varying; lines with a single choice
    // stay at 0.
    std::vector<std::size_t> first_choice;
    std::vector<std::size_t> current;
};

std::size_t choice_count(const combination_walk &walk, std::size_t position)
{
    return (*walk.lines)[walk.varying[position]].options.size();
}

// Walks the combinations of the varying lines at positions [position, to),
// calling visit with the xor of their effects.
template<typename Visit>
void walk_combinations(combination_walk &walk, std::size_t position, std::size_t to, std::uint64_t sum, Visit &visit)
{
    // An empty range still visits once. With no varying line at all, the table gets one entry with
    // move 0, and one lookup compares it with the target.
    if (position == to) {
        visit(sum);
        return;
    }
    std::size_t line = walk.varying[position];
    const line_choices &options = (*walk.lines)[line];
    // The test of found at each depth unwinds the whole recursion after a second match. While the
    // table is being filled found is still 0, so that walk is complete.
    for (std::size_t option = 0; option < options.options.size() && walk.found < 2; ++option) {
        walk.current[line] = option;
        walk_combinations(walk, position + 1, to, sum ^ options.options[option].effect, visit);
    }
}

// The choices of every line up to rank limit, or false when a line has
// none.
bool choices_up_to(const std::vector<line_choices> &lines, std::uint8_t limit, std::vector<line_choices> &kept)
{
    kept.assign(lines.size(), line_choices{});
    for (std::size_t line = 0; line < lines.size(); ++line) {
        kept[line].open_index = lines[line].open_index;
        kept[line].lines_behind = lines[line].lines_behind;
        // The order of the choices is kept, but dropping some shifts their indexes: a result found
        // on kept must be read against kept, not lines.
        for (const choice &option : lines[line].options)
            if (option.rank <= limit)
                kept[line].options.push_back(option);
        if (kept[line].options.empty())
            return false;
    }
    return true;
}

// One choice other than a line's first: how it moves the register from
// the first's.
struct alternative {
    // Xoring move into a sum swaps the first choice for this one: with effects 5 and 3 the move is
    // 6, and 5 xor 6 is 3.
    std::uint64_t move = 0;
    std::uint32_t line = 0;
    std::uint32_t option = 0;
};

struct alternative_pair {
    std::uint64_t move = 0;
    std::uint32_t first = 0; // indexes into the alternatives, first < second
    std::uint32_t second = 0;
};

// The most alternatives tried in pairs against pairs: their table holds
// about half the square of it.
constexpr std::size_t PAIRED_ALTERNATIVES_MAX = 2048;

struct few_changes {
    std::vector<alternative> alternatives;
    // What the moves of the changed lines must xor to; 0 when the first choices already give the
    // target.
    std::uint64_t residual = 0;
    std::size_t found = 0;
    // Indexes into alternatives as sorted, so that table must keep its order once a set is
    // recorded.
    std::uint32_t taken[CHANGES_MAX];
    std::size_t taken_count = 0;
};

// Drops a set that names two alternatives of one line, since a line takes a single choice. Only
// the first valid set is stored; later ones just raise found. Callers must pass distinct indexes
// and each set only once, or one match would count as several.
void record_changes(few_changes &search, std::initializer_list<std::uint32_t> taken)
{
    for (std::uint32_t one : taken)
        for (std::uint32_t other : taken)
            if (one < other && search.alternatives[one].line == search.alternatives[other].line)
                return;
    if (++search.found == 1) {
        search.taken_count = 0;
        for (std::uint32_t one : taken)
            search.taken[search.taken_count++] = one;
    }
}

} // namespace

match_count count_matches(const std::vector<line_choices> &lines, std::uint64_t target,
                          std::vector<std::size_t> &choice, search_budget &budget)
{
    combination_walk walk;
    walk.lines = &lines;
    walk.current.assign(lines.size(), 0);
    // A double, because the product of the counts can pass 64 bits; it only serves to choose the
    // split and to test the limits.
    double total = 1;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        std::size_t count = lines[line].options.size();
        if (count == 0)
            return match_count::none;
        if (count == 1)
            target ^= lines[line].options[0].effect;
        else
            walk.varying.push_back(line);
        total *= static_cast<double>(count);
    }
    // Lines join the table until it holds at least the square root of all combinations, or the
    // next line would push it past its limit. Three lines of 4 choices make 64: first grows from 1
    // to 4 to 16 and stops, leaving 4 to look up.
    double first = 1;
    while (walk.split < walk.varying.size() && first * first < total &&
           first * static_cast<double>(choice_count(walk, walk.split)) <= static_cast<double>(TABLE_COMBINATIONS_MAX)) {
        first *= static_cast<double>(choice_count(walk, walk.split));
        ++walk.split;
    }
    double tried = total / first;
    // The limit is tested first, so tried is small enough to convert to an integer when the budget
    // is charged.
    if (tried > static_cast<double>(TRIED_COMBINATIONS_MAX) ||
        !spend(budget, static_cast<std::uint64_t>(first) * TABLE_ENTRY_STEPS +
                           static_cast<std::uint64_t>(tried) * LOOKUP_STEPS))
        return match_count::too_many;

    std::vector<table_entry> table;
    table.reserve(static_cast<std::size_t>(first));
    auto fill = [&](std::uint64_t sum) {
        // The lowest position is the lowest digit. With counts 3 and 2 and choices 2 and 1, the
        // code is 1 * 3 + 2 = 5; look_up gets them back as 5 % 3 = 2, then 5 / 3 = 1.
        std::uint64_t code = 0;
        for (std::size_t position = walk.split; position-- > 0;)
            code = code * choice_count(walk, position) + walk.current[walk.varying[position]];
        table.push_back({sum, code});
    };
    walk_combinations(walk, 0, walk.split, 0, fill);
    // The index points into table, which must not change or move while lookups go on.
    move_index<table_entry> index = sort_by_move(table);
    auto look_up = [&](std::uint64_t sum) {
        // The two parts must xor to target, so the entry wanted has the move target ^ sum.
        auto [match, end] = entries_moving(index, target ^ sum);
        for (; match != end && walk.found < 2; ++match) {
            if (++walk.found == 1) {
                // current is right for the lines being walked, but for the table's lines it still
                // holds the last combination filled in; the digits of the code overwrite those.
                walk.first_choice = walk.current;
                std::uint64_t code = match->code;
                for (std::size_t position = 0; position < walk.split; ++position) {
                    walk.first_choice[walk.varying[position]] = code % choice_count(walk, position);
                    code /= choice_count(walk, position);
                }
            }
        }
    };
    walk_combinations(walk, walk.split, walk.varying.size(), 0, look_up);
    if (walk.found == 0)
        return match_count::none;
    choice = walk.first_choice;
    return walk.found == 1 ? match_count::one : match_count::several;
}

match_count count_likeliest_matches(const std::vector<line_choices> &lines, std::uint64_t target,
                                    std::vector<std::size_t> &choice, std::vector<line_choices> &used,
                                    search_budget &budget)
{
    // Past the first round, only a limit that adds choices is tried.
    bool tried = false;
    std::size_t tried_count = 0;
    bool too_many = false;
    std::vector<line_choices> kept;
    for (std::uint8_t limit = 0; limit <= RANK_MAX; ++limit) {
        // A line with no choice this likely rules out any combination yet; a higher limit may give
        // it one.
        if (!choices_up_to(lines, limit, kept))
            continue;
        std::size_t count = 0;
        for (const line_choices &line : kept)
            count += line.options.size();
        // A higher limit only adds choices, so an equal total means the same choices as in the
        // last round.
        if (tried && count == tried_count)
            continue;
        tried = true;
        tried_count = count;
        match_count found = count_matches(kept, target, choice, budget);
        if (found == match_count::one || found == match_count::several) {
            used = std::move(kept);
            return found;
        }
        // More choices are no fewer combinations.
        if (found == match_count::too_many) {
            too_many = true;
            break;
        }
    }
    return too_many ? match_count::too_many : match_count::none;
}

match_count count_few_changes(const std::vector<line_choices> &lines, std::uint64_t target,
                              std::vector<std::size_t> &choice, search_budget &budget)
{
    few_changes search;
    search.residual = target;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        // The parameter choice hides the type of that name, hence the word struct.
        const std::vector<struct choice> &options = lines[line].options;
        if (options.empty())
            return match_count::none;
        search.residual ^= options[0].effect;
        for (std::size_t option = 1; option < options.size(); ++option)
            search.alternatives.push_back({options[option].effect ^ options[0].effect, static_cast<std::uint32_t>(line),
                                           static_cast<std::uint32_t>(option)});
    }
    const std::vector<alternative> &all = search.alternatives;
    auto count = static_cast<std::uint32_t>(all.size());
    // The table of single alternatives, looked up once for one change and
    // from each alternative for two.
    if (!spend(budget, (std::uint64_t{count} + 1) * (TABLE_ENTRY_STEPS + LOOKUP_STEPS)))
        return match_count::too_many;
    // This sorts alternatives in place, and all refers to the same vector: from here on, an index
    // means a place in sorted order.
    move_index<alternative> singles = sort_by_move(search.alternatives);
    // Each number of changes only when fewer found nothing.
    if (search.residual == 0)
        record_changes(search, {});
    if (search.found == 0)
        for (auto [match, end] = entries_moving(singles, search.residual); search.found < 2 && match != end; ++match)
            record_changes(search, {static_cast<std::uint32_t>(match - all.data())});
    if (search.found == 0) {
        for (std::uint32_t first = 0; search.found < 2 && first < count; ++first) {
            // Each pair turns up from both of its members; asking for second > first records it
            // once and keeps an alternative from pairing with itself.
            for (auto [match, end] = entries_moving(singles, search.residual ^ all[first].move); match != end;
                 ++match) {
                auto second = static_cast<std::uint32_t>(match - all.data());
                if (second > first)
                    record_changes(search, {first, second});
            }
        }
    }
    // Counts pairs within one line too, which are left out of the table later, so it is an upper
    // bound for the charge and the reserve. At 2048 alternatives it is 2,096,128.
    std::uint64_t pair_count = std::uint64_t{count} * (count - (count > 0 ? 1 : 0)) / 2;
    // Three and four changes: the pairs in a table, looked up from each
    // alternative and from each pair.
    // Past PAIRED_ALTERNATIVES_MAX the pairs' table would not fit: three
    // and four changes are given up, as when the budget cannot pay for them.
    bool cut =
        search.found == 0 && (count > PAIRED_ALTERNATIVES_MAX ||
                              !spend(budget, pair_count * TABLE_ENTRY_STEPS + (count + pair_count) * LOOKUP_STEPS));
    if (search.found == 0 && !cut) {
        std::vector<alternative_pair> pairs;
        pairs.reserve(static_cast<std::size_t>(pair_count));
        for (std::uint32_t first = 0; first < count; ++first)
            for (std::uint32_t second = first + 1; second < count; ++second)
                if (all[first].line != all[second].line)
                    pairs.push_back({all[first].move ^ all[second].move, first, second});
        move_index<alternative_pair> pair_index = sort_by_move(pairs);
        // A set of three can be reached from each of its members; only the largest index as third
        // passes, so it is recorded once.
        for (std::uint32_t third = 0; search.found < 2 && third < count; ++third)
            for (auto [match, end] = entries_moving(pair_index, search.residual ^ all[third].move); match != end;
                 ++match)
                if (match->second < third)
                    record_changes(search, {match->first, match->second, third});
        // Taken before the loop, so that a first match of four changes does not end the search for
        // a second.
        bool three_found = search.found > 0;
        // Four alternatives split into two pairs in several ways; only the split with both lower
        // indexes in low passes the test, so each set counts once.
        for (std::size_t index = 0; !three_found && search.found < 2 && index < pairs.size(); ++index) {
            const alternative_pair &low = pairs[index];
            for (auto [match, end] = entries_moving(pair_index, search.residual ^ low.move);
                 search.found < 2 && match != end; ++match)
                if (low.second < match->first)
                    record_changes(search, {low.first, low.second, match->first, match->second});
        }
    }
    // After a cut, three and four changes were not tried, so finding nothing is no proof that
    // there is none.
    if (search.found == 0)
        return cut ? match_count::too_many : match_count::none;
    // 0 is a line's first choice, which every line not among the changes keeps.
    choice.assign(lines.size(), 0);
    for (std::size_t index = 0; index < search.taken_count; ++index)
        choice[all[search.taken[index]].line] = all[search.taken[index]].option;
    return search.found == 1 ? match_count::one : match_count::several;
}

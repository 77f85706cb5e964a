#include "verify.h"

#include "budget.h"
#include "candidates.h"
#include "combinations.h"
#include "error_model.h"
#include "format.h"
#include "line_bytes.h"
#include "listing_line.h"
#include "wrong_line.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

// The misread headers kept for pages whose headers nobody can read, and
// the room kept beyond a header's length for what a slip put in.
constexpr std::size_t MISREAD_HEADERS_MAX = 4096;
constexpr std::size_t MISREAD_HEADER_ROOM = 32;

namespace {

// The register after one more line of the listing.
void add_line(listing_check &check, const unsigned char *bytes)
{
    check.crc_register = crc64_update(check.crc_register, bytes, LINE_BYTES);
    ++check.line_count;
}

// Where the line at line_index stands: a new entry of the places only
// where they do not follow from the last one.
void keep_place(listing_check &check, std::uint64_t line_index, std::uint64_t fixed_index, std::uint64_t typed_number)
{
    if (!check.kept_places.empty()) {
        line_places &last = check.kept_places.back();
        if (last.line_index == line_index) {
            last.fixed_index = fixed_index;
            last.typed_number = typed_number;
            return;
        }
        std::uint64_t after = line_index - last.line_index;
        if (last.fixed_index + after == fixed_index && last.typed_number + after == typed_number)
            return;
    }
    check.kept_places.push_back({line_index, fixed_index, typed_number});
}

void keep_line(listing_check &check, const unsigned char *bytes, std::uint64_t fixed_index, std::uint64_t typed_number)
{
    if (!check.kept_all)
        return;
    // Until a check is known there may be nothing to search for: only as
    // many lines are kept as a misread first header leaves before the next.
    std::size_t limit = check.known ? KEPT_LINES_MAX : KEPT_BEFORE_CHECK_MAX;
    if (check.kept.size() >= limit || check.kept_places.size() >= limit) {
        check.kept_all = false;
        check.kept_cut = true;
        check.kept = {};
        check.kept_places = {};
        return;
    }
    keep_place(check, check.kept.size(), fixed_index, typed_number);
    std::memcpy(check.kept.emplace_back().data(), bytes, LINE_BYTES);
}

line_places place_of(const listing_check &check, std::uint64_t line_index)
{
    auto entry =
        std::upper_bound(check.kept_places.begin(), check.kept_places.end(), line_index,
                         [](std::uint64_t index, const line_places &places) { return index < places.line_index; });
    const line_places &from = *(entry - 1);
    std::uint64_t after = line_index - from.line_index;
    return {line_index, from.fixed_index + after, from.typed_number + after};
}

std::uint64_t listing_lines(const listing_check &check)
{
    return check.length_known ? (check.byte_count + LINE_BYTES - 1) / LINE_BYTES : check.line_count;
}

void note_past_end(listing_check &check, std::uint32_t number)
{
    if (check.past_end_count == 0 || number < check.past_end_first)
        check.past_end_first = number;
    check.past_end_last = std::max(check.past_end_last, number);
    ++check.past_end_count;
}

// Everything the search works with besides the lines' state: the lines'
// text, its working room and its budget.
// What every search of one settling shares, the pages' and the whole
// listing's: the working room of the candidate searches, and the letter
// changes the search for a wrong line looks up, made on first use.
struct search_tools {
    std::unique_ptr<candidate_scratch> scratch = std::make_unique<candidate_scratch>();
    change_tables tables;
    bool tables_built = false;
};

struct search {
    const listing_check *check = nullptr;
    std::vector<typed_text> typed;
    search_tools *tools = nullptr;
    search_budget budget;
    // Some line did not get all its choices for want of budget.
    bool candidates_cut = false;
};

// The choices of every open line in the first round: a fix as applied, the
// single-error repairs of an ambiguous line, and two errors for a line
// without repair.
std::vector<line_choices> first_round(search &work)
{
    const listing_check &check = *work.check;
    std::uint64_t lines = listing_lines(check);
    std::vector<line_choices> round(check.open.size());
    search_budget part = budget_part(work.budget, 4);
    std::uint64_t given = part.left;
    for (std::size_t index = 0; index < check.open.size(); ++index) {
        const open_line &open = check.open[index];
        line_choices &line = round[index];
        line.open_index = index;
        line.lines_behind = lines - 1 - open.line_index;
        const typed_text &typed = work.typed[index];
        if (open.certainty == line_certainty::fixed) {
            char letters[LETTER_COUNT];
            bytes_to_letters(open.fix, letters);
            add_choice(line, letters, false, 0, part);
        } else if (open.certainty == line_certainty::ambiguous) {
            // What the reading engine thought possible comes first.
            add_engine_repairs(line, typed, *work.tools->scratch, part);
            // Its possible repairs first; OCR's confusions often explain
            // such a line as well, by more errors, tried once the lines
            // without repair have had theirs.
            add_single_repairs(line, typed, *work.tools->scratch, part);
            add_confusion_repairs(line, typed, line, RANK_EDITED, *work.tools->scratch, part);
        } else {
            add_engine_repairs(line, typed, *work.tools->scratch, part);
            add_two_error_repairs(line, typed, line, *work.tools->scratch, part);
            add_confusion_repairs(line, typed, line, 0, *work.tools->scratch, part);
        }
    }
    work.candidates_cut = part.spent;
    give_back(work.budget, given, part);
    return round;
}

// A line typed again, or widened: the round with one line's choices
// replaced by those that more errors explain, tried in turn for each fix
// and each ambiguous line, the others as in the first round.
match_count widen_lines(search &work, std::vector<line_choices> &round, std::uint64_t target,
                        std::vector<std::size_t> &choice, std::vector<line_choices> &matched)
{
    const listing_check &check = *work.check;
    match_count found = match_count::none;
    std::size_t matches = 0;
    for (std::size_t index = 0; index < check.open.size() && matches < 2 && !work.budget.spent; ++index) {
        if (check.open[index].certainty == line_certainty::unrepaired)
            continue;
        line_choices wider;
        wider.open_index = index;
        wider.lines_behind = round[index].lines_behind;
        add_two_error_repairs(wider, work.typed[index], round[index], *work.tools->scratch, work.budget);
        add_confusion_repairs(wider, work.typed[index], round[index], 0, *work.tools->scratch, work.budget);
        std::swap(round[index], wider);
        std::vector<std::size_t> trial_choice;
        std::vector<line_choices> trial_lines;
        match_count trial = count_likeliest_matches(round, target, trial_choice, trial_lines, work.budget);
        std::swap(round[index], wider);
        if (trial == match_count::one) {
            ++matches;
            choice = std::move(trial_choice);
            matched = std::move(trial_lines);
        } else if (trial != match_count::none) {
            matches = 2;
            found = trial;
        }
    }
    if (matches == 1)
        return match_count::one;
    if (matches > 1 && found == match_count::none)
        return match_count::several;
    return work.budget.spent && found == match_count::none ? match_count::too_many : found;
}

// The index of letters among a line's choices, added when missing.
std::size_t choice_of(line_choices &line, const char *letters)
{
    // Found by a search already paid for.
    search_budget paid{~std::uint64_t{0}, false};
    for (std::size_t option = 0; option < line.options.size(); ++option)
        if (std::memcmp(line.options[option].letters.data(), letters, LETTER_COUNT) == 0)
            return option;
    add_choice(line, letters, true, RANK_MAX, paid);
    return line.options.size() - 1;
}

// The wrong line when one line in doubt takes another choice than its
// likeliest: each other choice in turn, the likeliest lines' first, the
// letters as read left out. Several matches over all of them count as
// several; a match in the line changed itself is none.
wrong_line find_wrong_line_with_another_choice(search &work, const std::vector<line_choices> &round,
                                               std::uint64_t residual, search_budget &budget, std::size_t *changed_line,
                                               std::size_t *changed_option)
{
    wrong_line result;
    for (std::size_t line = 0; line < round.size() && result.found < 2 && !budget.spent; ++line) {
        const std::vector<choice> &options = round[line].options;
        for (std::size_t option = 1; option < options.size() && result.found < 2 && !budget.spent; ++option) {
            wrong_line_search other{&work.tools->tables, residual ^ options[option].effect ^ options[0].effect,
                                    ~std::uint64_t{0}, false};
            wrong_line found = find_wrong_line(*work.check, round, work.typed, other, *work.tools->scratch, budget);
            if (found.found == 1 && found.line_index == work.check->open[round[line].open_index].line_index)
                continue;
            if (found.found == 0)
                continue;
            if (result.found == 0) {
                result = found;
                *changed_line = line;
                *changed_option = option;
            } else {
                result.found = 2;
            }
            result.found = std::max(result.found, found.found);
        }
    }
    return result;
}

// Too many lines in doubt to try every way, or a line without any choice:
// each line's likeliest choice, with a few of them changed, or with one line
// wrong (one that checks, or an open one). The likeliest is the one a
// typist's slips explain best, then the one nearest to what an OCR engine
// read; for scanned pages, known by their headers, only that. A line that
// nothing explains stands in as typed, and then only it may be the wrong
// one.
match_count settle_by_few_changes(search &work, std::vector<line_choices> &round, std::uint64_t target,
                                  std::vector<std::size_t> &choice, std::vector<line_choices> &matched,
                                  wrong_line &wrong)
{
    const listing_check &check = *work.check;
    std::size_t without_choices = 0;
    std::size_t unexplained = 0;
    for (std::size_t index = 0; index < round.size(); ++index)
        if (round[index].options.empty()) {
            ++without_choices;
            unexplained = index;
        }
    char stand_in_letters[LETTER_COUNT];
    std::uint32_t stand_in_checksum = 0;
    bool stand_in = without_choices == 1 && check.kept_all &&
                    typed_letters(work.typed[unexplained], stand_in_letters, &stand_in_checksum, *work.tools->scratch);
    if (without_choices != 0 && !stand_in)
        return match_count::none;
    if (stand_in) {
        add_choice(round[unexplained], stand_in_letters, true, RANK_MAX, work.budget);
        if (round[unexplained].options.empty())
            return match_count::too_many;
    }
    std::uint64_t deep_line = stand_in ? check.open[unexplained].line_index : check.kept.size();
    match_count found = match_count::none;
    bool cut = false;
    for (bool by_cost : {false, true}) {
        if (!by_cost && check.headers_read > 0)
            continue;
        search_budget part = by_cost ? work.budget : budget_part(work.budget, 2);
        std::uint64_t given = part.left;
        if (by_cost)
            order_by_cost(round, work.typed, *work.tools->scratch, part);
        std::vector<std::size_t> few_choice;
        match_count few = stand_in ? match_count::none : count_few_changes(round, target, few_choice, part);
        cut = cut || few == match_count::too_many;
        if (few == match_count::one) {
            choice = std::move(few_choice);
            matched = round;
        }
        if (few == match_count::one || few == match_count::several) {
            found = few;
            give_back(work.budget, given, part);
            break;
        }
        if (!check.kept_all) {
            give_back(work.budget, given, part);
            continue;
        }
        std::uint64_t residual = target;
        for (const line_choices &line : round)
            residual ^= line.options[0].effect;
        if (!work.tools->tables_built && spend(part, CHANGE_TABLES_STEPS)) {
            build_change_tables(work.tools->tables);
            work.tools->tables_built = true;
        }
        std::size_t changed_line = round.size();
        std::size_t changed_option = 0;
        if (work.tools->tables_built) {
            wrong = find_wrong_line(check, round, work.typed, {&work.tools->tables, residual, deep_line, true},
                                    *work.tools->scratch, part);
            if (stand_in && wrong.found == 1 && wrong.line_index != deep_line)
                wrong.found = 0;
            if (wrong.found == 0 && !stand_in)
                wrong =
                    find_wrong_line_with_another_choice(work, round, residual, part, &changed_line, &changed_option);
        }
        give_back(work.budget, given, part);
        if (wrong.found > 1) {
            found = match_count::several;
            break;
        }
        if (wrong.found == 1) {
            found = match_count::one;
            choice.assign(round.size(), 0);
            matched = round;
            if (changed_line < round.size())
                choice[changed_line] = changed_option;
            auto open =
                std::lower_bound(check.open.begin(), check.open.end(), wrong.line_index,
                                 [](const open_line &line, std::uint64_t index) { return line.line_index < index; });
            if (open != check.open.end() && open->line_index == wrong.line_index) {
                // An open line: its choice is the letters found.
                auto index = static_cast<std::size_t>(open - check.open.begin());
                choice[index] = choice_of(matched[index], wrong.letters);
                wrong.found = 0;
            }
            break;
        }
    }
    if (stand_in)
        round[unexplained].options.clear();
    return found == match_count::none && cut ? match_count::too_many : found;
}

// True when the lines that have choices would all be tried together once
// the lines without any, at most UNEXPLAINED_MAX, are typed right.
constexpr std::size_t UNEXPLAINED_MAX = 64;

bool others_can_be_tried(const std::vector<line_choices> &lines)
{
    double total = 1;
    std::size_t unknown = 0;
    for (const line_choices &line : lines) {
        total *= static_cast<double>(std::max<std::size_t>(line.options.size(), 1));
        unknown += line.options.empty() ? 1 : 0;
    }
    return unknown <= UNEXPLAINED_MAX &&
           total <= static_cast<double>(TABLE_COMBINATIONS_MAX) * static_cast<double>(TRIED_COMBINATIONS_MAX);
}

// The combinations of the lines a check that names lines first leaves to
// itself. Few: on typed sessions, lines with many choices are the ones
// whose right letters are often among none of them, so the fewer left to
// the check, the fewer looks at the paper in all (2^32 left took a third
// more looks than 16).
constexpr double REST_COMBINATIONS_MAX = 16;

// Too many choices, or none that matches among more than it can tell
// apart: the lines most likely wrong first, then those with the most
// choices, until the choices of the others are few enough to settle once
// these are typed again. A line without repair is more often wrong than
// its choices say; a line without any is always named. Empty when every
// line would be named.
std::vector<std::uint32_t> lines_to_compare_first(const listing_check &check, std::vector<line_choices> round)
{
    auto doubt = [&](const line_choices &line) {
        bool unrepaired = check.open[line.open_index].certainty == line_certainty::unrepaired;
        return std::pair{line.options.empty() || unrepaired, line.options.size()};
    };
    std::sort(round.begin(), round.end(),
              [&](const line_choices &one, const line_choices &other) { return doubt(one) > doubt(other); });
    double rest = 1;
    for (const line_choices &line : round)
        rest *= static_cast<double>(std::max<std::size_t>(line.options.size(), 1));
    std::vector<std::uint32_t> first;
    for (const line_choices &line : round) {
        if (rest <= REST_COMBINATIONS_MAX && !line.options.empty())
            break;
        rest /= static_cast<double>(std::max<std::size_t>(line.options.size(), 1));
        first.push_back(check.open[line.open_index].number);
    }
    if (first.size() == round.size())
        first.clear();
    std::sort(first.begin(), first.end());
    return first;
}

// More lines that hold part of a neighbour than this is data that repeats
// itself, not slips.
constexpr std::size_t NEIGHBOUR_HOLDERS_MAX = 64;

// Lines that check but hold the letters of the line before or after from
// some group on, three groups or more: the eye went to the other line and
// the checksum happened to hold. Random bytes repeat three groups once in
// 2^48 lines; data that repeats whole lines is not named.
std::vector<neighbour_holder> lines_holding_neighbours(const listing_check &check)
{
    constexpr std::size_t GROUP_BYTES = LINE_BYTES / GROUP_COUNT;
    constexpr std::size_t HELD_GROUPS_MIN = 3;
    std::vector<neighbour_holder> holders;
    if (check.kept.size() < check.line_count)
        return holders;
    // The groups from the end that line holds of other, when they are some
    // but not all.
    auto groups_held = [](const std::array<unsigned char, LINE_BYTES> &line,
                          const std::array<unsigned char, LINE_BYTES> &other) -> std::size_t {
        std::size_t same = 0;
        while (same < GROUP_COUNT &&
               std::memcmp(line.data() + LINE_BYTES - (same + 1) * GROUP_BYTES,
                           other.data() + LINE_BYTES - (same + 1) * GROUP_BYTES, GROUP_BYTES) == 0)
            ++same;
        return same >= HELD_GROUPS_MIN && same < GROUP_COUNT ? same : 0;
    };
    for (std::uint64_t index = 0; index < check.line_count && holders.size() <= NEIGHBOUR_HOLDERS_MAX; ++index) {
        std::size_t held = 0;
        std::uint64_t neighbour = 0;
        for (std::uint64_t other : {index - 1, index + 1}) {
            if (other >= check.line_count)
                continue;
            std::size_t groups = groups_held(check.kept[index], check.kept[other]);
            if (groups > held) {
                held = groups;
                neighbour = other;
            }
        }
        if (held == 0)
            continue;
        neighbour_holder &holder = holders.emplace_back();
        holder.number = static_cast<std::uint32_t>(check.first_number + index);
        holder.typed_number = place_of(check, index).typed_number;
        holder.neighbour = static_cast<std::uint32_t>(check.first_number + neighbour);
        holder.from_group = static_cast<std::uint32_t>(GROUP_COUNT - held + 1);
    }
    if (holders.size() > NEIGHBOUR_HOLDERS_MAX)
        holders.clear();
    return holders;
}

// The one line that checks although its letters from some letter to the
// end of its group were typed with the hand a key over: the eye read them
// right, and their weights in the checksum happened to cancel. Such a line
// differs from the paper in two to four letters of one group, more than the
// search for a wrong line tries.
wrong_line find_shifted_line(const listing_check &check, std::uint64_t target)
{
    wrong_line result;
    if (check.kept.size() < check.line_count)
        return result;
    for (std::uint64_t index = 0; index < check.line_count && result.found < 2; ++index) {
        char typed[LETTER_COUNT];
        bytes_to_letters(check.kept[index].data(), typed);
        for (std::size_t group = 0; group < GROUP_COUNT; ++group)
            for (std::size_t first = 0; first + 1 < GROUP_LENGTH; ++first)
                for (int direction : {-1, 1}) {
                    char paper[LETTER_COUNT];
                    std::memcpy(paper, typed, LETTER_COUNT);
                    long weight_change = 0;
                    bool letters = true;
                    for (std::size_t place = first; place < GROUP_LENGTH && letters; ++place) {
                        std::size_t letter = group * GROUP_LENGTH + place;
                        paper[letter] = key_beside(typed[letter], -direction);
                        letters = is_code_letter(paper[letter]) != 0;
                        weight_change +=
                            (paper[letter] - typed[letter]) * static_cast<long>(group * (GROUP_LENGTH + 1) + place + 1);
                    }
                    if (!letters || weight_change != 0)
                        continue;
                    unsigned char bytes[LINE_BYTES];
                    letters_to_bytes(paper, bytes);
                    for (std::size_t byte = 0; byte < LINE_BYTES; ++byte)
                        bytes[byte] ^= check.kept[index][byte];
                    std::uint64_t behind = (check.line_count - 1 - index) * LINE_BYTES;
                    if (crc64_zeros(crc64_update(0, bytes, LINE_BYTES), behind) != target)
                        continue;
                    ++result.found;
                    result.line_index = index;
                    std::memcpy(result.letters, paper, LETTER_COUNT);
                }
    }
    return result;
}

// A new settled line of the record for an open line, settled by how.
settled_line &settle_open_line(const open_line &open, settle_kind how, check_record &record)
{
    settled_line &settled = record.settled.emplace_back();
    settled.fixed_index = open.fixed_index;
    settled.number = open.number;
    settled.typed_number = open.typed_number;
    settled.was = open.certainty;
    settled.how = how;
    return settled;
}

// A check that does not match puts every fix in doubt: it is written as
// typed.
void doubt_fixes(const listing_check &check, check_record &record)
{
    for (const open_line &open : check.open) {
        if (open.certainty != line_certainty::fixed)
            continue;
        settled_line &doubted = settle_open_line(open, settle_kind::as_typed, record);
        doubted.typed = open_text(check, open);
        doubted.typed_length = open.text_length;
    }
}

// Records a matching choice: every line whose letters it sets or changes,
// with the repair that explains it when one error does.
void apply_choice(search &work, const std::vector<line_choices> &lines, const std::vector<std::size_t> &choice,
                  check_record &record)
{
    const listing_check &check = *work.check;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const open_line &open = check.open[lines[index].open_index];
        const struct choice &taken = lines[index].options[choice[index]];
        if (open.certainty == line_certainty::fixed) {
            unsigned char bytes[LINE_BYTES];
            letters_to_bytes(taken.letters.data(), bytes);
            if (std::memcmp(bytes, open.fix, LINE_BYTES) == 0)
                continue;
        }
        settled_line &settled = settle_open_line(open, settle_kind::several_errors, record);
        std::memcpy(settled.letters, taken.letters.data(), LETTER_COUNT);
        const typed_text &typed = work.typed[lines[index].open_index];
        if (taken.several_errors || !read_typed_line(typed.text, typed.length, work.tools->scratch->typed))
            continue;
        find_repairs(work.tools->scratch->typed, open.number, work.tools->scratch->repairs);
        for (std::size_t item = 0; item < work.tools->scratch->repairs.count; ++item)
            if (std::memcmp(work.tools->scratch->repairs.items[item].letters, taken.letters.data(), LETTER_COUNT) ==
                0) {
                settled.how = settle_kind::repair;
                settled.found = work.tools->scratch->repairs.items[item];
                break;
            }
    }
}

void correct_good_line(const listing_check &check, const wrong_line &wrong, check_record &record)
{
    line_places line = place_of(check, wrong.line_index);
    settled_line &corrected = record.settled.emplace_back();
    corrected.fixed_index = line.fixed_index;
    corrected.number = static_cast<std::uint32_t>(check.first_number + wrong.line_index);
    corrected.typed_number = line.typed_number;
    corrected.was = line_certainty::known;
    corrected.how = settle_kind::corrects_good;
    std::memcpy(corrected.letters, wrong.letters, LETTER_COUNT);
}

} // namespace

void take_given_check(listing_check &check, std::uint64_t value)
{
    check.known = true;
    check.given = true;
    check.check = value;
}

header_finding take_page_header(listing_check &check, const char *line, std::size_t length, page_header &header)
{
    header_reading reading = read_page_header(line, length, header);
    if (reading == header_reading::unreadable) {
        page_header known;
        known.check = check.check;
        known.byte_count = check.byte_count;
        reading = mend_page_header(line, length, check.length_known ? &known : nullptr, header);
        if (reading == header_reading::unreadable && check.misread_headers.size() < MISREAD_HEADERS_MAX)
            check.misread_headers.emplace_back(line, std::min(length, PAGE_HEADER_MAX + MISREAD_HEADER_ROOM));
    }
    if (reading != header_reading::header)
        return header_finding::misread;
    ++check.headers_read;
    if (!check.known) {
        check.known = true;
        check.check = header.check;
    } else if (header.check != check.check) {
        return header_finding::other_listing;
    }
    if (!check.length_known) {
        check.length_known = true;
        check.byte_count = header.byte_count;
    }
    // A page read twice, or a header typed twice, counts once.
    auto place = std::lower_bound(check.pages.begin(), check.pages.end(), header.first_line,
                                  [](const page_record &page, std::uint32_t line) { return page.first_line < line; });
    if (header.first_line <= header.last_line && (place == check.pages.end() || place->first_line != header.first_line))
        check.pages.insert(place, {header.page, header.page_count, header.first_line, header.last_line,
                                   header.has_page_check, header.page_check});
    return header_finding::taken;
}

bool take_parity_line(listing_check &check, const char *line, std::size_t length)
{
    parity_line read;
    if (mend_parity_line(line, length, read) != parity_reading::parity)
        return false;
    check.parity.push_back(read);
    return true;
}

void take_missing_lines(listing_check &check, std::uint32_t count)
{
    // The zero bytes of missing lines go in when the next line comes.
    if (check.placeholders_count == 0 || check.placeholders_first + check.placeholders_count != check.fixed_lines) {
        check.placeholders_first = check.fixed_lines;
        check.placeholders_count = 0;
    }
    check.placeholders_count += count;
    check.fixed_lines += count;
}

void take_check_line(listing_check &check, const check_line &line)
{
    std::uint64_t fixed_index = check.fixed_lines++;
    // The placeholders just before this line stand for the lines it leaves
    // missing, when they are as many.
    std::uint64_t placeholders_first = check.placeholders_first;
    std::uint64_t placeholders_count =
        check.placeholders_first + check.placeholders_count == fixed_index ? check.placeholders_count : 0;
    check.placeholders_count = 0;
    if (line.number < FIRST_LINE_NUMBER)
        return;
    std::uint64_t line_index = line.number - FIRST_LINE_NUMBER;
    if (check.length_known && line_index >= listing_lines(check)) {
        note_past_end(check, line.number);
        return;
    }
    bool known = line.certainty == line_certainty::known;
    unsigned char bytes[LINE_BYTES] = {};
    if (known)
        letters_to_bytes(line.letters, bytes);

    bool replacing = false;
    if (line_index < check.line_count) {
        // A line typed again after an open one of its number replaces it.
        open_line *last = check.open.empty() ? nullptr : &check.open.back();
        if (last == nullptr || last->line_index != line_index || line_index + 1 != check.line_count)
            return;
        check.typed_text.resize(last->text_start);
        check.open.pop_back();
        replacing = true;
        if (check.kept_all) {
            std::memcpy(check.kept.back().data(), bytes, LINE_BYTES);
            keep_place(check, line_index, fixed_index, line.typed_number);
        }
        if (known) {
            // The open line went in as zero bytes, and it is the last one.
            check.crc_register ^= crc64_update(0, bytes, LINE_BYTES);
            return;
        }
    }
    if (check.line_count < line_index)
        check.missing.push_back(
            {check.line_count, line_index - 1,
             placeholders_count == line_index - check.line_count ? placeholders_first : NO_FIXED_LINE});
    while (check.line_count < line_index) {
        const unsigned char zeros[LINE_BYTES] = {};
        add_line(check, zeros);
        keep_line(check, zeros, 0, 0);
        check.lines_missing = true;
    }
    if (!known) {
        open_line &open = check.open.emplace_back();
        open.number = line.number;
        open.line_index = line_index;
        open.typed_number = line.typed_number;
        open.fixed_index = fixed_index;
        open.certainty = line.certainty;
        if (line.certainty == line_certainty::fixed)
            letters_to_bytes(line.letters, open.fix);
        open.text_start = check.typed_text.size();
        open.text_length = std::min(line.typed_length, LINE_BUFFER_SIZE - 1);
        // read_typed_line looks at the byte after a line, as the line reader
        // leaves a NUL there.
        check.typed_text.insert(check.typed_text.end(), line.typed, line.typed + open.text_length);
        check.typed_text.push_back('\0');
    }
    if (!replacing) {
        add_line(check, bytes);
        keep_line(check, bytes, fixed_index, line.typed_number);
    }
}

namespace {

// The search on a listing whose lines are all in, against its check:
// whether the check matches, and when not, the one choice that gives it.
// Fills record's status, settled lines and lines to compare.
void search_listing(const listing_check &check, search_tools &tools, search_budget &budget, check_record &record)
{
    search work;
    work.check = &check;
    work.tools = &tools;
    work.budget = budget;
    for (const open_line &open : check.open) {
        typed_text &typed = work.typed.emplace_back(typed_text{open_text(check, open), open.text_length, open.number});
        if (check.doubts == nullptr)
            continue;
        auto [first, end] = std::equal_range(
            check.doubts->begin(), check.doubts->end(), engine_doubt{open.typed_number},
            [](const engine_doubt &one, const engine_doubt &other) { return one.typed_number < other.typed_number; });
        typed.doubts = first == end ? nullptr : &*first;
        typed.doubt_count = static_cast<std::size_t>(end - first);
    }
    std::uint64_t target = check.crc_register ^ ~check.check;

    std::vector<line_choices> round = first_round(work);
    std::vector<std::size_t> choice;
    std::vector<line_choices> matched;
    search_budget part = budget_part(work.budget, 3);
    std::uint64_t given = part.left;
    match_count found = count_likeliest_matches(round, target, choice, matched, part);
    give_back(work.budget, given, part);
    // A line without any choice leaves nothing to widen.
    bool every_line_has_choices =
        std::all_of(round.begin(), round.end(), [](const line_choices &line) { return !line.options.empty(); });
    if (found == match_count::none && every_line_has_choices && !work.candidates_cut) {
        part = budget_part(work.budget, 3);
        given = part.left;
        std::swap(part, work.budget);
        found = widen_lines(work, round, target, choice, matched);
        std::swap(part, work.budget);
        give_back(work.budget, given, part);
    }
    wrong_line wrong;
    if (found == match_count::none || found == match_count::too_many) {
        match_count few = settle_by_few_changes(work, round, target, choice, matched, wrong);
        if (few != match_count::none || found == match_count::none)
            found = few;
    }
    if (found == match_count::one) {
        apply_choice(work, matched, choice, record);
        if (wrong.found == 1)
            correct_good_line(check, wrong, record);
    }
    budget = work.budget;
    record.search_cut = record.search_cut || work.budget.spent || (check.kept_cut && found != match_count::one);
    if (found == match_count::none && record.search_cut)
        found = match_count::too_many;
    if (found == match_count::none && !every_line_has_choices && !work.candidates_cut && others_can_be_tried(round)) {
        record.status = check_status::unexplained;
        for (const line_choices &line : round)
            if (line.options.empty())
                record.to_compare.push_back(check.open[line.open_index].number);
        doubt_fixes(check, record);
        return;
    }
    switch (found) {
    case match_count::one:
        record.status = check_status::verified;
        return;
    case match_count::none:
        record.status = check_status::no_match;
        break;
    case match_count::several:
        record.status = check_status::several_match;
        break;
    case match_count::too_many:
        record.status = check_status::too_many;
        break;
    }
    record.nothing_in_doubt = check.open.empty();
    if (record.nothing_in_doubt && found == match_count::none) {
        wrong_line shifted = find_shifted_line(check, check.crc_register ^ ~check.check);
        if (shifted.found == 1) {
            record.status = check_status::verified;
            record.nothing_in_doubt = false;
            correct_good_line(check, shifted, record);
            return;
        }
        record.holders = lines_holding_neighbours(check);
        for (const neighbour_holder &holder : record.holders)
            record.to_compare.push_back(holder.number);
        record.nothing_in_doubt = record.to_compare.empty();
        return;
    }
    if (found == match_count::too_many || found == match_count::none)
        record.to_compare = lines_to_compare_first(check, round);
    record.compare_first = !record.to_compare.empty();
    if (!record.compare_first)
        for (const open_line &open : check.open)
            record.to_compare.push_back(open.number);
    doubt_fixes(check, record);
}

// True when a line from first_index to last_index is missing: taken as
// zeros for a gap, or not there at the end.
bool lines_missing_in(const listing_check &check, std::uint64_t first_index, std::uint64_t last_index)
{
    if (last_index >= check.line_count)
        return true;
    auto gap = std::lower_bound(check.missing.begin(), check.missing.end(), first_index,
                                [](const missing_run &run, std::uint64_t index) { return run.last < index; });
    return gap != check.missing.end() && gap->first <= last_index;
}

// The lines of one page as a listing of their own, against the page's check.
listing_check page_listing(const listing_check &check, const page_record &page)
{
    listing_check view;
    view.known = true;
    view.check = page.page_check;
    view.headers_read = check.headers_read;
    view.first_number = page.first_line;
    view.doubts = check.doubts;
    std::uint64_t first = page.first_line - FIRST_LINE_NUMBER;
    std::uint64_t last = page.last_line - FIRST_LINE_NUMBER;
    view.length_known = true;
    view.line_count = last - first + 1;
    view.byte_count = view.line_count * LINE_BYTES;
    for (std::uint64_t index = first; index <= last; ++index) {
        view.crc_register = crc64_update(view.crc_register, check.kept[index].data(), LINE_BYTES);
        view.kept.push_back(check.kept[index]);
        line_places place = place_of(check, index);
        keep_place(view, index - first, place.fixed_index, place.typed_number);
    }
    auto open = std::lower_bound(check.open.begin(), check.open.end(), first,
                                 [](const open_line &line, std::uint64_t index) { return line.line_index < index; });
    for (; open != check.open.end() && open->line_index <= last; ++open) {
        open_line &copy = view.open.emplace_back(*open);
        copy.line_index -= first;
        copy.text_start = view.typed_text.size();
        const char *text = open_text(check, *open);
        view.typed_text.insert(view.typed_text.end(), text, text + open->text_length + 1);
    }
    return view;
}

// The listing with the lines of the verified pages made certain: the
// letters the page's check settled, or a fix it kept.
listing_check with_pages_settled(const listing_check &check, const std::vector<page_result> &pages,
                                 const std::vector<settled_line> &settled)
{
    listing_check rest = check;
    rest.open.clear();
    std::uint64_t lines = rest.line_count;
    auto verified_page = [&](std::uint64_t line_index) {
        auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line_index);
        for (const page_result &page : pages)
            if (page.status == check_status::verified && page.first_line <= number && number <= page.last_line)
                return true;
        return false;
    };
    auto change_line = [&](std::uint64_t line_index, const unsigned char *bytes) {
        unsigned char difference[LINE_BYTES];
        for (std::size_t index = 0; index < LINE_BYTES; ++index)
            difference[index] = static_cast<unsigned char>(rest.kept[line_index][index] ^ bytes[index]);
        rest.crc_register ^=
            crc64_zeros(crc64_update(0, difference, LINE_BYTES), (lines - 1 - line_index) * LINE_BYTES);
        std::memcpy(rest.kept[line_index].data(), bytes, LINE_BYTES);
    };
    for (const open_line &open : check.open) {
        if (!verified_page(open.line_index)) {
            rest.open.push_back(open);
            continue;
        }
        // A fix the page's check kept is no settled line.
        if (open.certainty == line_certainty::fixed)
            change_line(open.line_index, open.fix);
    }
    for (const settled_line &line : settled) {
        unsigned char bytes[LINE_BYTES];
        letters_to_bytes(line.letters, bytes);
        change_line(line.number - FIRST_LINE_NUMBER, bytes);
    }
    return rest;
}

// A line on a page with a check of its own is for a person to compare only
// when its page names it: the page's search is the sharper.
void leave_page_lines_to_pages(check_record &record)
{
    auto named_by_its_page = [&](std::uint32_t number) {
        const page_result *page = page_of(record.pages, number);
        return page == nullptr || std::binary_search(page->to_compare.begin(), page->to_compare.end(), number);
    };
    std::size_t named = record.to_compare.size();
    std::erase_if(record.to_compare, [&](std::uint32_t number) { return !named_by_its_page(number); });
    record.compare_first = record.compare_first || record.to_compare.size() < named;
}

void sort_by_place(std::vector<settled_line> &settled)
{
    std::stable_sort(settled.begin(), settled.end(), [](const settled_line &one, const settled_line &other) {
        return one.fixed_index < other.fixed_index;
    });
}

// The parity lines read, by their page.
std::vector<parity_line> parity_by_page(const listing_check &check)
{
    std::vector<parity_line> sorted = check.parity;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const parity_line &one, const parity_line &other) { return one.page < other.page; });
    return sorted;
}

// The parity lines of group (from 0) of page, from those sorted by page,
// into parity; known[k] says whether that group's line k + 1 was read,
// always alike. Returns how many were.
std::size_t read_page_parity(const std::vector<parity_line> &sorted, std::uint32_t page, std::size_t group,
                             unsigned char (*parity)[LINE_BYTES], bool *known)
{
    bool differs[PARITY_LINES] = {};
    std::fill(known, known + PARITY_LINES, false);
    auto first = std::lower_bound(sorted.begin(), sorted.end(), page,
                                  [](const parity_line &line, std::uint32_t number) { return line.page < number; });
    for (auto line = first; line != sorted.end() && line->page == page; ++line) {
        if ((line->index - 1) / PARITY_LINES != group)
            continue;
        std::size_t index = (line->index - 1) % PARITY_LINES;
        if (known[index] && std::memcmp(parity[index], line->bytes, LINE_BYTES) != 0)
            differs[index] = true;
        known[index] = true;
        std::memcpy(parity[index], line->bytes, LINE_BYTES);
    }
    std::size_t count = 0;
    for (std::size_t index = 0; index < PARITY_LINES; ++index) {
        known[index] = known[index] && !differs[index];
        count += known[index] ? 1 : 0;
    }
    return count;
}

// The missing run that holds the line at line_index, or nullptr.
const missing_run *missing_run_of(const listing_check &check, std::uint64_t line_index)
{
    auto run = std::lower_bound(check.missing.begin(), check.missing.end(), line_index,
                                [](const missing_run &gap, std::uint64_t index) { return gap.last < index; });
    return run != check.missing.end() && run->first <= line_index ? &*run : nullptr;
}

// How sure a page's line is before its parity lines are used: a line in
// doubt whose letters were read whole may be right but for its checksum.
enum class line_doubt : std::uint8_t { known, fixed, letters_whole, lost };

// Whether the typed line's letters make six whole groups of code letters,
// whatever its number and checksum; their bytes then go to bytes.
bool whole_letters(const char *text, std::size_t length, unsigned char *bytes)
{
    auto read = std::make_unique<typed_line>();
    if (!read_typed_line(text, length, *read) || read->middle_length != LETTER_COUNT)
        return false;
    for (std::size_t place = 0; place < LETTER_COUNT; ++place)
        if (letter_value(read->middle[place]) == INVALID_LETTER)
            return false;
    letters_to_bytes(read->middle, bytes);
    return true;
}

// The most lines of a page that parity lines cover: a group each column.
constexpr std::size_t PAGE_PARITY_LINES_MAX = PARITY_GROUPS_MAX * PARITY_PAGE_LINES;

// The ways a group of a page's lines is rebuilt: each takes the lines up to
// and including the doubt it names as they stand, and the others as lost:
// every line in doubt lost, then the fixes taken as made, then also the
// lines read whole taken as read.
constexpr line_doubt REBUILD_WAYS[] = {line_doubt::known, line_doubt::fixed, line_doubt::letters_whole};
constexpr std::size_t REBUILD_WAY_COUNT = sizeof REBUILD_WAYS / sizeof REBUILD_WAYS[0];

// The most sets of lines a byte column is decoded with in the last try of a
// page's parity, and the most combinations of the columns' results compared
// with the page's check: a few milliseconds of a page that nothing else
// settles.
constexpr std::size_t COLUMN_SETS_MAX = 4096;
constexpr std::size_t COLUMN_COMBINATIONS_MAX = std::size_t{1} << 16;

// What a page's lines must give to be taken: its page check, or, for a page
// whose header nobody could read, a page check that one of the headers
// misread confirms (header_read_as).
struct page_target {
    const page_record *page = nullptr;
    const listing_check *check = nullptr;
};

bool target_met(const page_target &target, const unsigned char *lines, std::size_t count)
{
    std::uint64_t page_check = crc64(lines, count * LINE_BYTES);
    if (target.page->has_page_check)
        return page_check == target.page->page_check;
    page_header header;
    header.page = target.page->page;
    header.page_count = target.page->page_count;
    header.first_line = target.page->first_line;
    header.last_line = target.page->last_line;
    header.byte_count = target.check->byte_count;
    header.check = target.check->check;
    header.has_page_check = true;
    header.page_check = page_check;
    return std::any_of(target.check->misread_headers.begin(), target.check->misread_headers.end(),
                       [&header](const std::string &line) { return header_read_as(line.data(), line.size(), header); });
}

// A page's lines as the tries of its parity take them, and each group's
// parity lines (a group a column of a page printed in columns).
struct parity_page {
    std::size_t count = 0;
    std::size_t group_count = 0;
    unsigned char taken[PAGE_PARITY_LINES_MAX * LINE_BYTES] = {};
    line_doubt doubt[PAGE_PARITY_LINES_MAX] = {};
    unsigned char parity[PARITY_GROUPS_MAX][PARITY_LINES][LINE_BYTES] = {};
    bool parity_known[PARITY_GROUPS_MAX][PARITY_LINES] = {};
    bool has_parity[PARITY_GROUPS_MAX] = {};
    // Each group rebuilt each way, and whether that way gave lines.
    unsigned char rebuilt[PARITY_GROUPS_MAX][REBUILD_WAY_COUNT][PARITY_PAGE_LINES * LINE_BYTES] = {};
    bool made[PARITY_GROUPS_MAX][REBUILD_WAY_COUNT] = {};
    page_target target;
};

std::size_t group_start(std::size_t group)
{
    return group * PARITY_PAGE_LINES;
}

std::size_t group_lines(const parity_page &page, std::size_t group)
{
    return std::min(PARITY_PAGE_LINES, page.count - group_start(group));
}

// The group rebuilt each way from its parity lines; a group without a
// parity line read stands as taken where no line is taken as lost. False
// when no way gives lines.
bool rebuild_group(parity_page &page, std::size_t group)
{
    std::size_t start = group_start(group);
    std::size_t count = group_lines(page, group);
    bool any = false;
    for (std::size_t way = 0; way < REBUILD_WAY_COUNT; ++way) {
        bool lost[PARITY_PAGE_LINES] = {};
        bool lines_lost = false;
        for (std::size_t line = 0; line < count; ++line) {
            lost[line] = page.doubt[start + line] > REBUILD_WAYS[way];
            lines_lost = lines_lost || lost[line];
        }
        unsigned char *lines = page.rebuilt[group][way];
        std::memcpy(lines, page.taken + start * LINE_BYTES, count * LINE_BYTES);
        page.made[group][way] = page.has_parity[group]
                                    ? rebuild_page(lines, count, lost, page.parity[group], page.parity_known[group])
                                    : !lines_lost;
        any = any || page.made[group][way];
    }
    return any;
}

// The next set of `size` places out of `of`, in order, after places; false
// after the last.
bool next_set(std::size_t *places, std::size_t size, std::size_t of)
{
    for (std::size_t index = size; index-- > 0;) {
        if (places[index] + (size - index) < of) {
            ++places[index];
            for (std::size_t after = index + 1; after < size; ++after)
                places[after] = places[after - 1] + 1;
            return true;
        }
    }
    return false;
}

// How many sets of size places out of of there are, or more than most.
std::size_t set_count(std::size_t size, std::size_t of, std::size_t most)
{
    std::size_t count = 1;
    for (std::size_t index = 0; index < size; ++index) {
        count = count * (of - index) / (index + 1);
        if (count > most)
            return most + 1;
    }
    return count;
}

// The results one byte column of a group may have: every set of its lines
// in doubt as large as the code has room for is taken as lost with the
// lines lost, and each column that decodes so is kept once. False when the
// sets are too many.
bool column_choices(const parity_page &page, std::size_t group, std::size_t column, const bool *lost_base,
                    std::size_t room, std::vector<std::vector<unsigned char>> &choices)
{
    std::size_t start = group_start(group);
    std::size_t count = group_lines(page, group);
    std::vector<std::size_t> doubtful;
    for (std::size_t line = 0; line < count; ++line)
        if (page.doubt[start + line] == line_doubt::fixed || page.doubt[start + line] == line_doubt::letters_whole)
            doubtful.push_back(line);
    std::size_t size = std::min(room, doubtful.size());
    if (size == 0 || set_count(size, doubtful.size(), COLUMN_SETS_MAX) > COLUMN_SETS_MAX)
        return false;
    std::size_t places[PARITY_LINES];
    for (std::size_t index = 0; index < size; ++index)
        places[index] = index;
    unsigned char lines[PARITY_PAGE_LINES * LINE_BYTES];
    do {
        bool lost[PARITY_PAGE_LINES];
        std::memcpy(lost, lost_base, count);
        for (std::size_t index = 0; index < size; ++index)
            lost[doubtful[places[index]]] = true;
        std::memcpy(lines, page.taken + start * LINE_BYTES, count * LINE_BYTES);
        if (!rebuild_column(lines, count, column, lost, page.parity[group], page.parity_known[group]))
            continue;
        std::vector<unsigned char> choice(count);
        for (std::size_t line = 0; line < count; ++line)
            choice[line] = lines[line * LINE_BYTES + column];
        if (std::find(choices.begin(), choices.end(), choice) == choices.end())
            choices.push_back(std::move(choice));
    } while (next_set(places, size, doubtful.size()));
    return !choices.empty();
}

// The last try of a group's parity, the page's other lines standing in
// lines: the group's lines lost stay lost, its fixes and lines read whole
// are taken, and each byte column that the code cannot decode so, where
// more of them are wrong than it finds on its own, is decoded with other
// sets of them taken as lost too. The columns' results are combined until
// one gives the page's check, in lines.
bool rebuild_by_columns(const parity_page &page, std::size_t group, unsigned char *lines)
{
    if (!page.has_parity[group])
        return false;
    std::size_t start = group_start(group);
    std::size_t count = group_lines(page, group);
    bool lost_base[PARITY_PAGE_LINES] = {};
    std::size_t erased = 0;
    for (std::size_t line = 0; line < count; ++line) {
        lost_base[line] = page.doubt[start + line] == line_doubt::lost;
        erased += lost_base[line] ? 1 : 0;
    }
    for (bool known : page.parity_known[group])
        erased += known ? 0 : 1;
    if (erased >= PARITY_LINES)
        return false;
    unsigned char *group_lines_at = lines + start * LINE_BYTES;
    std::memcpy(group_lines_at, page.taken + start * LINE_BYTES, count * LINE_BYTES);
    std::vector<std::size_t> open_columns;
    std::vector<std::vector<std::vector<unsigned char>>> choices;
    std::size_t combinations = 1;
    for (std::size_t column = 0; column < LINE_BYTES; ++column) {
        if (rebuild_column(group_lines_at, count, column, lost_base, page.parity[group], page.parity_known[group]))
            continue;
        std::vector<std::vector<unsigned char>> &column_results = choices.emplace_back();
        if (!column_choices(page, group, column, lost_base, PARITY_LINES - erased, column_results))
            return false;
        open_columns.push_back(column);
        combinations *= column_results.size();
        if (combinations > COLUMN_COMBINATIONS_MAX)
            return false;
    }
    std::vector<std::size_t> picked(open_columns.size());
    for (;;) {
        for (std::size_t index = 0; index < open_columns.size(); ++index)
            for (std::size_t line = 0; line < count; ++line)
                group_lines_at[line * LINE_BYTES + open_columns[index]] = choices[index][picked[index]][line];
        if (target_met(page.target, lines, page.count))
            return true;
        std::size_t index = 0;
        while (index < picked.size() && ++picked[index] == choices[index].size())
            picked[index++] = 0;
        if (index == picked.size())
            return false;
    }
}

// The place of group's way in a combination of the groups' ways.
std::size_t power_of_ways(std::size_t group)
{
    std::size_t power = 1;
    for (std::size_t index = 0; index < group; ++index)
        power *= REBUILD_WAY_COUNT;
    return power;
}

// Puts the groups' lines rebuilt the ways that combination (one way a group,
// the first group's in the lowest place) names into lines, but for group
// left_out; false when a way named gave none.
bool combine_ways(const parity_page &page, std::size_t combination, std::size_t left_out, unsigned char *lines)
{
    for (std::size_t group = 0; group < page.group_count; ++group, combination /= REBUILD_WAY_COUNT) {
        std::size_t way = combination % REBUILD_WAY_COUNT;
        if (group == left_out)
            continue;
        if (!page.made[group][way])
            return false;
        std::memcpy(lines + group_start(group) * LINE_BYTES, page.rebuilt[group][way],
                    group_lines(page, group) * LINE_BYTES);
    }
    return true;
}

// The page's lines from its groups rebuilt from their parity lines, when
// they give the page's check (page_target): every way of one group with
// every way of the others, and last each group column by column
// (rebuild_by_columns) with every way of the others.
bool rebuild_lines(parity_page &page, unsigned char *lines)
{
    for (std::size_t group = 0; group < page.group_count; ++group)
        if (!rebuild_group(page, group) && !page.has_parity[group])
            return false;
    std::size_t combinations = 1;
    for (std::size_t group = 0; group < page.group_count; ++group)
        combinations *= REBUILD_WAY_COUNT;
    for (std::size_t combination = 0; combination < combinations; ++combination)
        if (combine_ways(page, combination, page.group_count, lines) && target_met(page.target, lines, page.count))
            return true;
    for (std::size_t group = 0; group < page.group_count; ++group)
        for (std::size_t combination = 0; combination < combinations; ++combination)
            if (combination / power_of_ways(group) % REBUILD_WAY_COUNT == 0 &&
                combine_ways(page, combination, group, lines) && rebuild_by_columns(page, group, lines))
                return true;
    return false;
}

// The page's lines rebuilt from its parity lines, when the result gives the
// page's own check (rebuild_lines). A line that changes goes to settled;
// nothing does when the page is not rebuilt, nor when a missing line has no
// placeholder in FIXED to put it in.
bool rebuild_from_parity(const listing_check &check, const std::vector<parity_line> &parity_read,
                         const page_record &page, std::vector<settled_line> &settled)
{
    std::uint64_t first = page.first_line - FIRST_LINE_NUMBER;
    std::uint64_t last = page.last_line - FIRST_LINE_NUMBER;
    auto count = static_cast<std::size_t>(last - first + 1);
    if (!check.kept_all || !parity_available() || count > PAGE_PARITY_LINES_MAX || last >= check.line_count)
        return false;
    auto taken = std::make_unique<parity_page>();
    taken->count = count;
    taken->group_count = (count + PARITY_PAGE_LINES - 1) / PARITY_PAGE_LINES;
    taken->target = {&page, &check};
    bool parity_read_here = false;
    for (std::size_t group = 0; group < taken->group_count; ++group) {
        taken->has_parity[group] =
            read_page_parity(parity_read, page.page, group, taken->parity[group], taken->parity_known[group]) > 0;
        parity_read_here = parity_read_here || taken->has_parity[group];
    }
    if (!parity_read_here)
        return false;
    line_doubt *doubt = taken->doubt;
    const open_line *open_of[PAGE_PARITY_LINES_MAX] = {};
    for (std::size_t line = 0; line < count; ++line) {
        std::memcpy(taken->taken + line * LINE_BYTES, check.kept[first + line].data(), LINE_BYTES);
        if (missing_run_of(check, first + line) != nullptr)
            doubt[line] = line_doubt::lost;
    }
    auto open = std::lower_bound(check.open.begin(), check.open.end(), first,
                                 [](const open_line &line, std::uint64_t index) { return line.line_index < index; });
    for (; open != check.open.end() && open->line_index <= last; ++open) {
        std::size_t line = open->line_index - first;
        open_of[line] = &*open;
        doubt[line] = line_doubt::lost;
        if (open->certainty == line_certainty::fixed) {
            doubt[line] = line_doubt::fixed;
            std::memcpy(taken->taken + line * LINE_BYTES, open->fix, LINE_BYTES);
        } else if (whole_letters(open_text(check, *open), open->text_length, taken->taken + line * LINE_BYTES)) {
            doubt[line] = line_doubt::letters_whole;
        }
    }
    unsigned char lines[PAGE_PARITY_LINES_MAX * LINE_BYTES];
    if (!rebuild_lines(*taken, lines))
        return false;
    std::vector<settled_line> rebuilt;
    for (std::size_t line = 0; line < count; ++line) {
        const unsigned char *bytes = lines + line * LINE_BYTES;
        // A line read right, or a fix made right, stays as it is.
        if ((doubt[line] == line_doubt::known || doubt[line] == line_doubt::fixed) &&
            std::memcmp(bytes, taken->taken + line * LINE_BYTES, LINE_BYTES) == 0)
            continue;
        settled_line &settled_one = rebuilt.emplace_back();
        settled_one.number = page.first_line + static_cast<std::uint32_t>(line);
        settled_one.how = settle_kind::rebuilt;
        bytes_to_letters(bytes, settled_one.letters);
        if (const open_line *typed = open_of[line]) {
            settled_one.fixed_index = typed->fixed_index;
            settled_one.typed_number = typed->typed_number;
            settled_one.was = typed->certainty;
        } else if (const missing_run *gap = missing_run_of(check, first + line)) {
            if (gap->fixed_first == NO_FIXED_LINE)
                return false;
            settled_one.fixed_index = gap->fixed_first + (first + line - gap->first);
            settled_one.was = line_certainty::missing;
        } else {
            line_places place = place_of(check, first + line);
            settled_one.fixed_index = place.fixed_index;
            settled_one.typed_number = place.typed_number;
            settled_one.was = line_certainty::known;
        }
    }
    settled.insert(settled.end(), rebuilt.begin(), rebuilt.end());
    return true;
}

// Whether a line missing inside the listing stands outside every verified
// page: only then is the whole listing's check not to be compared.
bool missing_outside_verified(const listing_check &check, const std::vector<page_result> &pages)
{
    for (const missing_run &gap : check.missing) {
        std::uint64_t line_index = gap.first;
        while (line_index <= gap.last) {
            const page_result *page = page_of(pages, static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line_index));
            if (page == nullptr || page->status != check_status::verified)
                return true;
            line_index = page->last_line - FIRST_LINE_NUMBER + 1;
        }
    }
    return false;
}

// One page's check, within part of the budget; the settled lines of a page
// that matches go to settled, and the fixes that one that does not match
// doubts go to doubted, their text the listing's. False when its lines were
// not all there to compare.
bool settle_one_page(const listing_check &check, const page_record &page, search_tools &tools, search_budget &part,
                     page_result &result, bool &search_cut, std::vector<settled_line> &settled,
                     std::vector<settled_line> &doubted)
{
    result.page = page.page;
    result.page_count = page.page_count;
    result.first_line = page.first_line;
    result.last_line = page.last_line;
    std::uint64_t first = page.first_line - FIRST_LINE_NUMBER;
    std::uint64_t last = page.last_line - FIRST_LINE_NUMBER;
    if (!check.kept_all || lines_missing_in(check, first, last)) {
        result.status = check.kept_all ? check_status::lines_missing : check_status::lines_not_kept;
        search_cut = search_cut || !check.kept_all;
        return false;
    }
    listing_check view = page_listing(check, page);
    check_record found;
    search_listing(view, tools, part, found);
    search_cut = search_cut || found.search_cut;
    result.status = found.status;
    result.to_compare = found.to_compare;
    result.compare_first = found.compare_first;
    result.holders = found.holders;
    if (found.status == check_status::verified) {
        settled.insert(settled.end(), found.settled.begin(), found.settled.end());
        return true;
    }
    // The page's view, whose store holds the text, goes with this call.
    for (settled_line &line : found.settled) {
        auto open =
            std::lower_bound(check.open.begin(), check.open.end(), line.number - FIRST_LINE_NUMBER,
                             [](const open_line &each, std::uint64_t index) { return each.line_index < index; });
        line.typed = open_text(check, *open);
        doubted.push_back(line);
    }
    return true;
}

// The pages read, with those between them whose headers nobody could read
// when misread headers were kept, in order of their lines. An unread page
// has no page check, and holds the lines of every page but the last, as a
// header read gives them.
std::vector<page_record> with_pages_unread(const listing_check &check)
{
    std::vector<page_record> pages = check.pages;
    if (check.misread_headers.empty() || !check.length_known || !check.known)
        return pages;
    // A page read gives the lines a page holds by its own length, or by the
    // lines of the pages before it.
    std::uint64_t page_lines = 0;
    for (const page_record &read : check.pages) {
        if (read.page < read.page_count)
            page_lines = read.last_line - read.first_line + 1;
        else if (read.page > 1 && (read.first_line - FIRST_LINE_NUMBER) % (read.page - 1) == 0)
            page_lines = (read.first_line - FIRST_LINE_NUMBER) / (read.page - 1);
        if (page_lines > 0)
            break;
    }
    if (page_lines == 0)
        return pages;
    std::uint32_t page_count = check.pages.front().page_count;
    std::uint64_t listing_last = FIRST_LINE_NUMBER - 1 + listing_lines(check);
    for (std::uint32_t page = 1; page <= page_count; ++page) {
        std::uint64_t first = FIRST_LINE_NUMBER + (page - 1) * page_lines;
        if (first > listing_last)
            break;
        std::uint64_t last = std::min(first + page_lines - 1, listing_last);
        // The page read last before it, if any, must end before it, and the
        // next one begin after it.
        auto next =
            std::upper_bound(check.pages.begin(), check.pages.end(), first,
                             [](std::uint64_t line, const page_record &read) { return line < read.first_line; });
        if ((next != check.pages.begin() && (next - 1)->last_line >= first) ||
            (next != check.pages.end() && next->first_line <= last))
            continue;
        pages.push_back(
            {page, page_count, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), false, 0});
    }
    std::sort(pages.begin(), pages.end(),
              [](const page_record &one, const page_record &other) { return one.first_line < other.first_line; });
    return pages;
}

// A page whose header nobody could read is verified when its lines, as they
// stand or rebuilt from its parity lines, give a page check that a misread
// header confirms; else it has no result, as a page without a check.
void settle_page_unread(const listing_check &check, const std::vector<parity_line> &parity_read,
                        const page_record &page, check_record &record, std::vector<settled_line> &settled)
{
    std::uint64_t first = page.first_line - FIRST_LINE_NUMBER;
    std::uint64_t last = page.last_line - FIRST_LINE_NUMBER;
    if (!check.kept_all || last >= check.line_count)
        return;
    auto open = std::lower_bound(check.open.begin(), check.open.end(), first,
                                 [](const open_line &line, std::uint64_t index) { return line.line_index < index; });
    bool all_known = !lines_missing_in(check, first, last) && (open == check.open.end() || open->line_index > last);
    bool rebuilt = false;
    if (all_known) {
        std::vector<unsigned char> lines((last - first + 1) * LINE_BYTES);
        for (std::uint64_t line = first; line <= last; ++line)
            std::memcpy(lines.data() + (line - first) * LINE_BYTES, check.kept[line].data(), LINE_BYTES);
        if (!target_met({&page, &check}, lines.data(), last - first + 1))
            return;
    } else if (!rebuild_from_parity(check, parity_read, page, settled)) {
        return;
    } else {
        rebuilt = true;
    }
    page_result &result = record.pages.emplace_back();
    result.page = page.page;
    result.page_count = page.page_count;
    result.first_line = page.first_line;
    result.last_line = page.last_line;
    result.status = check_status::verified;
    result.rebuilt = rebuilt;
}

// Every page with a check of its own is compared on its own once its lines
// are all in, and settled by the search over its lines alone; each gets a
// share of what the budget has left. The settled lines of the pages that
// match go to settled.
void settle_pages(const listing_check &check, search_tools &tools, search_budget &budget, check_record &record,
                  std::vector<settled_line> &settled, std::vector<settled_line> &doubted)
{
    std::size_t left = 0;
    for (const page_record &page : check.pages)
        left += page.has_page_check ? 1 : 0;
    std::vector<parity_line> parity_read = parity_by_page(check);
    std::vector<page_record> pages = with_pages_unread(check);
    for (const page_record &page : pages) {
        if (!page.has_page_check) {
            settle_page_unread(check, parity_read, page, record, settled);
            continue;
        }
        page_result &result = record.pages.emplace_back();
        search_budget part = budget_part(budget, left--);
        std::uint64_t given = part.left;
        // A page that does not match doubts its fixes even when the whole
        // listing cannot be compared, unless its parity lines rebuild it.
        std::vector<settled_line> page_doubts;
        if (settle_one_page(check, page, tools, part, result, record.search_cut, settled, page_doubts))
            give_back(budget, given, part);
        if (result.status == check_status::verified)
            continue;
        if (rebuild_from_parity(check, parity_read, page, settled)) {
            result.status = check_status::verified;
            result.rebuilt = true;
            result.to_compare.clear();
            result.compare_first = false;
            continue;
        }
        doubted.insert(doubted.end(), page_doubts.begin(), page_doubts.end());
    }
    record.parity_unused = !parity_available() && !check.parity.empty() &&
                           std::any_of(record.pages.begin(), record.pages.end(),
                                       [](const page_result &page) { return page.status != check_status::verified; });
}

} // namespace

const page_result *page_of(const std::vector<page_result> &pages, std::uint32_t number)
{
    auto after = std::upper_bound(pages.begin(), pages.end(), number,
                                  [](std::uint32_t line, const page_result &page) { return line < page.first_line; });
    if (after == pages.begin() || (after - 1)->last_line < number)
        return nullptr;
    return &*(after - 1);
}

check_record settle_listing(const listing_check &check, std::uint64_t steps)
{
    check_record record;
    record.check = check.check;
    record.length_known = check.length_known;
    record.byte_count = check.byte_count;
    record.past_end_first = check.past_end_first;
    record.past_end_count = check.past_end_last - check.past_end_first + (check.past_end_count > 0 ? 1 : 0);
    if (!check.known)
        return record;
    std::uint64_t lines = listing_lines(check);
    record.line_count = lines;
    if (check.line_count < lines) {
        record.missing_first = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + check.line_count);
        record.missing_count = static_cast<std::uint32_t>(lines - check.line_count);
    }
    search_budget budget{steps, false};
    search_tools tools;
    std::vector<settled_line> settled;
    std::vector<settled_line> doubted;
    settle_pages(check, tools, budget, record, settled, doubted);
    if ((check.lines_missing && missing_outside_verified(check, record.pages)) || record.missing_count > 0) {
        record.status = check_status::lines_missing;
        record.settled = std::move(settled);
        record.settled.insert(record.settled.end(), doubted.begin(), doubted.end());
        sort_by_place(record.settled);
        return record;
    }
    if (record.pages.empty()) {
        search_listing(check, tools, budget, record);
    } else {
        listing_check rest = with_pages_settled(check, record.pages, settled);
        search_listing(rest, tools, budget, record);
        record.settled.insert(record.settled.end(), settled.begin(), settled.end());
        // The whole listing's search has doubted the fixes of the pages that
        // do not match, unless it settled them.
        leave_page_lines_to_pages(record);
    }
    sort_by_place(record.settled);
    return record;
}

page_result settle_page(const listing_check &check, const page_record &page, std::vector<settled_line> &settled,
                        std::uint64_t steps)
{
    search_budget budget{steps, false};
    search_tools tools;
    page_result result;
    bool search_cut = false;
    std::vector<settled_line> doubted;
    settle_one_page(check, page, tools, budget, result, search_cut, settled, doubted);
    return result;
}

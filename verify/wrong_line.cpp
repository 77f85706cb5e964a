#include "wrong_line.h"

#include "crc64.h"
#include "format.h"
#include "line_bytes.h"
#include "listing_line.h"
#include "move_index.h"

#include <array>
#include <charconv>
#include <cstring>
#include <initializer_list>

namespace {

// Steps the budget counts for one lookup in the table of letter changes.
constexpr std::uint64_t LOOKUP_STEPS = 2;

void put_letter_change(unsigned char *bytes, std::uint16_t change)
{
    std::size_t place = change >> 4;
    auto value = static_cast<unsigned char>(change & 15);
    bytes[place / 2] ^= static_cast<unsigned char>(place % 2 == 0 ? value << 4 : value);
}

letter_change new_letter_change(std::uint16_t first, std::uint16_t second)
{
    unsigned char bytes[LINE_BYTES] = {};
    put_letter_change(bytes, first);
    if (second != letter_change::NO_SECOND_LETTER)
        put_letter_change(bytes, second);
    return {crc64_update(0, bytes, LINE_BYTES), first, second};
}

} // namespace

void build_change_tables(change_tables &tables)
{
    tables.changes.reserve(CHANGES);
    for (std::uint16_t place = 0; place < LETTER_COUNT; ++place)
        for (std::uint16_t value = 1; value < 16; ++value) {
            auto first = static_cast<std::uint16_t>(place << 4 | value);
            tables.changes.push_back(new_letter_change(first, letter_change::NO_SECOND_LETTER));
            tables.singles.push_back(tables.changes.back());
            for (std::uint16_t other = place + 1; other < LETTER_COUNT; ++other)
                for (std::uint16_t other_value = 1; other_value < 16; ++other_value)
                    tables.changes.push_back(
                        new_letter_change(first, static_cast<std::uint16_t>(other << 4 | other_value)));
        }
    tables.index = sort_by_move(tables.changes);
}

namespace {

// For each high byte of the register, the table entry that a step put
// there: the entries' high bytes are all different.
constexpr std::array<std::uint8_t, 256> ENTRY_OF_HIGH_BYTE = [] {
    std::array<std::uint8_t, 256> entries{};
    for (std::size_t entry = 0; entry < 256; ++entry)
        entries[CRC64_TABLE[entry] >> 56] = static_cast<std::uint8_t>(entry);
    return entries;
}();

// The register one line (LINE_BYTES zero bytes) earlier: each step of the
// register undone.
std::uint64_t line_back(std::uint64_t crc_register)
{
    for (std::size_t step = 0; step < LINE_BYTES; ++step) {
        std::uint8_t entry = ENTRY_OF_HIGH_BYTE[crc_register >> 56];
        crc_register = (crc_register ^ CRC64_TABLE[entry]) << 8 | entry;
    }
    return crc_register;
}

// True when the checksum of changed letters is the one the line checks
// with, or one slip of a digit away from it: a fix of the checksum may have
// been wrong where the letters were wrong too.
bool checksums_agree(std::uint32_t changed, std::uint32_t checked)
{
    if (changed == checked)
        return true;
    char changed_digits[16];
    char checked_digits[16];
    auto changed_end = std::to_chars(changed_digits, changed_digits + sizeof changed_digits, changed).ptr;
    auto checked_end = std::to_chars(checked_digits, checked_digits + sizeof checked_digits, checked).ptr;
    std::size_t place = 0;
    return find_digit_slip(checked_digits, static_cast<std::size_t>(checked_end - checked_digits), changed_digits,
                           static_cast<std::size_t>(changed_end - changed_digits), &place) != digit_slip::none;
}

// What a line's letters are changed from, and the checksum they must then
// agree with.
struct line_base {
    unsigned char bytes[LINE_BYTES];
    std::uint32_t checksum = 0;
};

std::uint32_t bytes_sum(std::uint32_t number, const unsigned char *bytes)
{
    char letters[LETTER_COUNT];
    bytes_to_letters(bytes, letters);
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters, group_text);
    return line_checksum(number, group_text);
}

// Takes the change of line line_index into result when the line's checksum
// still holds with it, or nearly: two errors cancel there as often as not.
void try_change(const line_base &base, std::uint64_t line_index, std::uint32_t number,
                std::initializer_list<std::uint16_t> changes, wrong_line &result)
{
    unsigned char bytes[LINE_BYTES];
    std::memcpy(bytes, base.bytes, LINE_BYTES);
    for (std::uint16_t change : changes)
        if (change != letter_change::NO_SECOND_LETTER)
            put_letter_change(bytes, change);
    if (std::memcmp(bytes, base.bytes, LINE_BYTES) == 0 || !checksums_agree(bytes_sum(number, bytes), base.checksum))
        return;
    char letters[LETTER_COUNT];
    bytes_to_letters(bytes, letters);
    if (result.found == 1 && result.line_index == line_index && std::memcmp(result.letters, letters, LETTER_COUNT) == 0)
        return;
    if (++result.found == 1) {
        result.line_index = line_index;
        std::memcpy(result.letters, letters, LETTER_COUNT);
    }
}

constexpr std::size_t place_of(std::uint16_t change)
{
    return change >> 4;
}

// The changes of up to three letters of base whose move is wanted, or up
// to four when deep. False when the budget could not pay for it.
bool search_line(const change_tables &tables, const line_base &base, std::uint64_t line_index, std::uint32_t number,
                 std::uint64_t wanted, bool deep, wrong_line &result, search_budget &budget)
{
    if (!spend(budget, (1 + tables.singles.size() + (deep ? tables.changes.size() : 0)) * LOOKUP_STEPS))
        return false;
    for (auto [match, end] = entries_moving(tables.index, wanted); match != end; ++match)
        try_change(base, line_index, number, {match->first, match->second}, result);
    for (const letter_change &single : tables.singles)
        for (auto [match, end] = entries_moving(tables.index, wanted ^ single.move); match != end; ++match)
            if (match->second != letter_change::NO_SECOND_LETTER && place_of(single.first) != place_of(match->first) &&
                place_of(single.first) != place_of(match->second))
                try_change(base, line_index, number, {single.first, match->first, match->second}, result);
    for (std::size_t index = 0; deep && index < tables.changes.size(); ++index) {
        const letter_change &low = tables.changes[index];
        if (low.second == letter_change::NO_SECOND_LETTER)
            continue;
        for (auto [match, end] = entries_moving(tables.index, wanted ^ low.move); match != end; ++match)
            if (match->second != letter_change::NO_SECOND_LETTER && place_of(match->first) != place_of(low.first) &&
                place_of(match->first) != place_of(low.second) && place_of(match->second) != place_of(low.first) &&
                place_of(match->second) != place_of(low.second))
                try_change(base, line_index, number, {low.first, low.second, match->first, match->second}, result);
    }
    return true;
}

} // namespace

wrong_line find_wrong_line(const listing_check &check, const std::vector<line_choices> &lines,
                           const std::vector<typed_text> &typed, const wrong_line_search &search,
                           candidate_scratch &scratch, search_budget &budget)
{
    wrong_line result;
    if (search.residual == 0)
        return result;
    const change_tables &tables = *search.tables;
    std::uint64_t deep_line = search.deep_line;
    std::uint64_t wanted = search.residual;
    std::size_t open_index = check.open.size();
    for (std::size_t line_index = check.kept.size(); line_index-- > 0 && result.found < 2;) {
        auto number = static_cast<std::uint32_t>(check.first_number + line_index);
        line_base base;
        if (open_index > 0 && check.open[open_index - 1].line_index == line_index) {
            --open_index;
            letters_to_bytes(lines[open_index].options[0].letters.data(), base.bytes);
            base.checksum = bytes_sum(number, base.bytes);
            char letters[LETTER_COUNT];
            line_base as_read;
            if (search.letters_as_read && typed_letters(typed[open_index], letters, &as_read.checksum, scratch)) {
                letters_to_bytes(letters, as_read.bytes);
                if (std::memcmp(as_read.bytes, base.bytes, LINE_BYTES) != 0) {
                    // The residual was taken with the likeliest choice in place.
                    unsigned char difference[LINE_BYTES];
                    for (std::size_t index = 0; index < LINE_BYTES; ++index)
                        difference[index] = static_cast<unsigned char>(as_read.bytes[index] ^ base.bytes[index]);
                    if (!search_line(tables, as_read, line_index, number,
                                     wanted ^ crc64_update(0, difference, LINE_BYTES), true, result, budget))
                        break;
                }
            }
        } else {
            std::memcpy(base.bytes, check.kept[line_index].data(), LINE_BYTES);
            base.checksum = bytes_sum(number, base.bytes);
        }
        if (!search_line(tables, base, line_index, number, wanted, line_index == deep_line, result, budget))
            break;
        wanted = line_back(wanted);
    }
    return result;
}

// velkfix's repair search on a typed line: every repair it reports must make
// the line check (see require_repair_sound), none is listed twice, the
// likeliest comes first, and a second search finds the same.
//
// Input: one byte choosing the line number the search is for, then the line.
#include "format.h"
#include "listing.h"
#include "reference.h"
#include "repair_checks.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Exactly one line piece, as velkfix reads it: a NUL behind it.
    std::size_t length = std::min(size - 1, LINE_BUFFER_SIZE - 1);
    std::unique_ptr<char[]> line(new char[length + 1]);
    std::memcpy(line.get(), data + 1, length);
    line[length] = '\0';

    auto typed = std::make_unique<typed_line>();
    if (!read_typed_line(line.get(), length, *typed))
        return 0;
    // Mostly the number the line reads as, so that the letter searches run.
    std::uint32_t number = FIRST_LINE_NUMBER + data[0] % 128;
    std::uint32_t typed_number = 0;
    if (data[0] < 128 && exact_number(typed->number, typed->number_length, &typed_number))
        number = typed_number;

    auto list = std::make_unique<repair_list>();
    find_repairs(*typed, number, *list);
    // The search keeps nothing between calls: a second one finds the same.
    auto again = std::make_unique<repair_list>();
    find_repairs(*typed, number, *again);
    require(again->count == list->count, "the search finds the same every time");
    for (std::size_t index = 0; index < list->count; ++index)
        require(same_repair(again->items[index], list->items[index]), "the search finds the same every time");
    require(list->count <= MAX_REPAIRS, "the list holds at most MAX_REPAIRS");
    for (std::size_t index = 0; index < list->count; ++index) {
        const repair &found = list->items[index];
        require_repair_sound(*typed, number, found);
        for (std::size_t other = 0; other < index; ++other) {
            const repair &earlier = list->items[other];
            require(earlier.number != found.number || std::memcmp(earlier.letters, found.letters, LETTER_COUNT) != 0,
                    "no repair is listed twice");
            require(earlier.weight >= found.weight, "the likeliest repair comes first");
        }
    }
    return 0;
}

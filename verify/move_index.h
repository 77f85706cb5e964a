// A table sorted by how its entries move the CRC register, with an index by
// the top bits of the move, so that a lookup scans one short bucket rather
// than searching the whole table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template<typename Entry>
struct move_index {
    const std::vector<Entry> *entries = nullptr;
    int shift = 64;
    // starts[bucket] is the first entry of that bucket; one more at the end.
    std::vector<std::uint32_t> starts;
};

// Sorts entries by move and indexes them: about one bucket per entry, at
// most 2^16 buckets.
template<typename Entry>
move_index<Entry> sort_by_move(std::vector<Entry> &entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const Entry &one, const Entry &other) { return one.move < other.move; });
    move_index<Entry> index;
    index.entries = &entries;
    int bits = 1;
    while (bits < 16 && (std::size_t{1} << bits) < entries.size())
        ++bits;
    index.shift = 64 - bits;
    std::size_t buckets = std::size_t{1} << bits;
    index.starts.assign(buckets + 1, 0);
    std::size_t entry = 0;
    for (std::size_t bucket = 0; bucket <= buckets; ++bucket) {
        while (entry < entries.size() && (entries[entry].move >> index.shift) < bucket)
            ++entry;
        index.starts[bucket] = static_cast<std::uint32_t>(entry);
    }
    return index;
}

// The entries whose move is move, as [first, last).
template<typename Entry>
std::pair<const Entry *, const Entry *> entries_moving(const move_index<Entry> &index, std::uint64_t move)
{
    std::size_t bucket = move >> index.shift;
    const Entry *first = index.entries->data() + index.starts[bucket];
    const Entry *last = index.entries->data() + index.starts[bucket + 1];
    while (first < last && first->move < move)
        ++first;
    const Entry *end = first;
    while (end < last && end->move == move)
        ++end;
    return {first, end};
}

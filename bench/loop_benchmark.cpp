// The inner loops of the tools on lines as the checker writes and reads them,
// and velkfix's settling of a whole listing, clean and with every line bad.
#include "decoder.h"
#include "format.h"
#include "listing.h"
#include "listing_line.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char CODE_LINE[] = "RTYU IDFG HJKC VBNM RTYU IDFG \n";
const char LISTING_LINE[] = "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n";

void decode_code_line(benchmark::State &state)
{
    std::uint8_t bytes[LINE_BUFFER_SIZE / 2 + 1];
    nibble_state nibbles;
    for (auto _ : state) {
        piece_result result = decode_piece(CODE_LINE, sizeof CODE_LINE - 1, nibbles, bytes);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (sizeof CODE_LINE - 1)));
}
BENCHMARK(decode_code_line);

void check_line(benchmark::State &state)
{
    char group_text[LINE_BUFFER_SIZE];
    for (auto _ : state) {
        const char *end = nullptr;
        std::uint32_t number = parse_decimal(LISTING_LINE, &end);
        benchmark::DoNotOptimize(check_listing_line(number, end, group_text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (sizeof LISTING_LINE - 1)));
}
BENCHMARK(check_line);

constexpr std::uint32_t LISTING_LINES = 4000;

// A listing of random letters; with slips > 0 each line has that many code
// letters changed into other code letters, so that no line checks.
std::vector<std::string> listing_lines(int slips)
{
    std::mt19937 random(1);
    std::vector<std::string> lines;
    for (std::uint32_t index = 0; index < LISTING_LINES; ++index) {
        char group_text[GROUP_TEXT_LENGTH + 1];
        for (std::size_t place = 0; place < GROUP_TEXT_LENGTH; ++place)
            group_text[place] = place % (GROUP_LENGTH + 1) == GROUP_LENGTH ? ' ' : code_alphabet[random() % 16];
        group_text[GROUP_TEXT_LENGTH] = '\0';
        char line[LISTING_LINE_MAX + 1];
        std::string text(line, canonical_listing_line(FIRST_LINE_NUMBER + index, group_text, line));
        for (int slip = 0; slip < slips; ++slip) {
            std::size_t place = text.find(' ') + 1 + (slip * 10 + index) % GROUP_TEXT_LENGTH;
            if (text[place] == ' ')
                ++place;
            text[place] = text[place] == 'R' ? 'T' : 'R';
        }
        lines.push_back(text);
    }
    return lines;
}

// The report and the repaired listing are left out: this is the search.
void settle_listing(benchmark::State &state, int slips)
{
    std::vector<std::string> lines = listing_lines(slips);
    auto verdict = std::make_unique<line_verdict>();
    for (auto _ : state) {
        auto listing = std::make_unique<listing_state>();
        for (const std::string &line : lines) {
            while (window_full(*listing) && settle_line(*listing, false, *verdict))
                benchmark::DoNotOptimize(verdict->outcome);
            add_typed_line(*listing, line.c_str(), line.size());
        }
        while (settle_line(*listing, true, *verdict))
            benchmark::DoNotOptimize(verdict->outcome);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LISTING_LINES));
}
BENCHMARK_CAPTURE(settle_listing, clean, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settle_listing, every_line_one_slip, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settle_listing, every_line_two_slips, 2)->Unit(benchmark::kMillisecond);

} // namespace

// The inner loops of the tools on lines as the checker writes and reads them.
#include "checker.h"
#include "decoder.h"
#include "format.h"

#include <benchmark/benchmark.h>

#include <string>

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

} // namespace

// The fast path of velk2bin: canonical lines straight from the reader's
// block, without a copy into the line buffer or a search for the line end,
// sixteen bytes at a time where the machine has SSSE3 (chosen at run time).
#include "decoder.h"
#include "letter_nibbles.h"
#include "pair_values.h"

#include "vector_support.h"

#ifdef VELK_VECTOR_SSSE3
#include <tmmintrin.h>
#endif

#include <cstring>

namespace {

constexpr std::size_t GROUP_STRIDE = 5;

// True when the spaces and the LF of a canonical line stand in place.
bool has_canonical_layout(const char *line)
{
    return line[4] == ' ' && line[9] == ' ' && line[14] == ' ' && line[19] == ' ' && line[24] == ' ' &&
           line[29] == ' ' && line[30] == '\n';
}

// Decodes one canonical line into its 12 bytes; false, with the bytes
// undefined, for any other line.
bool decode_line_plain(const char *line, std::uint8_t *bytes)
{
    if (!has_canonical_layout(line))
        return false;
    std::uint16_t invalid = 0;
    for (std::size_t group = 0; group < LINE_BYTES / 2; ++group) {
        std::uint16_t high = pair_value(line + group * GROUP_STRIDE);
        std::uint16_t low = pair_value(line + group * GROUP_STRIDE + 2);
        invalid |= high | low;
        bytes[group * 2] = static_cast<std::uint8_t>(high);
        bytes[group * 2 + 1] = static_cast<std::uint8_t>(low);
    }
    return invalid <= 0xFF;
}

#ifdef VELK_VECTOR_SSSE3

// The 31 bytes of a canonical line as bits: its letters, its spaces, its LF.
constexpr std::uint32_t LETTER_PLACES = 0x1EF7BDEF;
constexpr std::uint32_t SPACE_PLACES = 0x21084210;
constexpr std::uint32_t LINE_END_PLACE = 1u << 30;

// Shuffles that gather the 24 nibble values of a line, high nibble first:
// the first 16 from the line's first 16 bytes and the next; the last 8 from
// the next 16 bytes alone.
struct gather_shuffles {
    alignas(16) std::int8_t first_from_front[16];
    alignas(16) std::int8_t first_from_back[16];
    alignas(16) std::int8_t last_from_back[16];
};

constexpr gather_shuffles GATHER_SHUFFLES = [] {
    gather_shuffles shuffles{};
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        shuffles.first_from_front[nibble] = -128;
        shuffles.first_from_back[nibble] = -128;
        shuffles.last_from_back[nibble] = -128;
    }
    for (std::size_t nibble = 0; nibble < 24; ++nibble) {
        auto place = static_cast<std::int8_t>(nibble / 4 * GROUP_STRIDE + nibble % 4);
        if (nibble < 16 && place < 16)
            shuffles.first_from_front[nibble] = place;
        else if (nibble < 16)
            shuffles.first_from_back[nibble] = static_cast<std::int8_t>(place - 16);
        else
            shuffles.last_from_back[nibble - 16] = static_cast<std::int8_t>(place - 16);
    }
    return shuffles;
}();

VELK_SSSE3_FUNCTION __m128i load(const void *from)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(from));
}

// The nibble values of the 16 bytes, and in *letters a bit for each that is
// a code letter. A byte from 0x80 up has a high nibble past 7, which the
// tables map to no letter.
VELK_SSSE3_FUNCTION __m128i letter_values(__m128i bytes, std::uint32_t *letters)
{
    const letter_nibble_tables &tables = LETTER_NIBBLE_TABLES;
    const __m128i nibble_mask = _mm_set1_epi8(0x0F);
    __m128i low = _mm_and_si128(bytes, nibble_mask);
    __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble_mask);
    __m128i member = _mm_and_si128(_mm_shuffle_epi8(load(tables.membership_by_low), low),
                                   _mm_shuffle_epi8(load(tables.membership_by_high), high));
    *letters = ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(member, _mm_setzero_si128()))) & 0xFFFF;
    __m128i under_5 = _mm_cmpeq_epi8(high, _mm_set1_epi8(5));
    return _mm_or_si128(_mm_and_si128(under_5, _mm_shuffle_epi8(load(tables.value_under_5), low)),
                        _mm_andnot_si128(under_5, _mm_shuffle_epi8(load(tables.value_under_4), low)));
}

// decode_line_plain for a line with at least 32 bytes readable.
VELK_SSSE3_FUNCTION bool decode_line_vector(const char *line, std::uint8_t *bytes)
{
    __m128i front = load(line);
    __m128i back = load(line + 16);
    std::uint32_t front_letters = 0;
    std::uint32_t back_letters = 0;
    __m128i front_values = letter_values(front, &front_letters);
    __m128i back_values = letter_values(back, &back_letters);
    std::uint32_t letters = front_letters | back_letters << 16;
    auto spaces = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(front, _mm_set1_epi8(' ')))) |
                  static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(back, _mm_set1_epi8(' ')))) << 16;
    auto line_ends = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(back, _mm_set1_epi8('\n')))) << 16;
    if ((letters & LETTER_PLACES) != LETTER_PLACES || (spaces & SPACE_PLACES) != SPACE_PLACES ||
        (line_ends & LINE_END_PLACE) == 0)
        return false;
    const gather_shuffles &shuffles = GATHER_SHUFFLES;
    __m128i first = _mm_or_si128(_mm_shuffle_epi8(front_values, load(shuffles.first_from_front)),
                                 _mm_shuffle_epi8(back_values, load(shuffles.first_from_back)));
    __m128i last = _mm_shuffle_epi8(back_values, load(shuffles.last_from_back));
    // High nibble times 16 plus low nibble, then the 16-bit results as bytes.
    const __m128i weights = _mm_set1_epi16(0x0110);
    __m128i packed = _mm_packus_epi16(_mm_maddubs_epi16(first, weights), _mm_maddubs_epi16(last, weights));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes), packed);
    auto tail = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    std::memcpy(bytes + 8, &tail, 4);
    return true;
}

#else

bool decode_line_vector(const char *line, std::uint8_t *bytes)
{
    return decode_line_plain(line, bytes);
}

#endif

const bool VECTOR_DECODE_AVAILABLE = machine_has_ssse3();

// The vector form reads 32 bytes: one more than the line.
constexpr std::size_t VECTOR_READ = 32;

} // namespace

std::size_t decode_canonical_lines(const char *text, std::size_t length, std::uint8_t *bytes, std::size_t max_lines)
{
    std::size_t lines = 0;
    while (lines < max_lines && length - lines * CANONICAL_LINE_LENGTH >= CANONICAL_LINE_LENGTH) {
        const char *line = text + lines * CANONICAL_LINE_LENGTH;
        std::uint8_t *line_bytes = bytes + lines * LINE_BYTES;
        bool vector = VECTOR_DECODE_AVAILABLE && length - lines * CANONICAL_LINE_LENGTH >= VECTOR_READ;
        if (!(vector ? decode_line_vector(line, line_bytes) : decode_line_plain(line, line_bytes)))
            break;
        ++lines;
    }
    return lines;
}

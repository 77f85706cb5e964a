// The vector judgement of the canonical listing line. The 32 bytes from the
// first group are told apart into letters and spaces by two table shuffles
// and summed with their weights by multiply-add; the number and the checksum
// are read sixteen bytes at a time. The scalar check spends most of
// velkcheck's time on the same steps.
#include "line_check_vector.h"

#include "format.h"
#include "letter_nibbles.h"

#include "vector_support.h"

#ifdef VELK_VECTOR_SSSE3
#include <tmmintrin.h>
#endif

namespace {

// The bytes read at the number and at the checksum.
constexpr std::size_t DECIMAL_BYTES = 16;
// The most digits of a canonical number: a 32-bit value has at most ten.
constexpr std::size_t MAX_DIGITS = 10;
// The bytes read from the first group: the group text, the space behind it
// and two more, which in a canonical line are checksum digits.
constexpr std::size_t GROUP_BYTES = 32;

#ifdef VELK_VECTOR_SSSE3

// A set bit for each of the 32 bytes from the first group that must be a
// code letter, and for each that must be a space.
constexpr std::uint32_t LETTER_PLACES = 0x1EF7BDEF;
constexpr std::uint32_t SPACE_PLACES = 0x21084210;

// The weight of each of the 32 bytes in the line checksum, its position from 1
// in the group text; the space behind the groups and the checksum's digits
// weigh nothing.
struct position_weights {
    alignas(16) std::int8_t weights[GROUP_BYTES];
};

constexpr position_weights POSITION_WEIGHTS = [] {
    position_weights weights{};
    for (std::size_t position = 0; position + 1 < GROUP_TEXT_LENGTH; ++position)
        weights.weights[position] = static_cast<std::int8_t>(position + 1);
    return weights;
}();

// For each count of digits, the shuffle that moves them to the end of the 16
// bytes and clears the bytes in front.
struct digit_shuffles {
    alignas(16) std::int8_t shuffles[MAX_DIGITS + 1][DECIMAL_BYTES];
};

constexpr digit_shuffles DIGIT_SHUFFLES = [] {
    digit_shuffles table{};
    for (std::size_t count = 0; count <= MAX_DIGITS; ++count) {
        for (std::size_t place = 0; place < DECIMAL_BYTES; ++place) {
            std::size_t first = DECIMAL_BYTES - count;
            table.shuffles[count][place] = place < first ? std::int8_t{-128} : static_cast<std::int8_t>(place - first);
        }
    }
    return table;
}();

// For each start from 0 to 15, the shuffle that moves the bytes from there
// to the front of the 16 bytes and clears those behind them.
struct byte_shifts {
    alignas(16) std::int8_t shuffles[DECIMAL_BYTES][DECIMAL_BYTES];
};

constexpr byte_shifts BYTE_SHIFTS = [] {
    byte_shifts table{};
    for (std::size_t start = 0; start < DECIMAL_BYTES; ++start) {
        for (std::size_t place = 0; place < DECIMAL_BYTES; ++place)
            table.shuffles[start][place] =
                start + place < DECIMAL_BYTES ? static_cast<std::int8_t>(start + place) : std::int8_t{-128};
    }
    return table;
}();

VELK_SSSE3_FUNCTION __m128i load(const void *from)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(from));
}

// The 16 bytes from text on; where fewer are left before end, those that
// are left and zeros, taken from the 16 bytes before end. Those 16 must be
// readable, and text must lie before end.
VELK_SSSE3_FUNCTION __m128i load_before(const char *text, const char *end)
{
    if (end - text >= static_cast<std::ptrdiff_t>(DECIMAL_BYTES))
        return load(text);
    const char *last = end - DECIMAL_BYTES;
    return _mm_shuffle_epi8(load(last), load(BYTE_SHIFTS.shuffles[text - last]));
}

// Reads the decimal number at the start of bytes, digits without a leading
// zero ended by the byte end_mark. Returns its digit count and sets *value,
// or returns 0 when the 16 bytes do not start that way.
VELK_SSSE3_FUNCTION std::size_t read_decimal(__m128i bytes, char end_mark, std::uint64_t *value)
{
    auto end_marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(end_mark))));
    if (end_marks == 0)
        return 0;
    auto count = static_cast<std::size_t>(__builtin_ctz(end_marks));
    bool leading_zero = (_mm_cvtsi128_si32(bytes) & 0xFF) == '0';
    if (count == 0 || count > MAX_DIGITS || (count > 1 && leading_zero))
        return 0;
    __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
    auto wanted = (1u << count) - 1;
    if ((static_cast<unsigned>(_mm_movemask_epi8(is_digit)) & wanted) != wanted)
        return 0;
    // Digits at the end: pairs, fours and eights of digits by multiply-add.
    digits = _mm_shuffle_epi8(digits, load(DIGIT_SHUFFLES.shuffles[count]));
    __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));
    __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
    auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    *value = std::uint64_t{high} * 100000000 + low;
    return count;
}

// Sets *sum to the weighted sum of the group text at groups; returns false
// unless its letters and spaces stand where the canonical line has them.
VELK_SSSE3_FUNCTION bool judge_groups(const char *groups, std::uint32_t *sum)
{
    const __m128i nibble_mask = _mm_set1_epi8(0x0F);
    const __m128i low_table = load(LETTER_NIBBLE_TABLES.membership_by_low);
    const __m128i high_table = load(LETTER_NIBBLE_TABLES.membership_by_high);
    const __m128i spaces = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    __m128i first = load(groups);
    __m128i second = load(groups + 16);

    // A byte from 0x80 up has a high nibble past 7, which the table maps to 0.
    __m128i first_class =
        _mm_and_si128(_mm_shuffle_epi8(low_table, _mm_and_si128(first, nibble_mask)),
                      _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(first, 4), nibble_mask)));
    __m128i second_class =
        _mm_and_si128(_mm_shuffle_epi8(low_table, _mm_and_si128(second, nibble_mask)),
                      _mm_shuffle_epi8(high_table, _mm_and_si128(_mm_srli_epi16(second, 4), nibble_mask)));
    auto not_letters = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first_class, zero))) |
                       static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(second_class, zero))) << 16;
    auto space_bytes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, spaces))) |
                       static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(second, spaces))) << 16;
    if ((not_letters & LETTER_PLACES) != 0 || (space_bytes & SPACE_PLACES) != SPACE_PLACES)
        return false;

    // Byte times weight, added in pairs (at most 2 * 89 * 29, which 16 bits
    // hold), then in fours to 32 bits.
    const __m128i ones = _mm_set1_epi16(1);
    __m128i first_pairs = _mm_maddubs_epi16(first, load(POSITION_WEIGHTS.weights));
    __m128i second_pairs = _mm_maddubs_epi16(second, load(POSITION_WEIGHTS.weights + 16));
    __m128i fours = _mm_add_epi32(_mm_madd_epi16(first_pairs, ones), _mm_madd_epi16(second_pairs, ones));
    fours = _mm_add_epi32(fours, _mm_shuffle_epi32(fours, _MM_SHUFFLE(1, 0, 3, 2)));
    fours = _mm_add_epi32(fours, _mm_shuffle_epi32(fours, _MM_SHUFFLE(2, 3, 0, 1)));
    *sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(fours));
    return true;
}

// The whole judgement, see check_canonical_line.
VELK_SSSE3_FUNCTION std::size_t judge_canonical(const char *text, std::size_t available, std::uint32_t expected_number,
                                                const char **group_text)
{
    if (available < DECIMAL_BYTES)
        return 0;
    std::uint64_t number = 0;
    std::size_t number_length = read_decimal(load(text), ' ', &number);
    const char *groups = text + number_length + 1;
    std::size_t checksum_start = number_length + 1 + GROUP_TEXT_LENGTH;
    std::uint32_t sum = 0;
    // The bytes read from the first group end behind the checksum's first
    // digit, which every canonical line has before its LF.
    if (number_length == 0 || number != expected_number || checksum_start + 2 > available ||
        !judge_groups(groups, &sum))
        return 0;
    std::uint64_t checksum = 0;
    std::size_t checksum_length = read_decimal(load_before(text + checksum_start, text + available), '\n', &checksum);
    // The checksum compares as 32 bits, as check_listing_line compares it.
    if (checksum_length == 0 || checksum != static_cast<std::uint32_t>(expected_number + sum))
        return 0;
    *group_text = groups;
    return checksum_start + checksum_length + 1;
}

#else

std::size_t judge_canonical(const char *, std::size_t, std::uint32_t, const char **)
{
    return 0;
}

#endif

const bool CANONICAL_CHECK_AVAILABLE = machine_has_ssse3();

} // namespace

bool canonical_check_available()
{
    return CANONICAL_CHECK_AVAILABLE;
}

std::size_t check_canonical_line(const char *text, std::size_t available, std::uint32_t expected_number,
                                 const char **group_text)
{
    if (!CANONICAL_CHECK_AVAILABLE)
        return 0;
    return judge_canonical(text, available, expected_number, group_text);
}

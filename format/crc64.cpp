/*
 * Runs the CRC-64 register over data and over runs of zero bytes, and turns the finished check
 * into code letters and back. crc64_update takes and returns the raw register, so data may be fed
 * in pieces; crc64 adds the start value and the closing inversion for a single block. crc64_zeros
 * jumps ahead with operators built from the same byte table, in at most 64 steps however long the
 * run.
 */
#include "crc64.h"

#include "format.h"

#include <cstring>

namespace {

// The operator that moves a register past 2^k zero bytes, as its 64
// columns: the image of each single register bit.
struct zeros_operator {
    std::uint64_t columns[64];
};

std::uint64_t apply(const zeros_operator &op, std::uint64_t value)
{
    // A product over GF(2): each set bit adds its column by xor, so value 5 gives columns[0] ^
    // columns[2].
    std::uint64_t result = 0;
    for (int bit = 0; value != 0; ++bit, value >>= 1)
        if ((value & 1) != 0)
            result ^= op.columns[bit];
    return result;
}

// Operators for 1, 2, 4, ... 2^63 zero bytes, built once on first use.
const zeros_operator *zeros_operators()
{
    static zeros_operator operators[64];
    static bool built = false;
    if (!built) {
        for (int bit = 0; bit < 64; ++bit) {
            std::uint64_t value = std::uint64_t{1} << bit;
            operators[0].columns[bit] = CRC64_TABLE[value & 0xFF] ^ (value >> 8);
        }
        // Applying an operator to its own columns doubles its run: two passes over 2^(k-1) zero
        // bytes make one over 2^k.
        for (int power = 1; power < 64; ++power)
            for (int bit = 0; bit < 64; ++bit)
                operators[power].columns[bit] = apply(operators[power - 1], operators[power - 1].columns[bit]);
        built = true;
    }
    return operators;
}

} // namespace

// Tables for eight bytes a step: SLICES[k][byte] is the register after the
// byte and k zero bytes behind it, so that eight lookups replace eight steps.
constexpr std::array<std::array<std::uint64_t, 256>, 8> SLICES = [] {
    std::array<std::array<std::uint64_t, 256>, 8> slices{};
    slices[0] = CRC64_TABLE;
    for (std::size_t slice = 1; slice < 8; ++slice)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            std::uint64_t previous = slices[slice - 1][byte];
            slices[slice][byte] = (previous >> 8) ^ CRC64_TABLE[previous & 0xFF];
        }
    return slices;
}();

std::uint64_t crc64_update(std::uint64_t crc_register, const unsigned char *data, std::size_t length)
{
    for (; length >= 8; data += 8, length -= 8) {
        std::uint64_t word = 0;
        // Puts data[0] in the lowest byte whatever the machine's byte order, and needs no
        // alignment of data.
        for (int byte = 7; byte >= 0; --byte)
            word = word << 8 | data[byte];
        crc_register ^= word;
        // The lowest byte came first and has seven bytes behind it, hence SLICES[7]; the highest
        // came last and takes SLICES[0].
        crc_register = SLICES[7][crc_register & 0xFF] ^ SLICES[6][(crc_register >> 8) & 0xFF] ^
                       SLICES[5][(crc_register >> 16) & 0xFF] ^ SLICES[4][(crc_register >> 24) & 0xFF] ^
                       SLICES[3][(crc_register >> 32) & 0xFF] ^ SLICES[2][(crc_register >> 40) & 0xFF] ^
                       SLICES[1][(crc_register >> 48) & 0xFF] ^ SLICES[0][crc_register >> 56];
    }
    for (std::size_t index = 0; index < length; ++index)
        crc_register = CRC64_TABLE[(crc_register ^ data[index]) & 0xFF] ^ (crc_register >> 8);
    return crc_register;
}

std::uint64_t crc64(const unsigned char *data, std::size_t length)
{
    return ~crc64_update(CRC64_START, data, length);
}

std::uint64_t crc64_zeros(std::uint64_t crc_register, std::uint64_t zero_count)
{
    const zeros_operator *operators = zeros_operators();
    // A count of 5, binary 101, applies the operators for 1 and 4 zero bytes.
    for (int power = 0; zero_count != 0; ++power, zero_count >>= 1)
        if ((zero_count & 1) != 0)
            crc_register = apply(operators[power], crc_register);
    return crc_register;
}

void write_check_text(std::uint64_t check, char *text)
{
    // Writes exactly CHECK_TEXT_LENGTH characters and no NUL.
    for (int nibble = 0; nibble < 16; ++nibble) {
        if (nibble > 0 && nibble % 4 == 0)
            *text++ = ' ';
        *text++ = code_alphabet[(check >> (60 - 4 * nibble)) & 15];
    }
}

bool read_check_text(const char *text, std::size_t length, std::uint64_t *check)
{
    std::uint64_t value = 0;
    int letters = 0;
    for (std::size_t index = 0; index < length; ++index) {
        if (text[index] == ' ' || text[index] == '\t')
            continue;
        // strchr would find the alphabet's own terminator for a NUL, so that byte is refused
        // first.
        const char *letter = text[index] != '\0' ? std::strchr(code_alphabet, text[index]) : nullptr;
        // A 17th letter is refused before its shift could push the first nibble out.
        if (letter == nullptr || letters == 16)
            return false;
        value = value << 4 | static_cast<std::uint64_t>(letter - code_alphabet);
        ++letters;
    }
    if (letters != 16)
        return false;
    *check = value;
    return true;
}

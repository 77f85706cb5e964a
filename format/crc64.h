// The check of a whole listing: CRC-64 as xz computes it (the ECMA-182
// polynomial, bits reflected, register started and ended inverted), and its
// form in code letters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ECMA-182's polynomial 0x42F0E1EBA9EA3693 with its bits reversed.
inline constexpr std::uint64_t CRC64_POLYNOMIAL = 0xC96C5795D7870F42;

// The register before the first byte; the CRC is the register inverted.
inline constexpr std::uint64_t CRC64_START = ~std::uint64_t{0};

// The register after one byte, for each value of the register's low byte
// xor the data byte.
inline constexpr std::array<std::uint64_t, 256> CRC64_TABLE = [] {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        std::uint64_t value = byte;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? (value >> 1) ^ CRC64_POLYNOMIAL : value >> 1;
        table[byte] = value;
    }
    return table;
}();

// The register after the length bytes at data.
std::uint64_t crc64_update(std::uint64_t crc_register, const unsigned char *data, std::size_t length);

// The CRC-64 of length bytes: crc64_update from CRC64_START, inverted.
std::uint64_t crc64(const unsigned char *data, std::size_t length);

// The register after zero_count zero bytes. The map is linear over GF(2),
// so with crc_register 0 it moves the effect of a change on the CRC past
// the bytes that follow it.
std::uint64_t crc64_zeros(std::uint64_t crc_register, std::uint64_t zero_count);

// The check as printed: 16 code letters, most significant nibble first, in
// four groups of four joined by single spaces.
inline constexpr std::size_t CHECK_TEXT_LENGTH = 19;
void write_check_text(std::uint64_t check, char *text);

// Reads a check typed as 16 code letters with any spaces between them;
// false when text holds anything else.
bool read_check_text(const char *text, std::size_t length, std::uint64_t *check);

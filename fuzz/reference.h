// Plain models of the project's rules that the fuzz targets hold the real
// code against: written for clarity, not speed, and sharing no code with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Ends the run with a message when a property fails: libFuzzer keeps the
// input that got here as a crash.
inline void require(bool condition, const char *property)
{
    if (!condition) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}

// The nibble value of character by a search of the alphabet, -1 for any
// other character.
inline int reference_letter_value(char character)
{
    const char alphabet[16] = {'R', 'T', 'Y', 'U', 'I', 'D', 'F', 'G', 'H', 'J', 'K', 'C', 'V', 'B', 'N', 'M'};
    for (int nibble = 0; nibble < 16; ++nibble) {
        if (alphabet[nibble] == character)
            return nibble;
    }
    return -1;
}

// The input as the line reader must deliver it: everything from the first
// 0x1A on dropped, every CR directly followed by LF dropped, then cut after
// every LF and wherever room bytes have gathered without one.
inline std::vector<std::string> reference_pieces(const std::uint8_t *data, std::size_t size, std::size_t room)
{
    std::string text;
    for (std::size_t index = 0; index < size && data[index] != 0x1A; ++index) {
        bool cr_before_lf = data[index] == '\r' && index + 1 < size && data[index + 1] == '\n';
        if (!cr_before_lf)
            text.push_back(static_cast<char>(data[index]));
    }
    std::vector<std::string> pieces;
    std::string piece;
    for (char character : text) {
        piece.push_back(character);
        if (character == '\n' || piece.size() == room) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

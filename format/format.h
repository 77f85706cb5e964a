// The code text format shared by every tool: the code alphabet, line reading
// from standard input, and buffered standard output with its error reports.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The 16 code letters in nibble order: the letter at position n stands for n.
inline constexpr char code_alphabet[] = "RTYUIDFGHJKCVBNM";

// What letter_value gives for every character that is no code letter.
inline constexpr std::uint8_t INVALID_LETTER = 255;

// One line piece is at most LINE_BUFFER_SIZE - 1 bytes and a NUL.
inline constexpr std::size_t LINE_BUFFER_SIZE = 400;

// Nibble value of every byte, INVALID_LETTER outside the alphabet; built from
// code_alphabet so that the two can never disagree.
inline constexpr std::array<std::uint8_t, 256> LETTER_VALUES = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(INVALID_LETTER);
    for (std::uint8_t nibble = 0; nibble < 16; ++nibble)
        values[static_cast<unsigned char>(code_alphabet[nibble])] = nibble;
    return values;
}();

// The nibble value of a code letter, INVALID_LETTER for any other character.
inline std::uint8_t letter_value(char character)
{
    return LETTER_VALUES[static_cast<unsigned char>(character)];
}

// The spaces between a line's fields: a blank, a tab or another of the C
// locale's white space.
inline bool is_field_space(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

inline bool is_digit(char character)
{
    return character >= '0' && character <= '9';
}

// 1 when the low eight bits of character are a code letter, else 0.
inline int is_code_letter(int character)
{
    return LETTER_VALUES[static_cast<unsigned char>(character)] != INVALID_LETTER;
}

// Reads the next line piece of the input into buffer: at most size - 1 bytes,
// ending with LF exactly when a line end was met, then a NUL. CR LF arrives as
// LF, a lone CR stays, the byte 0x1A ends the input, a NUL byte is delivered
// like any other. Pending standard output is written out before the input is
// read. Returns buffer and stores the piece's length in *length; returns
// nullptr at the end of input and after a read error (see input_error), and
// for a size of 1 or less.
char *read_input_line(char *buffer, std::size_t size, std::size_t *length);

// The translated input that read_input_line would deliver next, as it lies
// in the reader's block: returns its start and stores its length in *length,
// 0 when the block is used up (read_input_line then reads the next one).
const char *buffered_input(std::size_t *length);

// Passes over the first count bytes of buffered_input, as if read_input_line
// had delivered them. count must not exceed the length buffered_input gave.
void consume_input(std::size_t count);

// The error number of the read that failed, 0 while none has.
int input_error();

// Makes descriptor the input of read_input_line, read at most read_size bytes
// at a time (standard input in blocks of 64 KiB is the default).
void select_input(int descriptor, std::size_t read_size);

// Makes length bytes of text, which must stay in place until the input has
// ended, the input of read_input_line, translated as a descriptor's would be.
void select_input_text(const char *text, std::size_t length);

// Appends text to standard output. It is written out when the buffer fills,
// before each read of the input, before a failure report and at the end.
void write_output(const char *text, std::size_t length);

// Appends a NUL-ended text, or a number in decimal, to standard output.
void write_text(const char *text);
void write_number(std::uint64_t value);

// Writes out what standard output holds. Returns false once a write failed.
bool flush_output();

// The error number of the first failed write of standard output, 0 if none.
int output_error();

// Writes the parts, joined, as one line to standard error, after writing out
// standard output. A line is cut at 8 KiB.
void report_line(std::initializer_list<const char *> parts);

// Writes "tool: what: reason", or "tool: what name: reason" when a name is
// given, as one line to standard error, after writing out standard output.
void report_failure(const char *tool, const char *what, int error, const char *name = nullptr);

// Writes out and closes standard output. Returns 0, or reports the failure
// and returns EXIT_IO_FAILURE.
int finish_output(const char *tool);

// The exit code of every tool after a failed read, write, open or close.
inline constexpr int EXIT_IO_FAILURE = 3;

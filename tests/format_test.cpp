#include "file_holding.h"
#include "format.h"
#include "letter_nibbles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::uint8_t reference_value(int character)
{
    for (int nibble = 0; nibble < 16; ++nibble)
        if (character == static_cast<unsigned char>(code_alphabet[nibble]))
            return static_cast<std::uint8_t>(nibble);
    return 255;
}

TEST(Alphabet, EveryByteAgreesWithThePlainSearch)
{
    for (int character = 0; character < 256; ++character) {
        SCOPED_TRACE(character);
        EXPECT_EQ(letter_value(static_cast<char>(character)), reference_value(character));
        EXPECT_EQ(is_code_letter(character), reference_value(character) != 255 ? 1 : 0);
    }
}

// What the vector paths make of a byte from the two nibble lookups, as the
// shuffles give them: a high nibble of 8 or more is out of the tables.
TEST(Alphabet, NibbleTablesAgreeForEveryByte)
{
    const letter_nibble_tables &tables = LETTER_NIBBLE_TABLES;
    for (int character = 0; character < 256; ++character) {
        SCOPED_TRACE(character);
        int low = character & 15;
        int high = character >> 4;
        bool member = (tables.membership_by_low[low] & tables.membership_by_high[high]) != 0;
        EXPECT_EQ(member, reference_value(character) != 255);
        if (member) {
            EXPECT_EQ(high == 5 ? tables.value_under_5[low] : tables.value_under_4[low], reference_value(character));
        }
    }
}

TEST(Alphabet, LettersAndValues)
{
    EXPECT_STREQ(code_alphabet, "RTYUIDFGHJKCVBNM");
    EXPECT_EQ(INVALID_LETTER, 255);
    const std::vector<std::pair<char, int>> cases = {
        {'R', 0},   {'M', 15},  {'K', 10},   {'A', 255},  {'Z', 255},  {'r', 255},
        {'m', 255}, {'0', 255}, {'\t', 255}, {'\r', 255}, {'\0', 255}, {static_cast<char>(0xC3), 255},
    };
    for (auto [character, value] : cases) {
        SCOPED_TRACE(character);
        EXPECT_EQ(letter_value(character), value);
    }
    for (char capital = 'A'; capital <= 'Z'; ++capital) {
        std::uint8_t value = letter_value(capital);
        if (value != INVALID_LETTER) {
            EXPECT_EQ(code_alphabet[value], capital);
        }
    }
    EXPECT_EQ(is_code_letter('R' + 256), 1);
    EXPECT_EQ(is_code_letter(' '), 0);
}

std::vector<std::string> read_pieces(int descriptor, std::size_t read_size)
{
    select_input(descriptor, read_size);
    std::vector<std::string> pieces;
    char buffer[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    while (read_input_line(buffer, sizeof buffer, &length) != nullptr) {
        EXPECT_EQ(buffer[length], '\0');
        pieces.emplace_back(buffer, length);
    }
    EXPECT_EQ(read_input_line(buffer, sizeof buffer, &length), nullptr) << "ended is final";
    return pieces;
}

struct line_case {
    const char *name;
    std::string input;
    std::vector<std::string> pieces;
};

TEST(ReadInputLine, SamePiecesAtEveryReadSize)
{
    using namespace std::string_literals;
    const std::string x398(398, 'x'), x399(399, 'x'), y399(399, 'y');
    const std::vector<line_case> cases = {
        {"empty input", "", {}},
        {"two letters and LF", "RT\n", {"RT\n"}},
        {"two letters, no LF", "RT", {"RT"}},
        {"empty line", "\n\n", {"\n", "\n"}},
        {"398 characters", x398 + "\n", {x398 + "\n"}},
        {"399 characters", x399 + "\n", {x399, "\n"}},
        {"1000 characters", std::string(1000, 'y') + "\n", {y399, y399, std::string(202, 'y') + "\n"}},
        {"CR LF", "AB\r\nCD\r\n", {"AB\n", "CD\n"}},
        {"CR LF at the piece's end", x398 + "\r\nAB\r\n", {x398 + "\n", "AB\n"}},
        {"CR LF after a full piece", x399 + "\r\n", {x399, "\n"}},
        {"lone CR", "A\rB\n", {"A\rB\n"}},
        {"CR CR LF", "\r\r\n", {"\r\n"}},
        {"CR last", "AB\r", {"AB\r"}},
        {"CR before the end mark", "AB\r\x1a\n", {"AB\r"}},
        {"end mark", "RT\nRT\x1aMORE\n", {"RT\n", "RT"}},
        {"end mark first", "\x1aRT\n", {}},
        {"NUL inside", "A\0B\nC\n"s, {"A\0B\n"s, "C\n"}},
        {"bytes above 127", "\xc3\xa9\xff\n", {"\xc3\xa9\xff\n"}},
    };
    for (const line_case &test : cases) {
        for (std::size_t read_size : {1, 2, 3, 4096}) {
            SCOPED_TRACE(std::string(test.name) + " at read size " + std::to_string(read_size));
            int descriptor = file_holding(test.input);
            EXPECT_EQ(read_pieces(descriptor, read_size), test.pieces);
            EXPECT_EQ(input_error(), 0);
            close(descriptor);
        }
    }
}

TEST(ReadInputLine, CrLfSplitAcrossAPipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    select_input(ends[0], 4096);
    char buffer[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    ASSERT_EQ(write(ends[1], "AB\r", 3), 3);
    ASSERT_EQ(write(ends[1], "\nCD\r", 4), 4);
    close(ends[1]);
    ASSERT_NE(read_input_line(buffer, sizeof buffer, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "AB\n");
    ASSERT_NE(read_input_line(buffer, sizeof buffer, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "CD\r");
    EXPECT_EQ(read_input_line(buffer, sizeof buffer, &length), nullptr);
    close(ends[0]);
}

TEST(ReadInputLine, ReadErrorEndsTheInput)
{
    int descriptor = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(read_pieces(descriptor, 4096), std::vector<std::string>{});
    EXPECT_EQ(input_error(), EISDIR);
    close(descriptor);
}

TEST(ReadInputLine, SmallBuffers)
{
    int descriptor = file_holding("ABC\n");
    select_input(descriptor, 4096);
    char buffer[3];
    std::size_t length = 0;
    EXPECT_EQ(read_input_line(buffer, 1, &length), nullptr);
    ASSERT_NE(read_input_line(buffer, 3, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "AB");
    ASSERT_NE(read_input_line(buffer, 3, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "C\n");
    close(descriptor);
}

} // namespace

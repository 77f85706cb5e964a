/*
 * Checks the letter tables, the line reader and the parity line code against answers got in a
 * simpler way: a linear search, written-out lists of pieces, and text damaged on purpose. The
 * reader takes no handle, so its tests first call select_input and then ask for pieces until they
 * get null. The parity tests format one good line, cut or change its characters, and look at what
 * reading or mending makes of it. The last test works on whole pages of bytes, where it spoils
 * lines and expects the parity lines to bring them back.
 */
#include "file_holding.h"
#include "format.h"
#include "letter_nibbles.h"
#include "page_parity.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Searches the alphabet from the front, so the result is the letter's place in it: 'R' gives 0 and
// 'M' gives 15. It shares no table with the code under test. The argument is a byte from 0 to 255,
// hence the cast of the alphabet's characters before comparing.
std::uint8_t reference_value(int character)
{
    // The bound of 16 keeps the string's closing NUL out of the search; with 17, byte 0 would
    // count as a letter of value 16.
    for (int nibble = 0; nibble < 16; ++nibble)
        if (character == static_cast<unsigned char>(code_alphabet[nibble]))
            return static_cast<std::uint8_t>(nibble);
    return 255;
}

TEST(Alphabet, EveryByteAgreesWithThePlainSearch)
{
    for (int character = 0; character < 256; ++character) {
        SCOPED_TRACE(character);
        // From 128 up the cast gives a negative number where char is signed, so this also checks
        // that letter_value does not index with a negative value.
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
        // A byte is a letter when its two table entries share a bit. 'R' is 0x52, so entry 2 by
        // the low nibble and entry 5 by the high nibble must have one in common.
        bool member = (tables.membership_by_low[low] & tables.membership_by_high[high]) != 0;
        EXPECT_EQ(member, reference_value(character) != 255);
        // Values are compared for letters alone, as the value tables promise nothing for other
        // bytes. 'K' is 0x4B, so value_under_4[11] must be 10, while 'R' takes value_under_5[2],
        // which must be 0.
        if (member) {
            EXPECT_EQ(high == 5 ? tables.value_under_5[low] : tables.value_under_4[low], reference_value(character));
        }
    }
}

// Literal values stand here because reference_value reads code_alphabet itself: a changed alphabet
// would pass the searches above and is caught only by this test.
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
    // Goes the other way, from value back to letter: a capital that has a value must stand at that
    // very place in the alphabet.
    for (char capital = 'A'; capital <= 'Z'; ++capital) {
        std::uint8_t value = letter_value(capital);
        if (value != INVALID_LETTER) {
            EXPECT_EQ(code_alphabet[value], capital);
        }
    }
    // 'R' + 256 is 338, whose low byte is 82, 'R' again; the expected 1 means that the bits above
    // the low byte do not count.
    EXPECT_EQ(is_code_letter('R' + 256), 1);
    EXPECT_EQ(is_code_letter(' '), 0);
}

// Drains the descriptor into a list, one entry for each piece the reader hands out. It does not
// tell a normal end from a failed read, so callers ask input_error() afterwards. The descriptor
// stays open and belongs to the caller.
std::vector<std::string> read_pieces(int descriptor, std::size_t read_size)
{
    select_input(descriptor, read_size);
    std::vector<std::string> pieces;
    char buffer[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    while (read_input_line(buffer, sizeof buffer, &length) != nullptr) {
        EXPECT_EQ(buffer[length], '\0');
        // The length is passed on because a piece may hold a NUL, at which a plain C string would
        // stop.
        pieces.emplace_back(buffer, length);
    }
    // Asks once more after the end, since a reader that started again or waited for more input
    // would go unnoticed otherwise.
    EXPECT_EQ(read_input_line(buffer, sizeof buffer, &length), nullptr) << "ended is final";
    return pieces;
}

// The pieces are what the reader must give in order, line ends included, whatever the read size.
struct line_case {
    const char *name;
    std::string input;
    std::vector<std::string> pieces;
};

TEST(ReadInputLine, SamePiecesAtEveryReadSize)
{
    using namespace std::string_literals;
    const std::string x398(398, 'x'), x399(399, 'x'), y399(399, 'y');
    // A piece holds at most 399 bytes, its LF counted. So 398 characters and LF fit in one piece,
    // 399 leave the LF for a second, and 1000 split into 399, 399 and 202 with the LF. A CR goes
    // only when an LF follows it directly, and it takes no room in the piece. Byte 0x1A ends the
    // input and is not handed out. The s suffix keeps the text after a NUL in the literal.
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
        // Small sizes put the read boundaries in awkward places: at size 3, "AB\r\nCD\r\n" arrives
        // as "AB\r", "\nCD" and "\r\n", so the first CR is seen before its LF.
        for (std::size_t read_size : {1, 2, 3, 4096}) {
            SCOPED_TRACE(std::string(test.name) + " at read size " + std::to_string(read_size));
            int descriptor = file_holding(test.input);
            EXPECT_EQ(read_pieces(descriptor, read_size), test.pieces);
            // Zero also after an end mark, where input ends before the file does.
            EXPECT_EQ(input_error(), 0);
            close(descriptor);
        }
    }
}

// All seven bytes are written before the first read. They fit in the pipe, so a single thread can
// play both sides without blocking.
TEST(ReadInputLine, CrLfSplitAcrossAPipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    select_input(ends[0], 4096);
    char buffer[LINE_BUFFER_SIZE];
    std::size_t length = 0;
    ASSERT_EQ(write(ends[1], "AB\r", 3), 3);
    ASSERT_EQ(write(ends[1], "\nCD\r", 4), 4);
    // The reader can learn that nothing follows the last CR only once the write end is closed;
    // with it open, the reading would wait forever.
    close(ends[1]);
    ASSERT_NE(read_input_line(buffer, sizeof buffer, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "AB\n");
    ASSERT_NE(read_input_line(buffer, sizeof buffer, &length), nullptr);
    // No LF came after this CR, so it stays in the piece.
    EXPECT_EQ(std::string(buffer, length), "CD\r");
    EXPECT_EQ(read_input_line(buffer, sizeof buffer, &length), nullptr);
    close(ends[0]);
}

// A directory can be opened for reading, but read() on it fails with EISDIR, which gives a failing
// descriptor without any setup. The reader must report an ordinary end and keep the error number
// for input_error().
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
    // One byte has room for the NUL alone, so the reader returns null. It must not consume input
    // or end it by doing so, as the next call still begins at "AB".
    EXPECT_EQ(read_input_line(buffer, 1, &length), nullptr);
    ASSERT_NE(read_input_line(buffer, 3, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "AB");
    ASSERT_NE(read_input_line(buffer, 3, &length), nullptr);
    EXPECT_EQ(std::string(buffer, length), "C\n");
    close(descriptor);
}

} // namespace

// A parity line reads back as written; a misread one is known by its sum,
// and no header or listing line is taken for one.
TEST(ParityLine, ReadsAsWrittenAndKnowsAMisreadOne)
{
    parity_line written;
    written.page = 143;
    written.index = 6;
    // The products wrap past 255, so byte 7 becomes 264 - 256 = 8. Neighbouring bytes differ,
    // which makes a shifted or swapped byte show.
    for (std::size_t byte = 0; byte < LINE_BYTES; ++byte)
        written.bytes[byte] = static_cast<unsigned char>(byte * 37 + 5);
    char text[PARITY_LINE_MAX];
    // The buffer is filled while the arguments are evaluated, before the constructor copies from
    // it.
    std::string line(text, format_parity_line(written, text));
    // "MNBV 143 6 " takes 11 characters, six groups of four letters with a space after each take
    // 30, and the sum takes 5.
    EXPECT_EQ(line.size(), 46u);
    parity_line read;
    ASSERT_EQ(read_parity_line(line.data(), line.size(), read), parity_reading::parity);
    EXPECT_EQ(read.page, written.page);
    EXPECT_EQ(read.index, written.index);
    EXPECT_EQ(std::memcmp(read.bytes, written.bytes, LINE_BYTES), 0);

    // Unreadable means that the line was taken for a parity line but cannot be used; not_parity
    // means that it was not taken for one at all.
    struct reading_case {
        const char *name;
        std::string line;
        parity_reading expected;
    };
    std::string letter_wrong = line;
    // Places 11 to 14 are the first group, so this is its third letter. Choosing between 'T' and
    // 'R' makes sure that the letter really changes.
    letter_wrong[13] = letter_wrong[13] == 'R' ? 'T' : 'R';
    std::string mark_misread = line;
    mark_misread[0] = 'N';
    std::string sum_misread = line;
    sum_misread.back() = sum_misread.back() == '0' ? '1' : '0';
    // The right column of a page in two columns has the indexes after the
    // left column's; none goes further, whatever its sum.
    parity_line in_columns = written;
    in_columns.index = PARITY_INDEX_MAX;
    std::string right_column(text, format_parity_line(in_columns, text));
    in_columns.index = PARITY_INDEX_MAX + 1;
    // Formatted with its own right sum, so that only the index can be the reason to refuse it.
    std::string past_columns(text, format_parity_line(in_columns, text));
    // Positions follow from page 143 and index 6: the space after the mark is at 4, and find(' ',
    // 5) gives 8, the space after the page. Adding 2 steps over the index digit, so "MNBV 1436" is
    // followed directly by the groups. Another page or index length would move these cuts.
    const std::vector<reading_case> cases = {
        {"as written, behind spaces and with a line end", "  " + line + "\r\n", parity_reading::parity},
        {"a letter misread", letter_wrong, parity_reading::unreadable},
        {"its sum misread", sum_misread, parity_reading::unreadable},
        {"the mark with one character misread", mark_misread, parity_reading::parity},
        {"the mark run into the page number", line.substr(0, 4) + line.substr(5), parity_reading::parity},
        {"the mark with one character too many", "MNBYV" + line.substr(4), parity_reading::parity},
        {"the mark with one character too many and one misread", "MNBYN" + line.substr(4), parity_reading::not_parity},
        {"a group lost", line.substr(0, 11) + line.substr(16), parity_reading::unreadable},
        {"index past the parity lines", "MNBV 1 7 RRRR RRRR RRRR RRRR RRRR RRRR 12345", parity_reading::unreadable},
        {"the last of a right column", right_column, parity_reading::parity},
        {"index past the parity lines of two columns", past_columns, parity_reading::unreadable},
        {"page and index run together", "MNBV 1436" + line.substr(line.find(' ', 5) + 2), parity_reading::parity},
        {"the mark run into the page", "MNBV" + line.substr(5), parity_reading::parity},
        {"the mark with a character put in", "MNBVY" + line.substr(4), parity_reading::parity},
        {"page and index run together, its sum misread", "MNBV 1436" + sum_misread.substr(sum_misread.find(' ', 5) + 2),
         parity_reading::unreadable},
        {"a page header", "VBNM 1 1 1000 1000 1 RBHM THCJ MJTD NJBU 45098", parity_reading::not_parity},
        {"a listing line", "1000 MNBV RRRR RRRR RRRR RRRR RRRR 32889", parity_reading::not_parity},
        {"a listing line whose number was lost", "MNBV RRRR RRRR RRRR RRRR RRRR 32889", parity_reading::not_parity},
    };
    for (const reading_case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(read_parity_line(test.line.data(), test.line.size(), read), test.expected);
    }
}

// A parity line misread in one place is mended when only one line of a
// right sum explains it; two slips are too many.
TEST(PageParity, MendsOneSlip)
{
    parity_line written;
    written.page = 19;
    written.index = 3;
    for (std::size_t byte = 0; byte < LINE_BYTES; ++byte)
        written.bytes[byte] = static_cast<unsigned char>(byte * 53 + 11);
    char text[PARITY_LINE_MAX];
    std::string line(text, format_parity_line(written, text));
    // Puts new text in place of some characters of the good line, which itself stays as it was.
    // Removing 0 characters inserts, and putting "" deletes.
    auto edited = [&line](std::size_t place, std::size_t removed, const std::string &put) {
        return line.substr(0, place) + put + line.substr(place + removed);
    };
    struct mend_case {
        const char *name;
        std::string line;
        parity_reading expected;
    };
    // The line starts "MNBV 19 3 ", so the page is at 5 and 6, the space after it at 7, the index
    // at 8 and the first group at 10 to 13.
    const std::vector<mend_case> cases = {
        {"as written", line, parity_reading::parity},
        {"a letter put into a group", edited(12, 0, "K"), parity_reading::parity},
        {"a letter of a group lost", edited(12, 1, ""), parity_reading::parity},
        {"a letter misread", edited(12, 1, line[12] == 'R' ? "T" : "R"), parity_reading::parity},
        {"the space between two groups lost", edited(15, 1, ""), parity_reading::parity},
        {"the space between page and index lost", edited(7, 1, ""), parity_reading::parity},
        {"the index lost", edited(8, 1, ""), parity_reading::parity},
        {"a digit of the sum lost", line.substr(0, line.size() - 1), parity_reading::parity},
        {"a digit of the page read as a letter", edited(6, 1, "C"), parity_reading::parity},
        {"two letters of different groups misread",
         edited(17, 1, line[17] == 'R' ? "T" : "R").replace(12, 1, line[12] == 'R' ? "T" : "R"),
         parity_reading::unreadable},
        {"a listing line", "1000 MNBV RRRR RRRR RRRR RRRR RRRR 32889", parity_reading::not_parity},
    };
    for (const mend_case &test : cases) {
        SCOPED_TRACE(test.name);
        SCOPED_TRACE(test.line);
        parity_line read;
        ASSERT_EQ(mend_parity_line(test.line.data(), test.line.size(), read), test.expected);
        // Only a mended line has contents to compare. They are checked in full, because a wrong
        // repair could also have a matching sum.
        if (test.expected != parity_reading::parity)
            continue;
        EXPECT_EQ(read.page, written.page);
        EXPECT_EQ(read.index, written.index);
        EXPECT_EQ(std::memcmp(read.bytes, written.bytes, LINE_BYTES), 0);
    }
}

// Six parity lines rebuild any six of a page's lines and parity lines
// lost, and three lines wrong that nobody knows of; seven lost are too many.
TEST(PageParity, RebuildsUpToSixLostLines)
{
    if (!parity_available())
        GTEST_SKIP() << "built without libfec";
    for (std::size_t count : {1, 7, 59, 60}) {
        SCOPED_TRACE(count);
        std::vector<unsigned char> page(count * LINE_BYTES);
        // The term byte / 7 keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte
        // 256 is 36.
        for (std::size_t byte = 0; byte < page.size(); ++byte)
            page[byte] = static_cast<unsigned char>(byte * 131 + byte / 7);
        unsigned char parity[PARITY_LINES][LINE_BYTES];
        ASSERT_TRUE(page_parity(page.data(), count, parity));
        for (std::size_t lost_lines = 0; lost_lines <= PARITY_LINES + 1; ++lost_lines) {
            SCOPED_TRACE(lost_lines);
            // Lines from the middle of the page lost, then parity lines.
            std::vector<unsigned char> damaged = page;
            bool lost[PARITY_PAGE_LINES] = {};
            // The six values must keep step with PARITY_LINES, since an element without one would
            // start as false, that is, as lost.
            bool parity_known[PARITY_LINES] = {true, true, true, true, true, true};
            // A short page runs out of lines to lose, and parity lines make up the rest: one line
            // and four losses mean that line and three parity lines.
            std::size_t from_lines = std::min(lost_lines, count);
            for (std::size_t index = 0; index < from_lines; ++index) {
                // Wraps round the page without hitting a line twice: seven lines give 3, 4, 5, 6,
                // 0, 1, 2.
                std::size_t line = (count / 2 + index) % count;
                lost[line] = true;
                // XOR with a nonzero value always changes the byte, so a rebuild that left the
                // line alone could not pass.
                damaged[line * LINE_BYTES + index % LINE_BYTES] ^= 0xA5;
            }
            for (std::size_t index = from_lines; index < lost_lines; ++index)
                parity_known[index - from_lines] = false;
            bool rebuilt = rebuild_page(damaged.data(), count, lost, parity, parity_known);
            EXPECT_EQ(rebuilt, lost_lines <= PARITY_LINES);
            if (rebuilt) {
                EXPECT_EQ(damaged, page);
            }
        }
        std::vector<unsigned char> wrong = page;
        for (std::size_t index = 0; index < std::min<std::size_t>(3, count); ++index)
            wrong[(index * 17 % count) * LINE_BYTES + index] ^= 0x3C;
        bool none_lost[PARITY_PAGE_LINES] = {};
        const bool all_known[PARITY_LINES] = {true, true, true, true, true, true};
        EXPECT_TRUE(rebuild_page(wrong.data(), count, none_lost, parity, all_known));
        EXPECT_EQ(wrong, page);
    }
}

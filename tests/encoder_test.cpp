/*
 * Checks the encoder from single letter pairs up to whole listings, text pages and PDFs. The
 * expected text comes from a second source where there is one: the checker's own line writer, the
 * plain listing, or the same bytes sent by another way of reading. Output is caught by pointing
 * the process's standard output at a file for the length of a call, and one test changes TMPDIR,
 * so these tests share state and must not run at the same time in one process. Inputs through a
 * pipe are written by a second thread, which has to be joined before the read end is closed.
 */
#include "encoder.h"

#include "file_holding.h"
#include "format.h"
#include "pages.h"
#include "pdf.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs write_listing on descriptor with standard output sent to a file, and
// gives back what it wrote.
std::string listing_from(int descriptor, std::uint32_t first_line_number, listing_result &result)
{
    // The swap is made on the descriptor, since the encoder writes to descriptor STANDARD_OUTPUT.
    // The duplicate keeps the real output open while the file stands in its place.
    int captured = file_holding("");
    int saved_output = dup(STANDARD_OUTPUT);
    dup2(captured, STANDARD_OUTPUT);
    result = write_listing(descriptor, first_line_number);
    // Flushing has to come before the descriptor is put back, or output still buffered would go to
    // the real standard output and be missing from the captured text.
    EXPECT_TRUE(flush_output());
    dup2(saved_output, STANDARD_OUTPUT);
    close(saved_output);
    std::string listing = read_all(captured);
    close(captured);
    return listing;
}

std::string listing_of(const std::string &bytes, std::uint32_t first_line_number, listing_result &result)
{
    int descriptor = file_holding(bytes);
    std::string listing = listing_from(descriptor, first_line_number, result);
    close(descriptor);
    return listing;
}

// Runs write_text_pages on descriptor with standard output sent to a file,
// and gives back what it wrote.
std::string text_pages_from(int descriptor, const char *title, pages_result &result)
{
    int captured = file_holding("");
    int saved_output = dup(STANDARD_OUTPUT);
    dup2(captured, STANDARD_OUTPUT);
    result = write_text_pages(descriptor, title);
    EXPECT_TRUE(flush_output());
    dup2(saved_output, STANDARD_OUTPUT);
    close(saved_output);
    std::string pages = read_all(captured);
    close(captured);
    return pages;
}

// The bytes through a pipe, written by another thread as the pages are read.
std::string text_pages_through_pipe(const std::string &bytes, const char *title, pages_result &result)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // A pipe holds only a limited number of bytes, so a large write in this thread would block
    // before the reading began.
    std::thread writer([&] {
        if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "write to the pipe failed";
        // The reader sees the end of its input only once the write end is closed; without this it
        // would wait for ever.
        close(ends[1]);
    });
    std::string pages = text_pages_from(ends[0], title, result);
    // The read end stays open until the writer is done, as a write to a pipe without a reader
    // fails and raises SIGPIPE.
    writer.join();
    close(ends[0]);
    return pages;
}

// Twelve bytes, exactly one line, that use each of the sixteen nibbles at least once. None of them
// is zero, so the string can be built from a plain literal.
const std::string WORKED_EXAMPLE_BYTES = "\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67";
const std::string WORKED_EXAMPLE_LINE = "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n";

// The line as the checker's canonical_listing_line writes it for the same
// number and letters: an independent way to the same text.
std::string checker_line(const unsigned char *bytes, std::uint32_t line_number)
{
    std::string group_text;
    for (std::size_t place = 0; place < LINE_BYTES; ++place) {
        group_text.append(LETTER_PAIRS[bytes[place]].data(), 2);
        // Two bytes make a group of four letters, so a space follows each odd place. The last one,
        // place 11, gets its space too, which makes the 30 characters that the checksum weighs.
        if (place % 2 == 1)
            group_text += ' ';
    }
    char line[LISTING_LINE_MAX];
    return {line, canonical_listing_line(line_number, group_text.c_str(), line)};
}

} // namespace

TEST(LetterPairs, EveryByteAgreesWithTheAlphabet)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // The high nibble comes first: byte 0x89 is 137, and 137 / 16 = 8 gives H while 137 % 16 =
        // 9 gives J. Reading the two letters back must give 8 * 16 + 9 = 137 again.
        const std::array<char, 2> &pair = LETTER_PAIRS[static_cast<std::size_t>(byte)];
        EXPECT_EQ(pair[0], code_alphabet[byte / 16]);
        EXPECT_EQ(pair[1], code_alphabet[byte % 16]);
        EXPECT_EQ(letter_value(pair[0]) * 16 + letter_value(pair[1]), byte);
    }
}

TEST(FormatLine, WorkedExampleAndExtremes)
{
    char line[LISTING_LINE_MAX];
    line_number_text number = line_number_text_of(FIRST_LINE_NUMBER);
    const auto *worked = reinterpret_cast<const unsigned char *>(WORKED_EXAMPLE_BYTES.data());
    EXPECT_EQ(std::string(line, format_line(worked, number, line)), WORKED_EXAMPLE_LINE);
    // format_line moves the number on by one as it writes, so a caller makes the number text once
    // and then only passes it from line to line.
    EXPECT_EQ(number.value, FIRST_LINE_NUMBER + 1);
    const unsigned char mixed[LINE_BYTES] = {0x00, 0xff, 0x4f, 0xa5, 0x12, 0xf4, 0, 0, 0, 0, 0xff, 0xff};
    number = line_number_text_of(LAST_LINE_NUMBER);
    std::string text(line, format_line(mixed, number, line));
    // Ten digits, a space and 30 characters of groups make 41, so this compares all but the
    // checksum. Byte 0x4f gives IM and 0xa5 gives KD.
    EXPECT_EQ(text.substr(0, 41), "2147483647 RRMM IMKD TYMI RRRR RRRR MMMM ");
    EXPECT_EQ(text, checker_line(mixed, LAST_LINE_NUMBER));
}

// The kept text of the number's leading digits must follow every carry, up
// to a digit more, and every byte at every place must give the checker's
// letters and checksum, in the vector form and in the plain one.
TEST(FormatLine, CountsUpAcrossEveryCarryAndAgreesWithTheChecker)
{
    // Each start but the first and the last lies shortly before a carry, so that its 48 lines run
    // across it: 9997 passes 10000 and gains a digit, and 1999999999 changes every digit. The last
    // start ends exactly on the last line number, 2147483600 + 47 = 2147483647.
    const std::vector<std::uint32_t> starts = {0,      7,       97,       996,       9997,       99998,
                                               999990, 9999995, 99999999, 999999990, 1999999999, 2147483600};
    unsigned char bytes[LINE_BYTES];
    std::uint32_t seed = 1;
    for (std::uint32_t start : starts) {
        line_number_text number = line_number_text_of(start);
        for (std::uint32_t line_number = start; line_number < start + 48; ++line_number) {
            SCOPED_TRACE(line_number);
            for (unsigned char &byte : bytes) {
                // The seed is fixed and the product wraps in 32 bits, so every run sees the same
                // bytes and a failure can be repeated. The byte is taken from bit 16 up because
                // the lowest bits of such a generator repeat after a few steps.
                seed = seed * 1103515245 + 12345;
                byte = static_cast<unsigned char>(seed >> 16);
            }
            char line[LISTING_LINE_MAX];
            // Copied before format_line moves the number on, so both forms write the same line.
            // The copy is also a state left by the other form on the lines before, which the plain
            // form has to accept.
            line_number_text plain_number = number;
            ASSERT_EQ(std::string(line, format_line(bytes, number, line)), checker_line(bytes, line_number));
            ASSERT_EQ(std::string(line, format_line_plain(bytes, plain_number, line)),
                      checker_line(bytes, line_number));
        }
    }
    for (std::size_t place = 0; place < LINE_BYTES; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(testing::Message() << "place " << place << " byte " << byte);
            // All other bytes stay zero, so a wrong letter or weight can only come from the one
            // place and byte named in the trace.
            unsigned char line_bytes[LINE_BYTES] = {};
            line_bytes[place] = static_cast<unsigned char>(byte);
            line_number_text number = line_number_text_of(FIRST_LINE_NUMBER);
            line_number_text plain_number = number;
            char line[LISTING_LINE_MAX];
            ASSERT_EQ(std::string(line, format_line(line_bytes, number, line)),
                      checker_line(line_bytes, FIRST_LINE_NUMBER));
            ASSERT_EQ(std::string(line, format_line_plain(line_bytes, plain_number, line)),
                      checker_line(line_bytes, FIRST_LINE_NUMBER));
        }
    }
}

struct listing_case {
    const char *name;
    std::string bytes;
    std::uint32_t first_line_number;
    std::string listing;
    // Zero bytes added to fill the last line: 13 bytes of input need 24, so 11.
    std::size_t padding;
    bool too_large;
};

TEST(WriteListing, Table)
{
    using namespace std::string_literals;
    const std::string zeros(12, '\0');
    // The cases at the upper limit start at one of the last two line numbers, which reaches the
    // limit with some 24 bytes instead of 25 GB. Input past the last line keeps the full lines
    // before it, sets too_large and adds no padding. Literals that begin with \0 carry the s
    // suffix, since without it they would end at once.
    const std::vector<listing_case> cases = {
        {"empty input", "", FIRST_LINE_NUMBER, "", 0, false},
        {"one whole line", WORKED_EXAMPLE_BYTES, FIRST_LINE_NUMBER, WORKED_EXAMPLE_LINE, 0, false},
        {"one byte into the second line", WORKED_EXAMPLE_BYTES + "\x89", FIRST_LINE_NUMBER,
         WORKED_EXAMPLE_LINE + "1001 HJRR RRRR RRRR RRRR RRRR RRRR 32895\n", 11, false},
        {"one byte", "\x89", FIRST_LINE_NUMBER - 1, "999 HJRR RRRR RRRR RRRR RRRR RRRR 32893\n", 11, false},
        {"eleven bytes", zeros.substr(0, 11), FIRST_LINE_NUMBER, "1000 RRRR RRRR RRRR RRRR RRRR RRRR 32920\n", 1,
         false},
        {"zero bytes are data", zeros + zeros, FIRST_LINE_NUMBER,
         "1000 RRRR RRRR RRRR RRRR RRRR RRRR 32920\n1001 RRRR RRRR RRRR RRRR RRRR RRRR 32921\n", 0, false},
        {"the last two lines, full", WORKED_EXAMPLE_BYTES + "\0\1\2\3\4\5\6\7\x8\x9\xa\xb"s, LAST_LINE_NUMBER - 1,
         "2147483646 RTYU IDFG HJKC VBNM RTYU IDFG 2147513384\n"
         "2147483647 RRRT RYRU RIRD RFRG RHRJ RKRC 2147513898\n",
         0, false},
        {"the last line padded", "\xff", LAST_LINE_NUMBER, "2147483647 MMRR RRRR RRRR RRRR RRRR RRRR 2147515552\n", 11,
         false},
        {"one byte past the last line", WORKED_EXAMPLE_BYTES + "\0\1\2\3\4\5\6\7\x8\x9\xa\xb\xff"s,
         LAST_LINE_NUMBER - 1,
         "2147483646 RTYU IDFG HJKC VBNM RTYU IDFG 2147513384\n"
         "2147483647 RRRT RYRU RIRD RFRG RHRJ RKRC 2147513898\n",
         0, true},
        {"a whole line past the last line", zeros + zeros, LAST_LINE_NUMBER,
         "2147483647 RRRR RRRR RRRR RRRR RRRR RRRR 2147515567\n", 0, true},
    };
    for (const listing_case &test : cases) {
        SCOPED_TRACE(test.name);
        listing_result result;
        EXPECT_EQ(listing_of(test.bytes, test.first_line_number, result), test.listing);
        EXPECT_EQ(result.padding, test.padding);
        EXPECT_EQ(result.too_large, test.too_large);
        EXPECT_EQ(result.read_error, 0);
        // Bytes that were read but found no line still count: the case one byte past the last line
        // reports 25, though only 24 are listed.
        EXPECT_EQ(result.byte_count, test.bytes.size());
    }
}

TEST(WriteListing, LimitIsTheLastLineNumber)
{
    // From 1000 to 2147483647 there are 2147482648 line numbers, and 12 bytes on each make this
    // product. It does not fit in 32 bits.
    EXPECT_EQ(LISTING_BYTES_MAX, 25769791776u);
    EXPECT_EQ(LISTING_BYTES_MAX / LINE_BYTES, LAST_LINE_NUMBER - FIRST_LINE_NUMBER + 1);
}

// Reads of every size, as a pipe gives them, must give the listing of one
// read: the bytes of an unfinished line wait for the next read.
TEST(WriteListing, SameListingFromAPipeInSmallPieces)
{
    std::string bytes;
    for (int index = 0; index < 100000; ++index)
        bytes += static_cast<char>(index * 7 + index / 256);
    listing_result whole_result;
    const std::string expected = listing_of(bytes, FIRST_LINE_NUMBER, whole_result);
    // No piece size is a multiple of the 12 bytes of a line, so the pieces keep ending at
    // different places within a line. 4096, for one, is 341 lines and 4 bytes.
    for (std::size_t piece_size : {1, 5, 13, 4096}) {
        SCOPED_TRACE(piece_size);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer([&] {
            for (std::size_t offset = 0; offset < bytes.size(); offset += piece_size) {
                std::size_t count = std::min(piece_size, bytes.size() - offset);
                if (write(ends[1], bytes.data() + offset, count) != static_cast<ssize_t>(count)) {
                    ADD_FAILURE() << "write to the pipe failed";
                    break;
                }
            }
            close(ends[1]);
        });
        listing_result result;
        // Only EXPECT is used while the writer runs: a failed ASSERT would leave the test with the
        // thread unjoined, and its destructor would end the program.
        EXPECT_EQ(listing_from(ends[0], FIRST_LINE_NUMBER, result), expected);
        writer.join();
        close(ends[0]);
        EXPECT_EQ(result.byte_count, bytes.size());
        EXPECT_EQ(result.padding, whole_result.padding);
    }
}

TEST(WriteListing, ReadErrorWritesNoUnfinishedLine)
{
    // A directory can be opened for reading, but read on it fails with EISDIR, which gives a read
    // error without special hardware or rights.
    int descriptor = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    listing_result result;
    EXPECT_EQ(listing_from(descriptor, FIRST_LINE_NUMBER, result), "");
    EXPECT_EQ(result.read_error, EISDIR);
    EXPECT_EQ(result.padding, 0u);
    close(descriptor);
}

// Both ways of reading give the same pages, and every page is laid out as
// a person and velkfix expect it: its header with the page's own check, a
// blank line, its lines as the listing has them, and a form feed between.
TEST(TextPages, LaidOutPageByPageFromAFileAndFromAPipe)
{
    // Past one page, past a whole block of pages read again, and between.
    for (std::size_t size : {0, 1, 720, 721, 800, 46080, 46081, 100000}) {
        SCOPED_TRACE(size);
        std::string bytes;
        for (std::size_t index = 0; index < size; ++index)
            bytes += static_cast<char>(index * 13 + index / 251);
        listing_result listed;
        const std::string listing = listing_of(bytes, FIRST_LINE_NUMBER, listed);
        int descriptor = file_holding(bytes);
        pages_result read_twice;
        std::string pages = text_pages_from(descriptor, "data.bin", read_twice);
        close(descriptor);
        pages_result held;
        // A pipe cannot be read a second time, so its bytes are held in memory; apart from that
        // the pages must match those of the file to the last character.
        EXPECT_EQ(text_pages_through_pipe(bytes, "data.bin", held), pages);
        EXPECT_EQ(read_twice.byte_count, size);
        EXPECT_EQ(held.byte_count, size);
        // The outer remainder turns a padding of 12 into 0 when the size is already a multiple.
        // 800 leaves 8 bytes on its last line, so 4 zeros are added. The checks cover these zeros,
        // while byte_count does not.
        std::string padded = bytes + std::string((LINE_BYTES - size % LINE_BYTES) % LINE_BYTES, '\0');
        const auto *all = reinterpret_cast<const unsigned char *>(padded.data());
        EXPECT_EQ(read_twice.check, crc64(all, padded.size()));
        EXPECT_EQ(held.check, read_twice.check);

        std::string lines;
        std::uint32_t page_count = listing_page_count(size);
        std::size_t start = 0;
        for (std::uint32_t page = 1; page <= page_count; ++page) {
            SCOPED_TRACE(page);
            // A form feed stands only between pages, so the last page ends with the text itself.
            std::size_t end = page < page_count ? pages.find('\f', start) : pages.size();
            ASSERT_NE(end, std::string::npos);
            std::string text = pages.substr(start, end - start);
            std::size_t header_end = text.find('\n');
            ASSERT_NE(header_end, std::string::npos);
            page_header header;
            ASSERT_EQ(read_page_header(text.data(), header_end, header), header_reading::header);
            std::size_t first_byte = std::size_t{page - 1} * LINES_PER_PAGE * LINE_BYTES;
            // The last page may be shorter: 800 bytes are padded to 804, which leaves 84 bytes, or
            // 7 lines, for the second page.
            std::size_t page_bytes = std::min(std::size_t{LINES_PER_PAGE} * LINE_BYTES, padded.size() - first_byte);
            EXPECT_TRUE(header.has_page_check);
            EXPECT_EQ(header.page_check, crc64(all + first_byte, page_bytes));
            EXPECT_EQ(header.check, read_twice.check);
            EXPECT_EQ(header.page, page);
            EXPECT_EQ(text.substr(header_end, 2), "\n\n");
            // The parity lines follow a blank line, each of this page and
            // in order, and rebuild any six lines of it.
            std::size_t lines_end = text.find("\n\n", header_end + 2);
            std::size_t line_count = page_bytes / LINE_BYTES;
            ASSERT_EQ(lines_end == std::string::npos, !parity_available() || line_count == 0);
            // The count keeps the newline of the last listing line and leaves out the blank line,
            // so the pieces of all pages join into the plain listing.
            lines += text.substr(header_end + 2,
                                 lines_end == std::string::npos ? lines_end : lines_end + 1 - header_end - 2);
            if (lines_end == std::string::npos) {
                start = end + 1;
                continue;
            }
            unsigned char parity[PARITY_LINES][LINE_BYTES];
            bool parity_known[PARITY_LINES];
            std::size_t place = lines_end + 2;
            for (std::size_t index = 0; index < PARITY_LINES; ++index) {
                std::size_t line_end = text.find('\n', place);
                ASSERT_NE(line_end, std::string::npos);
                parity_line read;
                ASSERT_EQ(read_parity_line(text.data() + place, line_end - place, read), parity_reading::parity);
                // Page and index are read from the line itself, so a parity line printed on the
                // wrong page or out of turn is caught before its bytes are used.
                EXPECT_EQ(read.page, page);
                EXPECT_EQ(read.index, index + 1);
                std::memcpy(parity[index], read.bytes, LINE_BYTES);
                parity_known[index] = true;
                place = line_end + 1;
            }
            EXPECT_EQ(place, text.size());
            std::vector<unsigned char> rebuilt(all + first_byte, all + first_byte + page_bytes);
            bool lost[PARITY_PAGE_LINES] = {};
            // The last lines of the page are given up, as many as there are parity lines or fewer
            // on a shorter page: of 7 lines the last six, of a single line that one. They are
            // overwritten with 0x5A so that the right bytes can only come from the rebuilding.
            for (std::size_t line = 0; line < line_count && line < PARITY_LINES; ++line) {
                lost[line_count - 1 - line] = true;
                std::fill_n(rebuilt.begin() + static_cast<std::ptrdiff_t>((line_count - 1 - line) * LINE_BYTES),
                            LINE_BYTES, 0x5A);
            }
            EXPECT_TRUE(rebuild_page(rebuilt.data(), line_count, lost, parity, parity_known));
            EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), all + first_byte));
            // The form feed stands at the start of the next page's header.
            start = end + 1;
        }
        EXPECT_EQ(lines, listing);
        EXPECT_NE(pages.back(), '\f');
    }
}

// An ordinary file is read again from where it stood, not from its start.
TEST(TextPages, AFileIsReadAgainFromWhereItStood)
{
    std::string bytes(2000, 'x');
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(index % 253);
    // The pattern repeats after 253 bytes and 300 is no multiple of that, so pages read again from
    // the start of the file would hold other bytes than those from offset 300.
    pages_result expected_result;
    std::string expected = text_pages_through_pipe(bytes.substr(300), "", expected_result);
    int descriptor = file_holding(bytes);
    lseek(descriptor, 300, SEEK_SET);
    pages_result result;
    EXPECT_EQ(text_pages_from(descriptor, "", result), expected);
    close(descriptor);
    EXPECT_EQ(result.byte_count, 1700u);
    EXPECT_EQ(result.check, expected_result.check);
}

TEST(TextPages, HeldInputIsBounded)
{
    pages_result result;
    // One byte over the limit gives no output at all, not a listing cut short.
    EXPECT_EQ(text_pages_through_pipe(std::string(HELD_INPUT_MAX + 1, '\0'), "", result), "");
    EXPECT_TRUE(result.too_large);
    EXPECT_EQ(text_pages_through_pipe(std::string(1, '\0'), "", result).substr(0, 5), "VBNM ");
    EXPECT_FALSE(result.too_large);
}

// What the pages of a listing read again are handed: each page's header,
// checked against its bytes, and all the bytes in order.
struct handed_pages {
    std::uint32_t count = 0;
    std::uint32_t stop_after = 0; // ends the pages after this many, unless 0
    bool in_order = true;
    std::string bytes;
};

bool hand_page(void *context, const page_header &header, const unsigned char *bytes, std::size_t count)
{
    auto &pages = *static_cast<handed_pages *>(context);
    ++pages.count;
    // Once false, in_order stays false, so one look after the last page covers them all. The count
    // is raised first because pages are numbered from 1.
    pages.in_order = pages.in_order && header.page == pages.count && header.page_check == lines_check(bytes, count);
    pages.bytes.append(reinterpret_cast<const char *>(bytes), count);
    // False asks for no further pages. With stop_after 0 that never happens through this count,
    // since it is at least 1 here.
    return pages.count != pages.stop_after;
}

std::string patterned_bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    // index * 7 alone repeats every 256 bytes, and a block of 46080 bytes is 180 times that, so
    // all blocks would look alike. index / 509 adds 90 or 91 from one block to the next, so a
    // block out of place shows.
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<char>(index * 7 + index / 509);
    return bytes;
}

// An input that cannot be read twice is kept in a file while its check is
// taken, past the limit of the input held in memory, and its pages come
// from that file as they would from the input.
TEST(PagesReadTwice, KeptInputGivesEveryPageInOrder)
{
    const std::string bytes = patterned_bytes(HELD_INPUT_MAX + 1);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "write to the pipe failed";
        close(ends[1]);
    });
    int kept = file_holding("");
    pages_result result;
    // The first pass takes the check of the whole input and copies the bytes to kept. It has to be
    // complete before a page can be made, as each header carries that check.
    EXPECT_TRUE(read_listing_check(ends[0], kept, result));
    writer.join();
    close(ends[0]);
    EXPECT_EQ(result.byte_count, bytes.size());
    EXPECT_EQ(result.check, lines_check(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()));
    handed_pages pages;
    read_pages_again(kept, 0, result, {hand_page, &pages});
    close(kept);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(pages.count, listing_page_count(bytes.size()));
    EXPECT_TRUE(pages.in_order);
    // Compared inside EXPECT_TRUE so that a failure does not print both inputs in full.
    EXPECT_TRUE(pages.bytes == bytes);
}

// A failed write of the kept input, bytes that are not the same when read
// again, and a writer that stops: each ends the pages where it happens.
TEST(PagesReadTwice, EndsAtAFailedKeepAChangeOrTheWritersStop)
{
    const std::string bytes = patterned_bytes(100000); // three blocks of pages
    // Every write to this device fails with ENOSPC, as on a full disk.
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    int descriptor = file_holding(bytes);
    pages_result kept_result;
    EXPECT_FALSE(read_listing_check(descriptor, full, kept_result));
    EXPECT_EQ(kept_result.keep_error, ENOSPC);
    close(full);

    struct change_case {
        const char *name;
        std::size_t changed_byte;
        std::uint32_t pages_handed;
    };
    // The 100000 bytes make 139 pages, in blocks of 64, 64 and 11. A change is known only when the
    // check over all the bytes is complete, so the last block is held back until then and 128
    // pages have been handed on. A changed_byte equal to the size stands for no change.
    const std::vector<change_case> cases = {
        {"in the first block: seen only at the last", 5, 128},
        {"in the last block", 99999, 128},
        {"none", bytes.size(), listing_page_count(bytes.size())},
    };
    for (const change_case &test : cases) {
        SCOPED_TRACE(test.name);
        pages_result result;
        // The reading before this one left the offset elsewhere, and the check is taken from where
        // the descriptor stands. -1 then keeps no copy, as an ordinary file can be read again
        // itself.
        lseek(descriptor, 0, SEEK_SET);
        ASSERT_TRUE(read_listing_check(descriptor, -1, result));
        if (test.changed_byte < bytes.size()) {
            ASSERT_EQ(pwrite(descriptor, "\xFF", 1, static_cast<off_t>(test.changed_byte)), 1);
        }
        handed_pages pages;
        read_pages_again(descriptor, 0, result, {hand_page, &pages});
        EXPECT_EQ(result.changed, test.changed_byte < bytes.size());
        EXPECT_EQ(pages.count, test.pages_handed);
        if (test.changed_byte < bytes.size()) {
            // Puts the old byte back, so that the next case and the run after the loop start from
            // the same file.
            ASSERT_EQ(pwrite(descriptor, &bytes[test.changed_byte], 1, static_cast<off_t>(test.changed_byte)), 1);
        }
    }
    pages_result result;
    lseek(descriptor, 0, SEEK_SET);
    ASSERT_TRUE(read_listing_check(descriptor, -1, result));
    handed_pages pages;
    // Three lies well inside the first block, so the stop has to work between two pages and not
    // only between blocks.
    pages.stop_after = 3;
    read_pages_again(descriptor, 0, result, {hand_page, &pages});
    EXPECT_EQ(pages.count, 3u);
    close(descriptor);
}

// The PDF with its date of making, all that differs from run to run, left out.
std::string undated(std::string pdf)
{
    std::size_t date = pdf.find("/CreationDate (");
    if (date != std::string::npos)
        pdf.erase(date, pdf.find(')', date) - date);
    return pdf;
}

std::string pdf_from(int descriptor, pages_result &result)
{
    int captured = file_holding("");
    int saved_output = dup(STANDARD_OUTPUT);
    dup2(captured, STANDARD_OUTPUT);
    result = write_pdf_listing(descriptor, "data.bin", paper_size::a4);
    EXPECT_TRUE(flush_output());
    dup2(saved_output, STANDARD_OUTPUT);
    close(saved_output);
    std::string pdf = read_all(captured);
    close(captured);
    return pdf;
}

std::string pdf_through_pipe(const std::string &bytes, pages_result &result)
{
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "write to the pipe failed";
        close(ends[1]);
    });
    std::string pdf = pdf_from(ends[0], result);
    writer.join();
    close(ends[0]);
    return pdf;
}

bool folder_is_empty(const char *name)
{
    DIR *folder = opendir(name);
    if (folder == nullptr)
        return false;
    int entries = 0;
    while (readdir(folder) != nullptr)
        ++entries;
    closedir(folder);
    // An empty folder still lists its two entries "." and "..".
    return entries == 2;
}

// A file and the same bytes through a pipe, kept in a temporary file of
// TMPDIR that is gone at once, give the same PDF; a TMPDIR that cannot take
// the file gives none.
TEST(PdfPages, SameFromAFileAndFromAPipeKeptInTmpdir)
{
    if (const char *reason = pdf_unavailable())
        GTEST_SKIP() << reason;
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // six X.
    char folder[] = "/tmp/velk-tmpdir-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char *saved_tmpdir = std::getenv("TMPDIR");
    // Copied, since the pointer from getenv may no longer hold after setenv.
    std::string saved = saved_tmpdir == nullptr ? "" : saved_tmpdir;
    setenv("TMPDIR", folder, 1);
    for (std::size_t size : {0, 1, 800, 46081}) {
        SCOPED_TRACE(size);
        const std::string bytes = patterned_bytes(size);
        int descriptor = file_holding(bytes);
        pages_result from_file;
        std::string pdf = pdf_from(descriptor, from_file);
        close(descriptor);
        pages_result from_pipe;
        EXPECT_EQ(undated(pdf_through_pipe(bytes, from_pipe)), undated(pdf));
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
        EXPECT_FALSE(from_pipe.render_failed);
        EXPECT_EQ(from_pipe.byte_count, size);
        EXPECT_EQ(from_pipe.check, from_file.check);
        // The temporary file must have left the folder by the time the call returns, and the rmdir
        // at the end relies on it too.
        EXPECT_TRUE(folder_is_empty(folder));
    }
    std::string missing = std::string(folder) + "/missing";
    setenv("TMPDIR", missing.c_str(), 1);
    pages_result result;
    // One byte fits into the pipe unread, so the writer finishes even if the call gives up before
    // it reads.
    EXPECT_EQ(pdf_through_pipe("x", result), "");
    EXPECT_EQ(result.keep_error, ENOENT);
    // A variable that was not set is removed again; setting it to an empty text would not be the
    // same.
    if (saved_tmpdir == nullptr)
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);
    rmdir(folder);
}

// A title is shown whole where the header lines leave room for it, else cut
// with "...", and never makes a header line longer than HEADER_LINE_MAX.
TEST(TextPages, TheTitleFitsTheHeaderLine)
{
    struct title_case {
        const char *name;
        const char *title;
        std::uint64_t byte_count;
        const char *shown;
    };
    // For one byte the title has room for five characters: "abcde" just fits, while "abcdef" keeps
    // two and gives three to the dots. Bytes beyond ASCII and the TAB each become a question mark,
    // so the two bytes of one accented letter show as two.
    const std::vector<title_case> cases = {
        {"short, on a one-line listing", "a.txt", 1, "a.txt"},
        {"longer than the room", "notes.txt", 1, "no..."},
        {"just the room", "abcde", 1, "abcde"},
        {"one more than the room", "abcdef", 1, "ab..."},
        {"beyond ASCII", "a\xC3\xA9\t", 1, "a???"},
        {"no title", "", 1, ""},
        {"the fields leave no room", "data.bin", 800, ""},
        {"a listing of 16 MB", "data.bin", HELD_INPUT_MAX, ""},
    };
    for (const title_case &test : cases) {
        SCOPED_TRACE(test.name);
        char shown[HEADER_LINE_MAX + 1];
        shown_title_of(test.title, test.byte_count, shown);
        EXPECT_STREQ(shown, test.shown);
        char line[PAGE_HEADER_MAX];
        std::size_t length = format_header_line(longest_page_header(test.byte_count), shown, line);
        // An empty title stands where the fields leave no room, so there is neither a limit kept
        // by cutting nor a title to look for. Otherwise the title ends the line, three spaces
        // behind the fields.
        if (*shown != '\0') {
            EXPECT_LE(length, HEADER_LINE_MAX);
            EXPECT_EQ(std::string(line + length - std::strlen(shown) - 3, 3), "   ");
        }
        // The title after the sum is passed over.
        page_header last = listing_page_header(test.byte_count, 1, listing_page_count(test.byte_count), 2);
        length = format_header_line(last, shown, line);
        page_header read;
        EXPECT_EQ(read_page_header(line, length, read), header_reading::header);
    }
}

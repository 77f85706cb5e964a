#include "crc64.h"
#include "format.h"
#include "page_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// CRC-64 one bit at a time, straight from the polynomial.
std::uint64_t bitwise_crc64(const std::string &bytes)
{
    std::uint64_t crc_register = ~std::uint64_t{0};
    for (unsigned char byte : bytes) {
        crc_register ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc_register = (crc_register & 1) != 0 ? (crc_register >> 1) ^ 0xC96C5795D7870F42 : crc_register >> 1;
    }
    return ~crc_register;
}

std::uint64_t table_crc64(const std::string &bytes)
{
    return crc64(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

std::string check_text(std::uint64_t check)
{
    char text[CHECK_TEXT_LENGTH];
    write_check_text(check, text);
    return std::string(text, CHECK_TEXT_LENGTH);
}

std::string header_text(const page_header &header)
{
    char text[PAGE_HEADER_MAX];
    return std::string(text, format_page_header(header, text));
}

page_header sample_header()
{
    page_header header;
    header.page = 2;
    header.page_count = 3;
    header.first_line = 1060;
    header.last_line = 1119;
    header.byte_count = 2048;
    header.check = 0x995DC9BBDF1939FA;
    return header;
}

} // namespace

TEST(Crc64, ReferenceValue)
{
    EXPECT_EQ(table_crc64("123456789"), 0x995DC9BBDF1939FAu);
    EXPECT_EQ(table_crc64(""), 0u);
    EXPECT_EQ(check_text(0x995DC9BBDF1939FA), "JJDB VJCC BMTJ UJMK");
}

TEST(Crc64, EveryByteValueAgreesWithTheBitwiseReference)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(table_crc64(one), bitwise_crc64(one));
        EXPECT_EQ(table_crc64(one + "velk" + one), bitwise_crc64(one + "velk" + one));
    }
}

TEST(Crc64, ZerosOperatorEqualsZeroBytes)
{
    for (std::uint64_t count : {0, 1, 2, 7, 12, 64, 1000, 4099}) {
        SCOPED_TRACE(count);
        std::vector<unsigned char> zeros(count, 0);
        for (std::uint64_t start : {std::uint64_t{0}, CRC64_START, std::uint64_t{0x0123456789ABCDEF}})
            EXPECT_EQ(crc64_zeros(start, count), crc64_update(start, zeros.data(), zeros.size()));
    }
}

// The CRC of a change is the CRC of the original xor the change's own
// effect moved past what follows it: what velkfix's choice rests on.
TEST(Crc64, ChangeEffectsCombineByXor)
{
    std::string original(100, 'x');
    for (std::size_t index = 0; index < original.size(); ++index)
        original[index] = static_cast<char>(index * 37 + 11);
    std::string changed = original;
    changed[5] ^= 0x21;
    changed[77] ^= 0x40;
    auto effect = [&](std::size_t place, unsigned char delta) {
        return crc64_zeros(crc64_update(0, &delta, 1), original.size() - place - 1);
    };
    EXPECT_EQ(table_crc64(changed), table_crc64(original) ^ effect(5, 0x21) ^ effect(77, 0x40));
}

TEST(CheckText, Reading)
{
    struct reading_case {
        const char *name;
        const char *text;
        bool read;
    };
    const std::vector<reading_case> cases = {
        {"four groups", "JJDB VJCC BMTJ UJMK", true},         {"run together", "JJDBVJCCBMTJUJMK", true},
        {"extra spaces", " JJDB  VJCC\tBMTJ UJMK ", true},    {"a letter short", "JJDB VJCC BMTJ UJM", false},
        {"a letter too many", "JJDB VJCC BMTJ UJMKR", false}, {"no code letter", "JJDB VJCC BMTJ UJMA", false},
        {"lower case", "jjdb vjcc bmtj ujmk", false},         {"empty", "", false},
    };
    for (const reading_case &test : cases) {
        SCOPED_TRACE(test.name);
        std::uint64_t check = 0;
        EXPECT_EQ(read_check_text(test.text, std::strlen(test.text), &check), test.read);
        if (test.read) {
            EXPECT_EQ(check, 0x995DC9BBDF1939FAu);
        }
    }
}

TEST(PageHeader, ReadsBackWhatIsWritten)
{
    page_header header = sample_header();
    std::string text = header_text(header);
    EXPECT_EQ(text.substr(0, 44), "VBNM 2 3 1060 1119 2048 JJDB VJCC BMTJ UJMK ");
    for (const std::string &line : {text, text + "\n", text + "    message.txt\n", "  " + text + "  JDUY 12\n"}) {
        SCOPED_TRACE(line);
        page_header read;
        ASSERT_EQ(read_page_header(line.data(), line.size(), read), header_reading::header);
        EXPECT_EQ(read.page, 2u);
        EXPECT_EQ(read.page_count, 3u);
        EXPECT_EQ(read.first_line, 1060u);
        EXPECT_EQ(read.last_line, 1119u);
        EXPECT_EQ(read.byte_count, 2048u);
        EXPECT_EQ(read.check, header.check);
    }
}

TEST(PageHeader, MisreadsAreCaughtAndListingLinesAreNoHeaders)
{
    std::string good = header_text(sample_header());
    auto changed = [&](std::size_t place, char character) {
        std::string text = good;
        text[place] = character;
        return text;
    };
    struct header_case {
        const char *name;
        std::string line;
        header_reading reading;
    };
    const std::vector<header_case> cases = {
        {"mark misread, fields right", changed(1, 'D'), header_reading::header},
        {"page number misread", changed(5, '8'), header_reading::unreadable},
        {"byte count misread", changed(20, '6'), header_reading::unreadable},
        {"check letter misread", changed(25, 'T'), header_reading::unreadable},
        {"sum misread", changed(good.size() - 1, good.back() == '1' ? '7' : '1'), header_reading::unreadable},
        {"a field left out", good.substr(0, 5) + good.substr(7), header_reading::unreadable},
        {"listing line", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", header_reading::not_header},
        {"listing line without its number", "VBNM RTYU IDFG HJKC VBNM RTYU 30738\n", header_reading::not_header},
        {"mark alone", "VBNM\n", header_reading::not_header},
        {"two letters of the mark wrong", "VBTT" + good.substr(4), header_reading::not_header},
        {"blank", "\n", header_reading::not_header},
    };
    for (const header_case &test : cases) {
        SCOPED_TRACE(test.name);
        page_header read;
        EXPECT_EQ(read_page_header(test.line.data(), test.line.size(), read), test.reading);
    }
}

/*
 * Tests the CRC-64, the letters a check is written in, and the page headers that carry both, up to
 * the last page of the largest listing. The CRC is held against a slow bitwise one; headers are
 * built field by field, written by format_page_header, damaged where a case asks for it, and read
 * back, mended or matched to a page. Many cases damage a header at a fixed place counted from 0,
 * so a change to the fields of sample_header or to the header's layout moves what those cases hit.
 */
#include "crc64.h"
#include "format.h"
#include "listing_limits.h"
#include "page_header.h"
#include "pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// CRC-64 one bit at a time, straight from the polynomial.
std::uint64_t bitwise_crc64(const std::string &bytes)
{
    // The register starts as all ones and is inverted at the end, so no bytes at all give 0. Bits
    // are taken lowest first, which is why the polynomial stands reflected and the register shifts
    // right.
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
    // The text is taken by its length, as is the header's below, so neither helper needs a
    // terminating zero.
    char text[CHECK_TEXT_LENGTH];
    write_check_text(check, text);
    return std::string(text, CHECK_TEXT_LENGTH);
}

std::string header_text(const page_header &header)
{
    char text[PAGE_HEADER_MAX];
    return std::string(text, format_page_header(header, text));
}

// Fills the fields as given, without checking that they agree: the tests of senseless headers rely
// on that. Both checks are the same for every header made here, so two such headers differ only in
// the five numbers passed.
page_header header_of(std::uint32_t page, std::uint32_t page_count, std::uint32_t first_line, std::uint32_t last_line,
                      std::uint64_t byte_count)
{
    page_header header;
    header.page = page;
    header.page_count = page_count;
    header.first_line = first_line;
    header.last_line = last_line;
    header.byte_count = byte_count;
    // The CRC of "123456789", written JJDB VJCC BMTJ UJMK.
    header.check = 0x995DC9BBDF1939FA;
    header.has_page_check = true;
    // Every hexadecimal digit once and in order, so the page check is written as the sixteen code
    // letters in order: RTYU IDFG HJKC VBNM.
    header.page_check = 0x0123456789ABCDEF;
    return header;
}

// The same fields as a header printed before pages had their own check.
page_header without_page_check(page_header header)
{
    header.has_page_check = false;
    // same_fields compares page_check even when has_page_check is false, so it is cleared to match
    // what reading the old form must give.
    header.page_check = 0;
    return header;
}

page_header sample_header()
{
    // The middle page of a true layout: 2048 bytes at 12 a line make 171 lines, 1000 to 1170, and
    // at 60 lines a page the second page holds 1060 to 1119.
    return header_of(2, 3, 1060, 1119, 2048);
}

bool same_fields(const page_header &one, const page_header &other)
{
    return one.page == other.page && one.page_count == other.page_count && one.first_line == other.first_line &&
           one.last_line == other.last_line && one.byte_count == other.byte_count && one.check == other.check &&
           one.has_page_check == other.has_page_check && one.page_check == other.page_check;
}

} // namespace

TEST(Crc64, ReferenceValue)
{
    EXPECT_EQ(table_crc64("123456789"), 0x995DC9BBDF1939FAu);
    EXPECT_EQ(table_crc64(""), 0u);
    // One letter stands for four bits, highest first: 9 is J, 5 is D and D is B, so 995D is
    // written JJDB.
    EXPECT_EQ(check_text(0x995DC9BBDF1939FA), "JJDB VJCC BMTJ UJMK");
}

TEST(Crc64, EveryByteValueAgreesWithTheBitwiseReference)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // Built from a count and a character, so that byte 0 makes a string of one byte and not an
        // empty one.
        std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(table_crc64(one), bitwise_crc64(one));
        // The second copy of the byte meets a register already stirred by five bytes, where the
        // single byte above meets only the starting value.
        EXPECT_EQ(table_crc64(one + "velk" + one), bitwise_crc64(one + "velk" + one));
    }
}

// Eight bytes a step and the bytes left over: every length and alignment.
TEST(Crc64, EveryLengthAgreesWithTheBitwiseReference)
{
    std::string bytes;
    // 151 is odd, so the 67 bytes all differ and a byte skipped or taken out of order shows. The
    // lengths run from 0 to 67, which is eight steps of eight bytes and three left over.
    for (int index = 0; index < 67; ++index)
        bytes.push_back(static_cast<char>(index * 151 + 7));
    for (std::size_t start = 0; start < 3; ++start)
        for (std::size_t length = 0; start + length <= bytes.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_EQ(table_crc64(bytes.substr(start, length)), bitwise_crc64(bytes.substr(start, length)));
        }
}

TEST(Crc64, ZerosOperatorEqualsZeroBytes)
{
    // A count of 0 must do no more than an update over no bytes. Of the starting values, 0 stays 0
    // however many zero bytes follow, so the other two are what show a wrong operator.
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
    // The starting ones and the final inversion cancel when two CRCs are xored, so a change's
    // effect starts from a register of 0, takes in the changed bits alone and is moved past the
    // bytes behind them. In 100 bytes a change at place 5 is moved past 94 and one at place 77
    // past 22.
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
    // Blanks may stand anywhere or be left out, but there must be exactly sixteen letters, all of
    // them capitals of the code: fifteen, seventeen, or an A among them are refused.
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
        // The value is compared only for a text that is read; nothing is asked of it after a
        // refusal.
        if (test.read) {
            EXPECT_EQ(check, 0x995DC9BBDF1939FAu);
        }
    }
}

TEST(PageHeader, ReadsBackWhatIsWrittenInBothForms)
{
    struct form_case {
        const char *name;
        page_header header;
        const char *fields;
    };
    const std::vector<form_case> forms = {
        {"with the page check", sample_header(), "VBNM 2 3 1060 1119 2048 JJDB VJCC BMTJ UJMK RTYU IDFG HJKC VBNM "},
        {"as printed before the page check", without_page_check(sample_header()),
         "VBNM 2 3 1060 1119 2048 JJDB VJCC BMTJ UJMK "},
    };
    for (const form_case &form : forms) {
        SCOPED_TRACE(form.name);
        std::string text = header_text(form.header);
        // The last five characters are the header's sum, which is left out here; the lines read
        // below prove it instead, since a header with a wrong sum does not read.
        EXPECT_EQ(text.substr(0, text.size() - 5), form.fields);
        // A header may be indented or follow a form feed, and what stands behind its sum is passed
        // over, even code letters and digits that could be taken for more fields.
        for (const std::string &line : {text, text + "\n", text + "    message.txt\n", "  " + text + "  JDUY 12\n",
                                        "\f" + text + "   RTYU IDFG\n", "\f\v" + text + "\r\n"}) {
            SCOPED_TRACE(line);
            page_header read;
            ASSERT_EQ(read_page_header(line.data(), line.size(), read), header_reading::header);
            EXPECT_TRUE(same_fields(read, form.header));
        }
    }
}

TEST(PageHeader, MisreadsAreCaughtAndListingLinesAreNoHeaders)
{
    std::string good = header_text(sample_header());
    std::string old_form = header_text(without_page_check(sample_header()));
    auto changed = [](std::string text, std::size_t place, char character) {
        text[place] = character;
        return text;
    };
    // Puts another digit in the sum's last place whatever stood there: 1 becomes 7, and anything
    // else becomes 1.
    auto other_sum = [&changed](const std::string &text) {
        return changed(text, text.size() - 1, text.back() == '1' ? '7' : '1');
    };
    struct header_case {
        const char *name;
        std::string line;
        header_reading reading;
    };
    // One slip in the mark is forgiven when the fields agree with the sum, while two make the line
    // no header at all. A slip in the fields leaves it a header, but unreadable. In the sample the
    // page number is at place 5, the byte count at 19 to 22, the listing's check from 24 and the
    // page check from 44; the sum is at 64, or at 44 in the old form.
    const std::vector<header_case> cases = {
        {"mark misread, fields right", changed(good, 1, 'D'), header_reading::header},
        {"a letter of the mark lost, fields right", good.substr(0, 1) + good.substr(2), header_reading::header},
        {"a letter put into the mark, fields right", "VBNNM" + good.substr(4), header_reading::header},
        {"the mark run into the page number", good.substr(0, 4) + good.substr(5), header_reading::unreadable},
        {"page number misread", changed(good, 5, '8'), header_reading::unreadable},
        {"byte count misread", changed(good, 20, '6'), header_reading::unreadable},
        {"check letter misread", changed(good, 25, 'T'), header_reading::unreadable},
        {"page check letter misread", changed(good, 45, 'M'), header_reading::unreadable},
        {"sum misread", other_sum(good), header_reading::unreadable},
        {"a field left out", good.substr(0, 5) + good.substr(7), header_reading::unreadable},
        {"a group of the page check left out", good.substr(0, 44) + good.substr(49), header_reading::unreadable},
        {"old form, check letter misread", changed(old_form, 25, 'T'), header_reading::unreadable},
        {"old form, sum misread", other_sum(old_form), header_reading::unreadable},
        {"old form's sum under eight groups", good.substr(0, 64) + old_form.substr(old_form.size() - 5),
         header_reading::unreadable},
        {"new form's sum under four groups", old_form.substr(0, 44) + good.substr(good.size() - 5),
         header_reading::unreadable},
        {"listing line", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", header_reading::not_header},
        {"listing line without its number", "VBNM RTYU IDFG HJKC VBNM RTYU 30738\n", header_reading::not_header},
        {"mark alone", "VBNM\n", header_reading::not_header},
        {"two letters of the mark wrong", "VBTT" + good.substr(4), header_reading::not_header},
        {"blank", "\n", header_reading::not_header},
        {"form feed alone", "\f\n", header_reading::not_header},
    };
    for (const header_case &test : cases) {
        SCOPED_TRACE(test.name);
        page_header read;
        EXPECT_EQ(read_page_header(test.line.data(), test.line.size(), read), test.reading);
    }
}

// A header misread beyond one slip is known for its page when its numbers
// name the page and its letters lie a few slips from the checks that the
// page's lines give; any other page check is far from them.
TEST(PageHeader, ReadAsThePageWhoseLinesGiveItsCheck)
{
    page_header header = sample_header();
    std::string good = header_text(header);
    page_header other_check = header;
    // Flips bits all over the page check, so that most of its letters change and it lies far
    // beyond the few slips allowed.
    other_check.page_check ^= 0x9E3779B97F4A7C15U;
    page_header other_page = header;
    other_page.page += 1;
    other_page.first_line += 60;
    other_page.last_line += 60;
    struct read_as_case {
        const char *name;
        std::string line;
        const page_header &header;
        bool expected;
    };
    // The page check's letters stand from place 44 on, a space after each
    // four.
    auto changed = [&good](std::initializer_list<std::size_t> places) {
        std::string line = good;
        // R becomes T and any other letter R, so each place named is sure to change.
        for (std::size_t place : places)
            line[place] = line[place] == 'R' ? 'T' : 'R';
        return line;
    };
    // The limit lies between three changed letters and four: places 44, 46 and 50 still pass for
    // the page, and one more at 55 does not. Numbers that name another page refuse the line even
    // when both checks match.
    const std::vector<read_as_case> cases = {
        {"as printed", good, header, true},
        {"a letter of the page check lost", good.substr(0, 46) + good.substr(47), header, true},
        {"three letters changed", changed({44, 46, 50}), header, true},
        {"four letters changed", changed({44, 46, 50, 55}), header, false},
        {"another page check", good, other_check, false},
        {"another page's header", good, other_page, false},
        {"a listing line", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738", header, false},
    };
    for (const read_as_case &test : cases) {
        SCOPED_TRACE(test.name);
        SCOPED_TRACE(test.line);
        EXPECT_EQ(header_read_as(test.line.data(), test.line.size(), test.header), test.expected);
    }
}

// Each header is written with its right sum: only its fields give it away.
TEST(PageHeader, FieldsThatCannotStandTogetherAreUnreadable)
{
    struct senseless_case {
        const char *name;
        page_header header;
    };
    const std::vector<senseless_case> cases = {
        {"lines without bytes", header_of(1, 1, 1000, 1000, 0)},
        {"an empty file on two pages", header_of(1, 2, 1000, 999, 0)},
        {"an empty file's page after line 1000", header_of(1, 1, 1001, 1000, 0)},
        {"all ones for the byte count", header_of(1, 1, 1000, 1027, UINT64_MAX)},
        {"a byte count whose line count wraps", header_of(1, 1, 1000, 1027, UINT64_MAX - 10)},
        {"one byte past the most a listing holds", header_of(1, 2, 1000, 1059, LISTING_BYTES_MAX + 1)},
        {"the last line past 2147483647", header_of(1, 1, 1000, 2147483648, LISTING_BYTES_MAX)},
        {"first line after the last", header_of(2, 3, 1060, 1059, 2048)},
        {"first line before 1000", header_of(1, 3, 999, 1058, 2048)},
        {"page 0", header_of(0, 3, 1000, 1059, 2048)},
        {"page past the page count", header_of(4, 3, 1120, 1170, 2048)},
        {"the last page ends before the listing", header_of(3, 3, 1120, 1169, 2048)},
        {"lines past the byte count", header_of(2, 3, 1120, 1171, 2048)},
        {"336 bytes read as 18446744073709551615", header_of(1, 1, 1000, 1027, 18446744073709551615u)},
    };
    for (const senseless_case &test : cases) {
        SCOPED_TRACE(test.name);
        for (const page_header &header : {test.header, without_page_check(test.header)}) {
            std::string line = header_text(header);
            // Starts with good fields that differ from every case, so a refused header that wrote
            // even some of its fields is noticed.
            page_header read = sample_header();
            EXPECT_EQ(read_page_header(line.data(), line.size(), read), header_reading::unreadable);
            EXPECT_TRUE(same_fields(read, sample_header())) << "the fields were changed";
        }
    }
}

// What bin2velk prints on each page, and that every such header reads back:
// the pages of a listing follow on from each other and end with it.
TEST(PageHeader, EveryPageBin2velkPrintsReadsBack)
{
    struct layout_case {
        std::uint64_t byte_count;
        std::uint32_t page_count;
        std::uint32_t last_page_first;
        std::uint32_t last_line;
    };
    const std::vector<layout_case> cases = {
        {0, 1, 1000, 999},
        {1, 1, 1000, 1000},
        {12, 1, 1000, 1000},
        {13, 1, 1000, 1001},
        {LINES_PER_PAGE * LINE_BYTES, 1, 1000, 1059},
        {LINES_PER_PAGE * LINE_BYTES + 1, 2, 1060, 1060},
        {2048, 3, 1120, 1170},
        {HELD_INPUT_MAX, 23302, 1399060, 1399101},
        {LISTING_BYTES_MAX, 35791378, 2147483620, LAST_LINE_NUMBER},
    };
    for (const layout_case &test : cases) {
        SCOPED_TRACE(test.byte_count);
        std::uint32_t page_count = listing_page_count(test.byte_count);
        ASSERT_EQ(page_count, test.page_count);
        std::uint32_t next_line = FIRST_LINE_NUMBER;
        for (std::uint32_t page = 1; page <= page_count; ++page) {
            // The largest listing has too many pages to read every one.
            if (page == 3 && page_count > 100000) {
                // Goes on with the last page but one, so the step from it to the last is still
                // tested. With 35791378 pages that is page 35791377, whose first line is 1000 +
                // 35791376 * 60 = 2147483560.
                page = page_count - 1;
                next_line = FIRST_LINE_NUMBER + (page - 1) * LINES_PER_PAGE;
            }
            SCOPED_TRACE(page);
            // The page check is made from the page number by an odd factor, wrapping at 64 bits,
            // so no two pages share one and a header read with another page's check would show.
            page_header printed =
                listing_page_header(test.byte_count, 0x995DC9BBDF1939FA, page, page * 0x9E3779B97F4A7C15);
            EXPECT_EQ(printed.page, page);
            EXPECT_EQ(printed.page_count, page_count);
            EXPECT_EQ(printed.first_line, next_line);
            next_line = printed.last_line + 1;
            if (page == page_count) {
                EXPECT_EQ(printed.first_line, test.last_page_first);
                EXPECT_EQ(printed.last_line, test.last_line);
            }
            // longest_page_header must bound the text of every page of the listing, whichever page
            // has the longest numbers.
            EXPECT_LE(header_text(printed).size(), header_text(longest_page_header(test.byte_count)).size());
            // Every page but the first begins with a form feed.
            std::string line = std::string(page > 1 ? 1 : 0, '\f') + header_text(printed) + "   message.txt\n";
            page_header read;
            ASSERT_EQ(read_page_header(line.data(), line.size(), read), header_reading::header);
            ASSERT_TRUE(same_fields(read, printed));
        }
    }
}

// Each line is a header of page 1 of a listing of 43 pages, or of a page of
// the sample's, typed with slips; the listing's check and byte count are
// known from another header, or nothing is known.
TEST(PageHeader, OneSlipIsMended)
{
    // 30900 bytes make 2575 lines and so 43 pages. With the space lost, 1 43 becomes 143, which
    // could also be parted as 14 and 3.
    const page_header first_of_43 = header_of(1, 43, 1000, 1059, 30900);
    const page_header sample = sample_header();
    // The seventh of nine pages of 6000 bytes. As header_of gives every header the same listing
    // check, only the numbers set this listing apart from the sample's.
    const page_header other_listing = header_of(7, 9, 1360, 1419, 6000);
    std::string first = header_text(first_of_43);
    std::string typed = header_text(sample);
    std::string old_form = header_text(without_page_check(sample));
    auto replaced = [](std::string text, const std::string &from, const std::string &to) {
        std::size_t place = text.find(from);
        // An expectation and not an assertion, as the lambda returns a string. When from is not
        // found, the replace below throws and ends the test, so a mistyped case cannot pass
        // unnoticed.
        EXPECT_NE(place, std::string::npos) << from;
        return text.replace(place, from.size(), to);
    };
    std::string sum = typed.substr(typed.size() - 5);
    // Only the last digit changes: to 8 when it is 3, else to 3.
    std::string other_sum = sum.substr(0, 4) + (sum[4] == '3' ? "8" : "3");
    struct slip_case {
        const char *name;
        std::string line;
        const page_header *known;
        header_reading reading;
        page_header mended;
    };
    // One slip is a character wrong, lost, doubled or put in, or two neighbours swapped, so 1119
    // typed as 1191 is mended, while 1050 1129 for 1060 1119 has two slips and is not. The line of
    // another listing has a single slip too, but its 2048 bytes contradict the 6000 of the known
    // header. Spaces around a replaced number keep the search from matching inside a longer one.
    const std::vector<slip_case> cases = {
        {"space lost between page and count", replaced(first, "VBNM 1 43", "VBNM 143"), &first_of_43,
         header_reading::header, first_of_43},
        {"space lost between the lines", replaced(first, "1000 1059", "10001059"), &first_of_43, header_reading::header,
         first_of_43},
        {"both spaces lost: two slips",
         replaced(first, "VBNM 1 43 1000 1059", "VBNM 143 10001059"),
         &first_of_43,
         header_reading::unreadable,
         {}},
        {"a digit of the sum wrong", replaced(typed, " " + sum, " " + other_sum), &sample, header_reading::header,
         sample},
        {"a letter of the check wrong", replaced(typed, "JJDB VJCC", "JJDB VJTC"), &sample, header_reading::header,
         sample},
        {"a letter of the page check wrong", replaced(typed, "HJKC VBNM", "HJKC VBMM"), &sample, header_reading::header,
         sample},
        {"a digit of the byte count wrong", replaced(typed, " 2048 ", " 2043 "), &sample, header_reading::header,
         sample},
        {"two digits swapped", replaced(typed, " 1119 ", " 1191 "), &sample, header_reading::header, sample},
        {"a digit left out", replaced(typed, " 1060 ", " 160 "), &sample, header_reading::header, sample},
        {"a digit doubled", replaced(typed, " 1060 ", " 10600 "), &sample, header_reading::header, sample},
        {"a space put in a field", replaced(typed, " 1060 ", " 10 60 "), &sample, header_reading::header, sample},
        {"a space put in the sum", replaced(typed, " " + sum, " " + sum.substr(0, 2) + " " + sum.substr(2)), &sample,
         header_reading::header, sample},
        {"a space lost between the checks", replaced(typed, "UJMK RTYU", "UJMKRTYU"), &sample, header_reading::header,
         sample},
        {"a letter typed for a digit", replaced(typed, " 1060 ", " 1O60 "), &sample, header_reading::header, sample},
        {"the mark run into the page number", replaced(first, "VBNM 1", "VBNM1"), &first_of_43, header_reading::header,
         first_of_43},
        {"after a form feed, with the title", "\f" + replaced(typed, " 2048 ", " 2O48 ") + "   data.bin\n", &sample,
         header_reading::header, sample},
        {"old form, a digit wrong", replaced(old_form, " 1119 ", " 1109 "), &sample, header_reading::header,
         without_page_check(sample)},
        {"alone, a digit of the byte count wrong", replaced(typed, " 2048 ", " 2043 "), nullptr, header_reading::header,
         sample},
        {"alone, space lost between the lines", replaced(first, "1000 1059", "10001059"), nullptr,
         header_reading::header, first_of_43},
        {"of another listing than the one known",
         replaced(typed, " 1119 ", " 1109 "),
         &other_listing,
         header_reading::unreadable,
         {}},
        {"two digits wrong", replaced(typed, " 1060 1119 ", " 1050 1129 "), &sample, header_reading::unreadable, {}},
        {"alone, two digits wrong",
         replaced(typed, " 1060 1119 ", " 1050 1129 "),
         nullptr,
         header_reading::unreadable,
         {}},
        {"listing line", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", &sample, header_reading::not_header, {}},
    };
    for (const slip_case &test : cases) {
        SCOPED_TRACE(test.name);
        SCOPED_TRACE(test.line);
        page_header ignored;
        // The plain reader must fail on the line first, or the case would prove nothing about
        // mending.
        ASSERT_NE(read_page_header(test.line.data(), test.line.size(), ignored), header_reading::header);
        // No case expects the fields of other_listing, so they show both a mended header that was
        // never stored and a refused one that was written all the same.
        page_header read = other_listing;
        EXPECT_EQ(mend_page_header(test.line.data(), test.line.size(), test.known, read), test.reading);
        // For a refused line the case's own mended header is left empty and not looked at: read
        // must still hold what it held before the call.
        EXPECT_TRUE(same_fields(read, test.reading == header_reading::header ? test.mended : other_listing));
    }
}

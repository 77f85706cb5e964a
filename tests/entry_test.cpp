/*
 * Exercises the typing-in of a numbered listing from the single line up to the page.
 * judge_entry_line gets raw typed text together with the number expected and the letters of the
 * line before, and its verdict is compared with a table. read_entered_line and write_entered_line
 * are run as a round trip, and listing_of uses the same reader to build the small listings that
 * check_entry_page compares with a page's CRC-64. The last test feeds page headers into an empty
 * listing and asks which lines they cover. Three printed lines, 1000 to 1002, serve as shared
 * sample data.
 */
#include "entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lines 1000 to 1002 of tests/typing/listing.txt.
const std::string LINE_1000 = "1000 IFGY FMFB YRFY GJGI FDGU YRGI 30745";
// The 24 letters of LINE_1000 without number, spaces and checksum. The tests hand them over as the
// letters of the line before.
const std::string LETTERS_1000 = "IFGYFMFBYRFYGJGIFDGUYRGI";
const std::string LINE_1001 = "1001 FMYR GRFT GRFD GYYV YRFT FNFI 31350";
const std::string LETTERS_1001 = "FMYRGRFTGRFDGYYVYRFTFNFI";
const std::string LINE_1002 = "1002 YRFY FTFU FCYR FJFN GIFM YRFY 31177";

struct judging_case {
    const char *name;
    std::string typed;
    entry_outcome outcome;
    std::string diagnosis; // the start of it
    // Stays 0 unless the typed text turns out to be another line of the listing.
    std::uint32_t other_number;
};

// Each line typed for line 1001, line 1000 known before it.
TEST(JudgeEntryLine, Table)
{
    const std::vector<judging_case> cases = {
        {"good", LINE_1001, entry_outcome::good, "", 0},
        {"good, the number left out", LINE_1001.substr(5), entry_outcome::good, "", 0},
        {"good, loose spacing", "  1001  FMYR GRFT\tGRFD GYYV YRFT FNFI 31350  ", entry_outcome::good, "", 0},
        {"blank", "   ", entry_outcome::blank, "", 0},
        {"one letter wrong", "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350", entry_outcome::bad,
         "group 3 letter 4 \"F\" -> \"D\"", 0},
        {"checksum digits swapped", "1001 FMYR GRFT GRFD GYYV YRFT FNFI 31305", entry_outcome::bad,
         "checksum 31305 -> 31350", 0},
        {"a group of three", "1001 FMYR GRT GRFD GYYV YRFT FNFI 31350", entry_outcome::bad, "group 2", 0},
        {"no checksum", "1001 FMYR GRFT GRFD GYYV YRFT FNFI", entry_outcome::bad, "no checksum", 0},
        {"in lower case, taken", "1001 fmyr grft grfd gyyv yrft fnfi 31350", entry_outcome::taken,
         "the letters in capitals", 0},
        {"the number mistyped, taken", "1010 FMYR GRFT GRFD GYYV YRFT FNFI 31350", entry_outcome::taken,
         "line number 1010 -> 1001", 0},
        {"the line before typed again", LINE_1000, entry_outcome::other_line, "holds the letters of line 1000", 1000},
        {"the line after, under this number", "1001 YRFY FTFU FCYR FJFN GIFM YRFY 31177", entry_outcome::other_line,
         "holds the letters of line 1002", 1002},
        {"the line after, with its number", LINE_1002, entry_outcome::other_line, "holds the letters of line 1002",
         1002},
        {"a page header", "VBNM 1 2 1000 1059 1008 BNMY CJFU DKMC KMYY JYIT JDJD YYKR YTFG 55145",
         entry_outcome::page_header, "", 0},
        {"a page header with a slip is mended", "VBNM 1 2 1000 1059 1008 BNMY CJFU DKMC KMYY JYIT JDJD YYKR YTFG 55154",
         entry_outcome::page_header, "", 0},
    };
    // One verdict serves all cases, so a call has to overwrite what the last one left. The page
    // header after the LINE_1002 case shows this: other_number must fall back from 1002 to 0.
    auto verdict = std::make_unique<entry_verdict>();
    for (const judging_case &each : cases) {
        SCOPED_TRACE(each.name);
        judge_entry_line(each.typed.data(), each.typed.size(), 1001, LETTERS_1000.data(), nullptr, *verdict);
        EXPECT_EQ(verdict->outcome, each.outcome);
        // Only as many characters as the case gives are compared. With an empty diagnosis both
        // sides are empty, so those cases say nothing about the text.
        EXPECT_EQ(std::string(verdict->diagnosis).substr(0, each.diagnosis.size()), each.diagnosis);
        EXPECT_EQ(verdict->other_number, each.other_number);
        // The letters are compared only for the outcomes that accept the line; what the other
        // outcomes leave there is not tested.
        if (each.outcome == entry_outcome::good || each.outcome == entry_outcome::taken) {
            EXPECT_EQ(std::string(verdict->letters, LETTER_COUNT), LETTERS_1001);
        }
    }
}

// The line as judged carries the number it was typed without, so that a
// misprint kept has one in FILE.
TEST(JudgeEntryLine, NumberPutInFront)
{
    auto verdict = std::make_unique<entry_verdict>();
    std::string typed = "FMYR GRFT GRFF GYYV YRFT FNFI 31350";
    // No letters of a line before are given here. The 35 characters typed should come back as 40,
    // with "1001 " in front and the wrong letter in GRFF left as it was.
    judge_entry_line(typed.data(), typed.size(), 1001, nullptr, nullptr, *verdict);
    EXPECT_EQ(std::string(verdict->text, verdict->text_length), "1001 " + typed);
}

// One line of the file as read, without its newline, and the text expected when it is written
// again, which ends in one.
struct file_line_case {
    const char *name;
    std::string text;
    line_standing standing;
    std::string written; // what write_entered_line gives back
};

TEST(EnteredLine, ReadAndWrittenBack)
{
    const std::vector<file_line_case> cases = {
        {"canonical", LINE_1001, line_standing::good, LINE_1001 + "\n"},
        {"good with loose spacing is written canonical", "1001  FMYR GRFT GRFD GYYV YRFT FNFI  31350",
         line_standing::good, LINE_1001 + "\n"},
        {"misprint", "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350 misprint", line_standing::misprint,
         "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350 misprint\n"},
        {"bad, kept as typed", "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350", line_standing::bad,
         "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350\n"},
        {"another number is bad here", LINE_1000, line_standing::bad, LINE_1000 + "\n"},
        {"a word ending in the mark is no mark", "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350xmisprint",
         line_standing::bad, "1001 FMYR GRFT GRFF GYYV YRFT FNFI 31350xmisprint\n"},
    };
    for (const file_line_case &each : cases) {
        SCOPED_TRACE(each.name);
        entered_line line;
        read_entered_line(each.text.data(), each.text.size(), 1001, line);
        EXPECT_EQ(line.standing, each.standing);
        // The buffer has to hold the newline too. The string is built from the returned length,
        // and its constructor reads the buffer only after write_entered_line has filled it.
        char text[ENTERED_TEXT_MAX];
        EXPECT_EQ(std::string(text, write_entered_line(line, 1001, text)), each.written);
    }
}

// Numbers come from the position, counting up from FIRST_LINE_NUMBER, so the lines must be passed
// in order and without gaps. Each is read straight into the element that emplace_back has just
// added.
entry_listing listing_of(const std::vector<std::string> &lines)
{
    entry_listing listing;
    for (std::size_t index = 0; index < lines.size(); ++index)
        read_entered_line(lines[index].data(), lines[index].size(),
                          static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index), listing.lines.emplace_back());
    return listing;
}

// A page of three lines whose check is that of the lines as printed.
page_record three_line_page(std::uint64_t page_check)
{
    // The values are matched to the fields by position, so reordering the fields of page_record
    // would change their meaning here.
    return {1, 1, 1000, 1002, true, page_check};
}

TEST(EntryPage, VerifiedAndNamedLines)
{
    entry_listing right = listing_of({LINE_1000, LINE_1001, LINE_1002});
    // The page's check: the CRC-64 of the three lines' 36 bytes.
    unsigned char bytes[3 * LINE_BYTES];
    for (std::size_t line = 0; line < 3; ++line)
        for (std::size_t index = 0; index < LINE_BYTES; ++index)
            bytes[line * LINE_BYTES + index] =
                static_cast<unsigned char>(letter_value(right.lines[line].letters[2 * index]) << 4 |
                                           letter_value(right.lines[line].letters[2 * index + 1]));
    std::uint64_t check = crc64(bytes, sizeof bytes);
    // Passed to all three calls. That it is still empty after the first lets the loop further down
    // treat its contents as findings of the second.
    std::vector<settled_line> settled;
    EXPECT_EQ(check_entry_page(right, three_line_page(check), settled).status, check_status::verified);
    EXPECT_TRUE(settled.empty());

    // Line 1001 with two slips that cancel in its checksum passes as good;
    // the page's check finds it.
    entry_listing slipped = listing_of({LINE_1000, "1001 RGYR GRFT GRFD GYYV YRFT FNFI 31350", LINE_1002});
    // If the slips, F to R and M to G, did not cancel, the line's own checksum would catch them
    // and the page's check would have nothing left to prove. So the test stops here in that case.
    ASSERT_EQ(slipped.lines[1].standing, line_standing::good);
    page_result result = check_entry_page(slipped, three_line_page(check), settled);
    // A line may be named either as one to compare or as one already settled, and both are
    // accepted. Naming 1001 in both lists, or naming a further line, fails the comparison.
    std::vector<std::uint32_t> named = result.to_compare;
    for (const settled_line &line : settled)
        named.push_back(line.number);
    EXPECT_EQ(named, std::vector<std::uint32_t>{1001});

    // Lines still to type: not compared.
    entry_listing short_listing = listing_of({LINE_1000});
    EXPECT_EQ(check_entry_page(short_listing, three_line_page(check), settled).status, check_status::lines_missing);
}

TEST(EntryHeader, OtherListingAndPages)
{
    entry_listing listing;
    page_header first;
    first.page = 1;
    first.page_count = 2;
    first.first_line = 1000;
    first.last_line = 1059;
    first.byte_count = 1008;
    first.check = 42;
    first.has_page_check = true;
    EXPECT_EQ(take_entry_header(listing, first), header_taken::taken);
    EXPECT_EQ(take_entry_header(listing, first), header_taken::again);
    // 1008 bytes at 12 a line are 84 lines, so the listing runs from 1000 to 1000 + 84 - 1 = 1083.
    // The page itself ends at 1059, which leaves 24 lines for page 2.
    EXPECT_EQ(listing_last_line(listing), 1083u);
    page_header other = first;
    // A different check alone is enough to make the header one of another listing, even with the
    // page and line numbers unchanged.
    other.check = 43;
    EXPECT_EQ(take_entry_header(listing, other), header_taken::other_listing);
    ASSERT_NE(page_of_line(listing, 1059), nullptr);
    EXPECT_EQ(page_of_line(listing, 1060), nullptr);
    EXPECT_EQ(page_of_line(listing, 999), nullptr);
}

} // namespace

/*
 * Checks the code that repairs typed listing lines, from a single line up to a whole run of the
 * program. A line's text goes through read_typed_line into a typed_line, find_repairs weighs that
 * against the expected line number, and the resulting repair_list is judged for its wording, its
 * certainty and its safety. Whole listings go through a listing_state, which settle_all feeds line
 * by line while collecting the verdicts. Most inputs are variants of one worked line, 1000, with
 * slips put in by hand; one test makes random slips from a fixed seed. The last test runs the
 * program twice on a temporary file and compares the captured output.
 */
#include "listing.h"
#include "velkfix.h"

#include "file_holding.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The first line of the worked example and its letters.
const std::string LINE_1000 = "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n";
// These must stay the letters of LINE_1000 without the spaces. The first entry in line_of repeats
// them, so line_of(1000) gives the same text as LINE_1000.
const std::string LETTERS_1000 = "RTYUIDFGHJKCVBNMRTYUIDFG";

// Builds a correct line by cutting the letters into groups, each followed by a space, and leaving
// number and checksum to canonical_listing_line. The letters have to be LETTER_COUNT long: substr
// throws once a group would start past their end.
std::string canonical_line(std::uint32_t number, const std::string &letters)
{
    std::string group_text;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group)
        group_text += letters.substr(group * GROUP_LENGTH, GROUP_LENGTH) + " ";
    // canonical_listing_line fills this buffer and returns the length, so the string is built from
    // exactly that many characters, with no need for a closing null.
    char line[LISTING_LINE_MAX];
    return std::string(line, canonical_listing_line(number, group_text.c_str(), line));
}

struct reading_case {
    const char *name;
    std::string line;
    // False is expected just for lines with nothing but white space or nothing at all. The fields
    // after it are then not compared.
    bool read;
    std::string number;
    // All code letters in a row, with the spaces between the groups dropped. What the spacing
    // showed survives in has_odd_run.
    std::string middle;
    std::string checksum;
    // In this table it is true when exactly one run of letters has a length that is no multiple of
    // four. IDFGHJKC has 8 and does not count, IDDFGHJKC has 9 and does, while RT and U are two
    // such runs and give false.
    bool has_odd_run;
};

// Pins how a line is divided into number, letters and checksum when spaces are missing or doubled.
// The parts are expected as typed, so 1O00 keeps its letter O here; putting it right is left to
// find_repairs.
TEST(ReadTypedLine, Table)
{
    const std::vector<reading_case> cases = {
        {"canonical", LINE_1000, true, "1000", LETTERS_1000, "30738", false},
        {"number glued to the first group", "1000RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", true, "1000", LETTERS_1000,
         "30738", false},
        {"checksum glued to the last group", "1000 RTYU IDFG HJKC VBNM RTYU IDFG30738", true, "1000", LETTERS_1000,
         "30738", false},
        {"TAB, extra and missing spaces", "  1000\tRTYU IDFGHJKC  VBNM\t\tRTYU IDFG 30738 \n", true, "1000",
         LETTERS_1000, "30738", false},
        {"OCR letter in the number", "1O00 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", true, "1O00", LETTERS_1000, "30738",
         false},
        {"OCR letter in the checksum", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 3O738\n", true, "1000", LETTERS_1000,
         "3O738", false},
        {"code letters that look like digits glued to the number", "1000IDBI FGHJ\n", true, "1000", "IDBIFGHJ", "",
         false},
        {"a sign before the glued checksum", "1000 RTYU IDFG HJKC VBNM RTYU IDFG+30738", true, "1000", LETTERS_1000,
         "+30738", false},
        {"group of three", "1000 RTY IDFG HJKC VBNM RTYU IDFG 30738\n", true, "1000", "RTYIDFGHJKCVBNMRTYUIDFG",
         "30738", true},
        {"group of five glued to the next", "1000 RTYU IDDFGHJKC VBNM RTYU IDFG 30738\n", true, "1000",
         "RTYUIDDFGHJKCVBNMRTYUIDFG", "30738", true},
        {"two runs of odd length", "1000 RT U IDFG HJKC VBNM RTYU IDFG 30738\n", true, "1000",
         "RTUIDFGHJKCVBNMRTYUIDFG", "30738", false},
        {"no checksum", "1000 RTYU IDFG HJKC VBNM RTYU IDFG\n", true, "1000", LETTERS_1000, "", false},
        {"no number", "RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", true, "", LETTERS_1000, "30738", false},
        {"only a number", "1000\n", true, "1000", "", "", false},
        {"blank", " \t \n", false, "", "", "", false},
        {"empty", "", false, "", "", "", false},
    };
    for (const reading_case &test : cases) {
        // Names the case in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(test.name);
        typed_line typed;
        // An ASSERT ends the whole test at the first row that is read wrongly, so the fields of a
        // line that was not read are never compared.
        ASSERT_EQ(read_typed_line(test.line.c_str(), test.line.size(), typed), test.read);
        if (!test.read)
            continue;
        EXPECT_EQ(std::string(typed.number, typed.number_length), test.number);
        EXPECT_EQ(std::string(typed.middle, typed.middle_length), test.middle);
        // A null checksum counts as an empty one here, and it has to be tested first because a
        // string may not be built from a null pointer and a length above zero.
        EXPECT_EQ(typed.checksum == nullptr ? "" : std::string(typed.checksum, typed.checksum_length), test.checksum);
        EXPECT_EQ(typed.has_odd_run, test.has_odd_run);
    }
}

struct repair_case {
    const char *name;
    std::string line;
    // An empty list means that no repair may be offered at all. The order is part of the
    // expectation, as the two vectors are compared whole.
    std::vector<std::string> changes; // most likely first
};

// Each line is the worked example's line 1000 with errors put in; the
// explanations were worked out by hand from the checksum weights.
TEST(FindRepairs, EveryClassAgainstTheExpectedFinding)
{
    // 30738 is the line number 1000 plus each character of the groups times its place counted from
    // 1, with the spaces between groups counted as 32. In the first row an A (65) stands at place
    // 3 where Y (89) belongs, so the typed text sums to 30666. The 72 lacking, divided by 3, is
    // 24, which leads from A to Y. A new row needs its numbers worked out the same way.
    const std::vector<repair_case> cases = {
        {"no code letter pins the place",
         "1000 RTAU IDFG HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 1 letter 3 "A" -> "Y")"}},
        {"a digit OCR read for a letter",
         "1000 RTYU IDFG HJKC VBNM RTYU I0FG 30738\n",
         {R"(group 6 letter 2 "0" -> "D")"}},
        {"a byte outside ASCII is escaped",
         "1000 RTYU IDFG HJKC VBNM RTYU IDF\xC7 30738\n",
         {R"(group 6 letter 4 "\xC7" -> "G")"}},
        {"a quote is escaped", "1000 RTYU IDFG HJKC VBNM RTYU IDF\" 30738\n", {R"(group 6 letter 4 "\"" -> "G")"}},
        {"a space in a letter's place pins it",
         "1000 RTYU ID G HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 2 letter 3 " " -> "F")"}},
        {"a space for a group's first letter leaves three and a wide gap",
         "1000 RTYU  DFG HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 2 letter 1 " " -> "I")"}},
        {"a space for a group's last letter",
         "1000 RTYU IDF  HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 2 letter 4 " " -> "G")"}},
        {"a group of three in a loosely spaced line is a letter left out",
         "1000  RTYU  DFG HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 2 "DFG" -> "IDFG")", R"(group 2 "DFG" -> "DFHG")"}},
        {"one letter in lower case", "1000 RTyU IDFG HJKC VBNM RTYU IDFG 30738\n", {R"(group 1 letter 3 "y" -> "Y")"}},
        {"a group in lower case", "1000 rtyu IDFG HJKC VBNM RTYU IDFG 30738\n", {R"(group 1 "rtyu" -> "RTYU")"}},
        {"two groups in lower case",
         "1000 rtyu iDfg HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 1 "rtyu" -> "RTYU", group 2 "iDfg" -> "IDFG")"}},
        {"letter typed twice", "1000 RTYU IDFG HJKC VBNM RTYU IDDFG 30738\n", {R"(group 6 "IDDFG" -> "IDFG")"}},
        {"letter left out, two places fit",
         "1000 RTY IDFG HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 1 "RTY" -> "URTY")", R"(group 1 "RTY" -> "RTYU")"}},
        {"wrong line number", "1050 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", {"line number 1050 -> 1000"}},
        {"OCR letter in the line number", "1O00 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", {"line number 1O00 -> 1000"}},
        {"no line number", "RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", {"line number none -> 1000"}},
        {"checksum digits swapped, nothing else fits",
         "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30783\n",
         {"checksum 30783 -> 30738"}},
        {"OCR letter in the checksum", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 3O738\n", {"checksum 3O738 -> 30738"}},
        {"checksum digit left out", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 3073\n", {"checksum 3073 -> 30738"}},
        // Off by one: the 9 for an 8 is a neighbouring key, and N, M swapped
        // weigh one more as well.
        {"checksum digit wrong or letters swapped",
         "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30739\n",
         {"checksum 30739 -> 30738", R"(group 4 "VBNM" -> "VBMN")"}},
        // R and T swapped weigh two less: so do a T for a V at weight 1 and
        // a checksum 6 read as 8, which OCR confuses and so ranks first; a
        // swap is a likelier slip than a T for a V, keys apart.
        {"letters swapped, three explanations",
         "1000 TRYU IDFG HJKC VBNM RTYU IDFG 30738\n",
         {"checksum 30738 -> 30736", R"(group 1 "TRYU" -> "RTYU")", R"(group 1 letter 1 "T" -> "V")"}},
        {"two letters no code letters", "1000 RTAU IDFG HJKC VBNM RTYU IDFA 30738\n", {}},
        {"no code letter and a wrong checksum", "1000 RTAU IDFG HJKC VBNM RTYU IDFG 30739\n", {}},
        {"lower case and a wrong checksum", "1000 rtyu IDFG HJKC VBNM RTYU IDFG 30739\n", {}},
        {"wrong number and a wrong letter", "1050 RTAU IDFG HJKC VBNM RTYU IDFG 30738\n", {}},
        {"a space for a letter, the next space left out",
         "1000 RT UIDFG HJKC VBNM RTYU IDFG 30738\n",
         {R"(group 1 letter 3 " " -> "Y")"}},
        {"two letters left out", "1000 RTY IDFG HJK VBNM RTYU IDFG 30738\n", {}},
        {"a space for a letter and no code letter", "1000 RT U IDFG HJKC VBNM RTYU IDFA 30738\n", {}},
        {"no checksum", "1000 RTYU IDFG HJKC VBNM RTYU IDFG\n", {}},
    };
    for (const repair_case &test : cases) {
        SCOPED_TRACE(test.name);
        typed_line typed;
        ASSERT_TRUE(read_typed_line(test.line.c_str(), test.line.size(), typed));
        // Being static, the list outlives each row, so find_repairs has to start it afresh; a
        // count carried over would show up as extra changes in the next row.
        static repair_list list;
        // The second argument is the number the line is expected to have. It is what lets a typed
        // 1050, or a line with no number, be explained as 1000.
        find_repairs(typed, 1000, list);
        std::vector<std::string> changes;
        for (std::size_t index = 0; index < list.count; ++index) {
            char text[REPAIR_TEXT_MAX];
            // write_repair_text returns the length it wrote, and the string is made from the
            // buffer and that length.
            changes.emplace_back(text, write_repair_text(list.items[index], text));
        }
        EXPECT_EQ(changes, test.changes);
    }
}

// Shared by two tables: one asks repair_is_certain, the other repair_is_safe.
struct certainty_case {
    const char *name;
    std::string line;
    // The number of repairs expected in the list, checked so that a false answer can be told apart
    // from a list that came out empty or too long.
    std::size_t count;
    // In the table on safety this holds the expected answer of repair_is_safe instead.
    bool certain;
};

// Only a repair that the line itself pins, and that stands alone, is
// certain: one that a line with two errors would often show too is not.
TEST(FindRepairs, SaysHowSureARepairIs)
{
    const std::vector<certainty_case> cases = {
        {"no code letter", "1000 RTAU IDFG HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"lower case", "1000 RTyU IDFG HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"a space for a letter", "1000 RTYU ID G HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"letter typed twice", "1000 RTYU IDFG HJKC VBNM RTYU IDDFG 30738\n", 1, true},
        {"wrong line number", "1050 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"no code letter, a neighbouring key or OCR confusion", "1000 RTYU IDEG HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"no code letter that stands for no letter", "1000 RTYU IDFG HJKC VBNM RTYU IDF% 30738\n", 1, true},
        // E lies next to R and D and OCR reads it for F, not for V.
        {"no code letter near other letters", "1000 RTYU IDFG HJKC EBNM RTYU IDFG 30738\n", 1, false},
        {"checksum digits swapped", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30783\n", 1, true},
        {"checksum digit, a neighbouring key", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30638\n", 1, true},
        {"checksum digit, keys apart", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30238\n", 1, false},
        {"checksum digit left out inside", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 3078\n", 1, true},
        // Any sum from 30730 to 30739 fits, which a small letter slip reaches.
        {"checksum's last digit left out", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 3073\n", 1, false},
        {"a code letter for another", "1000 RTYU IDFG HJKC VBNM RTYU IDFH 30738\n", 1, false},
        {"a lower-case code letter for another", "1000 RTYU IDFG HJKC VBNM RTYU IDFh 30738\n", 1, false},
        // OCR reads I for T, J for U or for I more than any other slip.
        {"T read for an I", "1000 TFGY FMFB YRFY GJGI FDGU YRGI 30745\n", 1, true},
        {"J read for a U", "1000 IFGY FMFB YRFY GJGI FDGJ YRGI 30745\n", 1, true},
        {"a letter left out in the first group", "1000 FGY FMFB YRFY GJGI FDGU YRGI 30745\n", 1, false},
        {"a letter left out in the fifth group", "1000 IFGY FMFB YRFY GJGI FGU YRGI 30745\n", 1, false},
        // In the last group a second slip would have to move the sum by a
        // multiple of the place's weight, 26 to 29.
        {"a letter left out in the last group", "1000 IFGY FMFB YRFY GJGI FDGU YGI 30745\n", 1, true},
        // A G left out and two checksum digits swapped (30745).
        {"two errors look like a letter left out", "1000 IFY FMFB YRFY GJGI FDGU YRGI 30754\n", 1, false},
        // T read as I at weights 2 and 24 moves the sum as one I read for
        // a T at weight 26 does.
        {"two T read as I look like one I for a T", "1000 RIYU IDFG HJKC VBNM RTYI IDFG 30714\n", 1, false},
        {"two explanations", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30739\n", 2, false},
        {"a group typed twice", "1000 RTYU IDFG HJKC HJKC VBNM RTYU IDFG 30738\n", 1, true},
    };
    static repair_list list;
    for (const certainty_case &test : cases) {
        SCOPED_TRACE(test.name);
        typed_line typed;
        ASSERT_TRUE(read_typed_line(test.line.c_str(), test.line.size(), typed));
        find_repairs(typed, 1000, list);
        EXPECT_EQ(list.count, test.count);
        // Certainty is asked of the whole list and not of one repair, because a second explanation
        // takes it away: the row with checksum 30739 has two and expects false.
        EXPECT_EQ(repair_is_certain(list), test.certain);
    }
}

// Only a repair after which the letters as typed, in capitals, must check
// is safe without the listing's check; one solved from the checksum is not.
TEST(FindRepairs, SaysWhichRepairsAreSafeWithoutTheCheck)
{
    // In the safe rows the typed letters, once in capitals, give 30738 with number 1000, and
    // nothing was chosen to make them fit. With 1050 they would give 30788, so the checksum speaks
    // for 1000 on its own. The row with RTAU is the counterpart: its Y was computed from the
    // checksum, which therefore cannot confirm it, although the table above calls the same repair
    // certain.
    const std::vector<certainty_case> cases = {
        {"lower case", "1000 RTyU IDFG HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"caps lock", "1000 rtyu idfg hjkc vbnm rtyu idfg 30738\n", 1, true},
        {"wrong line number", "1050 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"wrong line number and caps lock", "1050 rtyu idfg hjkc vbnm rtyu idfg 30738\n", 1, true},
        {"a group typed twice", "1000 RTYU IDFG HJKC HJKC VBNM RTYU IDFG 30738\n", 1, true},
        {"no code letter", "1000 RTAU IDFG HJKC VBNM RTYU IDFG 30738\n", 1, false},
        {"a letter too many", "1000 RTYU IDFG HJKC VBNM RTYU IDDFG 30738\n", 1, false},
        {"checksum digits swapped", "1000 RTYU IDFG HJKC VBNM RTYU IDFG 30783\n", 1, false},
        {"T read for an I", "1000 TFGY FMFB YRFY GJGI FDGU YRGI 30745\n", 1, false},
    };
    static repair_list list;
    for (const certainty_case &test : cases) {
        SCOPED_TRACE(test.name);
        typed_line typed;
        ASSERT_TRUE(read_typed_line(test.line.c_str(), test.line.size(), typed));
        find_repairs(typed, 1000, list);
        EXPECT_EQ(list.count, test.count);
        EXPECT_EQ(repair_is_safe(list), test.certain);
    }
}

// Looks at the fields of a repair directly, where the other tests see it through its text or its
// letters.
TEST(FindRepairs, TheRecordHoldsTheChange)
{
    // The gap leaves runs of two and one letters in group 2, and the 23 letters read do not
    // contain the space, so its place has to come from the spacing.
    const std::string line = "1000 RTYU ID G HJKC VBNM RTYU IDFG 30738\n";
    typed_line typed;
    ASSERT_TRUE(read_typed_line(line.c_str(), line.size(), typed));
    static repair_list list;
    find_repairs(typed, 1000, list);
    // Fatal, because the first item is read next and means nothing in an empty list.
    ASSERT_EQ(list.count, 1U);
    const repair &found = list.items[0];
    EXPECT_EQ(found.kind, repair_kind::space_for_letter);
    // Groups and places within a group count from 1, as in the text "group 2 letter 3".
    EXPECT_EQ(found.group, 2);
    EXPECT_EQ(found.place, 3);
    EXPECT_EQ(std::string(found.typed, found.typed_length), " ");
    EXPECT_EQ(std::string(found.right, found.right_length), "F");
    EXPECT_EQ(found.number, 1000U);
    // The record carries the full line of repaired letters and not just the changed one, so a
    // caller can use them without applying the change.
    EXPECT_EQ(std::string(found.letters, LETTER_COUNT), LETTERS_1000);
    EXPECT_TRUE(found.pinned);
}

struct reason_case {
    std::string line;
    const char *reason;
};

// The reason is looked for only after find_repairs gave nothing, and it is worked out from the
// typed line and the expected number, not from the list.
TEST(WhyNoRepair, SaysWhatTheLineShows)
{
    // Whole groups are named by their count: 20 letters are "five groups" and 28 are "seven
    // groups". The 22 letters of the line ending in ID are given as a letter count, while the row
    // with 23 letters in runs of 5, 3, 4, 4, 4 and 3 is reported by its uneven groups. The heading
    // shows that text which is no listing line is still read and needs a reason too.
    const std::vector<reason_case> cases = {
        {"Listing of message.txt\n", "no line number"},
        {"1000 RTYU IDFG HJKC VBNM RTYU IDFG\n", "no checksum"},
        {"1000 30738\n", "no letters"},
        {"1000 RTYU IDFG HJKC VBNM RTYU 30738\n", "five groups"},
        {"1000 RTYU 30738\n", "one group"},
        {"1000 RTYU IDFG HJKC VBNM RTYU IDFG HJKC 30738\n", "seven groups"},
        {"1000 RTYU IDFG HJKC VBNM RTYU ID 30738\n", "22 letters"},
        {"1000 RTYUI DFG HJKC VBNM RTYU IDF 30738\n", "groups of uneven length"},
        {"1000 RTAU IDFG HJKC VBNM RTYU IDFA 30738\n", "several characters that are no code letters"},
        {"1000 rtyu IDFG HJKC VBNM RTYU IDFG 30739\n", "more than one error"},
        {"1000 TRYU IDFG HJKC VBNM RTYU IDFA 30738\n", "more than one error"},
    };
    static repair_list list;
    for (const reason_case &test : cases) {
        SCOPED_TRACE(test.line);
        typed_line typed;
        ASSERT_TRUE(read_typed_line(test.line.c_str(), test.line.size(), typed));
        find_repairs(typed, 1000, list);
        ASSERT_EQ(list.count, 0U);
        char text[REPAIR_TEXT_MAX];
        // The letter count is passed along because some texts, such as "22 letters", contain it.
        std::size_t length = write_no_repair_text(why_no_repair(typed, 1000), typed.middle_length, text);
        EXPECT_EQ(std::string(text, length), test.reason);
    }
}

// One random single error of a class in a random line.
using injector = std::string (*)(std::string line, std::mt19937 &random);

// Gives the offset in a canonical line of a letter whose place counts from 0. It holds for line
// numbers of four digits only.
std::size_t letter_offset(std::size_t place)
{
    // The 5 skips the number and its space, and each group before the letter takes its four
    // letters and one space. Place 9 gives 5 + 2 * 5 + 1 = 16, which is the J of HJKC in
    // LINE_1000.
    return 5 + place / GROUP_LENGTH * (GROUP_LENGTH + 1) + place % GROUP_LENGTH;
}

// Gives a number from 0 to count - 1. The count must not be 0, as count - 1 would then wrap round
// to the largest value.
std::size_t random_below(std::mt19937 &random, std::size_t count)
{
    // Both bounds of this distribution are inclusive, hence the count - 1.
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

std::string wrong_code_letter(std::string line, std::mt19937 &random)
{
    std::size_t offset = letter_offset(random_below(random, LETTER_COUNT));
    char typed = line[offset];
    // Draws again until the letter differs, since a draw of the same letter would leave the line
    // without an error.
    while (typed == line[offset])
        typed = code_alphabet[random_below(random, 16)];
    line[offset] = typed;
    return line;
}

std::string no_code_letter(std::string line, std::mt19937 &random)
{
    // The string has 16 characters to match the 16 drawn from. Most are not code letters in either
    // case, but b and c are code letters in lower case, so a few lines get a slip of case instead.
    line[letter_offset(random_below(random, LETTER_COUNT))] = "AEOSXZ0158!?*abc"[random_below(random, 16)];
    return line;
}

std::string space_for_letter(std::string line, std::mt19937 &random)
{
    // At the edge of a group this makes two spaces in a row; inside a group it splits the letters
    // into two shorter runs.
    line[letter_offset(random_below(random, LETTER_COUNT))] = ' ';
    return line;
}

std::string swapped(std::string line, std::mt19937 &random)
{
    for (;;) {
        // The first letter of the pair is one of the first three in its group, so its neighbour at
        // offset + 1 is in the same group and never the space behind it.
        std::size_t offset = letter_offset(random_below(random, GROUP_COUNT) * GROUP_LENGTH + random_below(random, 3));
        // Swapping two equal letters would change nothing, so such a pair is passed over and
        // another drawn.
        if (line[offset] != line[offset + 1]) {
            std::swap(line[offset], line[offset + 1]);
            return line;
        }
    }
}

std::string left_out(std::string line, std::mt19937 &random)
{
    // Only the letter goes and the spaces stay, so one group is left with three letters.
    return line.erase(letter_offset(random_below(random, LETTER_COUNT)), 1);
}

std::string doubled(std::string line, std::mt19937 &random)
{
    std::size_t offset = letter_offset(random_below(random, LETTER_COUNT));
    // The copy goes in right beside the letter, giving one group of five. Taking out either of the
    // two restores the same letters, so the test need not know which was added.
    return line.insert(offset, 1, line[offset]);
}

std::string wrong_checksum_digit(std::string line, std::mt19937 &random)
{
    // Counts the digits between the last space and the line end. For LINE_1000, 41 characters long
    // with its last space at 34, that is 41 - 2 - 34 = 5, so the offset is one of 35 to 39. The
    // line must still end in exactly one newline.
    std::size_t offset = line.rfind(' ') + 1 + random_below(random, line.size() - 2 - line.rfind(' '));
    char digit = line[offset];
    while (digit == line[offset])
        digit = "0123456789"[random_below(random, 10)];
    line[offset] = digit;
    return line;
}

// The search is complete: for every single error the right line is among the
// repairs, and a certain repair is the right one.
TEST(FindRepairs, TheRightRepairIsAlwaysReported)
{
    const std::vector<std::pair<const char *, injector>> classes = {
        {"wrong code letter", wrong_code_letter},
        {"no code letter", no_code_letter},
        {"space for a letter", space_for_letter},
        {"swapped", swapped},
        {"left out", left_out},
        {"doubled", doubled},
        {"checksum", wrong_checksum_digit},
    };
    // The fixed seed makes a failure repeatable. The engine's numbers are set by the standard but
    // the distribution's are not, so another standard library may produce other lines.
    std::mt19937 random(5);
    static repair_list list;
    for (const auto &[name, inject] : classes) {
        SCOPED_TRACE(name);
        // The numbers run from 1000 to 1499 and so keep the four digits that letter_offset counts
        // on.
        for (int trial = 0; trial < 500; ++trial) {
            std::string letters;
            for (std::size_t place = 0; place < LETTER_COUNT; ++place)
                letters += code_alphabet[random_below(random, 16)];
            std::string typed_text = inject(canonical_line(1000 + trial, letters), random);
            SCOPED_TRACE(typed_text);
            typed_line typed;
            ASSERT_TRUE(read_typed_line(typed_text.c_str(), typed_text.size(), typed));
            find_repairs(typed, 1000 + trial, list);
            bool found = false;
            // The right letters may stand anywhere in the list, as another explanation can rank
            // before them.
            for (std::size_t index = 0; index < list.count; ++index)
                found = found || std::string(list.items[index].letters, LETTER_COUNT) == letters;
            EXPECT_TRUE(found);
            // Not every line yields a certain repair, so this checks only those that claim it. A
            // wrong repair held to be certain would be worse than several offered.
            if (repair_is_certain(list)) {
                EXPECT_EQ(std::string(list.items[0].letters, LETTER_COUNT), letters);
            }
        }
    }
}

// One verdict as the listing settles it: the outcome, the listing line (the
// first missing one for a gap) and the typed line it names.
struct expected_verdict {
    line_outcome outcome;
    std::uint32_t number;
    std::uint64_t typed_number;
    std::uint32_t missing_count = 0;
};

struct listing_case {
    const char *name;
    std::vector<std::string> lines;
    // Every verdict but those on good lines, in the order settled.
    std::vector<expected_verdict> findings;
    // The number the listing has reached once all lines are settled. It shows that a bad or
    // surplus line has not moved the count ahead or held it back.
    std::uint32_t last_after;
};

// Lines of a listing from 1000 on, with errors put in by hand below.
std::string line_of(std::uint32_t number)
{
    static const char *const LETTERS[] = {"RTYUIDFGHJKCVBNMRTYUIDFG", "HJKCVBNMRTYUIDFGHJKCVBNM",
                                          "MNBVCKJHGFDIUYTRMNBVCKJH", "RRRRTTTTYYYYUUUUIIIIDDDD"};
    // The letters repeat every four lines, so lines up to three apart always differ in them, while
    // 1000 and 1004 differ only in number and checksum. Tests that look for copies or neighbours
    // rely on the lines nearby being unlike.
    return canonical_line(number, LETTERS[number % 4]);
}

// Offsets count from 0 in the typed line: 0 to 3 are the number and 5 is the first letter, so 6 is
// the second letter of group 1.
std::string with(std::string line, std::size_t offset, char character)
{
    line[offset] = character;
    return line;
}

// The line with its letters in lower case, as caps lock off types it.
std::string lower_case(std::string line)
{
    for (char &character : line)
        character = character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    return line;
}

// Lines first to last of the listing, each as line_of gives it.
std::vector<std::string> lines_of(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::string> lines;
    // The last number is included, and a first above last gives an empty list.
    for (std::uint32_t number = first; number <= last; ++number)
        lines.push_back(line_of(number));
    return lines;
}

// Joins stretches of a listing in typed order. A lone line has to be wrapped in a vector, or made
// with lines_of(n, n), to take part.
std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A line typed with its number and checksum both changed by offset: it
// checks under the wrong number.
std::string renumbered(std::uint32_t number, std::uint32_t offset)
{
    std::string line = line_of(number);
    std::string checksum = line.substr(line.rfind(' ') + 1);
    // stoul stops at the newline that is still attached to the checksum. Number and sum grow by
    // the same offset, so the line's own arithmetic still holds.
    std::uint32_t sum = static_cast<std::uint32_t>(std::stoul(checksum)) + offset;
    // The middle piece runs from the space behind the number up to and including the space before
    // the checksum. With that space at 34, the length 34 - 3 = 31 covers offsets 4 to 34. For 1005
    // and an offset of 1000 the result starts with 2005 and its checksum goes from 30511 to 31511.
    return std::to_string(number + offset) + line.substr(4, line.rfind(' ') - 3) + std::to_string(sum) + "\n";
}

// Runs the listing through the window, with the input ending after the last
// line, and gives every verdict in order.
std::vector<line_verdict> settle_all(listing_state &state, const std::vector<std::string> &lines)
{
    // One verdict is filled again and again, and push_back stores a copy of it, so the collected
    // ones do not change later.
    auto verdict = std::make_unique<line_verdict>();
    std::vector<line_verdict> verdicts;
    for (const std::string &line : lines) {
        // Room is made before the next line is added. The false says that more input may follow.
        // It is a loop because one typed line can yield two verdicts, such as a gap and then the
        // line behind it.
        while (window_full(state) && settle_line(state, false, *verdict))
            verdicts.push_back(*verdict);
        add_typed_line(state, line.c_str(), line.size());
    }
    // With the input at its end the lines still waiting are settled without any further ones to
    // compare them with, until settle_line has nothing more to give.
    while (settle_line(state, true, *verdict))
        verdicts.push_back(*verdict);
    return verdicts;
}

TEST(SettleLine, FollowsTheListing)
{
    using enum line_outcome;
    // One A among the letters can be solved from the checksum. The table expects this to be
    // ambiguous and not fixed, because the listing's check is not known in these runs.
    const std::string typo_1003 = with(line_of(1003), 6, 'A');
    const std::string typo_1002 = with(line_of(1002), 6, 'A');
    // Two characters that are no code letters leave two unknowns for one checksum, so this line
    // stands for one beyond repair.
    const std::string garbled_1001 = with(with(line_of(1001), 6, 'A'), 7, 'A');
    // Line 1005 with its number typed as 1050 and one more slip.
    const std::string odd_1005 = with(with(line_of(1005), 2, '5'), 3, '0');
    const std::string odd_1005_and_slip = with(odd_1005, 6, 'K');
    const std::vector<listing_case> cases = {
        {"good lines", lines_of(1000, 1001), {}, 1001},
        {"loose form is good", {"1000\tRTYU IDFGHJKC VBNM  RTYU IDFG30738\n"}, {}, 1000},
        {"text behind the checksum, as velkcheck allows", {LINE_1000.substr(0, 40) + " ok\n"}, {}, 1000},
        {"text behind a bad checksum is judged like any line",
         {"1000 RTAU IDFG HJKC VBNM RTYU IDFG 30738 checked\n"},
         {{ambiguous, 1000, 1}},
         1000},
        {"a byte-order mark before the first line", {"\xEF\xBB\xBF" + LINE_1000, line_of(1001)}, {}, 1001},
        {"a blank line is passed over", {line_of(1000), "\n", line_of(1001)}, {}, 1001},
        {"a heading is not blamed on the next line",
         {"Listing of message.txt, page 1\n", line_of(1000), line_of(1001)},
         {{not_listing, 0, 1}},
         1001},
        {"one line missing", {line_of(1000), line_of(1002), line_of(1003)}, {{missing, 1001, 2, 1}}, 1003},
        {"three lines missing", {line_of(1000), line_of(1004), line_of(1005)}, {{missing, 1001, 2, 3}}, 1005},
        {"missing line, then a typo in the next",
         {line_of(1000), line_of(1001), typo_1003, line_of(1004)},
         {{missing, 1002, 3, 1}, {ambiguous, 1003, 3}},
         1004},
        {"missing line, then an OCR number",
         {line_of(1000), with(line_of(1002), 2, 'O'), line_of(1003)},
         {{missing, 1001, 2, 1}, {fixed, 1002, 2}},
         1003},
        {"typed twice", {line_of(1000), line_of(1001), line_of(1001), line_of(1002)}, {{typed_twice, 1001, 3}}, 1002},
        {"typed twice, the copy with a typo",
         {line_of(1000), line_of(1001), line_of(1002), typo_1002, line_of(1003)},
         {{typed_twice, 1002, 4}},
         1003},
        {"a bad line typed twice as typed",
         {line_of(1000), garbled_1001, garbled_1001, line_of(1002)},
         {{unrepaired, 1001, 2}, {typed_twice, 1001, 3}},
         1002},
        {"a bad line typed again right keeps the good copy",
         {line_of(1000), garbled_1001, line_of(1001), line_of(1002)},
         {{retyped, 1001, 2}},
         1002},
        {"an earlier line typed again",
         {line_of(1000), line_of(1001), line_of(1002), line_of(1000), line_of(1003)},
         {{typed_twice, 1000, 4}},
         1003},
        {"a line that checks but differs from its earlier one",
         {line_of(1000), line_of(1001), canonical_line(1000, "MMMMMMMMMMMMMMMMMMMMMMMM"), line_of(1002)},
         {{extra, 1000, 3}},
         1002},
        {"caps lock off and a slipped number",
         {line_of(1000), lower_case(with(line_of(1001), 0, '0')), line_of(1002)},
         {{fixed, 1001, 2}},
         1002},
        {"wrong line number, not a gap",
         {line_of(1000), with(line_of(1001), 3, '5'), line_of(1002)},
         {{fixed, 1001, 2}},
         1002},
        {"an unrepaired line takes the expected number",
         {line_of(1000), garbled_1001, line_of(1002)},
         {{unrepaired, 1001, 2}},
         1002},
        {"a number typed higher with one more slip is no gap",
         lines_of(1000, 1004) + std::vector<std::string>{odd_1005_and_slip} + lines_of(1006, 1060),
         {{unrepaired, 1005, 6}},
         1060},
        {"a line left out before one with a digit doubled in its number and one more slip",
         lines_of(1000, 1002) + std::vector<std::string>{"1" + with(line_of(1004), 7, 'K')} + lines_of(1005, 1010),
         {{missing, 1003, 4, 1}, {unrepaired, 1004, 4}},
         1010},
        {"number and checksum slips that cancel are no gap",
         lines_of(1000, 1004) + std::vector<std::string>{renumbered(1005, 1000)} + lines_of(1006, 1060),
         {{unrepaired, 1005, 6}},
         1060},
        {"two neighbours swapped",
         lines_of(1000, 1001) + lines_of(1003, 1003) + lines_of(1002, 1002) + lines_of(1004, 1005),
         {{out_of_order, 1003, 3}},
         1005},
        {"a line typed after the next",
         lines_of(1000, 1000) + lines_of(1002, 1002) + lines_of(1001, 1001) + lines_of(1003, 1004),
         {{out_of_order, 1002, 2}},
         1004},
        {"a line split in two by a stray line end",
         {line_of(1000), line_of(1001).substr(0, 15) + "\n", line_of(1001).substr(15), line_of(1002)},
         {{split, 1001, 2}},
         1002},
        // As bin2velk --text-pages writes a page's start, and a form feed
        // typed before a listing line.
        {"a form feed before a page header and before a listing line",
         {line_of(1000), "\fVBNM 2 2 1060 1066 800 KJVY CBYR HRYF CCIB KTDF TBRT IUNF TVBC 58713   data.bin\n", "\n",
          "\f" + line_of(1001), line_of(1002)},
         {{page_header, 1000, 2}},
         1002},
        {"two lines joined by a missing line end",
         {line_of(1000), line_of(1001).substr(0, line_of(1001).size() - 1) + " " + line_of(1002), line_of(1003)},
         {{joined, 1001, 2}},
         1003},
    };
    for (const listing_case &test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from a fresh state, since the count and the waiting lines of one
        // listing would affect the next.
        auto state = std::make_unique<listing_state>();
        std::vector<line_verdict> findings;
        for (const line_verdict &verdict : settle_all(*state, test.lines)) {
            if (verdict.outcome != good)
                findings.push_back(verdict);
        }
        // Fatal, because the loop below uses the same index for both lists.
        ASSERT_EQ(findings.size(), test.findings.size());
        for (std::size_t index = 0; index < findings.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(findings[index].outcome, test.findings[index].outcome);
            EXPECT_EQ(findings[index].number, test.findings[index].number);
            EXPECT_EQ(findings[index].typed_number, test.findings[index].typed_number);
            EXPECT_EQ(findings[index].missing_count, test.findings[index].missing_count);
        }
        EXPECT_EQ(state->last_number, test.last_after);
    }
}

TEST(SettleLine, APageTypedOutOfOrderIsPutBackInPlace)
{
    auto state = std::make_unique<listing_state>();
    // The 50 lines from 1050 on are typed first, then 1000 to 1049, then 1100 to 1120: 121 lines
    // in all, with none missing or doubled.
    std::vector<std::string> lines = lines_of(1050, 1099) + lines_of(1000, 1049) + lines_of(1100, 1120);
    std::vector<line_verdict> verdicts = settle_all(*state, lines);
    ASSERT_EQ(verdicts.size(), 121U);
    for (std::uint32_t index = 0; index < 121; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(verdicts[index].number, 1000 + index);
        EXPECT_EQ(verdicts[index].outcome, index < 50 ? line_outcome::out_of_order : line_outcome::good);
    }
}

TEST(SettleLine, AFixedLineCarriesTheRepairedLetters)
{
    auto state = std::make_unique<listing_state>();
    std::vector<line_verdict> verdicts = settle_all(*state, {"1000 RTyU IDFG HJKC VBNM RTYU IDFG 30738\n"});
    ASSERT_EQ(verdicts.size(), 1U);
    ASSERT_EQ(verdicts[0].outcome, line_outcome::fixed);
    // The letters come back in capitals, so whoever uses a fixed line need not repair it again.
    EXPECT_EQ(std::string(verdicts[0].letters, LETTER_COUNT), LETTERS_1000);
}

// A repair solved from the checksum takes up any second slip, so it is a
// fix only with the listing's check to verify it.
TEST(SettleLine, ARepairSolvedFromTheChecksumIsAFixOnlyWithTheCheck)
{
    const std::string line = "1000 RTAU IDFG HJKC VBNM RTYU IDFG 30738\n";
    for (bool check_known : {false, true}) {
        SCOPED_TRACE(check_known);
        auto state = std::make_unique<listing_state>();
        // Has to be set before any line is settled. It is the only difference between the two
        // runs, so the change of outcome comes from it alone.
        state->check_known = check_known;
        std::vector<line_verdict> verdicts = settle_all(*state, {line});
        ASSERT_EQ(verdicts.size(), 1U);
        EXPECT_EQ(verdicts[0].outcome, check_known ? line_outcome::fixed : line_outcome::ambiguous);
    }
}

// The letter changed in group 1 letter 1 moves the sum by one, as the line
// number does: the next line's letters under this number look like a slip.
TEST(SettleLine, ALineHoldingANeighboursLettersIsNamedSo)
{
    // other is the line the letters really belong to, and from_group, counted from 1, is the first
    // group taken from it.
    struct neighbour_case {
        const char *name;
        std::vector<std::string> lines;
        std::uint32_t number;
        std::uint32_t other;
        std::uint8_t from_group;
    };
    std::string next_whole = line_of(1002);
    next_whole.replace(0, 4, "1001");
    // Groups 3 to 6 and the checksum of line 1000 under 1001.
    std::string previous_part = line_of(1001).substr(0, 15) + line_of(1000).substr(15);
    const std::vector<neighbour_case> cases = {
        {"the next line whole", {line_of(1000), next_whole, line_of(1002)}, 1001, 1002, 1},
        {"the line before from group 3 on", {line_of(1000), previous_part, line_of(1002)}, 1001, 1000, 3},
    };
    for (const neighbour_case &test : cases) {
        SCOPED_TRACE(test.name);
        auto state = std::make_unique<listing_state>();
        std::vector<line_verdict> verdicts = settle_all(*state, test.lines);
        // One verdict for each typed line: the odd one in the middle must not also be reported as
        // a gap or a surplus line.
        ASSERT_EQ(verdicts.size(), 3U);
        EXPECT_EQ(verdicts[1].outcome, line_outcome::neighbour_letters);
        EXPECT_EQ(verdicts[1].number, test.number);
        EXPECT_EQ(verdicts[1].other_number, test.other);
        EXPECT_EQ(verdicts[1].from_group, test.from_group);
    }
}

TEST(SettleLine, ALineWithNoPlaceNamesTheLineItCopies)
{
    // Line 1001 typed again with two slips, which no repair undoes.
    const std::string copy = with(with(line_of(1001), 5, 'M'), 11, 'M');
    auto state = std::make_unique<listing_state>();
    std::vector<line_verdict> verdicts = settle_all(*state, {line_of(1000), line_of(1001), copy, line_of(1002)});
    ASSERT_EQ(verdicts.size(), 4U);
    // The number 1001 is already taken and 1002 comes next, so the copy has no place of its own.
    // With a single slip such a copy is named typed_twice in the table above; with two it is
    // extra, and other_number still says which line it resembles.
    EXPECT_EQ(verdicts[2].outcome, line_outcome::extra);
    EXPECT_EQ(verdicts[2].typed_number, 3U);
    EXPECT_EQ(verdicts[2].other_number, 1001U);
}

TEST(SettleLine, TheCountNeverPassesTheLastLine)
{
    auto state = std::make_unique<listing_state>();
    // Starting two short of the end makes the next two lines the last ones allowed, without
    // settling all those before them.
    state->last_number = LAST_LINE_NUMBER - 2;
    std::vector<line_verdict> verdicts =
        settle_all(*state, {canonical_line(LAST_LINE_NUMBER - 1, LETTERS_1000),
                            canonical_line(LAST_LINE_NUMBER, LETTERS_1000), "2147483648 " + LINE_1000.substr(5)});
    ASSERT_EQ(verdicts.size(), 3U);
    EXPECT_EQ(verdicts[1].outcome, line_outcome::good);
    EXPECT_EQ(verdicts[2].outcome, line_outcome::beyond_range);
    EXPECT_EQ(verdicts[2].typed_number, 3U);
    // The line beyond the range gets a verdict but must not move the count.
    EXPECT_EQ(state->last_number, LAST_LINE_NUMBER);
}

} // namespace

namespace {

// Runs velkfix on a listing file with standard output sent to a file, and
// gives back its exit code and what it wrote.
std::pair<int, std::string> velkfix_on(const std::string &listing_name)
{
    int captured = file_holding("");
    // Keeps a second descriptor for the real output, as the dup2 below closes what STANDARD_OUTPUT
    // stood for.
    int saved_output = dup(STANDARD_OUTPUT);
    dup2(captured, STANDARD_OUTPUT);
    // The program takes writable argument strings, so it gets a copy of the name. The null pointer
    // ends the list as for main and is not part of the count of 2.
    std::string name = listing_name;
    char program[] = "velkfix";
    char *arguments[] = {program, name.data(), nullptr};
    int code = run_velkfix(2, arguments);
    // The output goes back in place before anything else is done, or the test framework's own
    // messages would land in the captured file. What run_velkfix prints has to be written out by
    // the time it returns, because the redirection covers only the descriptor.
    dup2(saved_output, STANDARD_OUTPUT);
    close(saved_output);
    std::string report = read_all(captured);
    close(captured);
    return {code, report};
}

} // namespace

// Nothing of one run is left for the next: not the count, not a repair.
TEST(RunVelkfix, TwiceInOneProcessReportsTheSame)
{
    // mkstemp overwrites the six X with characters that make the name unique, so this has to be a
    // writable array and not a pointer to a literal.
    char name[] = "/tmp/velk-test-XXXXXX";
    int descriptor = mkstemp(name);
    ASSERT_GE(descriptor, 0);
    // The first line has one wrong letter, which the checksum can solve. The second has an A for
    // the J in group 5 and another for the M in group 6, and one sum cannot settle two letters.
    const std::string listing = "1000 RTAU IDFG HJKC VBNM RTYU IDFG 30738\n"
                                "1001 HJKC VBNM RTYU IDFG HAKC VBNA 30507\n";
    ASSERT_EQ(write(descriptor, listing.data(), listing.size()), static_cast<ssize_t>(listing.size()));
    // The descriptor is closed before the runs, which open the file by its name.
    close(descriptor);
    auto first = velkfix_on(name);
    auto second = velkfix_on(name);
    // Removed before the comparisons, so a report that differs does not leave the file behind.
    unlink(name);
    EXPECT_EQ(first.first, 2);
    // The one possible repair for 1000 is counted as ambiguous and not as fixed, since it was
    // solved from the checksum. That puts both lines on the list to check by hand.
    EXPECT_EQ(first.second, "1000: one possible repair: group 1 letter 3 \"A\" -> \"Y\" (typed line 1)\n"
                            "1001: no repair found: several characters that are no code letters (typed line 2)\n"
                            "2 lines read, last 1001: 0 good, 0 fixed, 0 missing, 1 ambiguous, 1 without repair; "
                            "to check by hand: 1000, 1001\n");
    // Compares the exit code and the whole text, so a count or a line number that carried over
    // from the first run would show.
    EXPECT_EQ(second, first);
}

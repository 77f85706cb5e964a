#include "scan.h"

#include "verify.h"

#include <leptonica/allheaders.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A page at 300 dpi drawn as bin2velk lays it out, each character a block
// of ink: a header across the top, and one or two columns of listing lines
// (40 cells) with their parity lines (46 cells) under them.
constexpr int DPI = 300;
constexpr int PAGE_WIDTH = 2481;
constexpr int PAGE_HEIGHT = 3508;
constexpr int MARGIN = 75;
constexpr int CELL = 24;
constexpr int GLYPH = 20;
constexpr int PITCH = 48;
constexpr int CAP_HEIGHT = 28;
constexpr int FIRST_BASELINE = 260;
constexpr int RIGHT_COLUMN = MARGIN + 46 * CELL + 150;

// The characters of a line of cells at x on the row's baseline; a space
// in shape leaves its cell white.
void draw_line(Pix *page, int x, int baseline, const std::string &shape)
{
    for (std::size_t cell = 0; cell < shape.size(); ++cell)
        if (shape[cell] != ' ')
            pixRasterop(page, x + static_cast<int>(cell) * CELL, baseline - CAP_HEIGHT, GLYPH, CAP_HEIGHT, PIX_SET,
                        nullptr, 0, 0);
}

const std::string LISTING_LINE = "1000 RTYU RTYU RTYU RTYU RTYU RTYU 30836";
const std::string PARITY_LINE = "MNBV 1 12 RTYU RTYU RTYU RTYU RTYU RTYU 45371";

// A column of lines listing lines and its six parity lines at x.
void draw_column(Pix *page, int x, int lines)
{
    for (int row = 0; row < lines; ++row)
        draw_line(page, x, FIRST_BASELINE + row * PITCH, LISTING_LINE);
    for (int row = 0; row < 6; ++row)
        draw_line(page, x, FIRST_BASELINE + (lines + 1 + row) * PITCH, PARITY_LINE);
}

struct layout_case {
    const char *name;
    int left_lines;
    int right_lines; // 0: one column
    bool stain;      // a blot over the gap, a few lines high
    std::size_t regions;
};

} // namespace

// A page in two columns is read as its header, left column and right
// column, cut between the left column's parity lines and the right
// column's first ink; a page in one column is read whole.
TEST(PageRegions, FindsTwoColumnsBelowTheHeader)
{
    const std::vector<layout_case> cases = {
        {"one column", 60, 0, false, 0},
        {"one column, a short last page", 7, 0, false, 0},
        {"one column, a blot over its lines' ends", 60, 0, true, 0},
        {"two columns", 60, 60, false, 3},
        {"a right column of one line", 60, 1, false, 3},
        {"a blot across the gap", 60, 60, true, 3},
    };
    for (const layout_case &test : cases) {
        SCOPED_TRACE(test.name);
        Pix *page = pixCreate(PAGE_WIDTH, PAGE_HEIGHT, 1);
        ASSERT_NE(page, nullptr);
        draw_line(page, MARGIN, 120, "VBNM 1 15 1000 1119 20480 MFTD NTYV HYIG JNUR NKKJ YFCC JIDU CKMI 47763");
        draw_column(page, MARGIN, test.left_lines);
        if (test.right_lines > 0)
            draw_column(page, RIGHT_COLUMN, test.right_lines);
        if (test.stain)
            pixRasterop(page, MARGIN + 30 * CELL, 1500, 900, 4 * PITCH, PIX_SET, nullptr, 0, 0);
        page_region regions[PAGE_REGIONS_MAX];
        std::size_t count = find_page_regions(page, DPI, regions);
        EXPECT_EQ(count, test.regions);
        if (count == 3) {
            EXPECT_EQ(regions[0].y, 0);
            EXPECT_GT(regions[0].height, 120);
            EXPECT_LT(regions[0].height, FIRST_BASELINE - CAP_HEIGHT);
            EXPECT_EQ(regions[1].y, regions[0].height);
            EXPECT_GT(regions[1].width, MARGIN + 46 * CELL);
            EXPECT_LT(regions[1].width, RIGHT_COLUMN);
            EXPECT_EQ(regions[2].x, regions[1].width);
            EXPECT_EQ(regions[2].x + regions[2].width, PAGE_WIDTH);
        }
        pixDestroy(&page);
    }
}

// A line in doubt read again: the second reading is taken only when it is
// one line that checks; else the first stays, with the second's
// alternatives only where the two read the same.
TEST(LineDoubts, KeepsTheSecondReadingThatChecksElseTheAlternativesWhereBothAgree)
{
    const std::string good = "1000 RTYU RTYU RTYU RTYU RTYU RTYU 34042\n";
    // The last group's last letter misread, misread otherwise, and a letter
    // put in.
    const std::string misread = "1000 RTYU RTYU RTYU RTYU RTYU RTYD 34042\n";
    const std::string other = "1000 RTYU RTYU RTYU RTYU RTYU RTYC 34042\n";
    const std::string longer = "1000 RTYU RTYU RTYUU RTYU RTYU RTYU 34042\n";
    // Alternatives at the misread letter and at the first group's first.
    const std::vector<engine_doubt> weighed = {{1, 33, 'U', 0.4F, 0.6F}, {1, 5, 'F', 0.1F, 0.9F}};
    struct doubt_case {
        const char *name;
        std::string first;
        std::string again;
        std::string kept;
        std::vector<std::uint32_t> places;
    };
    const doubt_case cases[] = {
        {"a second reading that checks", misread, good, good, {33, 5}},
        {"the same reading twice", misread, misread, misread, {33, 5}},
        {"another misreading as long", other, misread, other, {5}},
        {"a misreading of another length", longer, misread, longer, {}},
        {"two lines read for one", misread, good + good, misread, {}},
        {"nothing read again", misread, "", misread, {}},
    };
    for (const doubt_case &test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<engine_doubt> doubts;
        EXPECT_EQ(settle_line_doubts(test.first, test.again, weighed, 7, doubts), test.kept);
        ASSERT_EQ(doubts.size(), test.places.size());
        for (std::size_t index = 0; index < doubts.size(); ++index) {
            EXPECT_EQ(doubts[index].place, test.places[index]);
            EXPECT_EQ(doubts[index].typed_number, 7U);
        }
    }
}

// Only a listing line that does not check is read again: not a good line,
// a page header, a parity line or a line of text.
TEST(LineDoubts, AreWantedForListingLinesThatDoNotCheck)
{
    struct want_case {
        const char *line;
        bool wanted;
    };
    const want_case cases[] = {
        {"1000 RTYU RTYU RTYU RTYU RTYU RTYU 34042", false},
        {"1000 RTYU RTYU RTYU RTYU RTYU RTYD 34042", true},
        {"1000 RTYU RTYU RTYU RTYU RTYU 34042", true},
        {"VBNM 1 15 1000 1119 20480 MFTD NTYV HYIG JNUR NKKJ YFCC JIDU CKMI 47763", false},
        {"MNBV 1 2 RTYU RTYU RTYU RTYU RTYU RTYU 45371", false},
        {"UUU", false},
    };
    for (const want_case &test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(wants_doubts(test.line), test.wanted);
    }
}

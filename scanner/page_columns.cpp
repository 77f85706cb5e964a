#include "scan.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <vector>

namespace {

// Gray darker than this is ink: the grey legend and rules fall out, as the
// engine's own threshold drops them.
constexpr int INK_GRAY = 128;
// A row or column with no more dark pixels than this is white: a speck
// left on a copy does not break a white run.
constexpr int WHITE_PIXELS = 2;
// A row is white with up to this share of its width dark: the specks and
// the paper's edge on a copy, where a line of text has several times more.
constexpr int WHITE_WIDTH_SHARE = 100;
// The gap between two columns is printed half an inch wide; a page turned
// by a degree keeps more than a fifth of an inch of it white from top to
// bottom, and the widest white run inside one column, a space between two
// groups, is under a tenth of an inch.
constexpr int GAP_FRACTION_OF_INCH = 5;
// A column of the body is white with up to this share of the body's rows
// dark: specks left on a copy. The six parity lines that reach past a
// column's listing lines are darker than that.
constexpr int WHITE_ROWS_SHARE = 400;
// Each side of the gap holds at least this share of the ink below the
// header, so that a mark in the margin makes no column: a last page's
// right column of one line and its parity lines holds about a tenth.
constexpr double SIDE_INK_SHARE = 0.04;

// The counts of numa, a profile of the page, as numbers.
std::vector<int> profile_of(NUMA *numa)
{
    std::vector<int> counts;
    if (numa == nullptr)
        return counts;
    counts.resize(static_cast<std::size_t>(numaGetCount(numa)));
    for (std::size_t index = 0; index < counts.size(); ++index) {
        int count = 0;
        numaGetIValue(numa, static_cast<int>(index), &count);
        counts[index] = count;
    }
    numaDestroy(&numa);
    return counts;
}

// The ink of a prepared page, 1-bit.
Pix *ink_of(Pix *prepared)
{
    if (pixGetDepth(prepared) == 1)
        return pixClone(prepared);
    Pix *gray = pixConvertTo8(prepared, 0);
    if (gray == nullptr)
        return nullptr;
    Pix *ink = pixThresholdToBinary(gray, INK_GRAY);
    pixDestroy(&gray);
    return ink;
}

// A band of ink thinner than this fraction of an inch, or whose darkest row
// is dark over less than this share of the width, is no line of text: the
// edge of a copy's paper, or specks.
constexpr int LINE_FRACTION_OF_INCH = 25;
constexpr int LINE_WIDTH_SHARE = 20;

// The row where the header's band of ink ends and the white above the
// first listing line is halved, or -1 when the page shows no such band.
int header_end(const std::vector<int> &rows, int width, int dpi)
{
    int white_limit = std::max(WHITE_PIXELS, width / WHITE_WIDTH_SHARE);
    std::size_t row = 0;
    auto line_rows = static_cast<std::size_t>(dpi / LINE_FRACTION_OF_INCH);
    while (row < rows.size()) {
        while (row < rows.size() && rows[row] <= white_limit)
            ++row;
        std::size_t band_start = row;
        int darkest = 0;
        for (; row < rows.size() && rows[row] > white_limit; ++row)
            darkest = std::max(darkest, rows[row]);
        if (row - band_start >= line_rows && darkest >= width / LINE_WIDTH_SHARE)
            break;
    }
    std::size_t white_start = row;
    while (row < rows.size() && rows[row] <= white_limit)
        ++row;
    if (row >= rows.size())
        return -1;
    return static_cast<int>((white_start + row) / 2);
}

// The middle of the gap between two columns in the column profile of the
// body, or -1 when there is none: the widest white run of columns, at
// least the gap's width, with enough ink on either side.
int column_gap(const std::vector<int> &columns, int body_rows, int dpi)
{
    int white_limit = std::max(WHITE_PIXELS, body_rows / WHITE_ROWS_SHARE);
    double total = 0;
    for (int count : columns)
        total += count;
    std::size_t widest_start = 0;
    std::size_t widest = 0;
    double left = 0;
    for (std::size_t column = 0; column < columns.size();) {
        if (columns[column] > white_limit) {
            left += columns[column++];
            continue;
        }
        std::size_t run = column;
        double white_ink = 0;
        while (run < columns.size() && columns[run] <= white_limit)
            white_ink += columns[run++];
        double right = total - left - white_ink;
        if (run - column > widest && left >= SIDE_INK_SHARE * total && right >= SIDE_INK_SHARE * total) {
            widest = run - column;
            widest_start = column;
        }
        left += white_ink;
        column = run;
    }
    if (widest < static_cast<std::size_t>(dpi / GAP_FRACTION_OF_INCH))
        return -1;
    return static_cast<int>(widest_start + widest / 2);
}

} // namespace

std::size_t find_page_regions(Pix *prepared, int dpi, page_region *regions)
{
    Pix *ink = ink_of(prepared);
    if (ink == nullptr)
        return 0;
    int width = pixGetWidth(ink);
    int height = pixGetHeight(ink);
    int body_top = header_end(profile_of(pixCountPixelsByRow(ink, nullptr)), width, dpi);
    std::size_t count = 0;
    if (body_top > 0) {
        Box *body_box = boxCreate(0, body_top, width, height - body_top);
        Pix *body = pixClipRectangle(ink, body_box, nullptr);
        boxDestroy(&body_box);
        int gap = body != nullptr ? column_gap(profile_of(pixCountPixelsByColumn(body)), height - body_top, dpi) : -1;
        pixDestroy(&body);
        if (gap > 0) {
            regions[0] = {0, 0, width, body_top};
            regions[1] = {0, body_top, gap, height - body_top};
            regions[2] = {gap, body_top, width - gap, height - body_top};
            count = 3;
        }
    }
    pixDestroy(&ink);
    return count;
}

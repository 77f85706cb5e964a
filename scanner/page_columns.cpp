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
// The body is judged in strips of rows: a column of the gap is white in
// all of those that hold text on either side but a quarter. A strip holds
// text on a side with more ink there than a tenth of an inch square: more
// than any speck.
constexpr int BODY_STRIPS = 16;
constexpr int DARK_SHARE_INVERSE = 4;
constexpr long TEXT_FRACTION_OF_SQUARE_INCH = 100;
// The cut between two columns is made this fraction of an inch before the
// right column's first ink.
constexpr int CUT_FRACTION_OF_INCH = 20;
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

// The dark pixels of each column of a strip of rows of the body.
std::vector<int> strip_profile(Pix *body, int top, int rows)
{
    Box *box = boxCreate(0, top, pixGetWidth(body), rows);
    Pix *strip = box != nullptr ? pixClipRectangle(body, box, nullptr) : nullptr;
    boxDestroy(&box);
    std::vector<int> columns = strip != nullptr ? profile_of(pixCountPixelsByColumn(strip)) : std::vector<int>{};
    pixDestroy(&strip);
    return columns;
}

// Where to cut the body between two columns, or -1 when it is in one: in
// the widest run of columns of the gap, at least the gap's width, with
// enough ink on either side. A column is of the gap when it is white in
// most of the strips of the body that hold text on both its sides: a stain
// or a crease across the gap darkens only a few of them, and a short right
// column is judged by the strips it reaches. The left column's parity lines
// reach into such a run in the strips at its foot, and the right column's
// lines all start at its end, so the cut is made near that end.
int column_cut(Pix *body, int dpi)
{
    int width = pixGetWidth(body);
    int strip_rows = pixGetHeight(body) / BODY_STRIPS;
    auto columns_count = static_cast<std::size_t>(width);
    std::vector<int> white_strips(columns_count, 0);
    std::vector<int> spanning_strips(columns_count, 0);
    std::vector<int> ink(columns_count, 0);
    long text_ink = static_cast<long>(dpi) * dpi / TEXT_FRACTION_OF_SQUARE_INCH;
    for (int strip = 0; strip < BODY_STRIPS && strip_rows > 0; ++strip) {
        std::vector<int> columns = strip_profile(body, strip * strip_rows, strip_rows);
        columns.resize(columns_count, 0);
        long strip_total = 0;
        for (int count : columns)
            strip_total += count;
        long before = 0;
        for (std::size_t column = 0; column < columns_count; ++column) {
            long after = strip_total - before - columns[column];
            if (before >= text_ink && after >= text_ink) {
                ++spanning_strips[column];
                white_strips[column] += columns[column] <= WHITE_PIXELS ? 1 : 0;
            }
            before += columns[column];
            ink[column] += columns[column];
        }
    }
    double total = 0;
    for (int count : ink)
        total += count;
    auto in_gap = [&](std::size_t column) {
        return spanning_strips[column] > 0 &&
               white_strips[column] * DARK_SHARE_INVERSE >= spanning_strips[column] * (DARK_SHARE_INVERSE - 1);
    };
    std::size_t widest_start = 0;
    std::size_t widest = 0;
    double left = 0;
    for (std::size_t column = 0; column < ink.size();) {
        if (!in_gap(column)) {
            left += ink[column++];
            continue;
        }
        std::size_t run = column;
        double gap_ink = 0;
        while (run < ink.size() && in_gap(run))
            gap_ink += ink[run++];
        double right = total - left - gap_ink;
        if (run - column > widest && left >= SIDE_INK_SHARE * total && right >= SIDE_INK_SHARE * total) {
            widest = run - column;
            widest_start = column;
        }
        left += gap_ink;
        column = run;
    }
    if (widest < static_cast<std::size_t>(dpi / GAP_FRACTION_OF_INCH))
        return -1;
    return static_cast<int>(std::max(widest_start + widest / 2, widest_start + widest - dpi / CUT_FRACTION_OF_INCH));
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
        int gap = body != nullptr ? column_cut(body, dpi) : -1;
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

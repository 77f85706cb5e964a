// The parity lines of a printed page: a Reed-Solomon code over the page's
// listing lines, by byte column, so that lines nobody can read are rebuilt
// from the others. The code is libfec's; a build without it reads and
// writes the lines' text but neither makes nor uses the code.
#pragma once

#include "listing_limits.h"

#include <cstddef>
#include <cstdint>

// A parity line begins with this group; a header begins with VBNM, which
// no single misread turns into it, and a listing line with digits.
inline constexpr char PARITY_MARK[] = "MNBV";

// The most listing lines one group of parity lines covers: a page, or a
// column of a page printed in columns.
inline constexpr std::size_t PARITY_PAGE_LINES = 60;

// The parity lines of every page with listing lines: that many of its lines
// lost are rebuilt, and half as many wrong at places nobody knows. On the
// scan route a stain or fold lost five neighbouring lines of a page; six
// cost a tenth of the page's lines.
inline constexpr std::size_t PARITY_LINES = 6;

// A page printed in two columns carries a group of parity lines for each:
// the first PARITY_PAGE_LINES lines of the page have parity lines 1 to
// PARITY_LINES, the next ones PARITY_LINES + 1 to twice that, so that a
// band across the page is rebuilt column by column.
inline constexpr std::size_t PARITY_GROUPS_MAX = 2;
inline constexpr std::size_t PARITY_INDEX_MAX = PARITY_GROUPS_MAX * PARITY_LINES;

// One parity line as read: the page it belongs to, its place among the
// page's parity lines (from 1 to PARITY_INDEX_MAX), and its 12 bytes.
struct parity_line {
    std::uint32_t page = 0;
    std::uint32_t index = 0;
    unsigned char bytes[LINE_BYTES] = {};
};

// The longest parity line without its line end: the mark, a page number,
// the index, six groups and a five-digit sum.
inline constexpr std::size_t PARITY_LINE_MAX = 4 + (1 + 10) + (1 + 2) + 6 * 5 + 1 + 5;

// Writes the parity line as text without a line end: the mark, the page
// number, the index, its bytes in six groups of four code letters and a
// five-digit sum of all that, joined by single spaces. Returns its length.
std::size_t format_parity_line(const parity_line &line, char *text);

enum class parity_reading {
    not_parity, // some other line
    parity,     // its sum is right: its fields are in line
    unreadable  // looks like a parity line, but a field or its sum is misread
};

// Reads a line (length bytes, white space around words passed over) as a
// parity line. It is taken for one when its first word is the mark, or the
// mark with one character misread or put in, and the next word is a number
// (or the mark runs into that number without a space); it is
// read only when the index is from 1 to PARITY_INDEX_MAX, six groups of code
// letters follow and the sum is right. A line one word short is read as one
// whose page and index ran together, when exactly one way of parting that
// number gives the right sum.
parity_reading read_parity_line(const char *line, std::size_t length, parity_line &read);

// Reads a parity line that read_parity_line finds unreadable when one slip
// explains it: a character put in, left out or changed, or two swapped,
// spaces among them. Returns parity only when every such edit whose sum is
// right gives the same line; the sum of five digits lets about one edit in
// a hundred thousand through by chance, so a mended line is worth no more
// than the page's own check makes of what it rebuilds.
parity_reading mend_parity_line(const char *line, std::size_t length, parity_line &read);

// Whether this build makes and uses the code (built with libfec).
bool parity_available();

// The parity of a page's count lines (at most PARITY_PAGE_LINES, 12 bytes
// each, in order) into parity[PARITY_LINES][LINE_BYTES]. Lines past count
// stand as zero bytes. False when the build has no code.
bool page_parity(const unsigned char *lines, std::size_t count, unsigned char (*parity)[LINE_BYTES]);

// Rebuilds a page's count lines in place from its parity lines. lost[i]
// says line i is not known (missing, or in doubt); parity_known[k] whether
// parity line k + 1 was read, its bytes in parity[k]. Each byte column is
// decoded with the lost lines and the parity lines not read as erasures, so
// up to PARITY_LINES of those are rebuilt, and a line wrong that nobody
// knows of for every two fewer. Returns false, with lines as they may have
// been left half changed, when a column could not be decoded or the build
// has no code; the caller verifies a result by the page's own check, since
// too many errors may decode to other lines.
bool rebuild_page(unsigned char *lines, std::size_t count, const bool *lost, const unsigned char (*parity)[LINE_BYTES],
                  const bool *parity_known);

// Rebuilds one byte column of the page's lines in place, as rebuild_page
// does each: a column where more lines are wrong than the code finds on its
// own may be decoded with other lines taken as lost than its neighbours.
bool rebuild_column(unsigned char *lines, std::size_t count, std::size_t column, const bool *lost,
                    const unsigned char (*parity)[LINE_BYTES], const bool *parity_known);

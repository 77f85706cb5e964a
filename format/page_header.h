// The header line on every printed page of a listing: what velkfix needs to
// know of the whole listing and of the page, in characters that OCR is asked
// to read anyway (code letters, digits and spaces), with a sum of its own.
#pragma once

#include "crc64.h"

#include <cstddef>
#include <cstdint>

// A header line begins with this group; a listing line begins with digits.
inline constexpr char PAGE_HEADER_MARK[] = "VBNM";

struct page_header {
    std::uint32_t page = 0;
    std::uint32_t page_count = 0;
    std::uint32_t first_line = 0; // the page's line range
    std::uint32_t last_line = 0;
    std::uint64_t byte_count = 0; // the file's length
    std::uint64_t check = 0;      // of the whole listing
    // The CRC-64 of the bytes of the page's lines. Headers printed before
    // pages had their own check lack it.
    bool has_page_check = false;
    std::uint64_t page_check = 0;
};

// The longest header text that format_page_header writes: the mark, four
// 32-bit numbers, a 64-bit byte count, two checks and the sum.
inline constexpr std::size_t PAGE_HEADER_MAX = 4 + 4 * (1 + 10) + (1 + 20) + 2 * (1 + CHECK_TEXT_LENGTH) + 1 + 5;

// Writes the header's fields as one line without a line end: the mark, the
// page number and count, the first and last line of the page, the byte
// count, the check in four groups, the page check in four groups (only with
// has_page_check) and a five-digit sum of all that, joined by single spaces.
// Returns its length.
std::size_t format_page_header(const page_header &header, char *text);

enum class header_reading {
    not_header, // some other line
    header,     // its sum is right and its fields fit together: they are in header
    unreadable  // looks like a header, but a field or the sum is misread
};

// Reads a line (length bytes, a final LF ignored) as a page header. A line
// is taken for one when its first word is the mark, or the mark with one
// character misread, and the next two words are numbers; words are parted
// by white space (space, tab, LF, VT, FF, CR), so a form feed before a
// header is passed over. What follows the sum (the file name as printed) is
// passed over too.
// The number of letter groups after the byte count tells the two forms
// apart: four for a header without a page check, eight with one.
// Gives header, and fills in header, only when the sum is right and the
// fields make sense together (listing_limits.h): a byte count of at most
// LISTING_BYTES_MAX, whose listing's last line is FIRST_LINE_NUMBER - 1 +
// ceil(byte_count / LINE_BYTES); a page from 1 to the page count; a first
// line from FIRST_LINE_NUMBER to the last line, and a last line up to the
// listing's, equal to it on the last page. An empty file is printed as page
// 1 of 1 without lines, from FIRST_LINE_NUMBER to FIRST_LINE_NUMBER - 1.
// Any other header is unreadable, whatever its sum: a right sum is easy to
// write, and velkfix takes the listing's length from the byte count.
header_reading read_page_header(const char *line, std::size_t length, page_header &header);

// Reads an unreadable header line (see read_page_header) as one that a
// typist or an OCR engine got wrong by a single slip: one character wrong,
// two neighbours swapped, a character left out or doubled, a space lost
// between two fields or put in. Every such edit of the header's words is
// tried (each character replaced by each of the 27 a header is written in,
// each of those put in before it or after the last, each character left
// out, each pair of neighbours swapped: about 55 edits a character, 5000 for
// a header of 90), and the line is mended when exactly one header comes out
// that read_page_header takes and, where known (a header of the same
// listing read before) is given, that carries its check and byte count.
// The five-digit sum is what bears this. On random headers of listings of
// 800 bytes to 16 MB typed with one slip, 98.8% of those unreadable were
// mended and none wrongly (the slip made the rest no header, or a second
// edit also gave a right sum); typed with two slips, which no single edit
// mends, one in 2000 was mended wrongly alone, three times in four in the
// check or byte count, and one in 9500 against known, then only in its
// page's own fields. Gives header, and fills in header, only when mended;
// not_header for a line that read_page_header takes for none, else
// unreadable.
header_reading mend_page_header(const char *line, std::size_t length, const page_header *known, page_header &header);

// Whether a header line that reads even with one slip mended is that of
// header, whose fields are all known from the listing's other headers and
// whose page check is one its page's lines give: one of the line's page,
// first line or last line is header's, and its letters are within
// HEADER_LETTER_SLIPS_MAX slips of header's two checks. Some 2^21 of the
// 2^64 page checks lie that near the letters read, so a page check that
// its lines do not give is all but never taken.
bool header_read_as(const char *line, std::size_t length, const page_header &header);

// The slips in a header's letters that header_read_as passes over.
inline constexpr std::size_t HEADER_LETTER_SLIPS_MAX = 3;

// The header line on every printed page of a listing: what velkfix needs to
// know of the whole listing, in characters that OCR is asked to read anyway
// (code letters, digits and spaces), with a sum of its own.
#pragma once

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

// The longest header text that format_page_header writes.
inline constexpr std::size_t PAGE_HEADER_MAX = 96;

// Writes the header's fields as one line without a line end: the mark, the
// page number and count, the first and last line of the page, the byte
// count, the check in four groups and a five-digit sum of all that, joined
// by single spaces. Returns its length.
std::size_t format_page_header(const page_header &header, char *text);

enum class header_reading {
    not_header, // some other line
    header,     // its sum is right and its fields fit together: they are in header
    unreadable  // looks like a header, but a field or the sum is misread
};

// Reads a line (length bytes, a final LF ignored) as a page header. A line
// is taken for one when its first word is the mark, or the mark with one
// character misread, and the next two words are numbers; what follows the
// sum (the file name as printed) is passed over.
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

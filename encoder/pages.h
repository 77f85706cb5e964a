// The pages of a listing, as bin2velk --pdf draws them and --text-pages
// writes them: their layout, their header lines, and the input they are
// made from.
#pragma once

#include "page_header.h"
#include "page_parity.h"

#include <cstddef>
#include <cstdint>

// 60 lines a column (720 bytes) at a pitch that OCR reads line by line.
inline constexpr std::uint32_t LINES_PER_PAGE = 60;
static_assert(LINES_PER_PAGE <= PARITY_PAGE_LINES, "the parity lines cover a whole column");

// A page of the PDF holds one column of LINES_PER_PAGE lines, or two side
// by side for a denser scan; each column has parity lines of its own.
inline constexpr std::uint32_t PAGE_COLUMNS_MAX = 2;
static_assert(PAGE_COLUMNS_MAX <= PARITY_GROUPS_MAX, "every column has its parity lines");

// The parity lines of column (from 0) of page, whose count listing lines
// are lines (12 bytes each), into parity: PARITY_LINES of them, numbered
// after those of the columns before, or none for a column without lines or
// a build without the code (parity_available). Returns how many.
std::size_t page_parity_lines(std::uint32_t page, const unsigned char *lines, std::size_t count, parity_line *parity,
                              std::uint32_t column = 0);

// The pages of the listing of byte_count bytes (at most LISTING_BYTES_MAX):
// columns times LINES_PER_PAGE lines a page, and one page without lines for
// an empty file.
std::uint32_t listing_page_count(std::uint64_t byte_count, std::uint32_t columns = 1);

// The header of page (from 1 to listing_page_count) of that listing in
// columns, whose check is check and the page's own page_check: the fields
// as that page prints them.
page_header listing_page_header(std::uint64_t byte_count, std::uint64_t check, std::uint32_t page,
                                std::uint64_t page_check, std::uint32_t columns = 1);

// A header at least as long as that of any page of the listing of
// byte_count bytes in columns.
page_header longest_page_header(std::uint64_t byte_count, std::uint32_t columns = 1);

// The check of count bytes as a listing carries them: the CRC-64 of the
// bytes and of the zero bytes that fill their last line. Of the whole input
// it is the listing's check; of a page's bytes, the page's.
std::uint64_t lines_check(const unsigned char *bytes, std::size_t count);

// The longest header line of a page, the title included: a title is cut so
// that the header lines of its listing stay within this. A4 holds 74
// characters between the margins in OCR-B at 11.5 pt drawn at 0.85 of its
// width, the narrowest that OCR reads well: the header's fields take most
// of them.
inline constexpr std::size_t HEADER_LINE_MAX = 74;
static_assert(HEADER_LINE_MAX <= PAGE_HEADER_MAX, "a header line with its title fits a header's room");

// The title as every page of the listing of byte_count bytes shows it, into
// shown (HEADER_LINE_MAX + 1 characters, NUL-ended): printable ASCII,
// anything else as '?', cut so that the longest header line of the listing
// fits HEADER_LINE_MAX, the last three characters "..." when cut; nothing
// where not one character and those fit.
void shown_title_of(const char *title, std::uint64_t byte_count, char *shown);

// The title in width characters at most, into shown (width + 1
// characters, NUL-ended), as shown_title_of gives it for that room.
void fit_title(const char *title, std::size_t width, char *shown);

// Writes the header line of a page without its line end into line (room for
// PAGE_HEADER_MAX characters: a title is shown only within HEADER_LINE_MAX):
// the header's fields, then three spaces and shown_title unless it is empty,
// so that OCR keeps the two apart. Returns its length.
std::size_t format_header_line(const page_header &header, const char *shown_title, char *line);

struct pages_result {
    std::uint64_t byte_count = 0;
    std::uint64_t check = 0;
    bool too_large = false;         // more bytes held than HELD_INPUT_MAX
    bool too_large_listing = false; // more bytes read than LISTING_BYTES_MAX
    bool changed = false;           // the input read again was not the same
    bool no_memory = false;         // no room to hold the input
    int read_error = 0;             // the error number of a failed read, or 0
    int keep_error = 0;             // why the input could not be kept in a file to read again, or 0
    bool render_failed = false;
};

// The text pages of an input that cannot be read twice are laid out from
// memory, so such an input is bounded: about 23000 pages. The PDF keeps
// such an input in a file instead.
inline constexpr std::uint64_t HELD_INPUT_MAX = std::uint64_t{16} * 1024 * 1024;

// Reads descriptor to its end into memory of its own; returns it, to be
// given to std::free, with its length in result.byte_count. Null after a
// failed read, past HELD_INPUT_MAX bytes or without the memory, as result
// says.
unsigned char *hold_input(int descriptor, pages_result &result);

// Reads descriptor to its end for the listing's check: result.byte_count
// and result.check. Every byte read is also written to the descriptor
// keep, unless it is -1. Returns false after a failed read
// (result.read_error), a failed write to keep (result.keep_error) or past
// LISTING_BYTES_MAX bytes (result.too_large_listing).
bool read_listing_check(int descriptor, int keep, pages_result &result);

// What is done with each page of a listing read again: write_page is given
// context, the page's header (with its own check) and its count bytes, and
// returns false to end the pages there.
struct page_writer {
    bool (*write_page)(void *context, const page_header &header, const unsigned char *bytes, std::size_t count);
    void *context;
};

// Reads the bytes of read_listing_check again from place of descriptor and
// hands each page of their listing in columns to writer, in order, one page
// without lines for an empty input. A page is handed on once its block of pages
// has been read; a failed read (result.read_error) or bytes that are not
// the same (result.changed, found by the last block at latest) end the
// pages there.
void read_pages_again(int descriptor, std::uint64_t place, pages_result &result, page_writer writer,
                      std::uint32_t columns = 1);

// Reads descriptor and writes the listing as pages of text to standard
// output: for each page its header line (format_header_line, with title
// shown as shown_title_of gives it), a blank line, the page's listing
// lines as bin2velk prints them, and where page_parity_lines gives them a
// blank line and the parity lines, each line ended by LF, and a form feed
// at the start of every header line but the first. An ordinary file is read
// twice, once for the listing's check, and then page by page; any other
// input is held (hold_input). Writes nothing for an input too large or
// after a failed read of all of it; a failed read of a page, or a file read
// again that is not the same, ends the pages there.
pages_result write_text_pages(int descriptor, const char *title);

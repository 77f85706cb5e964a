// bin2velk --pdf: the listing as pages to print and to scan back.
#pragma once

#include "page_header.h"

#include <cstdint>

enum class paper_size { a4, letter };

// 60 lines a page (720 bytes) at a pitch that OCR reads line by line.
inline constexpr std::uint32_t LINES_PER_PAGE = 60;

// The pages of the listing of byte_count bytes (at most LISTING_BYTES_MAX):
// LINES_PER_PAGE lines a page, and one page without lines for an empty file.
std::uint32_t listing_page_count(std::uint64_t byte_count);

// The header of page (from 1 to listing_page_count) of that listing, whose
// check is check: the fields as that page prints them.
page_header listing_page_header(std::uint64_t byte_count, std::uint64_t check, std::uint32_t page);

struct pdf_result {
    std::uint64_t byte_count = 0;
    std::uint64_t check = 0;
    bool too_large = false; // more than PDF_BYTES_MAX bytes
    int read_error = 0;     // the error number of a failed read, or 0
    bool render_failed = false;
};

// Pages are laid out in memory, so their input is bounded: about 23000
// pages.
inline constexpr std::uint64_t PDF_BYTES_MAX = std::uint64_t{16} * 1024 * 1024;

// Null when pages can be written; otherwise why not, for a one-line report.
// The libraries the pages need are loaded here, on the first call.
const char *pdf_unavailable();

// Reads descriptor to its end and writes the listing as a PDF to standard
// output: LINES_PER_PAGE lines a page under a page header (page_header.h)
// that carries title, printed after its fields. Writes nothing after a
// failed read or for an input larger than PDF_BYTES_MAX. Only after
// pdf_unavailable has returned null.
pdf_result write_pdf_listing(int descriptor, const char *title, paper_size paper);

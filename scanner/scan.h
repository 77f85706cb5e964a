// velkscan: pages of a listing read from images and PDF files by the OCR
// engine, each page prepared first for the listing's known layout, and the
// text read repaired as velkfix repairs a typed listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Pix;
struct engine_doubt;

// The resolution a PDF's pages are drawn at, and the one taken for an image
// that does not give its own.
inline constexpr int PAGE_DPI = 300;

// All that the engine may read: a listing line and a page header's fields
// are written in code letters, digits and spaces (the file name behind a
// header's sum is passed over).
inline constexpr char ENGINE_WHITELIST[] = "RTYUIDFGHJKCVBNM0123456789 ";

// Whether the light on an 8-bit gray page varies across it, as on a phone
// photo or a copy with a shadow: the bright end of each tile's histogram,
// which is the paper, spreads over more than a clean scan's does.
bool light_is_uneven(Pix *gray);

// Makes a page image of any depth, scanned at dpi, ready for the engine:
// gray with the paper levelled to white under stains and shadows, turned
// upright by the skew of its lines (of a degree or more), and rid of lone specks
// smaller than any character at dpi, found on the page thresholded. Where
// the light is uneven the page is given thresholded (Sauvola), 1-bit; else
// gray. Returns a new image, or nullptr when leptonica could not make one.
Pix *prepare_page(Pix *page, int dpi);

// Whether the check may want the engine's alternatives for a line read
// (without its LF): a listing line that does not check. The check reads a
// good line, a page header and a parity line without them.
bool wants_doubts(std::string_view line);

// What a second reading of a line in doubt leaves of the first: first and
// again are the two readings' texts with their LF, again_doubts the
// alternatives the engine weighed in the second. Returns the second when it
// is one line that checks, its alternatives kept; else the first, with
// those alternatives that stand where the two readings are as long and read
// the same character. The alternatives kept go to doubts, as of line.
std::string_view settle_line_doubts(std::string_view first, std::string_view again,
                                    const std::vector<engine_doubt> &again_doubts, std::uint64_t line,
                                    std::vector<engine_doubt> &doubts);

// A part of a page image to read on its own, in pixels.
struct page_region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The most regions of a page: the header across it, and two columns.
inline constexpr std::size_t PAGE_REGIONS_MAX = 3;

// Finds the layout of a prepared page scanned at dpi: when the ink below
// the header's band parts into two columns at a gap a fifth of an inch
// wide, white but where a few stains cross it, the header band across the
// page, the left column and the right column into regions, in the order
// they are read, and returns 3. Returns 0 for a page in one column, or one
// whose layout is not found: it is read whole.
std::size_t find_page_regions(Pix *prepared, int dpi, page_region *regions);

// A file of pages: an image, or a PDF with its page count.
struct page_file {
    const char *name = nullptr;
    std::vector<char> bytes;
    bool pdf = false;
    int page_count = 1;
};

// Whether this build reads PDF files (poppler's C++ library was found).
bool pdf_pages_supported();

// Counts the pages of a PDF held in file.bytes into file.page_count.
// Returns false when poppler cannot open it.
bool count_pdf_pages(page_file &file);

// Draws page index (from 0) of a PDF at PAGE_DPI as an 8-bit gray image.
// Returns nullptr when poppler cannot draw it. Not to be called from two
// threads at once.
Pix *draw_pdf_page(const page_file &file, int index);

// The whole program: returns its exit code.
int run_velkscan(int argc, char **argv);

// bin2velk --pdf: the listing as pages to print and to scan back.
#pragma once

#include "pages.h"

enum class paper_size { a4, letter };

// Null when pages can be written; otherwise why not, for a one-line report.
// The libraries the pages need are loaded here, on the first call, and the
// face of the pages is found: pages are refused rather than drawn in a face
// that is not monospaced.
const char *pdf_unavailable();

// How well the face of the pages reads back: the face they are made for
// (OCR-B), one of the fallbacks chosen by measurement, or only the
// monospace face that fontconfig gives, which reads back worst.
enum class face_rank { preferred, fallback, last_resort };

// The face the pages are drawn in, once pdf_unavailable has returned null:
// its family and style, and its rank.
struct pdf_face_name {
    const char *name;
    face_rank rank;
};
pdf_face_name pdf_face();

// Reads descriptor and writes the listing as a PDF to standard output:
// columns (1 or 2) of LINES_PER_PAGE lines a page, each with its parity
// lines, under the page's header line (format_header_line) that carries
// title. An ordinary file is read twice, for the checks and
// then for the pages (read_listing_check, read_pages_again); any other
// input is first kept in a removed temporary file, in TMPDIR or /tmp,
// and read again from there, so that memory stays the same whatever the
// input's size. Writes nothing after a failed read of all of it or for an
// input past LISTING_BYTES_MAX; a failed read of a page, or a file read
// again that is not the same, ends the pages there. At a terminal, a run
// of more than a second shows a line of progress on standard error. Only
// after pdf_unavailable has returned null.
pages_result write_pdf_listing(int descriptor, const char *title, paper_size paper, std::uint32_t columns = 1);

// bin2velk --pdf: the listing as pages to print and to scan back.
#pragma once

#include "pages.h"

enum class paper_size { a4, letter };

// Null when pages can be written; otherwise why not, for a one-line report.
// The libraries the pages need are loaded here, on the first call.
const char *pdf_unavailable();

// Reads descriptor to its end (hold_input) and writes the listing as a PDF
// to standard output: LINES_PER_PAGE lines a page under its header line
// (format_header_line) that carries title. Writes nothing after a failed
// read or for an input larger than HELD_INPUT_MAX. Only after
// pdf_unavailable has returned null.
pages_result write_pdf_listing(int descriptor, const char *title, paper_size paper);

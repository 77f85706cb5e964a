#include "pdf.h"

#include "listing_limits.h"

#include <algorithm>

std::uint32_t listing_page_count(std::uint64_t byte_count)
{
    std::uint64_t line_count = (byte_count + LINE_BYTES - 1) / LINE_BYTES;
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>((line_count + LINES_PER_PAGE - 1) / LINES_PER_PAGE));
}

page_header listing_page_header(std::uint64_t byte_count, std::uint64_t check, std::uint32_t page)
{
    std::uint64_t line_count = (byte_count + LINE_BYTES - 1) / LINE_BYTES;
    std::uint64_t first = std::uint64_t{page - 1} * LINES_PER_PAGE;
    std::uint64_t lines_here = std::min<std::uint64_t>(LINES_PER_PAGE, line_count - first);
    page_header header;
    header.page = page;
    header.page_count = listing_page_count(byte_count);
    header.first_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + first);
    // An empty file's one page ends before it begins.
    header.last_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + first + lines_here - 1);
    header.byte_count = byte_count;
    header.check = check;
    return header;
}

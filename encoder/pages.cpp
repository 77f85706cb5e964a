/*
 * Splits a listing into pages and writes them as text, and gives the PDF drawing its page counts,
 * headers, titles and second reading of the input. A header carries the check of the whole
 * listing, so the whole input has to be read before the first page can go out. write_text_pages
 * reads an ordinary file twice, with read_listing_check and then read_pages_again, and holds other
 * input in memory through hold_input. Both ways end in write_text_page, once a page. The two
 * passes share page_block and pass the byte count and check on in pages_result.
 */
#include "pages.h"

#include "encoder.h"
#include "listing_limits.h"
#include "page_parity.h"
#include "platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t PAGE_BYTES = std::size_t{LINES_PER_PAGE} * LINE_BYTES;
constexpr std::size_t READ_SIZE = std::size_t{64} * 1024;
constexpr char TITLE_GAP[] = "   ";
constexpr std::size_t TITLE_GAP_LENGTH = sizeof TITLE_GAP - 1;
constexpr char CUT_MARK[] = "...";
constexpr std::size_t CUT_MARK_LENGTH = sizeof CUT_MARK - 1;

// A whole number of pages, read at a time when a file is read again.
constexpr std::size_t PAGES_PER_BLOCK = 64;
unsigned char page_block[PAGES_PER_BLOCK * PAGE_BYTES];
static_assert(PAGES_PER_BLOCK % PAGE_COLUMNS_MAX == 0, "a block holds whole pages in columns too");

// One page of text: a form feed, the header line, a blank line, the
// listing lines, and a blank line before the parity lines.
char page_text[1 + PAGE_HEADER_MAX + 2 + LINES_PER_PAGE * LISTING_LINE_MAX + 1 + PARITY_LINES * (PARITY_LINE_MAX + 1)];

// Reads descriptor until wanted bytes are in bytes or the input ends;
// returns how many came, or -1 after a failed read.
long read_fully(int descriptor, unsigned char *bytes, std::size_t wanted, int *error)
{
    std::size_t fill = 0;
    // A read may bring less than was asked for. Going on until the block is full keeps page starts
    // at multiples of the page size in it, and leaves the input's end as the sole reason for a
    // short count.
    while (fill < wanted) {
        long count = platform_read(descriptor, reinterpret_cast<char *>(bytes + fill), wanted - fill, error);
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        fill += static_cast<std::size_t>(count);
    }
    return static_cast<long>(fill);
}

// The text of a page, its header given, from count bytes, the page's
// share of the listing, to standard output; context is the title as shown.
bool write_text_page(void *context, const page_header &header, const unsigned char *bytes, std::size_t count)
{
    char *to = page_text;
    if (header.page > 1)
        *to++ = '\f';
    to += format_header_line(header, static_cast<const char *>(context), to);
    *to++ = '\n';
    *to++ = '\n';
    line_number_text number = line_number_text_of(header.first_line);
    // The zeros past count are the padding of the last line: 25 bytes give (25 + 11) / 12 = 3
    // lines, the third with one byte of input and eleven zeros.
    unsigned char lines[PAGE_BYTES] = {};
    std::memcpy(lines, bytes, count);
    std::size_t line_count = (count + LINE_BYTES - 1) / LINE_BYTES;
    for (std::size_t line = 0; line < line_count; ++line)
        to = format_line(lines + line * LINE_BYTES, number, to);
    parity_line parity[PARITY_LINES];
    std::size_t parity_count = page_parity_lines(header.page, lines, line_count, parity);
    if (parity_count > 0)
        *to++ = '\n';
    for (std::size_t index = 0; index < parity_count; ++index) {
        to += format_parity_line(parity[index], to);
        *to++ = '\n';
    }
    write_output(page_text, static_cast<std::size_t>(to - page_text));
    return output_error() == 0;
}

// The pages of bytes held in memory.
void write_held_pages(const unsigned char *bytes, const char *title, pages_result &result)
{
    std::uint64_t byte_count = result.byte_count;
    result.check = lines_check(bytes, byte_count);
    char shown_title[HEADER_LINE_MAX + 1];
    shown_title_of(title, byte_count, shown_title);
    std::uint32_t page_count = listing_page_count(byte_count);
    for (std::uint32_t page = 1; page <= page_count; ++page) {
        std::size_t offset = std::size_t{page - 1} * PAGE_BYTES;
        std::size_t count = std::min<std::size_t>(PAGE_BYTES, byte_count - offset);
        page_header header = listing_page_header(byte_count, result.check, page, lines_check(bytes + offset, count));
        if (!write_text_page(shown_title, header, bytes + offset, count))
            return;
    }
}

} // namespace

std::size_t page_parity_lines(std::uint32_t page, const unsigned char *lines, std::size_t count, parity_line *parity,
                              std::uint32_t column)
{
    unsigned char bytes[PARITY_LINES][LINE_BYTES];
    if (count == 0 || !page_parity(lines, count, bytes))
        return 0;
    for (std::size_t index = 0; index < PARITY_LINES; ++index) {
        parity[index].page = page;
        // Indexes start at 1 and run on across the columns: column 1 begins at PARITY_LINES + 1,
        // so no two parity lines of a page share one.
        parity[index].index = static_cast<std::uint32_t>(column * PARITY_LINES + index + 1);
        std::memcpy(parity[index].bytes, bytes[index], LINE_BYTES);
    }
    return PARITY_LINES;
}

std::uint32_t listing_page_count(std::uint64_t byte_count, std::uint32_t columns)
{
    std::uint64_t line_count = (byte_count + LINE_BYTES - 1) / LINE_BYTES;
    std::uint64_t page_lines = std::uint64_t{LINES_PER_PAGE} * columns;
    // Both divisions round up: 1500 bytes are 125 lines, so 3 pages in one column and 2 in two.
    // The floor of 1 gives an empty file its page.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>((line_count + page_lines - 1) / page_lines));
}

page_header listing_page_header(std::uint64_t byte_count, std::uint64_t check, std::uint32_t page,
                                std::uint64_t page_check, std::uint32_t columns)
{
    std::uint64_t line_count = (byte_count + LINE_BYTES - 1) / LINE_BYTES;
    std::uint64_t page_lines = std::uint64_t{LINES_PER_PAGE} * columns;
    std::uint64_t first = std::uint64_t{page - 1} * page_lines;
    // Only the last page can have fewer lines: for page 3 of 125 lines first is 120 and 5 are
    // left. A page past listing_page_count could make this subtraction wrap.
    std::uint64_t lines_here = std::min<std::uint64_t>(page_lines, line_count - first);
    page_header header;
    header.page = page;
    header.page_count = listing_page_count(byte_count, columns);
    header.first_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + first);
    // An empty file's one page ends before it begins.
    header.last_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + first + lines_here - 1);
    header.byte_count = byte_count;
    header.check = check;
    header.has_page_check = true;
    header.page_check = page_check;
    return header;
}

page_header longest_page_header(std::uint64_t byte_count, std::uint32_t columns)
{
    // The last page's number, and line numbers one past the listing's.
    page_header longest = listing_page_header(byte_count, 0, listing_page_count(byte_count, columns), 0, columns);
    // A higher line number never has fewer digits, so one past the last is at least as long as
    // that of any page.
    longest.first_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + (byte_count + LINE_BYTES - 1) / LINE_BYTES);
    longest.last_line = longest.first_line;
    return longest;
}

std::uint64_t lines_check(const unsigned char *bytes, std::size_t count)
{
    const unsigned char zeros[LINE_BYTES] = {};
    std::uint64_t crc_register = crc64_update(CRC64_START, bytes, count);
    // The outer remainder drops the padding where the last line is full: 25 bytes take 11 zeros,
    // 24 take 0 rather than 12. The complement is the CRC's last step; read_pages_again takes it
    // off again to go on from the register.
    return ~crc64_update(crc_register, zeros, (LINE_BYTES - count % LINE_BYTES) % LINE_BYTES);
}

void shown_title_of(const char *title, std::uint64_t byte_count, char *shown)
{
    char fields[PAGE_HEADER_MAX];
    // The fields are formatted for their length alone. The longest header is measured, so one cut
    // suits every page and the title stays the same throughout.
    std::size_t used = format_page_header(longest_page_header(byte_count), fields) + TITLE_GAP_LENGTH;
    fit_title(title, HEADER_LINE_MAX > used ? HEADER_LINE_MAX - used : 0, shown);
}

void fit_title(const char *title, std::size_t width, char *shown)
{
    std::size_t length = std::strlen(title);
    bool cut = length > width;
    // A cut title gives up three characters to the mark: at width 10 a title of 12 keeps 7 and the
    // mark makes 10. At width 3 or less a cut title keeps nothing, and then the mark is left out
    // too.
    std::size_t kept = !cut ? length : width > CUT_MARK_LENGTH ? width - CUT_MARK_LENGTH : 0;
    for (std::size_t place = 0; place < kept; ++place) {
        auto byte = static_cast<unsigned char>(title[place]);
        // This goes byte by byte, so a character of two bytes in UTF-8 shows as two question
        // marks. Control characters such as a line feed cannot break the header line.
        shown[place] = byte >= 0x20 && byte < 0x7F ? title[place] : '?';
    }
    if (cut && kept > 0) {
        std::memcpy(shown + kept, CUT_MARK, CUT_MARK_LENGTH);
        kept += CUT_MARK_LENGTH;
    }
    shown[kept] = '\0';
}

std::size_t format_header_line(const page_header &header, const char *shown_title, char *line)
{
    std::size_t length = format_page_header(header, line);
    std::size_t title_length = std::strlen(shown_title);
    if (title_length == 0)
        return length;
    std::memcpy(line + length, TITLE_GAP, TITLE_GAP_LENGTH);
    std::copy(shown_title, shown_title + title_length, line + length + TITLE_GAP_LENGTH);
    return length + TITLE_GAP_LENGTH + title_length;
}

unsigned char *hold_input(int descriptor, pages_result &result)
{
    // Only the pages of the buffer that the input fills are ever touched.
    auto *bytes = static_cast<unsigned char *>(std::malloc(HELD_INPUT_MAX + READ_SIZE));
    if (bytes == nullptr) {
        result.no_memory = true;
        return nullptr;
    }
    std::size_t fill = 0;
    for (;;) {
        // fill is at most HELD_INPUT_MAX here, so the READ_SIZE bytes allocated beyond it leave
        // room for a whole read.
        long count = platform_read(descriptor, reinterpret_cast<char *>(bytes + fill), READ_SIZE, &result.read_error);
        if (count < 0)
            break;
        if (count == 0) {
            result.byte_count = fill;
            return bytes;
        }
        fill += static_cast<std::size_t>(count);
        // Input of exactly HELD_INPUT_MAX bytes passes; its end shows in the next read.
        if (fill > HELD_INPUT_MAX) {
            result.too_large = true;
            break;
        }
    }
    std::free(bytes);
    return nullptr;
}

bool read_listing_check(int descriptor, int keep, pages_result &result)
{
    std::uint64_t crc_register = CRC64_START;
    for (;;) {
        long count =
            platform_read(descriptor, reinterpret_cast<char *>(page_block), sizeof page_block, &result.read_error);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        auto length = static_cast<std::size_t>(count);
        crc_register = crc64_update(crc_register, page_block, length);
        result.byte_count += length;
        // Tested before the write, so keep never takes in the block that goes past the limit.
        if (result.byte_count > LISTING_BYTES_MAX) {
            result.too_large_listing = true;
            return false;
        }
        if (keep >= 0) {
            result.keep_error = platform_write(keep, reinterpret_cast<const char *>(page_block), length);
            if (result.keep_error != 0)
                return false;
        }
    }
    const unsigned char zeros[LINE_BYTES] = {};
    // Pads as lines_check does, but from the total count: reads may end inside a line, and only
    // the end of the input is padded.
    result.check = ~crc64_update(crc_register, zeros, (LINE_BYTES - result.byte_count % LINE_BYTES) % LINE_BYTES);
    return true;
}

void read_pages_again(int descriptor, std::uint64_t place, pages_result &result, page_writer writer,
                      std::uint32_t columns)
{
    std::uint64_t byte_count = result.byte_count;
    // The block holds a whole number of pages of either layout.
    std::size_t page_bytes = PAGE_BYTES * columns;
    result.read_error = platform_seek(descriptor, place);
    if (result.read_error != 0)
        return;
    if (byte_count == 0) {
        // The loop below would hand on no page for an empty input. With a count of 0 page_block
        // only lends its address.
        writer.write_page(writer.context, listing_page_header(0, result.check, 1, lines_check(page_block, 0), columns),
                          page_block, 0);
        return;
    }
    std::uint64_t left = byte_count;
    std::uint32_t page = 1;
    std::uint64_t crc_register = CRC64_START;
    while (left > 0) {
        auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof page_block));
        long count = read_fully(descriptor, page_block, wanted, &result.read_error);
        if (count < 0)
            return;
        if (static_cast<std::size_t>(count) < wanted) {
            result.changed = true;
            return;
        }
        left -= wanted;
        std::uint64_t page_checks[PAGES_PER_BLOCK];
        // The whole block is checked before a page of it is handed on, so a mismatch found at the
        // last block holds back that block's pages.
        for (std::size_t offset = 0, index = 0; offset < wanted; offset += page_bytes, ++index) {
            std::size_t share = std::min(page_bytes, wanted - offset);
            page_checks[index] = lines_check(page_block + offset, share);
            // The listing's register past the page, from the page's check:
            // the register is an affine map of the bytes.
            std::uint64_t lines_bytes = (share + LINE_BYTES - 1) / LINE_BYTES * LINE_BYTES;
            // Adds the page without going over its bytes again: the register so far, XORed with
            // the start value, is carried through as many zero bytes as the page's lines have, and
            // joined to the page's own register. For the first page that difference is 0, which
            // stays 0 and leaves the page's register as it is.
            crc_register = ~page_checks[index] ^ crc64_zeros(crc_register ^ CRC64_START, lines_bytes);
        }
        // Known by the last block: pages before it are written from the
        // bytes read again.
        if (left == 0 && ~crc_register != result.check) {
            result.changed = true;
            return;
        }
        for (std::size_t offset = 0, index = 0; offset < wanted; offset += page_bytes, ++index, ++page) {
            page_header header = listing_page_header(byte_count, result.check, page, page_checks[index], columns);
            if (!writer.write_page(writer.context, header, page_block + offset, std::min(page_bytes, wanted - offset)))
                return;
        }
    }
}

pages_result write_text_pages(int descriptor, const char *title)
{
    pages_result result;
    // place is taken before the first pass, so that the second can go back to where the input
    // began, which need not be the start of the file.
    if (std::uint64_t place = 0; platform_file_place(descriptor, &place)) {
        if (!read_listing_check(descriptor, -1, result))
            return result;
        char shown_title[HEADER_LINE_MAX + 1];
        shown_title_of(title, result.byte_count, shown_title);
        read_pages_again(descriptor, place, result, {write_text_page, shown_title});
        return result;
    }
    unsigned char *bytes = hold_input(descriptor, result);
    if (bytes != nullptr)
        write_held_pages(bytes, title, result);
    std::free(bytes);
    return result;
}

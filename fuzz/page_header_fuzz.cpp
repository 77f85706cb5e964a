// read_page_header on any line, held against a plain statement of the rules
// a header's fields keep. A line that reads as a header has fields the rules
// accept, and the header written from them reads back the same; a line that
// does not leaves the fields alone. Headers built from the bytes, with a
// page check or in the form printed before it, read back as the rules say:
// one built to keep them exactly as built, and the same with one field moved
// a little, or with every field as the bytes give it, only when it still
// keeps them. mend_page_header gives only headers that keep the rules and
// carry the check and byte count of the header it was given; a built header
// typed with one slip is mended to itself or not at all, with the listing
// known or alone.
//
// Input: the line; its bytes, eight at a time, also give the built headers'
// fields and the slip.
#include "listing_limits.h"
#include "page_header.h"
#include "reference.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// Lines of LINE_BYTES bytes, the last one filled up; an empty file has no
// line and one page without any. The listing must end by LAST_LINE_NUMBER,
// a page lie within it, and the last page end with it.
bool reference_sensible(const page_header &header)
{
    std::uint64_t lines = header.byte_count / LINE_BYTES + (header.byte_count % LINE_BYTES != 0 ? 1 : 0);
    std::uint64_t listing_last = FIRST_LINE_NUMBER - 1 + lines;
    if (listing_last > LAST_LINE_NUMBER || header.page < 1 || header.page > header.page_count)
        return false;
    if (lines == 0)
        return header.page_count == 1 && header.first_line == FIRST_LINE_NUMBER &&
               header.last_line == FIRST_LINE_NUMBER - 1;
    bool within = FIRST_LINE_NUMBER <= header.first_line && header.first_line <= header.last_line &&
                  header.last_line <= listing_last;
    return within && (header.page != header.page_count || header.last_line == listing_last);
}

bool same_fields(const page_header &one, const page_header &other)
{
    return one.page == other.page && one.page_count == other.page_count && one.first_line == other.first_line &&
           one.last_line == other.last_line && one.byte_count == other.byte_count && one.check == other.check &&
           one.has_page_check == other.has_page_check && one.page_check == other.page_check;
}

// Reads text from a heap block of exactly its length, so that a read past
// its end is caught. A reading other than header must leave the fields.
header_reading read_exactly(const char *text, std::size_t length, page_header &header)
{
    auto line = std::make_unique<char[]>(length);
    if (length > 0)
        std::memcpy(line.get(), text, length);
    page_header before = header;
    header_reading reading = read_page_header(line.get(), length, header);
    if (reading != header_reading::header)
        require(same_fields(header, before), "a line that is no header leaves the fields");
    return reading;
}

// mend_page_header on text from a heap block of exactly its length: what it
// gives keeps the rules and the listing of known, else the fields stay.
header_reading mend_exactly(const std::string &text, const page_header *known, page_header &header)
{
    auto line = std::make_unique<char[]>(text.size());
    std::memcpy(line.get(), text.data(), text.size());
    page_header before = header;
    header_reading reading = mend_page_header(line.get(), text.size(), known, header);
    if (reading == header_reading::header) {
        require(reference_sensible(header), "a mended header keeps the rules");
        require(known == nullptr || (header.check == known->check && header.byte_count == known->byte_count),
                "a mended header is of the listing known");
    } else {
        require(same_fields(header, before), "a line not mended leaves the fields");
    }
    return reading;
}

// The header's text reads back as a header exactly when the rules accept
// its fields, and then as those fields.
void require_reads_as_the_rules_say(const page_header &header)
{
    auto text = std::make_unique<char[]>(PAGE_HEADER_MAX);
    std::size_t length = format_page_header(header, text.get());
    require(length <= PAGE_HEADER_MAX, "a header fits in PAGE_HEADER_MAX");
    page_header read;
    header_reading reading = read_exactly(text.get(), length, read);
    if (reference_sensible(header)) {
        require(reading == header_reading::header, "a header that keeps the rules reads as one");
        require(same_fields(read, header), "a header reads back as written");
    } else {
        require(reading == header_reading::unreadable, "a header that breaks the rules is unreadable");
    }
}

// The input's bytes as numbers, eight at a time; zeros past its end.
struct number_source {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t place = 0;
};

std::uint64_t next_number(number_source &source)
{
    std::uint64_t number = 0;
    for (int byte = 0; byte < 8; ++byte, ++source.place)
        if (source.place < source.size)
            number |= std::uint64_t{source.data[source.place]} << (8 * byte);
    return number;
}

// A header that keeps the rules: small files, files near the largest, and
// any size between.
page_header sensible_header(number_source &source)
{
    std::uint64_t choice = next_number(source);
    std::uint64_t size = next_number(source);
    page_header header;
    if (choice % 3 == 0)
        header.byte_count = size % 4096;
    else if (choice % 3 == 1)
        header.byte_count = LISTING_BYTES_MAX - size % 4096;
    else
        header.byte_count = size % (LISTING_BYTES_MAX + 1);
    header.check = next_number(source);
    header.page_check = next_number(source);
    header.has_page_check = header.page_check % 4 != 0;
    if (!header.has_page_check)
        header.page_check = 0;
    std::uint64_t lines = (header.byte_count + LINE_BYTES - 1) / LINE_BYTES;
    if (lines == 0) {
        header.page = 1;
        header.page_count = 1;
        header.first_line = FIRST_LINE_NUMBER;
        header.last_line = FIRST_LINE_NUMBER - 1;
        return header;
    }
    std::uint64_t listing_last = FIRST_LINE_NUMBER - 1 + lines;
    header.page_count = static_cast<std::uint32_t>(1 + next_number(source) % UINT32_MAX);
    header.page = static_cast<std::uint32_t>(1 + next_number(source) % header.page_count);
    header.first_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + next_number(source) % lines);
    std::uint64_t span = listing_last - header.first_line + 1;
    header.last_line = header.page == header.page_count
                           ? static_cast<std::uint32_t>(listing_last)
                           : static_cast<std::uint32_t>(header.first_line + next_number(source) % span);
    return header;
}

// The header with one field moved by -2 to 2, as a field misread or written
// wrong by one would be.
page_header moved_header(page_header header, number_source &source)
{
    std::uint64_t choice = next_number(source);
    std::int64_t step = static_cast<std::int64_t>(choice / 7 % 5) - 2;
    auto moved = [step](std::uint32_t field) { return static_cast<std::uint32_t>(field + step); };
    switch (choice % 7) {
    case 0:
        header.page = moved(header.page);
        break;
    case 1:
        header.page_count = moved(header.page_count);
        break;
    case 2:
        header.first_line = moved(header.first_line);
        break;
    case 3:
        header.last_line = moved(header.last_line);
        break;
    case 4:
        header.byte_count += static_cast<std::uint64_t>(step);
        break;
    case 5:
        if (header.has_page_check)
            header.page_check += static_cast<std::uint64_t>(step);
        break;
    default:
        header.check += static_cast<std::uint64_t>(step);
        break;
    }
    return header;
}

page_header raw_header(number_source &source)
{
    page_header header;
    header.page = static_cast<std::uint32_t>(next_number(source));
    header.page_count = static_cast<std::uint32_t>(next_number(source));
    header.first_line = static_cast<std::uint32_t>(next_number(source));
    header.last_line = static_cast<std::uint32_t>(next_number(source));
    header.byte_count = next_number(source);
    header.check = next_number(source);
    header.page_check = next_number(source);
    header.has_page_check = header.page_check % 2 != 0;
    if (!header.has_page_check)
        header.page_check = 0;
    return header;
}

constexpr char HEADER_CHARACTERS[] = "RTYUIDFGHJKCVBNM0123456789 ";

// The header's text with one slip of a typist or an OCR engine, after the
// mark: a character replaced, two neighbours swapped, one left out, one
// doubled, or a space put in.
std::string slipped_text(const page_header &header, number_source &source)
{
    char text[PAGE_HEADER_MAX];
    std::string typed(text, format_page_header(header, text));
    std::uint64_t choice = next_number(source);
    std::size_t place = 5 + choice / 8 % (typed.size() - 5);
    char character = HEADER_CHARACTERS[choice / 1024 % (sizeof HEADER_CHARACTERS - 1)];
    switch (choice % 5) {
    case 0:
        typed[place] = character;
        break;
    case 1:
        if (place + 1 < typed.size())
            std::swap(typed[place], typed[place + 1]);
        break;
    case 2:
        typed.erase(place, 1);
        break;
    case 3:
        typed.insert(place, 1, typed[place]);
        break;
    default:
        typed.insert(place, 1, ' ');
        break;
    }
    return typed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    page_header read;
    if (read_exactly(reinterpret_cast<const char *>(data), size, read) == header_reading::header) {
        require(reference_sensible(read), "a header read keeps the rules");
        require_reads_as_the_rules_say(read);
    }

    number_source source{data, size};
    page_header sensible = sensible_header(source);
    require(reference_sensible(sensible), "the built header keeps the rules");
    require_reads_as_the_rules_say(sensible);
    require_reads_as_the_rules_say(moved_header(sensible, source));
    require_reads_as_the_rules_say(raw_header(source));

    // The line mended against the listing of the built header.
    std::string line(reinterpret_cast<const char *>(data), size);
    if (read_page_header(line.data(), line.size(), read) == header_reading::unreadable)
        mend_exactly(line, &sensible, read);
    std::string slipped = slipped_text(sensible, source);
    page_header typed;
    if (read_page_header(slipped.data(), slipped.size(), typed) != header_reading::header) {
        const page_header *knowns[] = {&sensible, nullptr};
        for (const page_header *known : knowns) {
            page_header mended;
            if (mend_exactly(slipped, known, mended) == header_reading::header)
                require(same_fields(mended, sensible), "a header with one slip is mended to itself");
        }
    }
    return 0;
}

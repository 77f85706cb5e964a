#include "encoder.h"

#include "frame.h"
#include "pdf.h"
#include "vector_support.h"

#ifdef VELK_VECTOR_SSSE3
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr char TOOL[] = "bin2velk";
constexpr char USAGE[] = "usage: bin2velk [--check] [--pdf[=a4|letter] [--columns 1|2] | --text-pages] [FILE]";
constexpr char HELP[] =
    "Writes the bytes of FILE, or of standard input when FILE is absent or -,\n"
    "as a numbered listing to standard output: 12 bytes to a line, from line 1000.\n"
    "  --check    also give the byte count, line range and check on standard error\n"
    "  --pdf[=a4|letter]\n"
    "             write the listing as pages to print and scan, a PDF (A4 unless\n"
    "             letter is given), with the check in every page header\n"
    "  --columns 1|2\n"
    "             with --pdf: one column of 60 lines a page (the default), or two\n"
    "             side by side, 120 lines a page, each column with its parity lines\n"
    "  --text-pages\n"
    "             write the same pages as text: each page's header line, a blank\n"
    "             line and its 60 lines, a form feed before every page but the first\n" STANDARD_OPTION_LINES;
constexpr int EXIT_TOO_LARGE = 2;

// A whole number of lines, so that only the bytes of one unfinished line are
// ever carried from one read to the next.
constexpr std::size_t INPUT_BLOCK_SIZE = LINE_BYTES * 16 * 1024;
constexpr std::size_t LINES_PER_WRITE = 4096;

unsigned char input_block[INPUT_BLOCK_SIZE];
char output_chunk[LINES_PER_WRITE * LISTING_LINE_MAX];

// Appends the listing lines of line_count * LINE_BYTES bytes, numbered from
// line_number on, to standard output in large writes.
void write_lines(const unsigned char *bytes, std::uint64_t line_count, std::uint32_t line_number)
{
    line_number_text number = line_number_text_of(line_number);
    while (line_count > 0) {
        std::size_t chunk_lines = static_cast<std::size_t>(std::min<std::uint64_t>(line_count, LINES_PER_WRITE));
        char *to = output_chunk;
        for (std::size_t line = 0; line < chunk_lines; ++line) {
            to = format_line(bytes, number, to);
            bytes += LINE_BYTES;
        }
        write_output(output_chunk, static_cast<std::size_t>(to - output_chunk));
        line_count -= chunk_lines;
    }
}

// The five joining spaces of the group text, at positions 5, 10, 15, 20, 25.
constexpr std::uint32_t SEPARATOR_WEIGHTS = ' ' * (5 + 10 + 15 + 20 + 25);

// What each byte adds to the line checksum at each of the twelve places of a
// line: its two letters times their positions in the group text, so that the
// checksum is one lookup per byte.
constexpr std::array<std::array<std::uint32_t, 256>, LINE_BYTES> PLACE_WEIGHTS = [] {
    std::array<std::array<std::uint32_t, 256>, LINE_BYTES> weights{};
    for (std::size_t place = 0; place < LINE_BYTES; ++place) {
        auto first_position = static_cast<std::uint32_t>(place / 2 * (GROUP_LENGTH + 1) + place % 2 * 2 + 1);
        for (std::size_t byte = 0; byte < 256; ++byte)
            weights[place][byte] = first_position * static_cast<unsigned char>(LETTER_PAIRS[byte][0]) +
                                   (first_position + 1) * static_cast<unsigned char>(LETTER_PAIRS[byte][1]);
    }
    return weights;
}();

constexpr std::uint32_t LAST_DIGITS_MODULUS = 100000;

// The two digits of every number below 100.
constexpr std::array<std::array<char, 2>, 100> DIGIT_PAIRS = [] {
    std::array<std::array<char, 2>, 100> pairs{};
    for (std::size_t number = 0; number < 100; ++number)
        pairs[number] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
    return pairs;
}();

// Writes the five digits of value (below 100000), leading zeros included.
char *put_five_digits(std::uint32_t value, char *to)
{
    std::uint32_t top = value / 10000;
    std::uint32_t rest = value - top * 10000;
    std::uint32_t middle = rest / 100;
    to[0] = static_cast<char>('0' + top);
    std::memcpy(to + 1, DIGIT_PAIRS[middle].data(), 2);
    std::memcpy(to + 3, DIGIT_PAIRS[rest - middle * 100].data(), 2);
    return to + 5;
}

// Writes the number that lies above (less than 100000) above the line
// number: the kept leading text and five digits, or plain digits while the
// line number has no leading text.
char *put_near_number(const line_number_text &number, std::uint32_t above, char *to)
{
    if (number.leading_length[0] == 0)
        return std::to_chars(to, to + 10, number.value + above).ptr;
    std::uint32_t last_digits = number.last_digits + above;
    std::size_t carry = last_digits >= LAST_DIGITS_MODULUS ? 1 : 0;
    std::memcpy(to, number.leading[carry], sizeof number.leading[carry]);
    return put_five_digits(last_digits - static_cast<std::uint32_t>(carry) * LAST_DIGITS_MODULUS,
                           to + number.leading_length[carry]);
}

// What the groups take in a line: each with a space in front of it, and one
// space behind them all.
constexpr std::size_t GROUPS_WRITTEN = GROUP_COUNT * (GROUP_LENGTH + 1) + 1;

// Writes the groups of the LINE_BYTES bytes as they stand in a line
// (GROUPS_WRITTEN characters at to, up to 32 written); returns what they add
// to the checksum.
std::uint32_t put_groups_plain(const unsigned char *bytes, char *to)
{
    std::uint32_t checksum_above_number = SEPARATOR_WEIGHTS;
    for (std::size_t place = 0; place < LINE_BYTES; ++place)
        checksum_above_number += PLACE_WEIGHTS[place][bytes[place]];
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        to[0] = ' ';
        std::memcpy(to + 1, LETTER_PAIRS[bytes[0]].data(), 2);
        std::memcpy(to + 3, LETTER_PAIRS[bytes[1]].data(), 2);
        to += GROUP_LENGTH + 1;
        bytes += GROUP_LENGTH / 2;
    }
    *to = ' ';
    return checksum_above_number;
}

#ifdef VELK_VECTOR_SSSE3

// Shuffles that lay the 24 letters out as the groups stand in a line: the
// first 16 characters from the first 16 letters, the next 16 from those and
// the last 8; -128 leaves a 0 where a space goes. With the weights of the
// characters, their positions in the group text.
struct group_layout {
    alignas(16) std::int8_t front_from_first[16];
    alignas(16) std::int8_t back_from_first[16];
    alignas(16) std::int8_t back_from_last[16];
    alignas(16) std::int8_t front_weights[16];
    alignas(16) std::int8_t back_weights[16];
};

constexpr group_layout GROUP_LAYOUT = [] {
    group_layout layout{};
    for (std::size_t place = 0; place < 32; ++place) {
        // Character place of the line's groups: a space at 0, 5, ..., 30.
        std::int8_t letter =
            place % 5 == 0 || place > 30 ? std::int8_t{-1} : static_cast<std::int8_t>(place / 5 * 4 + place % 5 - 1);
        std::int8_t from_first = letter >= 0 && letter < 16 ? letter : std::int8_t{-128};
        std::int8_t from_last = letter >= 16 ? static_cast<std::int8_t>(letter - 16) : std::int8_t{-128};
        auto weight = static_cast<std::int8_t>(place < GROUPS_WRITTEN - 1 ? place : 0);
        if (place < 16) {
            layout.front_from_first[place] = from_first;
            layout.front_weights[place] = weight;
        } else {
            layout.back_from_first[place - 16] = from_first;
            layout.back_from_last[place - 16] = from_last;
            layout.back_weights[place - 16] = weight;
        }
    }
    return layout;
}();

VELK_SSSE3_FUNCTION __m128i load(const void *from)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(from));
}

// put_groups_plain by table shuffles: the letters of the nibbles, laid out
// with the spaces, and weighted by multiply-add.
VELK_SSSE3_FUNCTION std::uint32_t put_groups_vector(const unsigned char *bytes, char *to)
{
    std::uint32_t last_four = 0;
    std::memcpy(&last_four, bytes + 8, 4);
    __m128i data = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes)),
                                      _mm_cvtsi32_si128(static_cast<int>(last_four)));
    const __m128i nibble_mask = _mm_set1_epi8(0x0F);
    const __m128i alphabet = load(code_alphabet);
    __m128i high = _mm_shuffle_epi8(alphabet, _mm_and_si128(_mm_srli_epi16(data, 4), nibble_mask));
    __m128i low = _mm_shuffle_epi8(alphabet, _mm_and_si128(data, nibble_mask));
    __m128i first = _mm_unpacklo_epi8(high, low);
    __m128i last = _mm_unpackhi_epi8(high, low);
    const group_layout &layout = GROUP_LAYOUT;
    // A shuffle gives 0 where a space goes; the spaces fill those places.
    const __m128i spaces = _mm_set1_epi8(' ');
    __m128i front = _mm_shuffle_epi8(first, load(layout.front_from_first));
    front = _mm_or_si128(front, _mm_and_si128(spaces, _mm_cmpeq_epi8(front, _mm_setzero_si128())));
    __m128i back = _mm_or_si128(_mm_shuffle_epi8(first, load(layout.back_from_first)),
                                _mm_shuffle_epi8(last, load(layout.back_from_last)));
    back = _mm_or_si128(back, _mm_and_si128(spaces, _mm_cmpeq_epi8(back, _mm_setzero_si128())));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), front);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), back);
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sums = _mm_add_epi32(_mm_madd_epi16(_mm_maddubs_epi16(front, load(layout.front_weights)), ones),
                                 _mm_madd_epi16(_mm_maddubs_epi16(back, load(layout.back_weights)), ones));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
}

#else

std::uint32_t put_groups_vector(const unsigned char *bytes, char *to)
{
    return put_groups_plain(bytes, to);
}

#endif

const bool VECTOR_GROUPS_AVAILABLE = machine_has_ssse3();

void count_up(line_number_text &number)
{
    ++number.value;
    if (++number.last_digits == LAST_DIGITS_MODULUS)
        number = line_number_text_of(number.value);
}

struct decimal_text {
    char digits[24];
};

// The decimal digits of value, ended by a NUL.
decimal_text decimal(std::uint64_t value)
{
    decimal_text text{};
    std::to_chars(text.digits, text.digits + sizeof text.digits - 1, value);
    return text;
}

// The notes of a listing that ended without a failure: a listing cut off,
// or the padding of its last line. Returns the verdict.
int report_listing_end(const listing_result &result)
{
    if (result.too_large) {
        report_line({TOOL, ": input too large: one listing holds at most ", decimal(LISTING_BYTES_MAX).digits,
                     " bytes (lines ", decimal(FIRST_LINE_NUMBER).digits, " to ", decimal(LAST_LINE_NUMBER).digits,
                     ")"});
        return EXIT_TOO_LARGE;
    }
    if (result.padding > 0 && flush_output()) {
        report_line({TOOL, ": last line padded with ", decimal(result.padding).digits,
                     result.padding == 1 ? " zero byte (input is " : " zero bytes (input is ",
                     decimal(result.byte_count).digits, result.byte_count == 1 ? " byte)" : " bytes)"});
    }
    return 0;
}

} // namespace

line_number_text line_number_text_of(std::uint32_t value)
{
    line_number_text number;
    number.value = value;
    number.last_digits = value % LAST_DIGITS_MODULUS;
    std::uint32_t leading = value / LAST_DIGITS_MODULUS;
    if (leading == 0)
        return number;
    for (std::size_t next = 0; next < 2; ++next) {
        char *text = number.leading[next];
        number.leading_length[next] = static_cast<std::size_t>(
            std::to_chars(text, text + sizeof number.leading[next], leading + next).ptr - text);
    }
    return number;
}

namespace {

// The line around its groups, which put_groups writes.
template<std::uint32_t (*put_groups)(const unsigned char *, char *)>
char *format_line_with(const unsigned char *bytes, line_number_text &number, char *line)
{
    char *to = put_near_number(number, 0, line);
    std::uint32_t checksum_above_number = put_groups(bytes, to);
    to = put_near_number(number, checksum_above_number, to + GROUPS_WRITTEN);
    *to++ = '\n';
    count_up(number);
    return to;
}

} // namespace

char *format_line(const unsigned char *bytes, line_number_text &number, char *line)
{
    if (VECTOR_GROUPS_AVAILABLE)
        return format_line_with<put_groups_vector>(bytes, number, line);
    return format_line_with<put_groups_plain>(bytes, number, line);
}

char *format_line_plain(const unsigned char *bytes, line_number_text &number, char *line)
{
    return format_line_with<put_groups_plain>(bytes, number, line);
}

listing_result write_listing(int descriptor, std::uint32_t first_line_number, bool with_check)
{
    listing_result result;
    std::uint32_t line_number = first_line_number;
    std::uint64_t lines_left = std::uint64_t{LAST_LINE_NUMBER} + 1 - first_line_number;
    std::size_t fill = 0;
    for (;;) {
        long count = platform_read(descriptor, reinterpret_cast<char *>(input_block) + fill, INPUT_BLOCK_SIZE - fill,
                                   &result.read_error);
        if (count < 0)
            return result;
        if (count == 0)
            break;
        result.byte_count += static_cast<std::uint64_t>(count);
        fill += static_cast<std::size_t>(count);
        // Refused before the line number could pass the last one.
        if (fill > lines_left * LINE_BYTES) {
            write_lines(input_block, lines_left, line_number);
            result.too_large = true;
            return result;
        }
        std::size_t line_count = fill / LINE_BYTES;
        write_lines(input_block, line_count, line_number);
        if (with_check)
            result.check_register = crc64_update(result.check_register, input_block, line_count * LINE_BYTES);
        line_number += static_cast<std::uint32_t>(line_count);
        lines_left -= line_count;
        std::size_t rest = fill % LINE_BYTES;
        std::memmove(input_block, input_block + line_count * LINE_BYTES, rest);
        fill = rest;
        if (output_error() != 0)
            return result;
    }
    if (fill > 0) {
        result.padding = LINE_BYTES - fill;
        std::memset(input_block + fill, 0, result.padding);
        write_lines(input_block, 1, line_number);
        if (with_check)
            result.check_register = crc64_update(result.check_register, input_block, LINE_BYTES);
    }
    return result;
}

void report_check(std::uint64_t byte_count, std::uint64_t check)
{
    std::uint64_t line_count = (byte_count + LINE_BYTES - 1) / LINE_BYTES;
    char check_text[CHECK_TEXT_LENGTH + 1] = {};
    write_check_text(check, check_text);
    if (line_count == 0)
        report_line({TOOL, ": 0 bytes, no lines, check ", check_text});
    else
        report_line({TOOL, ": ", decimal(byte_count).digits, byte_count == 1 ? " byte, lines " : " bytes, lines ",
                     decimal(FIRST_LINE_NUMBER).digits, " to ", decimal(FIRST_LINE_NUMBER + line_count - 1).digits,
                     ", check ", check_text});
}

namespace {

// The name shown in the page headers: FILE without its folders.
const char *title_of(const char *name)
{
    if (name == nullptr)
        return "";
    const char *title = name;
    for (const char *character = name; *character != '\0'; ++character)
        if (*character == '/' || *character == '\\')
            title = character + 1;
    return title;
}

// The notes of pages written without a read failure: those of a listing
// of the same bytes. Returns the verdict, *failed set when the pages could
// not be made.
int report_pages_end(const pages_result &result, const input_file &input, bool *failed)
{
    if (result.too_large) {
        report_line({TOOL, ": input too large for pages: at most ", decimal(HELD_INPUT_MAX).digits, " bytes"});
        return EXIT_TOO_LARGE;
    }
    if (result.too_large_listing) {
        listing_result listing;
        listing.too_large = true;
        return report_listing_end(listing);
    }
    *failed = result.changed || result.no_memory || result.keep_error != 0 || result.render_failed;
    if (result.keep_error != 0)
        report_line({TOOL, ": cannot keep the input to read it again: ", platform_error_text(result.keep_error)});
    else if (result.changed && input.name != nullptr)
        report_line({TOOL, ": cannot read ", input.name, ": it changed while its pages were written"});
    else if (result.changed)
        report_line({TOOL, ": read error: the input changed while its pages were written"});
    else if (result.no_memory)
        report_line({TOOL, ": cannot hold the input for its pages: out of memory"});
    else if (result.render_failed && output_error() == 0)
        report_line({TOOL, ": cannot draw the pages"});
    if (*failed)
        return 0;
    if (result.byte_count > 0 && !parity_available())
        report_line({TOOL, ": built without libfec: the pages carry no parity lines"});
    listing_result listing;
    listing.byte_count = result.byte_count;
    listing.padding = (LINE_BYTES - result.byte_count % LINE_BYTES) % LINE_BYTES;
    return report_listing_end(listing);
}

// The paper of --pdf[=a4|letter]; false for any other value.
bool paper_of(const tool_option &pdf, paper_size *paper)
{
    *paper = paper_size::a4;
    if (pdf.value == nullptr || std::strcmp(pdf.value, "a4") == 0)
        return true;
    *paper = paper_size::letter;
    return std::strcmp(pdf.value, "letter") == 0;
}

// The columns of --columns 1|2 (1 when not given); false for any other value.
bool columns_of(const tool_option &columns_option, std::uint32_t *columns)
{
    *columns = 1;
    if (!columns_option.given || std::strcmp(columns_option.value, "1") == 0)
        return true;
    *columns = 2;
    return std::strcmp(columns_option.value, "2") == 0;
}

} // namespace

int run_bin2velk(int argc, char **argv)
{
    tool_option options[] = {{nullptr, "--check", false},
                             {nullptr, "--pdf", false, true},
                             {nullptr, "--text-pages", false},
                             {nullptr, "--columns", true}};
    const tool_option &check = options[0];
    const tool_option &pdf = options[1];
    const tool_option &text_pages = options[2];
    const tool_option &columns_option = options[3];
    command_line command;
    if (int status = 0; !take_command_line({TOOL, USAGE, HELP}, argc, argv, options, sizeof options / sizeof options[0],
                                           command, &status))
        return status;
    paper_size paper = paper_size::a4;
    if (pdf.given && !paper_of(pdf, &paper))
        return fail_usage(TOOL, USAGE, "unknown paper size", pdf.value);
    if (pdf.given && text_pages.given)
        return fail_usage(TOOL, USAGE, "option cannot go with --pdf", "--text-pages");
    std::uint32_t columns = 1;
    if (columns_option.given && !pdf.given)
        return fail_usage(TOOL, USAGE, "option needs --pdf", "--columns");
    if (!columns_of(columns_option, &columns))
        return fail_usage(TOOL, USAGE, "unknown column count", columns_option.value);
    if (const char *reason = pdf.given ? pdf_unavailable() : nullptr) {
        report_line({TOOL, ": --pdf: ", reason});
        return finish_run(TOOL, EXIT_USAGE, false);
    }
    if (pdf.given && pdf_face().rank == face_rank::last_resort)
        report_line({TOOL, ": the pages are in ", pdf_face().name,
                     ", which reads back worst: install fonts-ocr-b or fonts-liberation"});
    else if (pdf.given && pdf_face().rank == face_rank::fallback)
        report_line(
            {TOOL, ": the pages are in ", pdf_face().name, ": OCR-B is not installed (Debian package fonts-ocr-b)"});

    input_file input;
    if (!open_input(TOOL, command.operand, input))
        return finish_run(TOOL, 0, true);
    std::uint64_t byte_count = 0;
    std::uint64_t check_value = 0;
    bool failed = false;
    int verdict = 0;
    if (pdf.given || text_pages.given) {
        pages_result result = pdf.given ? write_pdf_listing(input.descriptor, title_of(input.name), paper, columns)
                                        : write_text_pages(input.descriptor, title_of(input.name));
        failed = end_files(TOOL, input, result.read_error, nullptr, true);
        verdict = failed ? 0 : report_pages_end(result, input, &failed);
        byte_count = result.byte_count;
        check_value = result.check;
    } else {
        listing_result result = write_listing(input.descriptor, FIRST_LINE_NUMBER, check.given);
        failed = end_files(TOOL, input, result.read_error, nullptr, true);
        verdict = failed ? 0 : report_listing_end(result);
        byte_count = result.byte_count;
        check_value = ~result.check_register;
    }
    if (check.given && !failed && verdict == 0 && flush_output())
        report_check(byte_count, check_value);
    return finish_run(TOOL, verdict, failed);
}

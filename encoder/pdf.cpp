#include "pdf.h"

#include "encoder.h"
#include "page_header.h"
#include "platform.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// 60 lines a page (720 bytes) at a pitch that OCR reads line by line.
constexpr std::uint32_t LINES_PER_PAGE = 60;
constexpr double LINE_PITCH = 12.0;
constexpr double LEFT_MARGIN = 36.0;
constexpr double A4_WIDTH = 595.276;
constexpr double A4_HEIGHT = 841.89;
constexpr double LETTER_WIDTH = 612.0;
constexpr double LETTER_HEIGHT = 792.0;
constexpr std::size_t READ_SIZE = std::size_t{64} * 1024;
// Room between the header's fields and the title, so that OCR keeps them
// apart.
constexpr char TITLE_GAP[] = "   ";

// The faces OCR reads best, first found first taken: none of them has a
// dotted or slashed zero.
struct face_choice {
    const char *family;
    const char *style;
    double size;
};
constexpr face_choice FACES[] = {
    {"OCR B", "Regular", 11.5},
    {"Nimbus Mono PS", "Bold", 11.0},
    {"Liberation Mono", "Bold", 11.0},
    {"FreeMono", "Bold", 11.0},
};

cairo_status_t write_pdf_bytes(void *, const unsigned char *data, unsigned int length)
{
    write_output(reinterpret_cast<const char *>(data), length);
    return output_error() == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The first installed face of FACES, or a bold monospace face of
// fontconfig's choice; sets *size.
cairo_font_face_t *listing_face(double *size)
{
    for (const face_choice &choice : FACES) {
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(choice.family));
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(choice.style));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        FcChar8 *family = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            strcasecmp(reinterpret_cast<const char *>(family), choice.family) == 0) {
            cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(match);
            FcPatternDestroy(match);
            *size = choice.size;
            return face;
        }
        if (match != nullptr)
            FcPatternDestroy(match);
    }
    *size = 11.0;
    return cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

// The title as the page shows it: printable ASCII, anything else as '?',
// cut to at most width characters, the last three "..." when cut.
std::vector<char> printable_title(const char *title, std::size_t width)
{
    std::vector<char> text;
    for (const char *character = title; *character != '\0'; ++character) {
        auto byte = static_cast<unsigned char>(*character);
        text.push_back(byte >= 0x20 && byte < 0x7F ? *character : '?');
    }
    if (text.size() > width && width >= 3) {
        text.resize(width - 3);
        text.insert(text.end(), 3, '.');
    } else if (text.size() > width) {
        text.clear();
    }
    text.push_back('\0');
    return text;
}

void draw_text(cairo_t *cairo, double x, double y, const char *text)
{
    cairo_move_to(cairo, x, y);
    cairo_show_text(cairo, text);
}

const cairo_user_data_key_t OUTLINE_FACE_KEY{};

// The line drawn around each glyph, in ems: the little weight it adds
// lets the engine read a blurred, noisy copy better.
constexpr double OUTLINE_STROKE = 0.03;

// A glyph of the outline font: the character of the same code drawn as a
// path in the face underneath, at one unit per em, and outlined.
cairo_status_t draw_outline_glyph(cairo_scaled_font_t *scaled_font, unsigned long glyph, cairo_t *cairo,
                                  cairo_text_extents_t *extents)
{
    auto *face = static_cast<cairo_font_face_t *>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled_font), &OUTLINE_FACE_KEY));
    const char text[2] = {static_cast<char>(glyph < 0x80 ? glyph : '?'), '\0'};
    cairo_set_font_face(cairo, face);
    cairo_set_font_size(cairo, 1.0);
    cairo_text_extents(cairo, text, extents);
    cairo_move_to(cairo, 0, 0);
    cairo_text_path(cairo, text);
    cairo_fill_preserve(cairo);
    cairo_set_line_width(cairo, OUTLINE_STROKE);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cairo);
    return CAIRO_STATUS_SUCCESS;
}

// cairo cannot embed Debian's OCR-B (its pages come out without the font),
// so the pages use a font of their own whose glyphs are the outlines of the
// face's: each drawn once per file, and printed the same by every viewer.
cairo_font_face_t *outline_font(cairo_font_face_t *face)
{
    cairo_font_face_t *outline = cairo_user_font_face_create();
    cairo_user_font_face_set_render_glyph_func(outline, draw_outline_glyph);
    cairo_font_face_set_user_data(outline, &OUTLINE_FACE_KEY, face, [](void *inner) {
        cairo_font_face_destroy(static_cast<cairo_font_face_t *>(inner));
    });
    return outline;
}

// Every page: the header, a blank line, then the page's listing lines.
bool draw_pages(cairo_surface_t *surface, cairo_font_face_t *face, double size, const std::vector<unsigned char> &bytes,
                std::uint64_t check, const char *title, double page_width, double page_height)
{
    std::uint64_t line_count = (bytes.size() + LINE_BYTES - 1) / LINE_BYTES;
    auto page_count = static_cast<std::uint32_t>((line_count + LINES_PER_PAGE - 1) / LINES_PER_PAGE);
    if (page_count == 0)
        page_count = 1;
    cairo_t *cairo = cairo_create(surface);
    cairo_set_font_face(cairo, face);
    cairo_set_font_size(cairo, size);
    cairo_font_extents_t font;
    cairo_font_extents(cairo, &font);
    // Every face is monospaced: one letter's advance measures a line.
    cairo_text_extents_t letter;
    cairo_text_extents(cairo, "M", &letter);
    double cell = letter.x_advance;
    double top = (page_height - (LINES_PER_PAGE + 2) * LINE_PITCH) / 2 + font.ascent;

    char header_text[PAGE_HEADER_MAX + 1];
    page_header header;
    header.page_count = page_count;
    header.byte_count = bytes.size();
    header.check = check;
    // The longest header of the listing leaves the room for the title.
    header.page = page_count;
    header.first_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line_count);
    header.last_line = header.first_line;
    std::size_t header_length = format_page_header(header, header_text) + sizeof TITLE_GAP - 1;
    auto columns = static_cast<std::size_t>((page_width - 2 * LEFT_MARGIN) / cell);
    std::vector<char> shown_title = printable_title(title, columns > header_length ? columns - header_length : 0);

    std::uint64_t line = 0;
    for (std::uint32_t page = 1; page <= page_count; ++page) {
        std::uint64_t lines_here = std::min<std::uint64_t>(LINES_PER_PAGE, line_count - line);
        header.page = page;
        header.first_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line);
        header.last_line = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line + lines_here - 1);
        std::size_t length = format_page_header(header, header_text);
        std::memcpy(header_text + length, TITLE_GAP, sizeof TITLE_GAP);
        cairo_set_source_rgb(cairo, 0, 0, 0);
        draw_text(cairo, LEFT_MARGIN, top, header_text);
        draw_text(cairo, LEFT_MARGIN + static_cast<double>(std::strlen(header_text)) * cell, top, shown_title.data());
        for (std::uint64_t row = 0; row < lines_here; ++row, ++line) {
            unsigned char line_bytes[LINE_BYTES] = {};
            std::size_t offset = static_cast<std::size_t>(line * LINE_BYTES);
            std::memcpy(line_bytes, bytes.data() + offset, std::min(LINE_BYTES, bytes.size() - offset));
            line_number_text number = line_number_text_of(header.first_line + static_cast<std::uint32_t>(row));
            char text[LISTING_LINE_MAX + 1];
            // The line without its line end.
            *(format_line_plain(line_bytes, number, text) - 1) = '\0';
            draw_text(cairo, LEFT_MARGIN, top + static_cast<double>(row + 2) * LINE_PITCH, text);
        }
        cairo_show_page(cairo);
    }
    bool drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    return drawn;
}

} // namespace

bool pdf_available()
{
    return true;
}

pdf_result write_pdf_listing(int descriptor, const char *title, paper_size paper)
{
    pdf_result result;
    std::vector<unsigned char> bytes;
    for (;;) {
        std::size_t fill = bytes.size();
        bytes.resize(fill + READ_SIZE);
        long count =
            platform_read(descriptor, reinterpret_cast<char *>(bytes.data() + fill), READ_SIZE, &result.read_error);
        if (count < 0)
            return result;
        bytes.resize(fill + static_cast<std::size_t>(count));
        if (count == 0)
            break;
        if (bytes.size() > PDF_BYTES_MAX) {
            result.too_large = true;
            return result;
        }
    }
    result.byte_count = bytes.size();
    // The check covers the zero bytes that fill the last line, as the
    // decoded listing holds them.
    std::uint64_t crc_register = crc64_update(CRC64_START, bytes.data(), bytes.size());
    const unsigned char zeros[LINE_BYTES] = {};
    crc_register = crc64_update(crc_register, zeros, (LINE_BYTES - bytes.size() % LINE_BYTES) % LINE_BYTES);
    result.check = ~crc_register;

    double width = paper == paper_size::letter ? LETTER_WIDTH : A4_WIDTH;
    double height = paper == paper_size::letter ? LETTER_HEIGHT : A4_HEIGHT;
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(write_pdf_bytes, nullptr, width, height);
    double size = 0;
    cairo_font_face_t *face = outline_font(listing_face(&size));
    bool drawn = draw_pages(surface, face, size, bytes, result.check, title, width, height);
    // The fonts are written into the file here, so the face lives until then.
    cairo_surface_finish(surface);
    result.render_failed = !drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(face);
    // cairo and fontconfig keep the faces found for the run's next pages;
    // there are none, and the leak check would count them.
    cairo_debug_reset_static_data();
    FcFini();
    return result;
}

#include "pdf.h"

#include "encoder.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The cairo and fontconfig functions the pages use. They are loaded only
// when pages are asked for, so that a listing, the common run, starts
// without the two libraries and the twenty they bring: mapped at every
// start, they took bin2velk's memory from about 1 to 5 MB.
struct pdf_library {
    decltype(&::cairo_create) cairo_create;
    decltype(&::cairo_debug_reset_static_data) cairo_debug_reset_static_data;
    decltype(&::cairo_destroy) cairo_destroy;
    decltype(&::cairo_fill) cairo_fill;
    decltype(&::cairo_fill_preserve) cairo_fill_preserve;
    decltype(&::cairo_font_extents) cairo_font_extents;
    decltype(&::cairo_font_face_destroy) cairo_font_face_destroy;
    decltype(&::cairo_font_face_get_user_data) cairo_font_face_get_user_data;
    decltype(&::cairo_font_face_set_user_data) cairo_font_face_set_user_data;
    decltype(&::cairo_ft_font_face_create_for_pattern) cairo_ft_font_face_create_for_pattern;
    decltype(&::cairo_move_to) cairo_move_to;
    decltype(&::cairo_pdf_surface_create_for_stream) cairo_pdf_surface_create_for_stream;
    decltype(&::cairo_scaled_font_get_font_face) cairo_scaled_font_get_font_face;
    decltype(&::cairo_set_font_face) cairo_set_font_face;
    decltype(&::cairo_set_font_size) cairo_set_font_size;
    decltype(&::cairo_set_line_width) cairo_set_line_width;
    decltype(&::cairo_set_source_rgb) cairo_set_source_rgb;
    decltype(&::cairo_show_page) cairo_show_page;
    decltype(&::cairo_show_text) cairo_show_text;
    decltype(&::cairo_status) cairo_status;
    decltype(&::cairo_stroke) cairo_stroke;
    decltype(&::cairo_surface_destroy) cairo_surface_destroy;
    decltype(&::cairo_surface_finish) cairo_surface_finish;
    decltype(&::cairo_surface_status) cairo_surface_status;
    decltype(&::cairo_text_extents) cairo_text_extents;
    decltype(&::cairo_text_path) cairo_text_path;
    decltype(&::cairo_toy_font_face_create) cairo_toy_font_face_create;
    decltype(&::cairo_user_font_face_create) cairo_user_font_face_create;
    decltype(&::cairo_user_font_face_set_render_glyph_func) cairo_user_font_face_set_render_glyph_func;
    decltype(&::cairo_restore) cairo_restore;
    decltype(&::cairo_save) cairo_save;
    decltype(&::cairo_scale) cairo_scale;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
    decltype(&::FcFini) FcFini;
    decltype(&::FcFontMatch) FcFontMatch;
    decltype(&::FcPatternAddString) FcPatternAddString;
    decltype(&::FcPatternCreate) FcPatternCreate;
    decltype(&::FcPatternDestroy) FcPatternDestroy;
    decltype(&::FcPatternGetString) FcPatternGetString;
};

pdf_library library;
bool library_loaded = false;

constexpr char CAIRO_LIBRARY[] = "libcairo.so.2";
constexpr char FONTCONFIG_LIBRARY[] = "libfontconfig.so.1";

// Sets function to the symbol name of handle; false when there is none.
template<typename Function>
bool take(void *handle, const char *name, Function &function)
{
    void *symbol = dlsym(handle, name);
    std::memcpy(&function, &symbol, sizeof function);
    return symbol != nullptr;
}

// Loads the libraries and their functions into library; returns null, or
// the loader's reason when they cannot be loaded.
const char *load_library()
{
    void *cairo = dlopen(CAIRO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void *fontconfig = cairo == nullptr ? nullptr : dlopen(FONTCONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (fontconfig == nullptr)
        return dlerror();
    bool complete =
        take(cairo, "cairo_create", library.cairo_create) &&
        take(cairo, "cairo_debug_reset_static_data", library.cairo_debug_reset_static_data) &&
        take(cairo, "cairo_destroy", library.cairo_destroy) && take(cairo, "cairo_fill", library.cairo_fill) &&
        take(cairo, "cairo_fill_preserve", library.cairo_fill_preserve) &&
        take(cairo, "cairo_font_extents", library.cairo_font_extents) &&
        take(cairo, "cairo_font_face_destroy", library.cairo_font_face_destroy) &&
        take(cairo, "cairo_font_face_get_user_data", library.cairo_font_face_get_user_data) &&
        take(cairo, "cairo_font_face_set_user_data", library.cairo_font_face_set_user_data) &&
        take(cairo, "cairo_ft_font_face_create_for_pattern", library.cairo_ft_font_face_create_for_pattern) &&
        take(cairo, "cairo_move_to", library.cairo_move_to) &&
        take(cairo, "cairo_pdf_surface_create_for_stream", library.cairo_pdf_surface_create_for_stream) &&
        take(cairo, "cairo_scaled_font_get_font_face", library.cairo_scaled_font_get_font_face) &&
        take(cairo, "cairo_set_font_face", library.cairo_set_font_face) &&
        take(cairo, "cairo_set_font_size", library.cairo_set_font_size) &&
        take(cairo, "cairo_set_line_width", library.cairo_set_line_width) &&
        take(cairo, "cairo_set_source_rgb", library.cairo_set_source_rgb) &&
        take(cairo, "cairo_show_page", library.cairo_show_page) &&
        take(cairo, "cairo_show_text", library.cairo_show_text) && take(cairo, "cairo_status", library.cairo_status) &&
        take(cairo, "cairo_stroke", library.cairo_stroke) &&
        take(cairo, "cairo_surface_destroy", library.cairo_surface_destroy) &&
        take(cairo, "cairo_surface_finish", library.cairo_surface_finish) &&
        take(cairo, "cairo_surface_status", library.cairo_surface_status) &&
        take(cairo, "cairo_text_extents", library.cairo_text_extents) &&
        take(cairo, "cairo_text_path", library.cairo_text_path) &&
        take(cairo, "cairo_toy_font_face_create", library.cairo_toy_font_face_create) &&
        take(cairo, "cairo_user_font_face_create", library.cairo_user_font_face_create) &&
        take(cairo, "cairo_user_font_face_set_render_glyph_func", library.cairo_user_font_face_set_render_glyph_func) &&
        take(cairo, "cairo_restore", library.cairo_restore) && take(cairo, "cairo_save", library.cairo_save) &&
        take(cairo, "cairo_scale", library.cairo_scale) &&
        take(fontconfig, "FcConfigSubstitute", library.FcConfigSubstitute) &&
        take(fontconfig, "FcDefaultSubstitute", library.FcDefaultSubstitute) &&
        take(fontconfig, "FcFini", library.FcFini) && take(fontconfig, "FcFontMatch", library.FcFontMatch) &&
        take(fontconfig, "FcPatternAddString", library.FcPatternAddString) &&
        take(fontconfig, "FcPatternCreate", library.FcPatternCreate) &&
        take(fontconfig, "FcPatternDestroy", library.FcPatternDestroy) &&
        take(fontconfig, "FcPatternGetString", library.FcPatternGetString);
    return complete ? nullptr : dlerror();
}

constexpr double LINE_PITCH = 12.0;
// The least room above and below the lines: a quarter inch, which printers
// print within.
constexpr double PRINT_MARGIN = 18.0;
constexpr double LEFT_MARGIN = 36.0;
constexpr double A4_WIDTH = 595.276;
constexpr double A4_HEIGHT = 841.89;
constexpr double LETTER_WIDTH = 612.0;
constexpr double LETTER_HEIGHT = 792.0;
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
        FcPattern *pattern = library.FcPatternCreate();
        library.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(choice.family));
        library.FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(choice.style));
        library.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        library.FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *match = library.FcFontMatch(nullptr, pattern, &result);
        library.FcPatternDestroy(pattern);
        FcChar8 *family = nullptr;
        if (match != nullptr && library.FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            strcasecmp(reinterpret_cast<const char *>(family), choice.family) == 0) {
            cairo_font_face_t *face = library.cairo_ft_font_face_create_for_pattern(match);
            library.FcPatternDestroy(match);
            *size = choice.size;
            return face;
        }
        if (match != nullptr)
            library.FcPatternDestroy(match);
    }
    *size = 11.0;
    return library.cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

void draw_text(cairo_t *cairo, double x, double y, const char *text)
{
    library.cairo_move_to(cairo, x, y);
    library.cairo_show_text(cairo, text);
}

const cairo_user_data_key_t OUTLINE_FACE_KEY{};

// The line drawn around each glyph, in ems: its weight cut the lines of a
// blurred, noisy copy read with two errors or more from 45 to 9 over three
// noise seeds; 0.03 em cost a small sample its read on another machine.
constexpr double OUTLINE_STROKE = 0.015;

// A glyph of the outline font: the character of the same code drawn as a
// path in the face underneath, at one unit per em, and outlined.
cairo_status_t draw_outline_glyph(cairo_scaled_font_t *scaled_font, unsigned long glyph, cairo_t *cairo,
                                  cairo_text_extents_t *extents)
{
    auto *face = static_cast<cairo_font_face_t *>(
        library.cairo_font_face_get_user_data(library.cairo_scaled_font_get_font_face(scaled_font), &OUTLINE_FACE_KEY));
    const char text[2] = {static_cast<char>(glyph < 0x80 ? glyph : '?'), '\0'};
    library.cairo_set_font_face(cairo, face);
    library.cairo_set_font_size(cairo, 1.0);
    library.cairo_text_extents(cairo, text, extents);
    library.cairo_move_to(cairo, 0, 0);
    library.cairo_text_path(cairo, text);
    library.cairo_fill_preserve(cairo);
    library.cairo_set_line_width(cairo, OUTLINE_STROKE);
    library.cairo_stroke(cairo);
    return CAIRO_STATUS_SUCCESS;
}

// cairo cannot embed Debian's OCR-B (its pages come out without the font),
// so the pages use a font of their own whose glyphs are the outlines of the
// face's: each drawn once per file, and printed the same by every viewer.
cairo_font_face_t *outline_font(cairo_font_face_t *face)
{
    cairo_font_face_t *outline = library.cairo_user_font_face_create();
    library.cairo_user_font_face_set_render_glyph_func(outline, draw_outline_glyph);
    library.cairo_font_face_set_user_data(outline, &OUTLINE_FACE_KEY, face, [](void *inner) {
        library.cairo_font_face_destroy(static_cast<cairo_font_face_t *>(inner));
    });
    return outline;
}

// The narrowest the header line is drawn, of its width: of the 87 headers
// of three degraded copies at 150 dpi, OCR read 77 exactly at 0.85, 64 at
// 0.8, and 48 drawn at full width in a size that fits.
constexpr double HEADER_NARROWEST = 0.85;

// Every page: the header line, a blank line, then the page's listing lines.
// The header line is drawn narrower, and smaller past HEADER_NARROWEST,
// where the longest of the listing would not fit between the margins.
bool draw_pages(cairo_surface_t *surface, cairo_font_face_t *face, double size, const unsigned char *bytes,
                std::size_t byte_count, std::uint64_t check, const char *title, double page_width, double page_height)
{
    std::uint32_t page_count = listing_page_count(byte_count);
    cairo_t *cairo = library.cairo_create(surface);
    library.cairo_set_font_face(cairo, face);
    library.cairo_set_font_size(cairo, size);
    cairo_font_extents_t font;
    library.cairo_font_extents(cairo, &font);
    // Every face is monospaced: one letter's advance measures a line.
    cairo_text_extents_t letter;
    library.cairo_text_extents(cairo, "M", &letter);
    double cell = letter.x_advance;
    // The parity lines follow a blank row; the rows close up only as far as
    // the paper needs to hold them.
    std::size_t rows = LINES_PER_PAGE + 2 + (byte_count > 0 && parity_available() ? 1 + PARITY_LINES : 0);
    double pitch = std::min(LINE_PITCH, (page_height - 2 * PRINT_MARGIN) / static_cast<double>(rows));
    double top = (page_height - static_cast<double>(rows) * pitch) / 2 + font.ascent;

    char shown_title[HEADER_LINE_MAX + 1];
    shown_title_of(title, byte_count, shown_title);
    char header_text[PAGE_HEADER_MAX + 1];
    auto longest_length =
        static_cast<double>(format_header_line(longest_page_header(byte_count), shown_title, header_text));
    double header_width = std::min(1.0, (page_width - 2 * LEFT_MARGIN) / (longest_length * cell));
    double header_size = size * std::min(1.0, header_width / HEADER_NARROWEST);
    header_width = std::max(header_width, HEADER_NARROWEST);

    for (std::uint32_t page = 1; page <= page_count; ++page) {
        std::size_t first_byte = std::size_t{page - 1} * LINES_PER_PAGE * LINE_BYTES;
        std::size_t page_bytes = std::min(std::size_t{LINES_PER_PAGE} * LINE_BYTES, byte_count - first_byte);
        page_header header = listing_page_header(byte_count, check, page, lines_check(bytes + first_byte, page_bytes));
        header_text[format_header_line(header, shown_title, header_text)] = '\0';
        library.cairo_set_source_rgb(cairo, 0, 0, 0);
        library.cairo_save(cairo);
        library.cairo_scale(cairo, header_width, 1.0);
        library.cairo_set_font_size(cairo, header_size);
        draw_text(cairo, LEFT_MARGIN / header_width, top, header_text);
        library.cairo_restore(cairo);
        std::uint64_t lines_here = std::uint64_t{header.last_line} + 1 - header.first_line;
        unsigned char lines[LINES_PER_PAGE * LINE_BYTES] = {};
        std::memcpy(lines, bytes + first_byte, page_bytes);
        for (std::uint64_t row = 0; row < lines_here; ++row) {
            line_number_text number = line_number_text_of(header.first_line + static_cast<std::uint32_t>(row));
            char text[LISTING_LINE_MAX + 1];
            // The line without its line end.
            *(format_line_plain(lines + row * LINE_BYTES, number, text) - 1) = '\0';
            draw_text(cairo, LEFT_MARGIN, top + static_cast<double>(row + 2) * pitch, text);
        }
        parity_line parity[PARITY_LINES];
        std::size_t parity_count = page_parity_lines(page, lines, static_cast<std::size_t>(lines_here), parity);
        for (std::size_t index = 0; index < parity_count; ++index) {
            char text[PARITY_LINE_MAX + 1];
            text[format_parity_line(parity[index], text)] = '\0';
            draw_text(cairo, LEFT_MARGIN, top + static_cast<double>(lines_here + 3 + index) * pitch, text);
        }
        library.cairo_show_page(cairo);
    }
    bool drawn = library.cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    library.cairo_destroy(cairo);
    return drawn;
}

// Writes the pages of the bytes held, with their check, to standard output.
void write_pages(const unsigned char *bytes, const char *title, paper_size paper, pages_result &result)
{
    auto byte_count = static_cast<std::size_t>(result.byte_count);
    result.check = lines_check(bytes, byte_count);
    double width = paper == paper_size::letter ? LETTER_WIDTH : A4_WIDTH;
    double height = paper == paper_size::letter ? LETTER_HEIGHT : A4_HEIGHT;
    cairo_surface_t *surface = library.cairo_pdf_surface_create_for_stream(write_pdf_bytes, nullptr, width, height);
    double size = 0;
    cairo_font_face_t *face = outline_font(listing_face(&size));
    bool drawn = draw_pages(surface, face, size, bytes, byte_count, result.check, title, width, height);
    // The fonts are written into the file here, so the face lives until then.
    library.cairo_surface_finish(surface);
    result.render_failed = !drawn || library.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    library.cairo_surface_destroy(surface);
    library.cairo_font_face_destroy(face);
    // cairo and fontconfig keep the faces found for the run's next pages;
    // there are none, and the leak check would count them.
    library.cairo_debug_reset_static_data();
    library.FcFini();
}

} // namespace

const char *pdf_unavailable()
{
    if (library_loaded)
        return nullptr;
    const char *reason = load_library();
    library_loaded = reason == nullptr;
    return reason;
}

pages_result write_pdf_listing(int descriptor, const char *title, paper_size paper)
{
    pages_result result;
    unsigned char *bytes = hold_input(descriptor, result);
    if (bytes != nullptr)
        write_pages(bytes, title, paper, result);
    std::free(bytes);
    return result;
}

#include "pdf.h"

#include "encoder.h"
#include "platform.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

// The cairo and fontconfig functions the pages use, each named once here:
// the table of pointers and its loader are both made from these lists.
// They are loaded only when pages are asked for, so that a listing, the
// common run, starts without the two libraries and the twenty they bring:
// mapped at every start, they took bin2velk's memory from about 1 to 5 MB.
#define CAIRO_FUNCTIONS(FUNCTION)                                                                                      \
    FUNCTION(cairo_create)                                                                                             \
    FUNCTION(cairo_debug_reset_static_data)                                                                            \
    FUNCTION(cairo_destroy)                                                                                            \
    FUNCTION(cairo_fill)                                                                                               \
    FUNCTION(cairo_fill_preserve)                                                                                      \
    FUNCTION(cairo_font_extents)                                                                                       \
    FUNCTION(cairo_font_face_destroy)                                                                                  \
    FUNCTION(cairo_font_face_get_user_data)                                                                            \
    FUNCTION(cairo_font_face_set_user_data)                                                                            \
    FUNCTION(cairo_ft_font_face_create_for_pattern)                                                                    \
    FUNCTION(cairo_line_to)                                                                                            \
    FUNCTION(cairo_move_to)                                                                                            \
    FUNCTION(cairo_pdf_surface_create_for_stream)                                                                      \
    FUNCTION(cairo_scaled_font_get_font_face)                                                                          \
    FUNCTION(cairo_set_font_face)                                                                                      \
    FUNCTION(cairo_set_font_size)                                                                                      \
    FUNCTION(cairo_set_line_width)                                                                                     \
    FUNCTION(cairo_set_source_rgb)                                                                                     \
    FUNCTION(cairo_show_page)                                                                                          \
    FUNCTION(cairo_show_text)                                                                                          \
    FUNCTION(cairo_status)                                                                                             \
    FUNCTION(cairo_stroke)                                                                                             \
    FUNCTION(cairo_surface_destroy)                                                                                    \
    FUNCTION(cairo_surface_finish)                                                                                     \
    FUNCTION(cairo_surface_status)                                                                                     \
    FUNCTION(cairo_text_extents)                                                                                       \
    FUNCTION(cairo_text_path)                                                                                          \
    FUNCTION(cairo_user_font_face_create)                                                                              \
    FUNCTION(cairo_user_font_face_set_render_glyph_func)                                                               \
    FUNCTION(cairo_restore)                                                                                            \
    FUNCTION(cairo_save)                                                                                               \
    FUNCTION(cairo_scale)

#define FONTCONFIG_FUNCTIONS(FUNCTION)                                                                                 \
    FUNCTION(FcConfigSubstitute)                                                                                       \
    FUNCTION(FcDefaultSubstitute)                                                                                      \
    FUNCTION(FcFini)                                                                                                   \
    FUNCTION(FcFontMatch)                                                                                              \
    FUNCTION(FcPatternAddString)                                                                                       \
    FUNCTION(FcPatternCreate)                                                                                          \
    FUNCTION(FcPatternDestroy)                                                                                         \
    FUNCTION(FcPatternGetString)

// A declared name takes no parentheses.
#define POINTER_OF(name) decltype(&::name) name; // NOLINT(bugprone-macro-parentheses)
struct pdf_library {
    CAIRO_FUNCTIONS(POINTER_OF)
    FONTCONFIG_FUNCTIONS(POINTER_OF)
};
#undef POINTER_OF

pdf_library library;
bool pages_ready = false;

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
    bool complete = true;
#define TAKE_FROM_CAIRO(name) complete = complete && take(cairo, #name, library.name);
#define TAKE_FROM_FONTCONFIG(name) complete = complete && take(fontconfig, #name, library.name);
    CAIRO_FUNCTIONS(TAKE_FROM_CAIRO)
    FONTCONFIG_FUNCTIONS(TAKE_FROM_FONTCONFIG)
#undef TAKE_FROM_CAIRO
#undef TAKE_FROM_FONTCONFIG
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
// dotted or slashed zero. The pages are made for the first; the fallbacks
// follow in the order they read back, clean at 300 dpi, 100 KB of random
// bytes: 8471 of 8534 lines exact in Liberation Mono, 8452 in Noto Mono,
// 8406 in Liberation Mono Bold, 8396 in Nimbus Mono PS Bold with two lines
// left to check by hand (8519 in OCR-B). DejaVu Sans Mono, what fontconfig
// gives for monospace where none of these is installed, read worst of all.
struct face_choice {
    const char *family;
    const char *style;
    double size;
};
constexpr face_choice FACES[] = {
    {"OCR B", "Regular", 11.5},        {"Liberation Mono", "Regular", 11.0}, {"Noto Mono", "Regular", 11.0},
    {"Liberation Mono", "Bold", 11.0}, {"FreeMono", "Bold", 11.0},           {"Nimbus Mono PS", "Bold", 11.0},
};
// The size of the face fontconfig gives for a bold monospace one.
constexpr double FALLBACK_SIZE = 11.0;
constexpr std::size_t FACE_NAME_MAX = 128;

cairo_status_t write_pdf_bytes(void *, const unsigned char *data, unsigned int length)
{
    write_output(reinterpret_cast<const char *>(data), length);
    return output_error() == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The face the pages are drawn in.
struct listing_face {
    cairo_font_face_t *face = nullptr; // null when fontconfig knows no face at all
    double size = 0;
    char name[FACE_NAME_MAX] = {}; // its family and style, as fontconfig names them
    face_rank rank = face_rank::last_resort;
};

// fontconfig's best match for family and style, to be destroyed; null when
// there is none.
FcPattern *matched_face(const char *family, const char *style)
{
    FcPattern *pattern = library.FcPatternCreate();
    library.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    library.FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style));
    library.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    library.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = library.FcFontMatch(nullptr, pattern, &result);
    library.FcPatternDestroy(pattern);
    return match;
}

// The string property of a matched face, or "" without one.
const char *face_property(FcPattern *match, const char *property)
{
    FcChar8 *text = nullptr;
    if (library.FcPatternGetString(match, property, 0, &text) != FcResultMatch || text == nullptr)
        return "";
    return reinterpret_cast<const char *>(text);
}

// The face of a match, named by its family and style, at size.
listing_face face_of(FcPattern *match, double size)
{
    listing_face found;
    found.face = library.cairo_ft_font_face_create_for_pattern(match);
    found.size = size;
    (void)std::snprintf(found.name, sizeof found.name, "%s %s", face_property(match, FC_FAMILY),
                        face_property(match, FC_STYLE));
    return found;
}

// The first installed face of FACES, or else the bold monospace face of
// fontconfig's choice, which need not be monospaced (is_monospaced tells).
listing_face find_listing_face()
{
    for (const face_choice &choice : FACES) {
        FcPattern *match = matched_face(choice.family, choice.style);
        if (match == nullptr)
            continue;
        bool installed = strcasecmp(face_property(match, FC_FAMILY), choice.family) == 0;
        listing_face found;
        if (installed) {
            found = face_of(match, choice.size);
            found.rank = &choice == FACES ? face_rank::preferred : face_rank::fallback;
        }
        library.FcPatternDestroy(match);
        if (installed)
            return found;
    }
    listing_face found;
    FcPattern *match = matched_face("monospace", "Bold");
    if (match == nullptr)
        return found;
    if (face_property(match, FC_FILE)[0] != '\0')
        found = face_of(match, FALLBACK_SIZE);
    library.FcPatternDestroy(match);
    return found;
}

// Whether face draws an I as wide as an M, and both wider than nothing: the
// layout of the lines, and OCR's reading of them, take every character for
// one cell.
bool is_monospaced(cairo_font_face_t *face)
{
    // Nothing is written: the surface only gives the text its measure.
    cairo_surface_t *surface = library.cairo_pdf_surface_create_for_stream(nullptr, nullptr, A4_WIDTH, A4_HEIGHT);
    cairo_t *cairo = library.cairo_create(surface);
    library.cairo_set_font_face(cairo, face);
    library.cairo_set_font_size(cairo, FALLBACK_SIZE);
    cairo_text_extents_t narrow{};
    cairo_text_extents_t wide{};
    library.cairo_text_extents(cairo, "I", &narrow);
    library.cairo_text_extents(cairo, "M", &wide);
    bool measured = library.cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    library.cairo_destroy(cairo);
    library.cairo_surface_destroy(surface);
    return measured && wide.x_advance > 0 && narrow.x_advance == wide.x_advance;
}

// What pdf_unavailable found: the face's name, and why pages cannot be
// drawn in it.
char chosen_face_name[FACE_NAME_MAX];
face_rank chosen_face_rank = face_rank::last_resort;
char face_refusal[FACE_NAME_MAX + 64];

// Frees what cairo and fontconfig keep of the faces found, for a run that
// draws no more: the leak check would count them.
void forget_faces()
{
    library.cairo_debug_reset_static_data();
    library.FcFini();
}

// Finds the face of the pages once, to name it or to refuse it; null when
// pages can be drawn in it, else the reason.
const char *check_listing_face()
{
    listing_face found = find_listing_face();
    const char *reason = nullptr;
    if (found.face == nullptr) {
        reason = "no face found: fontconfig knows no font";
    } else if (!is_monospaced(found.face)) {
        (void)std::snprintf(face_refusal, sizeof face_refusal, "no monospaced face installed: fontconfig offers %s",
                            found.name);
        reason = face_refusal;
    }
    std::memcpy(chosen_face_name, found.name, sizeof chosen_face_name);
    chosen_face_rank = found.rank;
    if (found.face != nullptr)
        library.cairo_font_face_destroy(found.face);
    forget_faces();
    return reason;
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

// A line of progress on standard error, shown at a terminal once the
// pages have taken more than a second, and cleared at their end.
struct progress_line {
    bool at_terminal = false;
    bool shown = false;
    std::chrono::steady_clock::time_point next;
};

constexpr std::chrono::milliseconds PROGRESS_DELAY{1000};
constexpr std::chrono::milliseconds PROGRESS_INTERVAL{200};

void show_progress(progress_line &progress, std::uint32_t page, std::uint32_t page_count)
{
    if (!progress.at_terminal)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now < progress.next)
        return;
    progress.next = now + PROGRESS_INTERVAL;
    progress.shown = true;
    char text[80];
    int length = std::snprintf(text, sizeof text, "\rbin2velk: page %u of %u", page, page_count);
    (void)platform_write(STANDARD_ERROR, text, static_cast<std::size_t>(length));
}

void clear_progress(const progress_line &progress)
{
    constexpr char BLANK[] = "\r                                             \r";
    if (progress.shown)
        (void)platform_write(STANDARD_ERROR, BLANK, sizeof BLANK - 1);
}

// The line under the header says in words what the header's fields are,
// and then gives the file name, cut only where the line meets the margin.
// It is drawn small and grey, so that the engine's thresholding drops it
// and nobody types it.
constexpr char LEGEND[] = "fields: page, pages, first line, last line, bytes, file check, page check, sum   file: ";
constexpr double LEGEND_SIZE = 7.0;
constexpr double LEGEND_GREY = 0.6;
// Nearer the header than the first line, to be read as the header's.
constexpr double LEGEND_BELOW_HEADER = 0.75 * LINE_PITCH;
// A rule after every fifth line keeps the eye on its line; light and thin,
// between the lines, so that the engine sees none: a degraded copy of 100
// KB read 7541 lines exactly without rules, as many with these, and 7534
// with rules of 0.75 grey and 0.4 pt.
constexpr std::uint64_t LINES_PER_GROUP = 5;
constexpr double RULE_GREY = 0.85;
constexpr double RULE_WIDTH = 0.3;
constexpr double RULE_BELOW_BASELINE = 2.0;
constexpr std::size_t LEGEND_MAX = 256;

// Two columns fit across the paper at a smaller size and within the print
// margin, with a gap that stays white on a scan turned by a degree and
// that velkscan finds below the header.
constexpr double COLUMN_GAP = 36.0;

// The pages as they are drawn: what every page shares.
struct pdf_pages {
    cairo_t *cairo = nullptr;
    double top = 0;
    double pitch = LINE_PITCH;
    double left = LEFT_MARGIN;
    double header_width = 0;
    double header_size = 0;
    double rule_length = 0;
    std::uint32_t columns = 1;
    double column_step = 0;
    char legend[LEGEND_MAX] = {};
    progress_line progress;
};

// One column of a page: its count listing lines from bytes, numbered from
// first_line, in groups of LINES_PER_GROUP from x, and after a blank row
// the column's parity lines.
void draw_column(const pdf_pages &pages, double x, const page_header &header, std::uint32_t column,
                 const unsigned char *bytes, std::size_t count)
{
    cairo_t *cairo = pages.cairo;
    std::uint32_t first_line = header.first_line + column * LINES_PER_PAGE;
    auto lines_here = static_cast<std::uint64_t>((count + LINE_BYTES - 1) / LINE_BYTES);
    library.cairo_save(cairo);
    library.cairo_set_source_rgb(cairo, RULE_GREY, RULE_GREY, RULE_GREY);
    library.cairo_set_line_width(cairo, RULE_WIDTH);
    for (std::uint64_t row = LINES_PER_GROUP; row < lines_here; row += LINES_PER_GROUP) {
        double y = pages.top + static_cast<double>(row + 1) * pages.pitch + RULE_BELOW_BASELINE;
        library.cairo_move_to(cairo, x, y);
        library.cairo_line_to(cairo, x + pages.rule_length, y);
    }
    library.cairo_stroke(cairo);
    library.cairo_restore(cairo);
    for (std::uint64_t row = 0; row < lines_here; ++row) {
        unsigned char line_bytes[LINE_BYTES] = {};
        std::size_t offset = static_cast<std::size_t>(row) * LINE_BYTES;
        std::memcpy(line_bytes, bytes + offset, std::min(LINE_BYTES, count - offset));
        line_number_text number = line_number_text_of(first_line + static_cast<std::uint32_t>(row));
        char text[LISTING_LINE_MAX + 1];
        // The line without its line end.
        *(format_line_plain(line_bytes, number, text) - 1) = '\0';
        draw_text(cairo, x, pages.top + static_cast<double>(row + 2) * pages.pitch, text);
    }
    unsigned char lines[LINES_PER_PAGE * LINE_BYTES] = {};
    std::memcpy(lines, bytes, std::min(count, sizeof lines));
    parity_line parity[PARITY_LINES];
    std::size_t parity_count =
        page_parity_lines(header.page, lines, static_cast<std::size_t>(lines_here), parity, column);
    for (std::size_t index = 0; index < parity_count; ++index) {
        char text[PARITY_LINE_MAX + 1];
        text[format_parity_line(parity[index], text)] = '\0';
        draw_text(cairo, x, pages.top + static_cast<double>(lines_here + 3 + index) * pages.pitch, text);
    }
}

// One page, a page_writer's: the header line, its legend, then the page's
// columns side by side.
bool draw_page(void *context, const page_header &header, const unsigned char *bytes, std::size_t count)
{
    auto &pages = *static_cast<pdf_pages *>(context);
    cairo_t *cairo = pages.cairo;
    char header_text[PAGE_HEADER_MAX + 1];
    header_text[format_header_line(header, "", header_text)] = '\0';
    library.cairo_set_source_rgb(cairo, 0, 0, 0);
    library.cairo_save(cairo);
    library.cairo_scale(cairo, pages.header_width, 1.0);
    library.cairo_set_font_size(cairo, pages.header_size);
    draw_text(cairo, pages.left / pages.header_width, pages.top, header_text);
    library.cairo_restore(cairo);
    library.cairo_save(cairo);
    library.cairo_set_source_rgb(cairo, LEGEND_GREY, LEGEND_GREY, LEGEND_GREY);
    library.cairo_set_font_size(cairo, LEGEND_SIZE);
    draw_text(cairo, pages.left, pages.top + LEGEND_BELOW_HEADER, pages.legend);
    library.cairo_restore(cairo);
    constexpr std::size_t COLUMN_BYTES = std::size_t{LINES_PER_PAGE} * LINE_BYTES;
    for (std::uint32_t column = 0; column < pages.columns; ++column) {
        std::size_t offset = column * COLUMN_BYTES;
        // An empty file's page has its one column without lines.
        if (offset >= count && column > 0)
            break;
        double x = pages.left + column * pages.column_step;
        draw_column(pages, x, header, column, bytes + offset, std::min(COLUMN_BYTES, count - offset));
    }
    library.cairo_show_page(cairo);
    show_progress(pages.progress, header.page, header.page_count);
    return output_error() == 0 && library.cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
}

// The length of the longest listing line of byte_count bytes.
std::size_t longest_line_length(std::uint64_t byte_count)
{
    unsigned char highest[LINE_BYTES];
    std::memset(highest, 0xFF, sizeof highest);
    line_number_text number = line_number_text_of(static_cast<std::uint32_t>(
        FIRST_LINE_NUMBER + std::max<std::uint64_t>(1, (byte_count + LINE_BYTES - 1) / LINE_BYTES) - 1));
    char text[LISTING_LINE_MAX];
    return static_cast<std::size_t>(format_line_plain(highest, number, text) - text) - 1;
}

// The length of the longest parity line of the listing of byte_count bytes
// in columns: the last page's number and the highest index.
std::size_t longest_parity_length(std::uint64_t byte_count, std::uint32_t columns)
{
    parity_line longest;
    longest.page = listing_page_count(byte_count, columns);
    longest.index = static_cast<std::uint32_t>(columns * PARITY_LINES);
    char text[PARITY_LINE_MAX];
    return format_parity_line(longest, text);
}

// Draws the pages of the listing that read_listing_check has read from
// descriptor, reading it again from place, in columns, to standard output.
// The header line is drawn narrower, and smaller past HEADER_NARROWEST,
// where the longest of the listing would not fit between the margins. Two
// columns are drawn smaller, as far as both and their gap need to fit
// within the print margin.
void write_pages(int descriptor, std::uint64_t place, const char *title, paper_size paper, std::uint32_t columns,
                 pages_result &result)
{
    double width = paper == paper_size::letter ? LETTER_WIDTH : A4_WIDTH;
    double height = paper == paper_size::letter ? LETTER_HEIGHT : A4_HEIGHT;
    cairo_surface_t *surface = library.cairo_pdf_surface_create_for_stream(write_pdf_bytes, nullptr, width, height);
    listing_face found = find_listing_face();
    double size = found.size;
    cairo_font_face_t *face = outline_font(found.face);

    pdf_pages pages;
    pages.progress.at_terminal = isatty(STANDARD_ERROR) == 1;
    pages.progress.next = std::chrono::steady_clock::now() + PROGRESS_DELAY;
    pages.cairo = library.cairo_create(surface);
    pages.columns = columns;
    library.cairo_set_font_face(pages.cairo, face);
    library.cairo_set_font_size(pages.cairo, size);
    // Every face is monospaced: one letter's advance measures a line.
    cairo_text_extents_t letter;
    library.cairo_text_extents(pages.cairo, "M", &letter);
    double cell = letter.x_advance;
    auto line_cells = static_cast<double>(longest_line_length(result.byte_count));
    if (columns > 1) {
        pages.left = PRINT_MARGIN;
        double column_cells =
            std::max(line_cells, static_cast<double>(longest_parity_length(result.byte_count, columns)));
        double room = (width - 2 * PRINT_MARGIN - COLUMN_GAP * (columns - 1)) / columns;
        double shrink = std::min(1.0, room / (column_cells * cell));
        size *= shrink;
        cell *= shrink;
        pages.column_step = column_cells * cell + COLUMN_GAP;
        library.cairo_set_font_size(pages.cairo, size);
    }
    cairo_font_extents_t font;
    library.cairo_font_extents(pages.cairo, &font);
    // The parity lines follow a blank row; the rows close up only as far as
    // the paper needs to hold them.
    std::size_t rows = LINES_PER_PAGE + 2 + (result.byte_count > 0 && parity_available() ? 1 + PARITY_LINES : 0);
    pages.pitch = std::min(LINE_PITCH, (height - 2 * PRINT_MARGIN) / static_cast<double>(rows));
    pages.top = (height - static_cast<double>(rows) * pages.pitch) / 2 + font.ascent;
    pages.rule_length = cell * line_cells;
    char header_text[PAGE_HEADER_MAX + 1];
    auto longest_length =
        static_cast<double>(format_header_line(longest_page_header(result.byte_count, columns), "", header_text));
    // The header is measured in the listing's own size.
    double header_cell = cell * found.size / size;
    pages.header_width = std::min(1.0, (width - 2 * pages.left) / (longest_length * header_cell));
    pages.header_size = found.size * std::min(1.0, pages.header_width / HEADER_NARROWEST);
    pages.header_width = std::max(pages.header_width, HEADER_NARROWEST);
    // The name takes what the legend leaves of the line.
    auto legend_cells = static_cast<std::size_t>((width - 2 * pages.left) / (header_cell * LEGEND_SIZE / found.size));
    legend_cells = std::min(legend_cells, LEGEND_MAX - 1);
    std::memcpy(pages.legend, LEGEND, sizeof LEGEND);
    fit_title(title, legend_cells > sizeof LEGEND - 1 ? legend_cells - (sizeof LEGEND - 1) : 0,
              pages.legend + sizeof LEGEND - 1);

    read_pages_again(descriptor, place, result, {draw_page, &pages}, columns);
    clear_progress(pages.progress);
    bool drawn = library.cairo_status(pages.cairo) == CAIRO_STATUS_SUCCESS;
    library.cairo_destroy(pages.cairo);
    // The fonts are written into the file here, so the face lives until then.
    library.cairo_surface_finish(surface);
    result.render_failed = !drawn || library.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    library.cairo_surface_destroy(surface);
    library.cairo_font_face_destroy(face);
    forget_faces();
}

// A file for the bytes of an input that cannot be read twice, open for
// reading and writing, in TMPDIR or /tmp, and removed at once so that
// nothing is left behind however the run ends. Returns it, or -1 with the
// reason in *error.
int open_keeping_file(int *error)
{
    const char *folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0')
        folder = "/tmp";
    char name[PLATFORM_NAME_MAX];
    if (std::snprintf(name, sizeof name, "%s/bin2velk-XXXXXX", folder) >= static_cast<int>(sizeof name)) {
        *error = ENAMETOOLONG;
        return -1;
    }
    int descriptor = mkstemp(name);
    if (descriptor < 0) {
        *error = errno;
        return -1;
    }
    unlink(name);
    return descriptor;
}

} // namespace

const char *pdf_unavailable()
{
    if (pages_ready)
        return nullptr;
    const char *reason = load_library();
    if (reason == nullptr)
        reason = check_listing_face();
    pages_ready = reason == nullptr;
    return reason;
}

pdf_face_name pdf_face()
{
    return {chosen_face_name, chosen_face_rank};
}

pages_result write_pdf_listing(int descriptor, const char *title, paper_size paper, std::uint32_t columns)
{
    pages_result result;
    std::uint64_t place = 0;
    if (platform_file_place(descriptor, &place)) {
        if (read_listing_check(descriptor, -1, result))
            write_pages(descriptor, place, title, paper, columns, result);
        return result;
    }
    int kept = open_keeping_file(&result.keep_error);
    if (kept < 0)
        return result;
    if (read_listing_check(descriptor, kept, result))
        write_pages(kept, 0, title, paper, columns, result);
    (void)platform_close(kept);
    return result;
}

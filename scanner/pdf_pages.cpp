/*
 * Turns PDF bytes held in memory into a page count or into one page drawn as an 8-bit gray
 * Leptonica image. Each call parses the document anew through open_pdf and drops it on return, so
 * nothing is kept between calls but poppler's error function. Built without VELK_PDF_PAGES, the
 * same three functions answer that there is no PDF support.
 */
#include "scan.h"

#include <leptonica/allheaders.h>

#ifdef VELK_PDF_PAGES
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstring>
#include <memory>

namespace {

// poppler's complaints about a damaged file are no concern of the user's:
// the file is refused in one line of our own.
void ignore_poppler_message(const std::string &, void *)
{
}

std::unique_ptr<poppler::document> open_pdf(const page_file &file)
{
    poppler::set_debug_error_function(ignore_poppler_message, nullptr);
    // The document reads from file.bytes without a copy of its own, so the bytes must stay
    // unchanged while it lives.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(file.bytes.data(), static_cast<int>(file.bytes.size())));
    // A document still locked wants a password, so it counts as one that did not open.
    if (document != nullptr && document->is_locked())
        return nullptr;
    return document;
}

} // namespace

bool pdf_pages_supported()
{
    return true;
}

bool count_pdf_pages(page_file &file)
{
    std::unique_ptr<poppler::document> document = open_pdf(file);
    if (document == nullptr || document->pages() < 1)
        return false;
    file.page_count = document->pages();
    return true;
}

Pix *draw_pdf_page(const page_file &file, int index)
{
    std::unique_ptr<poppler::document> document = open_pdf(file);
    if (document == nullptr)
        return nullptr;
    std::unique_ptr<poppler::page> page(document->create_page(index));
    if (page == nullptr)
        return nullptr;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_gray8);
    poppler::image image = renderer.render_page(page.get(), PAGE_DPI, PAGE_DPI);
    // The copy below takes one byte a pixel, which holds for gray8 alone.
    if (!image.is_valid() || image.format() != poppler::image::format_gray8)
        return nullptr;
    Pix *gray = pixCreate(image.width(), image.height(), 8);
    if (gray == nullptr)
        return nullptr;
    pixSetResolution(gray, PAGE_DPI, PAGE_DPI);
    const char *row = image.const_data();
    for (int y = 0; y < image.height(); ++y, row += image.bytes_per_row()) {
        l_uint32 *line = pixGetData(gray) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(gray);
        // Leptonica packs pixels into 32-bit words, so SET_DATA_BYTE finds each byte's place,
        // which a plain row copy would get wrong on little-endian machines.
        for (int x = 0; x < image.width(); ++x)
            SET_DATA_BYTE(line, x, static_cast<unsigned char>(row[x]));
    }
    return gray;
}

#else

bool pdf_pages_supported()
{
    return false;
}

bool count_pdf_pages(page_file &)
{
    return false;
}

Pix *draw_pdf_page(const page_file &, int)
{
    return nullptr;
}

#endif

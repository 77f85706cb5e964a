// A build without cairo: bin2velk says so when --pdf is given.
#include "pdf.h"

bool pdf_available()
{
    return false;
}

pdf_result write_pdf_listing(int, const char *, paper_size)
{
    pdf_result result;
    result.render_failed = true;
    return result;
}

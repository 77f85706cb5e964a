// A build without cairo: bin2velk says so when --pdf is given.
#include "pdf.h"

const char *pdf_unavailable()
{
    return "this build has no PDF output (built without cairo)";
}

pdf_face_name pdf_face()
{
    return {"", face_rank::preferred};
}

pages_result write_pdf_listing(int, const char *, paper_size, std::uint32_t)
{
    pages_result result;
    result.render_failed = true;
    return result;
}

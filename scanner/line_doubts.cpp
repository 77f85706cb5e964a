#include "scan.h"

#include "listing.h"
#include "verify.h"

#include <algorithm>
#include <cstring>

namespace {

// line as a NUL-terminated text in text, of LINE_BUFFER_SIZE characters:
// its length.
std::size_t terminated(std::string_view line, char *text)
{
    std::size_t length = std::min(line.size(), LINE_BUFFER_SIZE - 1);
    std::memcpy(text, line.data(), length);
    text[length] = '\0';
    return length;
}

// Whether a line read (NUL-terminated) is a good listing line.
bool line_checks(const char *text)
{
    std::uint32_t number = 0;
    char letters[LETTER_COUNT];
    return checks_strictly(text, &number, letters);
}

} // namespace

bool wants_doubts(std::string_view line)
{
    char text[LINE_BUFFER_SIZE];
    std::size_t length = terminated(line, text);
    typed_line typed;
    return classify_line(text, length, typed) == line_kind::listing && !line_checks(text);
}

std::string_view settle_line_doubts(std::string_view first, std::string_view again,
                                    const std::vector<engine_doubt> &again_doubts, std::uint64_t line,
                                    std::vector<engine_doubt> &doubts)
{
    bool second = false;
    if (again.size() > 1 && again.find('\n') == again.size() - 1) {
        char text[LINE_BUFFER_SIZE];
        terminated(again.substr(0, again.size() - 1), text);
        second = line_checks(text);
    }
    std::string_view kept = second ? again : first;
    for (engine_doubt doubt : again_doubts) {
        bool agreed =
            doubt.place < kept.size() && again.size() == kept.size() && again[doubt.place] == kept[doubt.place];
        if (!agreed)
            continue;
        doubt.typed_number = line;
        doubts.push_back(doubt);
    }
    return kept;
}

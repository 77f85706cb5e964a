#include "scan.h"

#include "listing.h"
#include "verify.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether a line read checks: a listing line whose checksum is right.
bool line_checks(std::string_view line)
{
    char text[LINE_BUFFER_SIZE];
    std::size_t length = std::min(line.size(), LINE_BUFFER_SIZE - 1);
    std::memcpy(text, line.data(), length);
    text[length] = '\0';
    char group_text[LINE_BUFFER_SIZE];
    const char *number_end = nullptr;
    std::uint32_t number = parse_decimal(text, &number_end);
    return check_listing_line(number, number_end, group_text) == 0;
}

} // namespace

bool wants_doubts(std::string_view line)
{
    char text[LINE_BUFFER_SIZE];
    std::size_t length = std::min(line.size(), LINE_BUFFER_SIZE - 1);
    std::memcpy(text, line.data(), length);
    text[length] = '\0';
    typed_line typed;
    return classify_line(text, length, typed) == line_kind::listing && !line_checks(line);
}

std::string_view settle_line_doubts(std::string_view first, std::string_view again,
                                    const std::vector<engine_doubt> &again_doubts, std::uint64_t line,
                                    std::vector<engine_doubt> &doubts)
{
    bool one_line = again.size() > 1 && again.find('\n') == again.size() - 1;
    std::string_view kept = one_line && line_checks(again.substr(0, again.size() - 1)) ? again : first;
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

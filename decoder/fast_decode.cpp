// The fast path of velk2bin: canonical lines straight from the reader's
// block, without a copy into the line buffer or a search for the line end.
#include "decoder.h"
#include "pair_values.h"

namespace {

constexpr std::size_t GROUP_STRIDE = 5;

// True when the spaces and the LF of a canonical line stand in place.
bool has_canonical_layout(const char *line)
{
    return line[4] == ' ' && line[9] == ' ' && line[14] == ' ' && line[19] == ' ' && line[24] == ' ' &&
           line[29] == ' ' && line[30] == '\n';
}

} // namespace

std::size_t decode_canonical_lines(const char *text, std::size_t length, std::uint8_t *bytes, std::size_t max_lines)
{
    std::size_t lines = 0;
    while (lines < max_lines && length - lines * CANONICAL_LINE_LENGTH >= CANONICAL_LINE_LENGTH) {
        const char *line = text + lines * CANONICAL_LINE_LENGTH;
        if (!has_canonical_layout(line))
            break;
        std::uint8_t *line_bytes = bytes + lines * CANONICAL_LINE_BYTES;
        std::uint16_t invalid = 0;
        for (std::size_t group = 0; group < CANONICAL_LINE_BYTES / 2; ++group) {
            std::uint16_t high = pair_value(line + group * GROUP_STRIDE);
            std::uint16_t low = pair_value(line + group * GROUP_STRIDE + 2);
            invalid |= high | low;
            line_bytes[group * 2] = static_cast<std::uint8_t>(high);
            line_bytes[group * 2 + 1] = static_cast<std::uint8_t>(low);
        }
        // The bytes of a line with a character that is no code letter stay
        // behind the count, as if never written.
        if (invalid > 0xFF)
            break;
        ++lines;
    }
    return lines;
}

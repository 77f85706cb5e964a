// velkfix's settling of a whole listing, as velkfix feeds it each line's
// first piece. The verdicts come in listing order, every number once;
// good, fixed, moved and mended lines check when written, an ambiguous
// line has several repairs and an unrepaired one none; every line but a blank one is read, and nothing is left held.
//
// Input: the typed listing.
#include "format.h"
#include "listing.h"
#include "reference.h"
#include "repair_checks.h"

#include <cstring>
#include <memory>

namespace {

// Outcomes not listed here leave the running count alone, so their verdicts may stand between two
// numbers without breaking the order.
bool takes_a_number(line_outcome outcome)
{
    switch (outcome) {
    case line_outcome::good:
    case line_outcome::fixed:
    case line_outcome::ambiguous:
    case line_outcome::unrepaired:
    case line_outcome::neighbour_letters:
    case line_outcome::missing:
    case line_outcome::out_of_order:
    case line_outcome::split:
    case line_outcome::joined:
        return true;
    default:
        return false;
    }
}

// last is the highest number settled so far; it carries over from one verdict to the next, so
// verdicts must be passed in the order settle_line gives them.
void require_sound_verdict(const line_verdict &verdict, std::uint32_t &last)
{
    if (takes_a_number(verdict.outcome)) {
        require(verdict.number == last + 1, "the listing is settled in order, every number once");
        // A gap is one verdict for missing_count numbers: one at 7 with a count of 3 covers 7, 8
        // and 9, so last becomes 9 and the next number must be 10.
        last = verdict.outcome == line_outcome::missing ? verdict.number + (verdict.missing_count - 1) : verdict.number;
    }
    switch (verdict.outcome) {
    case line_outcome::good:
    case line_outcome::out_of_order:
    case line_outcome::split:
    case line_outcome::joined:
        require_checks_when_written(verdict.number, verdict.letters);
        break;
    case line_outcome::fixed:
        // This has to come before the letters are compared: require aborts, so items[0] is read
        // only when the repair is certain.
        require(repair_is_certain(verdict.repairs), "a fixed line has one pinned repair");
        require(std::memcmp(verdict.letters, verdict.repairs.items[0].letters, LETTER_COUNT) == 0,
                "a fixed line has its repair's letters");
        require_checks_when_written(verdict.number, verdict.letters);
        break;
    case line_outcome::ambiguous:
        // A single repair is still ambiguous when it is not pinned.
        require(verdict.repairs.count >= 1 && !repair_is_certain(verdict.repairs),
                "an ambiguous line has several repairs or one that is not pinned");
        for (std::size_t index = 0; index < verdict.repairs.count; ++index)
            require_checks_when_written(verdict.number, verdict.repairs.items[index].letters);
        break;
    case line_outcome::unrepaired:
        require(verdict.repairs.count == 0, "an unrepaired line has no repair");
        break;
    case line_outcome::missing:
        require(verdict.missing_count > 0, "a gap holds a line");
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto state = std::make_unique<listing_state>();
    auto verdict = std::make_unique<line_verdict>();
    // Taken before anything is settled, so the first numbered verdict must follow the state's own
    // starting number.
    std::uint32_t last = state->last_number;
    std::uint64_t not_blank = 0;
    bool line_start = true;
    for (const std::string &piece : reference_pieces(data, size, LINE_BUFFER_SIZE - 1)) {
        // A line longer than the buffer comes as several pieces; only its first is added, and the
        // rest are skipped until one ends in LF.
        if (line_start) {
            // Full windows are settled before the next line is added; false says that more lines
            // may follow.
            while (window_full(*state) && settle_line(*state, false, *verdict))
                require_sound_verdict(*verdict, last);
            auto typed = std::make_unique<typed_line>();
            // Only the first line can carry a byte order mark. It is stripped for the count kept
            // here, while add_typed_line gets the piece whole.
            bool byte_order_mark = state->typed_lines == 0 && piece.compare(0, 3, "\xEF\xBB\xBF") == 0;
            const char *text = piece.c_str() + (byte_order_mark ? 3 : 0);
            if (read_typed_line(text, piece.size() - (byte_order_mark ? 3 : 0), *typed))
                ++not_blank;
            add_typed_line(*state, piece.c_str(), piece.size());
        }
        // reference_pieces gives no empty piece, so back() has a character to read.
        line_start = piece.back() == '\n';
    }
    // With true the input is over, and the lines still held are settled too.
    while (settle_line(*state, true, *verdict))
        require_sound_verdict(*verdict, last);
    require(state->window_count == 0, "nothing is left held at the end");
    require(state->lines_read == not_blank, "every line but a blank one is read");
    require(state->last_number == last, "the count ends at the last line settled");
    return 0;
}

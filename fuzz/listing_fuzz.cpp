// velkfix's judgement of a whole listing, line by line, as velkfix judges
// each line by its first piece. A good line checks as it was typed, a fixed
// one has exactly its one sound repair, an ambiguous one several and an
// unrepaired one none; good and fixed lines check when written out; a gap
// ends at the line that closes it; the count follows the lines judged.
//
// Input: the typed listing.
#include "format.h"
#include "reference.h"
#include "repair.h"
#include "repair_checks.h"

#include <cstring>
#include <memory>

namespace {

void require_sound_verdict(const listing_state &state, std::uint32_t count_before, const std::string &piece,
                           const line_verdict &verdict)
{
    auto typed = std::make_unique<typed_line>();
    bool has_fields = read_typed_line(piece.c_str(), piece.size(), *typed);
    if (verdict.outcome == line_outcome::blank) {
        require(!has_fields, "only a blank line is passed over");
        require(state.count == count_before, "a blank line leaves the count");
        return;
    }
    require(has_fields, "a blank line is passed over");
    if (verdict.missing_count > 0)
        require(verdict.missing_first == count_before + 1 &&
                    verdict.missing_first + verdict.missing_count == verdict.number,
                "a gap runs from the expected line to the line that closes it");
    switch (verdict.outcome) {
    case line_outcome::good: {
        char letters[LETTER_COUNT];
        const char *number_end = nullptr;
        std::unique_ptr<char[]> group_text(new char[LINE_BUFFER_SIZE]);
        bool strictly = parse_decimal(piece.c_str(), &number_end) == verdict.number &&
                        check_listing_line(verdict.number, number_end, group_text.get()) == 0;
        require(strictly || typed_line_checks(*typed, verdict.number, letters), "a good line checks as typed");
        require_checks_when_written(verdict.number, verdict.letters);
        break;
    }
    case line_outcome::fixed:
        require(repair_is_certain(verdict.repairs), "a fixed line has one pinned repair");
        require(std::memcmp(verdict.letters, verdict.repairs.items[0].letters, LETTER_COUNT) == 0,
                "a fixed line has its repair's letters");
        require_repair_sound(*typed, verdict.number, verdict.repairs.items[0]);
        break;
    case line_outcome::ambiguous:
        require(verdict.repairs.count >= 1 && !repair_is_certain(verdict.repairs),
                "an ambiguous line has several repairs or one that is not pinned");
        for (std::size_t index = 0; index < verdict.repairs.count; ++index)
            require_repair_sound(*typed, verdict.number, verdict.repairs.items[index]);
        break;
    case line_outcome::unrepaired:
        require(verdict.repairs.count == 0, "an unrepaired line has no repair");
        break;
    case line_outcome::typed_twice:
        require(verdict.number <= count_before, "a line typed twice repeats an earlier one");
        require(state.count == count_before, "a line typed twice leaves the count");
        break;
    case line_outcome::blank:
        break;
    }
    bool extra_line = verdict.outcome == line_outcome::unrepaired && state.count == count_before;
    if (verdict.outcome != line_outcome::typed_twice && !extra_line)
        require(state.count == verdict.number, "the count follows the line judged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto state = std::make_unique<listing_state>();
    auto verdict = std::make_unique<line_verdict>();
    bool line_start = true;
    for (const std::string &piece : reference_pieces(data, size, LINE_BUFFER_SIZE - 1)) {
        if (line_start) {
            std::uint32_t count_before = state->count;
            std::uint64_t judged_before = state->lines_judged;
            judge_line(*state, piece.c_str(), piece.size(), *verdict);
            require(state->lines_judged == judged_before + (verdict->outcome == line_outcome::blank ? 0 : 1),
                    "every line but a blank one is counted");
            require_sound_verdict(*state, count_before, piece, *verdict);
        }
        line_start = piece.back() == '\n';
    }
    return 0;
}

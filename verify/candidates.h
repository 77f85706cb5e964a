// The choices of a line in doubt for the check's search: the repairs that
// one error, two errors or a few OCR confusions explain, each with its
// effect on the CRC register at the end of the listing.
#pragma once

#include "budget.h"
#include "line_repair.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// How unlikely a choice is: 0 for a fix or a single repair, more for each
// further error; the likelier choices are tried first.
inline constexpr std::uint8_t RANK_BASE = 1;              // the line number from its place, and one error
inline constexpr std::uint8_t RANK_EDITED = 3;            // one more error of any kind
inline constexpr std::uint8_t RANK_MAX = RANK_EDITED + 4; // and three confusions with a misread checksum

// The most choices made from the reading engine's doubts about a line.
inline constexpr std::size_t ENGINE_CHOICES_MAX = 64;

struct choice {
    std::array<char, LETTER_COUNT> letters{};
    std::uint64_t effect = 0;
    std::uint8_t rank = 0;
    bool several_errors = false;
    // From 1 in the order of the engine's confidence for a choice made from
    // its doubts, 0 for any other.
    std::uint8_t engine_order = 0;
};

// One line's choices, likeliest first once ordered.
struct line_choices {
    std::size_t open_index = 0;
    std::uint64_t lines_behind = 0; // listing lines after it
    std::vector<choice> options;
};

struct engine_doubt;

// What a line typed as it stands in the listing, number and all, and the
// reading engine's doubts about its characters.
struct typed_text {
    const char *text = nullptr;
    std::size_t length = 0;
    std::uint32_t number = 0;
    const engine_doubt *doubts = nullptr;
    std::size_t doubt_count = 0;
};

// The working room of the candidate searches, made once per check.
struct candidate_scratch {
    typed_line typed;
    typed_line edited_typed;
    repair_list repairs;
    char base[LINE_BUFFER_SIZE];
    char edited[LINE_BUFFER_SIZE + 16];
};

// The effect of a line's letters on the register at the end of the
// listing, lines_behind lines later.
std::uint64_t letters_effect(const char *letters, std::uint64_t lines_behind);

bool has_letters(const line_choices &line, const char *letters);

// Adds letters as a choice unless the line has it already or the budget
// cannot pay for it.
void add_choice(line_choices &line, const char *letters, bool several_errors, std::uint8_t rank, search_budget &budget);

// The lines that the reading engine's doubts make of a line, up to three of
// its characters read otherwise, that check under the line's number: the
// likeliest by the engine's probabilities first, rank 0, in engine_order.
void add_engine_repairs(line_choices &line, const typed_text &typed, candidate_scratch &scratch, search_budget &budget);

// The single-error repairs of a line, as velkfix found them.
void add_single_repairs(line_choices &line, const typed_text &typed, candidate_scratch &scratch, search_budget &budget);

// Every line that one more error explains: the typed line with the expected
// number, and each single change to its groups' place (a code letter put
// in, taken out or put for another), searched for the single-error repairs
// that follow from there; those not already choices of known.
void add_two_error_repairs(line_choices &line, const typed_text &typed, const line_choices &known,
                           candidate_scratch &scratch, search_budget &budget);

// Every line that up to three OCR confusions explain, with the checksum as
// read or misread in one or two digits; ranks from rank_from on.
void add_confusion_repairs(line_choices &line, const typed_text &typed, const line_choices &known,
                           std::uint8_t rank_from, candidate_scratch &scratch, search_budget &budget);

// The letters of a line as typed, when they are 24 code letters (in either
// case) and a checksum is read, into letters and *checksum.
bool typed_letters(const typed_text &typed, char *letters, std::uint32_t *checksum, candidate_scratch &scratch);

// Puts each line's choices in the order of their rank, and among equal
// ranks of their cost against what was read: on a scanned page the reading
// engine's confusions, not a typist's slips, tell the likeliest.
void order_by_cost(std::vector<line_choices> &lines, const std::vector<typed_text> &typed, candidate_scratch &scratch,
                   search_budget &budget);

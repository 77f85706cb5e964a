// What every repair velkfix reports must satisfy, for the targets that see
// repairs: it makes the line check.
#pragma once

#include "listing.h"
#include "listing_line.h"
#include "reference.h"

#include <cstring>
#include <memory>

inline std::string groups_of(const char *letters)
{
    std::string text;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        text.append(letters + group * GROUP_LENGTH, GROUP_LENGTH);
        text.push_back(' ');
    }
    return text;
}

// The letters, written out as a canonical line of number, check as velkcheck
// checks a line.
inline void require_checks_when_written(std::uint32_t line_number, const char *letters)
{
    for (std::size_t place = 0; place < LETTER_COUNT; ++place)
        require(reference_letter_value(letters[place]) >= 0, "a repaired line holds code letters only");
    std::string groups = groups_of(letters);
    char line[LISTING_LINE_MAX + 1];
    std::size_t length = canonical_listing_line(line_number, groups.c_str(), line);
    line[length] = '\0';
    const char *number_end = nullptr;
    std::uint32_t number = parse_decimal(line, &number_end);
    std::unique_ptr<char[]> group_text(new char[GROUP_TEXT_LENGTH + 1]);
    require(number == line_number, "the repaired line carries its number");
    require(check_listing_line(number, number_end, group_text.get()) == 0, "the repaired line checks");
    require(groups == group_text.get(), "the repaired line has the repaired letters");
}

// The typed checksum field as a number: digits with an optional sign only.
inline bool typed_checksum_value(const typed_line &typed, std::uint32_t *checksum)
{
    std::string field(typed.checksum == nullptr ? "" : std::string(typed.checksum, typed.checksum_length));
    const char *end = nullptr;
    *checksum = parse_decimal(field.c_str(), &end);
    return field.find_first_of("0123456789") != std::string::npos && end == field.c_str() + field.size() &&
           field.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

inline bool same_repair(const repair &first, const repair &second)
{
    return first.kind == second.kind && first.group == second.group && first.place == second.place &&
           first.typed_length == second.typed_length && first.right_length == second.right_length &&
           std::memcmp(first.typed, second.typed, first.typed_length) == 0 &&
           std::memcmp(first.right, second.right, first.right_length) == 0 && first.number == second.number &&
           std::memcmp(first.letters, second.letters, LETTER_COUNT) == 0 && first.weight == second.weight &&
           first.pinned == second.pinned;
}

inline bool is_checksum_repair(const repair &found)
{
    return found.kind == repair_kind::checksum_digit || found.kind == repair_kind::checksum_left_out ||
           found.kind == repair_kind::checksum_too_many || found.kind == repair_kind::checksum_swap;
}

// A repair of the letters or of the line number keeps the typed checksum,
// so the repaired letters must sum to it; a repair of the checksum keeps
// the letters and names the right checksum, which must be their sum. Its
// text ends in its room, and a change of the letters names a group.
inline void require_repair_sound(const typed_line &typed, std::uint32_t line_number, const repair &found)
{
    require(found.number == line_number, "a repair is for the number searched");
    char text[REPAIR_TEXT_MAX];
    std::size_t length = write_repair_text(found, text);
    require(length < REPAIR_TEXT_MAX && text[length] == '\0', "the change text ends in its room");
    require(found.typed_length <= CHANGE_PART_MAX && found.right_length <= CHANGE_PART_MAX,
            "the change's texts fit their room");
    require(found.group <= GROUP_COUNT && found.place <= GROUP_LENGTH + 1, "a change stands in the line");
    require_checks_when_written(found.number, found.letters);
    std::uint32_t sum = line_checksum(found.number, groups_of(found.letters).c_str());
    if (is_checksum_repair(found)) {
        const char *end = nullptr;
        std::string right(found.right, found.right_length);
        require(parse_decimal(right.c_str(), &end) == sum && end == right.c_str() + right.size(),
                "the right checksum is the sum of the letters");
        require(typed.middle_length == LETTER_COUNT && std::memcmp(typed.middle, found.letters, LETTER_COUNT) == 0,
                "a checksum repair keeps the letters");
        return;
    }
    if (found.kind != repair_kind::line_number && !(found.kind == repair_kind::lower_case && found.group == 0))
        require(found.group >= 1, "a change of the letters names its group");
    std::uint32_t checksum = 0;
    require(typed_checksum_value(typed, &checksum), "a repair of the letters or number has a typed checksum to meet");
    require(sum == checksum, "the repaired letters sum to the typed checksum");
}

// velkfix's repair search on a typed line: every repair it reports must make
// the line check. A repair of the letters or of the line number keeps the
// typed checksum, so the repaired letters must sum to it; a repair of the
// checksum keeps the letters and names the right checksum, which must be
// their sum. Either way the repaired line, written out, checks as velkcheck
// checks it. No repair is listed twice.
//
// Input: one byte choosing the line number the search is for, then the line.
#include "checker.h"
#include "format.h"
#include "reference.h"
#include "repair.h"

#include <cstring>
#include <memory>

namespace {

constexpr char CHECKSUM_CHANGE[] = "checksum ";
constexpr char CHANGE_ARROW[] = " -> ";

std::string groups_of(const char *letters)
{
    std::string text;
    for (std::size_t group = 0; group < GROUP_COUNT; ++group) {
        text.append(letters + group * GROUP_LENGTH, GROUP_LENGTH);
        text.push_back(' ');
    }
    return text;
}

// The typed checksum field as a number: digits with an optional sign only.
bool typed_checksum(const typed_line &typed, std::uint32_t *checksum)
{
    std::string field(typed.checksum == nullptr ? "" : std::string(typed.checksum, typed.checksum_length));
    const char *end = nullptr;
    *checksum = parse_decimal(field.c_str(), &end);
    bool has_digits = field.find_first_of("0123456789") != std::string::npos;
    return has_digits && !field.empty() && end == field.c_str() + field.size() &&
           field.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

void require_checks_when_written(const repair &found)
{
    std::string groups = groups_of(found.letters);
    char line[LISTING_LINE_MAX + 1];
    std::size_t length = format_listing_line(found.number, groups.c_str(), line);
    line[length] = '\0';
    const char *number_end = nullptr;
    std::uint32_t number = parse_decimal(line, &number_end);
    std::unique_ptr<char[]> group_text(new char[GROUP_TEXT_LENGTH + 1]);
    require(number == found.number, "the repaired line carries its number");
    require(check_listing_line(number, number_end, group_text.get()) == 0, "the repaired line checks");
    require(groups == group_text.get(), "the repaired line has the repaired letters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Exactly one line piece, as velkfix reads it: a NUL behind it.
    std::size_t length = std::min(size - 1, LINE_BUFFER_SIZE - 1);
    std::unique_ptr<char[]> line(new char[length + 1]);
    std::memcpy(line.get(), data + 1, length);
    line[length] = '\0';

    auto typed = std::make_unique<typed_line>();
    if (!read_typed_line(line.get(), length, *typed))
        return 0;
    // Mostly the number the line reads as, so that the letter searches run.
    std::uint32_t number = FIRST_LINE_NUMBER + data[0] % 128;
    std::uint32_t typed_number = 0;
    if (data[0] < 128 && exact_number(typed->number, typed->number_length, &typed_number))
        number = typed_number;

    auto list = std::make_unique<repair_list>();
    find_repairs(*typed, number, *list);
    require(list->count <= MAX_REPAIRS, "the list holds at most MAX_REPAIRS");
    std::uint32_t checksum = 0;
    bool has_checksum = typed_checksum(*typed, &checksum);
    for (std::size_t index = 0; index < list->count; ++index) {
        const repair &found = list->items[index];
        require(found.number == number, "a repair is for the number searched");
        require(std::memchr(found.change, '\0', CHANGE_TEXT_MAX) != nullptr, "the change text ends in its room");
        for (std::size_t place = 0; place < LETTER_COUNT; ++place)
            require(reference_letter_value(found.letters[place]) >= 0, "a repair holds code letters only");
        std::string groups = groups_of(found.letters);
        std::uint32_t sum = line_checksum(found.number, groups.c_str());
        if (std::strncmp(found.change, CHECKSUM_CHANGE, sizeof CHECKSUM_CHANGE - 1) == 0) {
            const char *arrow = std::strstr(found.change, CHANGE_ARROW);
            require(arrow != nullptr, "a checksum repair names the right checksum");
            const char *end = nullptr;
            require(parse_decimal(arrow + sizeof CHANGE_ARROW - 1, &end) == sum,
                    "the right checksum is the sum of the letters");
            require(typed->middle_length == LETTER_COUNT &&
                        std::memcmp(typed->middle, found.letters, LETTER_COUNT) == 0,
                    "a checksum repair keeps the letters");
        } else {
            require(has_checksum, "a repair of the letters or number has a typed checksum to meet");
            require(sum == checksum, "the repaired letters sum to the typed checksum");
        }
        require_checks_when_written(found);
        for (std::size_t other = 0; other < index; ++other) {
            const repair &earlier = list->items[other];
            require(earlier.number != found.number ||
                        std::memcmp(earlier.letters, found.letters, LETTER_COUNT) != 0,
                    "no repair is listed twice");
        }
    }
    return 0;
}

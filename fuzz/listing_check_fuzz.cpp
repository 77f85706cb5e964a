// The listing's check as velkfix feeds it: a small listing made from the
// bytes, typed with the slips the bytes choose (characters changed, put in or
// taken out, neighbours swapped, lines left out or typed twice) and each
// typed line judged as velkfix judges it; raw text lines stand in for some
// lines as open lines. Within a modest budget nothing crashes, a check
// against lines missing inside the listing is not compared, a listing typed
// right is verified, and verified means the listing as settled is the
// original bytes: anything else would need a CRC-64 collision.
//
// Input: a byte for the line count, a byte for the slip count, the
// listing's bytes, four bytes per slip (kind, line, place, value), then text
// lines, each standing in for one line of the listing.
#include "format.h"
#include "line_repair.h"
#include "reference.h"
#include "verify.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t LINES_MAX = 24;
constexpr std::size_t SLIPS_MAX = 8;
constexpr std::size_t TEXT_LINES_MAX = 4;
// Enough for the table of the search for a wrong line, so that each input
// runs every search in milliseconds.
constexpr std::uint64_t FUZZ_STEPS = std::uint64_t{1} << 20;

// What a slip puts in: code letters, in lower case too, characters OCR
// reads for them, digits and white space.
constexpr char SLIP_CHARACTERS[] = "RTYUIDFGHJKCVBNMrtyuidfghjkcvbnmAEOLPSWXZQ018 \t";

struct byte_reader {
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
};

// The next byte, 0 past the end.
std::uint8_t next_byte(byte_reader &reader)
{
    return reader.at < reader.size ? reader.data[reader.at++] : 0;
}

using line_letters = std::array<char, LETTER_COUNT>;

std::string canonical_text(std::uint32_t number, const line_letters &letters)
{
    char group_text[GROUP_TEXT_LENGTH + 1];
    write_group_text(letters.data(), group_text);
    char line[LISTING_LINE_MAX];
    return {line, canonical_listing_line(number, group_text, line) - 1};
}

char slip_character(std::uint8_t value)
{
    return SLIP_CHARACTERS[value % (sizeof SLIP_CHARACTERS - 1)];
}

// One line of the listing as typed: its copies in the order typed, none
// when it was left out.
struct typed_copies {
    std::vector<std::string> copies;
    // Raw text stands in for the first copy: an open line whatever it holds.
    bool raw = false;
};

void put_slip(byte_reader &reader, const std::vector<line_letters> &original, std::vector<typed_copies> &lines)
{
    std::uint8_t kind = next_byte(reader);
    std::size_t index = next_byte(reader) % lines.size();
    typed_copies &line = lines[index];
    std::uint8_t place = next_byte(reader);
    std::uint8_t value = next_byte(reader);
    if (line.copies.empty())
        return;
    std::string &text = line.copies[0];
    // A letter place stands after the number, its space and the groups
    // before it, as far as the slips so far left them.
    std::size_t first_space = text.find(' ');
    std::size_t letter_place = place % LETTER_COUNT;
    std::size_t letter_at =
        (first_space == std::string::npos ? 0 : first_space + 1) + letter_place + letter_place / GROUP_LENGTH;
    switch (kind % 7) {
    case 0:
        if (letter_at < text.size())
            text[letter_at] = slip_character(value);
        return;
    case 1: {
        std::size_t last_space = text.rfind(' ');
        std::size_t checksum_at = last_space == std::string::npos ? 0 : last_space + 1;
        if (checksum_at < text.size())
            text[checksum_at + place % (text.size() - checksum_at)] = static_cast<char>('0' + value % 10);
        return;
    }
    case 2:
        if (text.size() > 1)
            std::swap(text[place % (text.size() - 1)], text[place % (text.size() - 1) + 1]);
        return;
    case 3:
        if (!text.empty())
            text.erase(place % text.size(), 1);
        return;
    case 4:
        text.insert(place % (text.size() + 1), 1, slip_character(value));
        return;
    case 5:
        line.copies.clear();
        return;
    default: {
        // Typed again: as before, right, or right but for one character.
        std::string again =
            value % 3 == 1 ? text
                           : canonical_text(static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index), original[index]);
        if (value % 3 == 2 && letter_at < again.size())
            again[letter_at] = slip_character(value / 3);
        line.copies.push_back(again);
        return;
    }
    }
}

// A typed line as velkfix hands it to the check.
struct judged_line {
    bool present = false; // a blank line is passed over
    line_certainty certainty = line_certainty::known;
    line_letters letters{};
};

judged_line judge(std::uint32_t number, const std::string &text, bool raw)
{
    judged_line judged;
    auto typed = std::make_unique<typed_line>();
    if (!read_typed_line(text.c_str(), text.size(), *typed))
        return judged;
    judged.present = true;
    auto list = std::make_unique<repair_list>();
    if (!raw && typed_line_checks(*typed, number, judged.letters.data()))
        return judged;
    find_repairs(*typed, number, *list);
    if (!raw && repair_is_certain(*list)) {
        std::memcpy(judged.letters.data(), list->items[0].letters, LETTER_COUNT);
        judged.certainty =
            list->items[0].kind == repair_kind::line_number ? line_certainty::known : line_certainty::fixed;
    } else {
        judged.certainty = list->count == 0 ? line_certainty::unrepaired : line_certainty::ambiguous;
    }
    return judged;
}

bool has_letters(const judged_line &line)
{
    return line.present && (line.certainty == line_certainty::known || line.certainty == line_certainty::fixed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    byte_reader reader{data, size, 0};
    std::size_t line_count = 1 + next_byte(reader) % LINES_MAX;
    std::size_t slip_count = next_byte(reader) % (SLIPS_MAX + 1);
    std::vector<line_letters> original(line_count);
    std::vector<unsigned char> bytes;
    for (line_letters &letters : original)
        for (std::size_t pair = 0; pair < LINE_BYTES; ++pair) {
            std::uint8_t byte = next_byte(reader);
            bytes.push_back(byte);
            letters[2 * pair] = code_alphabet[byte >> 4];
            letters[2 * pair + 1] = code_alphabet[byte & 15];
        }
    std::vector<typed_copies> lines(line_count);
    for (std::size_t index = 0; index < line_count; ++index)
        lines[index].copies.push_back(
            canonical_text(static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index), original[index]));
    for (std::size_t slip = 0; slip < slip_count; ++slip)
        put_slip(reader, original, lines);
    // The rest, split at LF: hostile text for the candidate searches.
    std::size_t text_lines = 0;
    while (reader.at < size && text_lines < TEXT_LINES_MAX) {
        const auto *start = data + reader.at;
        const auto *end = static_cast<const std::uint8_t *>(std::memchr(start, '\n', size - reader.at));
        std::size_t length = end == nullptr ? size - reader.at : static_cast<std::size_t>(end - start);
        reader.at += length + (end == nullptr ? 0 : 1);
        typed_copies &line = lines[text_lines++ % line_count];
        if (line.copies.empty())
            continue;
        line.copies[0].assign(reinterpret_cast<const char *>(start), length);
        line.raw = true;
    }

    // Fed as velkfix feeds it: a line typed again replaces the one before it
    // only while that one is in doubt, so the first copy that is known, or
    // else the last, is the line the check holds.
    auto check = std::make_unique<listing_check>();
    take_given_check(*check, crc64(bytes.data(), bytes.size()));
    std::vector<judged_line> held(line_count);
    std::uint32_t missing = 0;
    bool missing_inside = false;
    for (std::size_t index = 0; index < line_count; ++index) {
        auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + index);
        for (std::size_t copy = 0; copy < lines[index].copies.size(); ++copy) {
            const std::string &text = lines[index].copies[copy];
            judged_line judged = judge(number, text, copy == 0 && lines[index].raw);
            if (!judged.present)
                continue;
            if (missing > 0) {
                take_missing_lines(*check, missing);
                missing_inside = true;
                missing = 0;
            }
            check_line line;
            line.number = number;
            line.typed_number = index + 1;
            line.certainty = judged.certainty;
            line.letters = judged.letters.data();
            line.typed = text.c_str();
            line.typed_length = text.size();
            take_check_line(*check, line);
            if (!held[index].present || held[index].certainty != line_certainty::known)
                held[index] = judged;
        }
        missing += held[index].present ? 0 : 1;
    }

    check_record record = settle_listing(*check, FUZZ_STEPS);
    if (missing_inside)
        require(record.status == check_status::lines_missing, "lines missing inside the listing leave it uncompared");
    std::vector<line_letters> settled(line_count);
    std::vector<bool> lettered(line_count);
    bool typed_right = true;
    for (std::size_t index = 0; index < line_count; ++index) {
        settled[index] = held[index].letters;
        lettered[index] = has_letters(held[index]);
        typed_right = typed_right && lettered[index] && held[index].certainty == line_certainty::known &&
                      settled[index] == original[index];
    }
    if (typed_right)
        require(record.status == check_status::verified && record.settled.empty(),
                "a listing typed right is verified as it stands");
    for (std::size_t index = 0; index < record.settled.size(); ++index) {
        const settled_line &line = record.settled[index];
        require(index == 0 || record.settled[index - 1].fixed_index < line.fixed_index,
                "the settled lines come in FIXED's order, each once");
        std::size_t at = line.number - FIRST_LINE_NUMBER;
        require(line.number >= FIRST_LINE_NUMBER && at < line_count, "a settled line is a line of the listing");
        lettered[at] = line.how != settle_kind::as_typed;
        std::memcpy(settled[at].data(), line.letters, LETTER_COUNT);
    }
    if (record.status == check_status::verified) {
        for (std::size_t index = 0; index < line_count; ++index)
            require(lettered[index] && settled[index] == original[index],
                    "a verified listing is the original, byte for byte");
    }
    return 0;
}

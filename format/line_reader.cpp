/*
 * Delivers text line by line from a descriptor or from memory, with CR LF turned into LF and
 * everything from the first 0x1A on dropped. select_input or select_input_text resets the one
 * shared state; refill then loads and translates a block whenever no unread text is left, and
 * read_input_line copies lines out of it. buffered_input and consume_input work on the same unread
 * text without loading more.
 */
#include "format.h"
#include "platform.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;
constexpr char END_OF_INPUT_MARK = 0x1A;

// One block of translated input. A CR that ends a read is held back until
// the next read shows whether an LF follows it; the byte in front of the
// block leaves room to put it back.
struct input_state {
    int descriptor = STANDARD_INPUT;
    // Text held in memory is read in place of the descriptor while set.
    const char *text = nullptr;
    std::size_t text_left = 0;
    std::size_t read_size = BLOCK_SIZE;
    char block[BLOCK_SIZE + 1];
    std::size_t start = 0;
    std::size_t end = 0;
    bool cr_held = false;
    // Set by a 0x1A or by a read of no bytes; text already loaded is still delivered, and the next
    // refill sets ended.
    bool end_mark_seen = false;
    bool ended = false;
    int error = 0;
};

input_state input;

// Turns every CR LF into LF within text, in place; returns the new length.
std::size_t join_cr_lf(char *text, std::size_t length)
{
    // Nothing before the first CR moves. From there on, to never overtakes from, so copying in
    // place is sound; CR CR LF becomes CR LF, as a joined pair is not looked at again.
    char *cr = static_cast<char *>(std::memchr(text, '\r', length));
    if (cr == nullptr)
        return length;
    char *to = cr;
    const char *from = cr;
    const char *stop = text + length;
    while (from < stop) {
        if (*from == '\r' && from + 1 < stop && from[1] == '\n')
            ++from;
        *to++ = *from++;
    }
    return static_cast<std::size_t>(to - text);
}

// Reads the next block and translates it. Returns false when the input has
// ended or the read failed.
bool refill()
{
    // Output written so far goes out before a read that may wait.
    flush_output();
    for (;;) {
        if (input.end_mark_seen) {
            input.ended = true;
            return false;
        }
        char *data = input.block + 1;
        long count = 0;
        if (input.text != nullptr) {
            std::size_t part = std::min(input.text_left, input.read_size);
            std::memcpy(data, input.text, part);
            input.text += part;
            input.text_left -= part;
            count = static_cast<long>(part);
        } else {
            count = platform_read(input.descriptor, data, input.read_size, &input.error);
        }
        if (count < 0) {
            input.ended = true;
            return false;
        }
        std::size_t length = static_cast<std::size_t>(count);
        if (count == 0)
            input.end_mark_seen = true;
        if (const void *mark = std::memchr(data, END_OF_INPUT_MARK, length)) {
            length = static_cast<std::size_t>(static_cast<const char *>(mark) - data);
            input.end_mark_seen = true;
        }
        std::size_t start = 1;
        // After "a" CR in one read, a next read of LF "b" drops the held CR; "b" alone, or the end
        // of input, puts it back at block[0].
        if (input.cr_held) {
            input.cr_held = false;
            if (length == 0 || data[0] != '\n') {
                start = 0;
                ++length;
                input.block[0] = '\r';
            }
        }
        char *text = input.block + start;
        if (length > 0 && text[length - 1] == '\r' && !input.end_mark_seen) {
            input.cr_held = true;
            --length;
        }
        length = join_cr_lf(text, length);
        // A block that was only a held CR leaves nothing to deliver, so the loop reads again; true
        // means at least one character.
        if (length > 0) {
            input.start = start;
            input.end = start + length;
            return true;
        }
    }
}

} // namespace

void select_input(int descriptor, std::size_t read_size)
{
    input = input_state{};
    input.descriptor = descriptor;
    // A size of 0 would make a read look like the end of input, and one above BLOCK_SIZE would run
    // past the block.
    input.read_size = std::clamp<std::size_t>(read_size, 1, BLOCK_SIZE);
}

void select_input_text(const char *text, std::size_t length)
{
    input = input_state{};
    input.descriptor = -1;
    input.text = text;
    input.text_left = length;
}

const char *buffered_input(std::size_t *length)
{
    *length = input.end - input.start;
    return input.block + input.start;
}

void consume_input(std::size_t count)
{
    input.start += std::min(count, input.end - input.start);
}

int input_error()
{
    return input.error;
}

// A line longer than size - 1 comes in pieces: with size 5, "abcdef" LF gives "abcd" and then "ef"
// LF.
char *read_input_line(char *buffer, std::size_t size, std::size_t *length)
{
    if (size <= 1 || input.ended)
        return nullptr;
    std::size_t room = size - 1;
    std::size_t placed = 0;
    while (placed < room) {
        if (input.start == input.end && !refill()) {
            // A read error discards the partial line; at a plain end of input, a last line without
            // LF is still returned.
            if (input.error != 0 || placed == 0)
                return nullptr;
            break;
        }
        const char *available = input.block + input.start;
        std::size_t count = std::min(input.end - input.start, room - placed);
        const void *line_end = std::memchr(available, '\n', count);
        if (line_end != nullptr)
            count = static_cast<std::size_t>(static_cast<const char *>(line_end) - available) + 1;
        std::memcpy(buffer + placed, available, count);
        placed += count;
        input.start += count;
        if (line_end != nullptr)
            break;
    }
    buffer[placed] = '\0';
    *length = placed;
    return buffer;
}

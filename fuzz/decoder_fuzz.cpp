// decode_piece over the pieces of a whole input against a plain model of the
// pairing: spaces skipped, every other character one nibble (255 for one that
// is no code letter), pairs across the pieces of one line, a fresh start
// after LF, and a code letter left without a partner flagged.
//
// Input: one byte choosing where long lines are cut, then the text.
#include "decoder.h"
#include "format.h"
#include "reference.h"

#include <algorithm>

namespace {

struct model_state {
    bool pending = false;
    bool high_is_letter = false;
    int high = 0;
};

struct model_result {
    std::vector<std::uint8_t> bytes;
    std::size_t invalid_count = 0;
    bool letter_left_over = false;
};

model_result model_piece(const std::string &piece, model_state &model)
{
    model_result result;
    for (char character : piece) {
        if (character == ' ')
            continue;
        if (character == '\n') {
            result.letter_left_over = model.pending && model.high_is_letter;
            model = model_state{};
            break;
        }
        int value = reference_letter_value(character);
        bool is_letter = value >= 0;
        if (!is_letter) {
            ++result.invalid_count;
            value = 255;
        }
        if (model.pending) {
            result.bytes.push_back(static_cast<std::uint8_t>((model.high * 16 + value) % 256));
            model.pending = false;
        } else {
            model = {true, is_letter, value};
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Pieces as read_input_line gives them with the tools' buffer, or cut
    // shorter to put the cut at every place of a line.
    std::size_t room = data[0] >= 128 ? LINE_BUFFER_SIZE - 1 : std::size_t{data[0]} + 1;
    std::vector<std::string> pieces = reference_pieces(data + 1, size - 1, room);

    nibble_state carried;
    model_state model;
    for (const std::string &piece : pieces) {
        // Exactly the room the contract asks for, so that a write past it is caught.
        std::vector<std::uint8_t> bytes(piece.size() / 2 + 1);
        piece_result result = decode_piece(piece.data(), piece.size(), carried, bytes.data());
        model_result expected = model_piece(piece, model);
        require(result.byte_count == expected.bytes.size(), "the model's count of bytes");
        require(std::equal(expected.bytes.begin(), expected.bytes.end(), bytes.begin()), "the model's bytes");
        require(result.invalid_count == expected.invalid_count,
                "the model's count of characters that are no code letters");
        require(result.letter_left_over == expected.letter_left_over, "a letter left over as in the model");
        require(carried.pending == model.pending, "a nibble pending as in the model");
        require(!carried.pending || carried.pending_invalid == !model.high_is_letter,
                "the pending nibble is a code letter as in the model");
        require(!carried.pending || carried.high == static_cast<std::uint8_t>(model.high * 16),
                "the pending nibble has the model's value");
    }
    return 0;
}

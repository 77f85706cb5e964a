// read_input_line over input that arrives in reads of every size: the pieces
// must be those of the plain model whatever the sizes, also where a read ends
// between a CR and its LF.
//
// Input: one byte choosing the buffer size, one byte n, n bytes of read sizes
// (used in turn), then the text. The text goes through a pipe in packet mode,
// where every write comes out as one read of exactly its size.
#include "format.h"
#include "reference.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr std::size_t PACKET_MAX = 4096;
constexpr std::size_t PIPE_SIZE_WANTED = 1 << 20;

std::size_t buffer_size_of(std::uint8_t selector)
{
    return selector < 128 ? LINE_BUFFER_SIZE : std::size_t{selector} - 126u;
}

// The sizes of the writes that carry size bytes: the chosen sizes in turn,
// none above one packet.
std::vector<std::size_t> write_sizes(const std::uint8_t *sizes, std::size_t size_count, std::size_t size)
{
    std::vector<std::size_t> writes;
    for (std::size_t sent = 0, turn = 0; sent < size; ++turn) {
        std::size_t chosen = size_count == 0 ? PACKET_MAX : std::size_t{sizes[turn % size_count]} + 1;
        std::size_t length = std::min(chosen, size - sent);
        writes.push_back(length);
        sent += length;
    }
    return writes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t buffer_size = buffer_size_of(data[0]);
    std::size_t size_count = std::min<std::size_t>(data[1] % 16, size - 2);
    const std::uint8_t *sizes = data + 2;
    const std::uint8_t *text = sizes + size_count;
    std::size_t text_size = size - 2 - size_count;

    int pipe_ends[2];
    require(pipe2(pipe_ends, O_DIRECT | O_CLOEXEC) == 0, "a packet pipe can be made");
    fcntl(pipe_ends[1], F_SETPIPE_SZ, static_cast<int>(PIPE_SIZE_WANTED));
    // Each packet takes a page of the pipe, however small it is.
    auto capacity = static_cast<std::size_t>(fcntl(pipe_ends[1], F_GETPIPE_SZ)) / PACKET_MAX;
    std::vector<std::size_t> writes = write_sizes(sizes, size_count, text_size);
    if (writes.size() > capacity) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return -1;
    }
    std::size_t sent = 0;
    for (std::size_t length : writes) {
        require(write(pipe_ends[1], text + sent, length) == static_cast<ssize_t>(length), "a packet goes whole");
        sent += length;
    }
    close(pipe_ends[1]);

    select_input(pipe_ends[0], std::size_t{64} * 1024);
    // Exactly the size asked for, so that a write past it is caught.
    std::unique_ptr<char[]> buffer(new char[buffer_size]);
    std::vector<std::string> expected = reference_pieces(text, text_size, buffer_size - 1);
    std::size_t count = 0;
    std::size_t length = 0;
    while (read_input_line(buffer.get(), buffer_size, &length) != nullptr) {
        require(count < expected.size(), "no more pieces than the model");
        require(length == expected[count].size(), "the piece has the model's length");
        require(std::equal(buffer.get(), buffer.get() + length, expected[count].begin()),
                "the piece has the model's bytes");
        require(buffer[length] == '\0', "a NUL follows the piece");
        ++count;
    }
    require(count == expected.size(), "every piece of the model arrives");
    require(input_error() == 0, "no read error");
    require(read_input_line(buffer.get(), buffer_size, &length) == nullptr, "the end of input is final");
    close(pipe_ends[0]);
    return 0;
}

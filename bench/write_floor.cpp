// The floor under velk2bin's time: reads standard input in the line reader's
// blocks and, decoding nothing, writes 12 bytes for every 31 bytes read (what
// velk2bin makes of the code text velkcheck writes) to a file in 512-byte
// writes, as velk2bin does.
//
//   write_floor OUT < code
#include "platform.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BLOCK_SIZE = std::size_t{64} * 1024;
constexpr std::size_t FILE_BUFFER_SIZE = 512;
constexpr std::size_t CODE_LINE_LENGTH = 31;
constexpr std::size_t LINE_BYTES = 12;

char block[BLOCK_SIZE];
char file_buffer[FILE_BUFFER_SIZE];

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        (void)std::fputs("usage: write_floor OUT < code\n", stderr);
        return 1;
    }
    // The file is opened as velk2bin opens its own: in place, kept apart
    // from the standard streams.
    const int keep_apart[] = {STANDARD_INPUT, STANDARD_OUTPUT};
    platform_output output;
    int clash = -1;
    int error = platform_begin_output(argv[1], output_mode::in_place, keep_apart, 2, output, &clash);
    if (error != 0 || clash >= 0) {
        (void)std::fprintf(stderr, "write_floor: cannot create %s: %s\n", argv[1],
                           clash >= 0 ? "it is a standard stream" : platform_error_text(error));
        return 3;
    }
    int descriptor = output.descriptor;
    unsigned long long read_total = 0;
    unsigned long long written = 0;
    while (error == 0) {
        long count = platform_read(STANDARD_INPUT, block, BLOCK_SIZE, &error);
        if (count <= 0)
            break;
        read_total += static_cast<unsigned long long>(count);
        unsigned long long due = read_total / CODE_LINE_LENGTH * LINE_BYTES;
        while (error == 0 && due - written >= FILE_BUFFER_SIZE) {
            // The bytes written are whatever the block holds: only the count matters.
            std::memcpy(file_buffer, block, FILE_BUFFER_SIZE);
            error = platform_write(descriptor, file_buffer, FILE_BUFFER_SIZE);
            written += FILE_BUFFER_SIZE;
        }
    }
    unsigned long long due = read_total / CODE_LINE_LENGTH * LINE_BYTES;
    if (error == 0 && due > written)
        error = platform_write(descriptor, file_buffer, static_cast<std::size_t>(due - written));
    error = error != 0 ? error : platform_close(descriptor);
    if (error != 0) {
        (void)std::fprintf(stderr, "write_floor: cannot write %s: %s\n", argv[1], platform_error_text(error));
        return 3;
    }
    return 0;
}

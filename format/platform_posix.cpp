#include "platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

long platform_read(int descriptor, char *buffer, std::size_t size, int *error)
{
    for (;;) {
        ssize_t count = read(descriptor, buffer, size);
        if (count >= 0)
            return count;
        if (errno != EINTR) {
            *error = errno;
            return -1;
        }
    }
}

int platform_write(int descriptor, const char *data, std::size_t length)
{
    while (length > 0) {
        ssize_t count = write(descriptor, data, length);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += count;
        length -= static_cast<std::size_t>(count);
    }
    return 0;
}

// A standard stream closed at start must not become the file: messages meant
// for it would land in the file, and reads of it would read the file.
static int move_above_standard_streams(int descriptor, int *error)
{
    if (descriptor > STANDARD_ERROR)
        return descriptor;
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STANDARD_ERROR + 1);
    if (moved < 0)
        *error = errno;
    close(descriptor);
    return moved;
}

static int open_file(const char *name, int flags, int *error)
{
    int descriptor;
    do
        descriptor = open(name, flags | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        *error = errno;
        return -1;
    }
    return move_above_standard_streams(descriptor, error);
}

int platform_create(const char *name, int *error)
{
    return open_file(name, O_WRONLY | O_CREAT | O_TRUNC, error);
}

int platform_open(const char *name, int *error)
{
    return open_file(name, O_RDONLY, error);
}

bool platform_same_file(const char *name, int descriptor)
{
    struct stat named;
    struct stat opened;
    if (stat(name, &named) != 0 || fstat(descriptor, &opened) != 0)
        return false;
    return S_ISREG(named.st_mode) && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

int platform_close(int descriptor)
{
    // After EINTR the descriptor is gone on Linux; closing again could hit
    // another one, so EINTR counts as closed.
    if (close(descriptor) < 0 && errno != EINTR)
        return errno;
    return 0;
}

const char *platform_error_text(int error)
{
    return std::strerror(error);
}

int platform_bad_descriptor()
{
    return EBADF;
}

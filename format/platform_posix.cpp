#include "platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

bool platform_file_place(int descriptor, std::uint64_t *place)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    off_t offset = lseek(descriptor, 0, SEEK_CUR);
    if (offset < 0)
        return false;
    *place = static_cast<std::uint64_t>(offset);
    return true;
}

int platform_seek(int descriptor, std::uint64_t place)
{
    return lseek(descriptor, static_cast<off_t>(place), SEEK_SET) < 0 ? errno : 0;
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
        // A write that takes nothing would be retried for ever.
        if (count == 0)
            return EIO;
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

int platform_open(const char *name, int *error)
{
    return open_file(name, O_RDONLY, error);
}

namespace {

// The signals that end a run before its temporary file is put in place; it
// is removed first, then the signal ends the process as it would have.
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int CLEANUP_SIGNAL_COUNT = sizeof CLEANUP_SIGNALS / sizeof CLEANUP_SIGNALS[0];
constexpr int TEMPORARY_ATTEMPTS = 100;

// Only the handler reads these, and only while pending is set.
char pending_temporary[PLATFORM_NAME_MAX + 32];
volatile std::sig_atomic_t temporary_pending = 0;
bool handler_installed[CLEANUP_SIGNAL_COUNT];

extern "C" void remove_temporary_and_end(int signal_number)
{
    if (temporary_pending != 0)
        unlink(pending_temporary);
    temporary_pending = 0;
    // SA_RESETHAND has put back the default: the signal, raised again, ends
    // the process once this handler returns.
    static_cast<void>(raise(signal_number));
}

// A signal that was ignored stays ignored: a closed pipe then fails the
// write, which removes the temporary file on the ordinary way out.
void arm_cleanup(const char *temporary)
{
    std::strcpy(pending_temporary, temporary);
    temporary_pending = 1;
    for (int index = 0; index < CLEANUP_SIGNAL_COUNT; ++index) {
        struct sigaction current {};
        handler_installed[index] = false;
        if (sigaction(CLEANUP_SIGNALS[index], nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction cleanup {};
        cleanup.sa_handler = remove_temporary_and_end;
        cleanup.sa_flags = SA_RESETHAND;
        sigemptyset(&cleanup.sa_mask);
        handler_installed[index] = sigaction(CLEANUP_SIGNALS[index], &cleanup, nullptr) == 0;
    }
}

void disarm_cleanup()
{
    for (int index = 0; index < CLEANUP_SIGNAL_COUNT; ++index) {
        if (!handler_installed[index])
            continue;
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        sigaction(CLEANUP_SIGNALS[index], &default_action, nullptr);
        handler_installed[index] = false;
    }
    temporary_pending = 0;
}

// 1 when descriptor has the ordinary file of status open, 0 when not (a
// closed stream holds no file), -1 with errno set when it cannot tell.
int holds_file(int descriptor, const struct stat &status)
{
    struct stat opened;
    if (fstat(descriptor, &opened) != 0)
        return errno == EBADF ? 0 : -1;
    return S_ISREG(opened.st_mode) && opened.st_dev == status.st_dev && opened.st_ino == status.st_ino ? 1 : 0;
}

// Which of keep_apart has the file of status open, into *clash. Returns 0
// or the error of a check that could not answer.
int find_clash(const struct stat &status, const int *keep_apart, int keep_apart_count, int *clash)
{
    *clash = -1;
    if (!S_ISREG(status.st_mode))
        return 0;
    for (int index = 0; index < keep_apart_count; ++index) {
        int held = holds_file(keep_apart[index], status);
        if (held < 0)
            return errno;
        if (held == 1) {
            *clash = index;
            return 0;
        }
    }
    return 0;
}

int begin_in_place(const char *name, const int *keep_apart, int keep_apart_count, platform_output &output, int *clash)
{
    int error = 0;
    // Not emptied on opening: the checks come first.
    int descriptor = open_file(name, O_WRONLY | O_CREAT, &error);
    if (descriptor < 0)
        return error;
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else
        error = find_clash(status, keep_apart, keep_apart_count, clash);
    if (error == 0 && *clash < 0 && S_ISREG(status.st_mode) && ftruncate(descriptor, 0) != 0)
        error = errno;
    if (error != 0 || *clash >= 0) {
        close(descriptor);
        return error;
    }
    output.descriptor = descriptor;
    return 0;
}

// Creates a new file beside target for writing, named into temporary.
int create_temporary(const char *target, char *temporary, std::size_t size, int *error)
{
    const char *slash = std::strrchr(target, '/');
    int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - target + 1);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
        int length = std::snprintf(temporary, size, "%.*s.velk-%ld-%d", folder_length, target,
                                   static_cast<long>(getpid()), attempt);
        if (length < 0 || static_cast<std::size_t>(length) >= size) {
            *error = ENAMETOOLONG;
            return -1;
        }
        int descriptor = open_file(temporary, O_WRONLY | O_CREAT | O_EXCL, error);
        if (descriptor >= 0 || *error != EEXIST)
            return descriptor;
    }
    return -1;
}

} // namespace

int platform_begin_output(const char *name, output_mode mode, const int *keep_apart, int keep_apart_count,
                          platform_output &output, int *clash)
{
    output = platform_output{};
    *clash = -1;
    if (mode == output_mode::in_place)
        return begin_in_place(name, keep_apart, keep_apart_count, output, clash);
    // A link named as the file: the file it leads to is replaced, so that
    // the link stays a link. A name that leads nowhere yet is taken as it is.
    char resolved[PATH_MAX];
    if (realpath(name, resolved) != nullptr && std::strlen(resolved) < sizeof output.final_name)
        std::strcpy(output.final_name, resolved);
    else if (errno == ENOENT)
        std::strcpy(output.final_name, name);
    else
        return errno;

    struct stat status;
    bool exists = stat(output.final_name, &status) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists && S_ISDIR(status.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(status.st_mode))
        return begin_in_place(output.final_name, keep_apart, keep_apart_count, output, clash);
    if (exists) {
        if (int error = find_clash(status, keep_apart, keep_apart_count, clash); error != 0 || *clash >= 0)
            return error;
    }
    int error = 0;
    int descriptor = create_temporary(output.final_name, output.temporary_name, sizeof output.temporary_name, &error);
    if (descriptor < 0)
        return error;
    // The new file keeps the mode of the old one where the system lets it;
    // a new name gets what the umask leaves of 0666.
    if (exists)
        static_cast<void>(fchmod(descriptor, status.st_mode & 07777));
    arm_cleanup(output.temporary_name);
    output.descriptor = descriptor;
    output.replacing = true;
    return 0;
}

int platform_sync(int descriptor)
{
    // A file system that cannot sync has nothing to make last.
    if (fsync(descriptor) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

int platform_replace(const platform_output &output)
{
    if (rename(output.temporary_name, output.final_name) != 0)
        return errno;
    return 0;
}

void platform_release_temporary(const platform_output &output, bool remove)
{
    if (remove)
        unlink(output.temporary_name);
    disarm_cleanup();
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

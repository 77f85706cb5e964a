#include "platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

long platform_read_at(int descriptor, char *buffer, std::size_t size, std::uint64_t offset, int *error)
{
    for (;;) {
        ssize_t count = pread(descriptor, buffer, size, static_cast<off_t>(offset));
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

int platform_open_append(const char *name, int *error)
{
    return open_file(name, O_WRONLY | O_APPEND | O_CREAT, error);
}

bool platform_is_terminal(int descriptor)
{
    return isatty(descriptor) == 1;
}

namespace {

// The signals that end a run before its temporary files are put in place;
// they are removed first, then the signal ends the process as it would have.
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int CLEANUP_SIGNAL_COUNT = sizeof CLEANUP_SIGNALS / sizeof CLEANUP_SIGNALS[0];
// A file being written and the one that takes over from it.
constexpr int CLEANUP_SLOTS = 2;
constexpr int TEMPORARY_ATTEMPTS = 100;

// Only the handler reads the names, and only while their slot is pending.
char pending_temporaries[CLEANUP_SLOTS][PLATFORM_NAME_MAX + 32];
volatile std::sig_atomic_t temporary_pending[CLEANUP_SLOTS];
bool handlers_armed = false;
bool handler_installed[CLEANUP_SIGNAL_COUNT];

extern "C" void remove_temporaries_and_end(int signal_number)
{
    for (int slot = 0; slot < CLEANUP_SLOTS; ++slot) {
        if (temporary_pending[slot] != 0)
            unlink(pending_temporaries[slot]);
        temporary_pending[slot] = 0;
    }
    // SA_RESETHAND has put back the default: the signal, raised again, ends
    // the process once this handler returns.
    static_cast<void>(raise(signal_number));
}

// A signal that was ignored stays ignored: a closed pipe then fails the
// write, which removes the temporary files on the ordinary way out.
void install_handlers()
{
    for (int index = 0; index < CLEANUP_SIGNAL_COUNT; ++index) {
        struct sigaction current {};
        handler_installed[index] = false;
        if (sigaction(CLEANUP_SIGNALS[index], nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction cleanup {};
        cleanup.sa_handler = remove_temporaries_and_end;
        cleanup.sa_flags = SA_RESETHAND;
        sigemptyset(&cleanup.sa_mask);
        handler_installed[index] = sigaction(CLEANUP_SIGNALS[index], &cleanup, nullptr) == 0;
    }
}

void restore_handlers()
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
}

// Puts temporary under the guard against signals. Returns its slot, or -1
// when every slot is taken.
int arm_cleanup(const char *temporary)
{
    int slot = 0;
    while (slot < CLEANUP_SLOTS && temporary_pending[slot] != 0)
        ++slot;
    if (slot == CLEANUP_SLOTS)
        return -1;
    std::strcpy(pending_temporaries[slot], temporary);
    temporary_pending[slot] = 1;
    if (!handlers_armed)
        install_handlers();
    handlers_armed = true;
    return slot;
}

void disarm_cleanup(int slot)
{
    if (slot < 0)
        return;
    temporary_pending[slot] = 0;
    for (int other = 0; other < CLEANUP_SLOTS; ++other) {
        if (temporary_pending[other] != 0)
            return;
    }
    restore_handlers();
    handlers_armed = false;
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

// The umask of the process, which reading sets for a moment.
mode_t current_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The length of the folder part of name, its last slash included.
int folder_length_of(const char *name)
{
    const char *slash = std::strrchr(name, '/');
    return slash == nullptr ? 0 : static_cast<int>(slash - name + 1);
}

bool same_file(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Opens the temporary file named after target beside it, named into
// temporary, locked against other runs and emptied, with a second
// descriptor that holds the lock in *guard. Returns the descriptor, or -1
// when that name is not free to use: another run holds it, it is no
// regular file of this user's with one link (a link placed there must not
// lead the writing elsewhere), it is one of keep_apart, or it cannot be
// opened. A killed run's lock has gone with it, so its leftover is reused.
int open_reusable_temporary(const char *target, const int *keep_apart, int keep_apart_count, char *temporary,
                            std::size_t size, int *guard)
{
    int folder_length = folder_length_of(target);
    int length = std::snprintf(temporary, size, "%.*s.velk-%s.part", folder_length, target, target + folder_length);
    if (length < 0 || static_cast<std::size_t>(length) >= size)
        return -1;
    int error = 0;
    // Not emptied on opening, as it may not be ours; a FIFO put there must
    // not hold the open up.
    int descriptor = open_file(temporary, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, &error);
    if (descriptor < 0)
        return -1;
    struct stat opened;
    struct stat named;
    int clash = -1;
    int flags = fcntl(descriptor, F_GETFL);
    // The name is checked again under the lock: a run that held it may have
    // put the file in the place of target since it was opened here.
    bool usable = flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 &&
                  S_ISREG(opened.st_mode) && opened.st_uid == geteuid() && opened.st_nlink == 1 &&
                  lstat(temporary, &named) == 0 && same_file(opened, named) &&
                  find_clash(opened, keep_apart, keep_apart_count, &clash) == 0 && clash < 0 && flags >= 0 &&
                  fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0 && ftruncate(descriptor, 0) == 0;
    int holder = usable ? fcntl(descriptor, F_DUPFD_CLOEXEC, STANDARD_ERROR + 1) : -1;
    if (holder < 0) {
        close(descriptor);
        return -1;
    }
    *guard = holder;
    return descriptor;
}

// Creates a new file beside target for writing and reading, named into
// temporary after the process.
int create_temporary(const char *target, char *temporary, std::size_t size, int *error)
{
    int folder_length = folder_length_of(target);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
        int length = std::snprintf(temporary, size, "%.*s.velk-%ld-%d", folder_length, target,
                                   static_cast<long>(getpid()), attempt);
        if (length < 0 || static_cast<std::size_t>(length) >= size) {
            *error = ENAMETOOLONG;
            return -1;
        }
        int descriptor = open_file(temporary, O_RDWR | O_CREAT | O_EXCL, error);
        if (descriptor >= 0 || *error != EEXIST)
            return descriptor;
    }
    return -1;
}

// Puts the new temporary file of output, open on descriptor, under the guard
// against signals. Returns 0, or the error with the file removed.
int guard_temporary(int descriptor, platform_output &output)
{
    output.cleanup_slot = arm_cleanup(output.temporary_name);
    if (output.cleanup_slot < 0) {
        close(descriptor);
        platform_release_temporary(output, true);
        return EMFILE;
    }
    output.descriptor = descriptor;
    output.replacing = true;
    return 0;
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
    bool resolved_name = realpath(name, resolved) != nullptr;
    if (resolved_name && std::strlen(resolved) < sizeof output.final_name)
        std::strcpy(output.final_name, resolved);
    else if (!resolved_name && errno == ENOENT)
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
        return PLATFORM_NOT_REGULAR;
    // A link to a file that has lost its name, such as a descriptor of a
    // deleted file: there is no name to put the new file in place of, and
    // the link itself must stay.
    if (exists && !resolved_name)
        return ENOENT;
    if (exists) {
        if (int error = find_clash(status, keep_apart, keep_apart_count, clash); error != 0 || *clash >= 0)
            return error;
    }
    int error = 0;
    int descriptor = open_reusable_temporary(output.final_name, keep_apart, keep_apart_count, output.temporary_name,
                                             sizeof output.temporary_name, &output.guard);
    if (descriptor < 0)
        descriptor = create_temporary(output.final_name, output.temporary_name, sizeof output.temporary_name, &error);
    if (descriptor < 0)
        return error;
    // The new file keeps the mode of the old one where the system lets it;
    // a new name gets what the umask leaves of 0666, also from a file that a
    // killed run left.
    static_cast<void>(fchmod(descriptor, exists ? status.st_mode & 07777 : 0666 & ~current_umask()));
    return guard_temporary(descriptor, output);
}

int platform_begin_next_temporary(const platform_output &output, platform_output &next)
{
    next = platform_output{};
    std::strcpy(next.final_name, output.final_name);
    int error = 0;
    int descriptor = create_temporary(next.final_name, next.temporary_name, sizeof next.temporary_name, &error);
    if (descriptor < 0)
        return error;
    struct stat status;
    if (fstat(output.descriptor, &status) == 0)
        static_cast<void>(fchmod(descriptor, status.st_mode & 07777));
    return guard_temporary(descriptor, next);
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

void platform_release_temporary(platform_output &output, bool remove)
{
    if (remove)
        unlink(output.temporary_name);
    // Only now may another run take the name over.
    if (output.guard >= 0)
        close(output.guard);
    output.guard = -1;
    disarm_cleanup(output.cleanup_slot);
    output.cleanup_slot = -1;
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

void platform_restart_with_variable(const char *name, const char *value, char **argv)
{
    if (std::getenv(name) != nullptr || setenv(name, value, 0) != 0)
        return;
    execv("/proc/self/exe", argv);
}

void platform_keep_large_blocks()
{
    // The largest threshold the C library takes; a page's gray image is
    // well under it.
    constexpr int LARGE_BLOCK = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK);
    mallopt(M_TRIM_THRESHOLD, 4 * LARGE_BLOCK);
}

long platform_start_worker(int (*work)(void *), void *context, int *error)
{
    pid_t worker = fork();
    if (worker < 0) {
        *error = errno;
        return -1;
    }
    if (worker == 0) {
        // What this process buffered is written by this process alone.
        _exit(work(context));
    }
    return worker;
}

int platform_wait_worker(long worker)
{
    int status = 0;
    while (waitpid(static_cast<pid_t>(worker), &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void *platform_share_memory(std::size_t size)
{
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void platform_unshare_memory(void *memory, std::size_t size)
{
    if (memory != nullptr)
        munmap(memory, size);
}

int platform_pipe(int *ends)
{
    return pipe(ends) == 0 ? 0 : errno;
}

unsigned platform_core_count()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

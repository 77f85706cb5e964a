// The Windows layer. Descriptors 0 to 2 are the standard handles and every
// file a tool opens gets a descriptor above them. All handles are read and
// written untranslated, so the shared line reader sees the same bytes as on
// Linux; the text rules it cannot apply are kept here: every LF goes out as
// CR LF on standard output and standard error, and a console's Ctrl-Z ends
// or cuts its typed line.
#include "console_input.h"
#include "format.h"
#include "platform.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <windows.h>

// Arguments are split by the C runtime's quoting rules alone: a * or ? stays
// as typed instead of being matched against file names.
extern "C" {
int _dowildcard = 0;
}

namespace {

constexpr int MAX_DESCRIPTORS = 32;
// A Windows error without an errno of the same meaning is kept as this plus
// its code, so that its text comes from the system's message table.
constexpr int WINDOWS_ERROR_BASE = 0x10000;
constexpr std::size_t TEXT_CHUNK_SIZE = std::size_t{64} * 1024;
constexpr DWORD LARGEST_TRANSFER = 1 << 30;

struct descriptor_slot {
    HANDLE handle = nullptr;
    bool console_known = false;
    bool console = false;
    // Console input only: where the typed line stands and how it ended.
    console_input console_state{};
};

descriptor_slot slots[MAX_DESCRIPTORS] = {
    {GetStdHandle(STD_INPUT_HANDLE)},
    {GetStdHandle(STD_OUTPUT_HANDLE)},
    {GetStdHandle(STD_ERROR_HANDLE)},
};

// Twice the chunk: every LF of a chunk may become CR LF.
char text_chunk[2 * TEXT_CHUNK_SIZE];

descriptor_slot *slot_of(int descriptor)
{
    if (descriptor < 0 || descriptor >= MAX_DESCRIPTORS)
        return nullptr;
    descriptor_slot &slot = slots[descriptor];
    if (slot.handle == nullptr || slot.handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return &slot;
}

// The errno of the same meaning where the C runtime has one, so that the
// messages read as on Linux; else the Windows code itself.
int error_from_windows(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return WINDOWS_ERROR_BASE + static_cast<int>(code);
    }
}

int last_error()
{
    return error_from_windows(GetLastError());
}

// Windows refuses to open a folder as a file with "access denied"; the
// reason the user can act on is that it is a folder.
int open_error(const char *name)
{
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
        DWORD attributes = GetFileAttributesA(name);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return EISDIR;
    }
    return error_from_windows(code);
}

// The lowest descriptor above the standard ones that is free, or -1.
int free_descriptor()
{
    for (int descriptor = STANDARD_ERROR + 1; descriptor < MAX_DESCRIPTORS; ++descriptor) {
        if (slots[descriptor].handle == nullptr)
            return descriptor;
    }
    return -1;
}

// Windows reads a folder with "invalid function"; on Linux it is "is a
// directory", and that is the reason the user can act on.
int read_error(HANDLE handle)
{
    DWORD code = GetLastError();
    FILE_STANDARD_INFO information;
    if (code == ERROR_INVALID_FUNCTION &&
        GetFileInformationByHandleEx(handle, FileStandardInfo, &information, sizeof information) &&
        information.Directory)
        return EISDIR;
    return error_from_windows(code);
}

bool is_console(descriptor_slot &slot)
{
    if (!slot.console_known) {
        DWORD mode = 0;
        slot.console = GetFileType(slot.handle) == FILE_TYPE_CHAR && GetConsoleMode(slot.handle, &mode) != 0;
        slot.console_known = true;
    }
    return slot.console;
}

// Writes all length bytes to handle. Returns 0 or the reason of the failure.
int write_all(HANDLE handle, const char *data, std::size_t length)
{
    while (length > 0) {
        DWORD part = length > LARGEST_TRANSFER ? LARGEST_TRANSFER : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(handle, data, part, &written, nullptr))
            return last_error();
        // A write that takes nothing would be retried for ever.
        if (written == 0)
            return EIO;
        data += written;
        length -= written;
    }
    return 0;
}

// Writes text with every LF as CR LF, a chunk at a time.
int write_with_crlf(HANDLE handle, const char *data, std::size_t length)
{
    while (length > 0) {
        std::size_t part = length < TEXT_CHUNK_SIZE ? length : TEXT_CHUNK_SIZE;
        std::size_t fill = 0;
        for (std::size_t index = 0; index < part; ++index) {
            if (data[index] == '\n')
                text_chunk[fill++] = '\r';
            text_chunk[fill++] = data[index];
        }
        if (int error = write_all(handle, text_chunk, fill); error != 0)
            return error;
        data += part;
        length -= part;
    }
    return 0;
}

} // namespace

long platform_read(int descriptor, char *buffer, std::size_t size, int *error)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr) {
        *error = EBADF;
        return -1;
    }
    bool console = is_console(*slot);
    DWORD request = size > LARGEST_TRANSFER ? LARGEST_TRANSFER : static_cast<DWORD>(size);
    for (;;) {
        if (slot->console_state.ended)
            return 0;
        DWORD count = 0;
        if (!ReadFile(slot->handle, buffer, request, &count, nullptr)) {
            // A pipe whose writing end has been closed has ended, not failed.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                return 0;
            *error = read_error(slot->handle);
            return -1;
        }
        if (!console)
            return static_cast<long>(count);
        // Windows itself may end the console's input: with a read of nothing.
        if (count == 0) {
            slot->console_state.ended = true;
            return 0;
        }
        std::size_t kept = apply_console_end(slot->console_state, buffer, count);
        if (kept > 0 || slot->console_state.ended)
            return static_cast<long>(kept);
    }
}

long platform_read_at(int descriptor, char *buffer, std::size_t size, std::uint64_t offset, int *error)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr) {
        *error = EBADF;
        return -1;
    }
    // A read at an offset moves the position of a handle opened for plain
    // reads and writes: it is put back, so that writing goes on where it was.
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(slot->handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        *error = last_error();
        return -1;
    }
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD request = size > LARGEST_TRANSFER ? LARGEST_TRANSFER : static_cast<DWORD>(size);
    DWORD count = 0;
    bool done = ReadFile(slot->handle, buffer, request, &count, &place) != 0;
    DWORD code = GetLastError();
    if (!SetFilePointerEx(slot->handle, position, nullptr, FILE_BEGIN)) {
        *error = last_error();
        return -1;
    }
    if (!done && code != ERROR_HANDLE_EOF) {
        *error = error_from_windows(code);
        return -1;
    }
    return done ? static_cast<long>(count) : 0;
}

bool platform_file_place(int descriptor, std::uint64_t *place)
{
    descriptor_slot *slot = slot_of(descriptor);
    LARGE_INTEGER offset{};
    if (slot == nullptr || GetFileType(slot->handle) != FILE_TYPE_DISK ||
        !SetFilePointerEx(slot->handle, offset, &offset, FILE_CURRENT))
        return false;
    *place = static_cast<std::uint64_t>(offset.QuadPart);
    return true;
}

int platform_seek(int descriptor, std::uint64_t place)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr)
        return EBADF;
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(place);
    return SetFilePointerEx(slot->handle, offset, nullptr, FILE_BEGIN) ? 0 : last_error();
}

int platform_write(int descriptor, const char *data, std::size_t length)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr)
        return EBADF;
    bool text = descriptor == STANDARD_OUTPUT || descriptor == STANDARD_ERROR;
    int error = text ? write_with_crlf(slot->handle, data, length) : write_all(slot->handle, data, length);
    // As on Linux, where SIGPIPE ends the process: a reader that has gone
    // away ends the tool at once and without a message.
    if (text && error == EPIPE)
        ExitProcess(EXIT_IO_FAILURE);
    return error;
}

// Both kinds of file are shared for reading and writing, not for deletion.
static int open_file(const char *name, DWORD access, DWORD disposition, int *error)
{
    int descriptor = free_descriptor();
    if (descriptor < 0) {
        *error = EMFILE;
        return -1;
    }
    HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = open_error(name);
        return -1;
    }
    slots[descriptor] = descriptor_slot{handle};
    return descriptor;
}

int platform_open(const char *name, int *error)
{
    return open_file(name, GENERIC_READ, OPEN_EXISTING, error);
}

int platform_open_append(const char *name, int *error)
{
    return open_file(name, FILE_APPEND_DATA, OPEN_ALWAYS, error);
}

bool platform_is_terminal(int descriptor)
{
    descriptor_slot *slot = slot_of(descriptor);
    return slot != nullptr && is_console(*slot);
}

namespace {

constexpr int TEMPORARY_ATTEMPTS = 100;
// A file being written and the one that takes over from it.
constexpr int CLEANUP_SLOTS = 2;

// The console's Ctrl-C and Ctrl-Break end the process on another thread;
// the temporary files, opened for deletion, go first.
char pending_temporaries[CLEANUP_SLOTS][PLATFORM_NAME_MAX + 32];
volatile LONG temporary_pending[CLEANUP_SLOTS];
bool handler_set = false;

BOOL WINAPI remove_temporaries(DWORD)
{
    for (int slot = 0; slot < CLEANUP_SLOTS; ++slot) {
        if (InterlockedExchange(&temporary_pending[slot], 0) != 0)
            DeleteFileA(pending_temporaries[slot]);
    }
    return FALSE;
}

// Puts temporary under the guard against Ctrl-C. Returns its slot, or -1
// when every slot is taken.
int arm_cleanup(const char *temporary)
{
    int slot = 0;
    while (slot < CLEANUP_SLOTS && temporary_pending[slot] != 0)
        ++slot;
    if (slot == CLEANUP_SLOTS)
        return -1;
    std::strcpy(pending_temporaries[slot], temporary);
    InterlockedExchange(&temporary_pending[slot], 1);
    if (!handler_set)
        SetConsoleCtrlHandler(remove_temporaries, TRUE);
    handler_set = true;
    return slot;
}

void disarm_cleanup(int slot)
{
    if (slot < 0)
        return;
    InterlockedExchange(&temporary_pending[slot], 0);
    for (int other = 0; other < CLEANUP_SLOTS; ++other) {
        if (temporary_pending[other] != 0)
            return;
    }
    SetConsoleCtrlHandler(remove_temporaries, FALSE);
    handler_set = false;
}

// Gives handle a descriptor. Returns it, or -1 with the handle closed when
// none is free.
int take_descriptor(HANDLE handle)
{
    int descriptor = free_descriptor();
    if (descriptor < 0) {
        CloseHandle(handle);
        return -1;
    }
    slots[descriptor] = descriptor_slot{handle};
    return descriptor;
}

// 1 when handle and the one of descriptor hold the same disk file, 0 when
// not (a closed stream holds none), -1 with *error set when it cannot tell.
int holds_file(int descriptor, const BY_HANDLE_FILE_INFORMATION &file, int *error)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr || GetFileType(slot->handle) != FILE_TYPE_DISK)
        return 0;
    BY_HANDLE_FILE_INFORMATION opened;
    if (!GetFileInformationByHandle(slot->handle, &opened)) {
        // Wine has no file behind a redirected standard stream to tell of:
        // it cannot be compared, as docs/windows.md says.
        if (GetLastError() == ERROR_INVALID_HANDLE)
            return 0;
        *error = last_error();
        return -1;
    }
    return opened.dwVolumeSerialNumber == file.dwVolumeSerialNumber && opened.nFileIndexHigh == file.nFileIndexHigh &&
                   opened.nFileIndexLow == file.nFileIndexLow
               ? 1
               : 0;
}

// Which of keep_apart holds the file of handle, into *clash. Returns 0 or
// the error of a check that could not answer.
int find_clash(HANDLE handle, const int *keep_apart, int keep_apart_count, int *clash)
{
    *clash = -1;
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return 0;
    BY_HANDLE_FILE_INFORMATION file;
    if (!GetFileInformationByHandle(handle, &file))
        return last_error();
    for (int index = 0; index < keep_apart_count; ++index) {
        int error = 0;
        int held = holds_file(keep_apart[index], file, &error);
        if (held < 0)
            return error;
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
    int descriptor = open_file(name, GENERIC_WRITE, OPEN_ALWAYS, &error);
    if (descriptor < 0)
        return error;
    HANDLE handle = slots[descriptor].handle;
    error = find_clash(handle, keep_apart, keep_apart_count, clash);
    if (error == 0 && *clash < 0 && GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle))
        error = last_error();
    if (error != 0 || *clash >= 0) {
        platform_close(descriptor);
        return error;
    }
    output.descriptor = descriptor;
    return 0;
}

// The length of the folder part of name, its last separator included.
int folder_length_of(const char *name)
{
    int folder_length = 0;
    for (int index = 0; name[index] != '\0'; ++index) {
        if (name[index] == '/' || name[index] == '\\' || name[index] == ':')
            folder_length = index + 1;
    }
    return folder_length;
}

// Opens the temporary file named after target beside it, named into
// temporary, emptied, with a second handle that holds it against other runs
// in *guard. It is shared with no other opening but a deletion, which this
// run's own move of it into place needs: while a run holds it, another's
// opening fails with a sharing violation. Returns the descriptor, or -1 when
// that name is not free to use: another run holds it, it is a link or no
// plain file with one name, it is one of keep_apart, or it cannot be
// opened. A killed run's handles have gone with it, so its leftover is
// reused.
int open_reusable_temporary(const char *target, const int *keep_apart, int keep_apart_count, char *temporary,
                            std::size_t size, int *guard)
{
    int folder_length = folder_length_of(target);
    int length = std::snprintf(temporary, size, "%.*s.velk-%s.part", folder_length, target, target + folder_length);
    if (length < 0 || static_cast<std::size_t>(length) >= size)
        return -1;
    HANDLE handle = CreateFileA(temporary, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION file;
    int clash = -1;
    HANDLE holder = nullptr;
    bool usable =
        GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &file) &&
        (file.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        file.nNumberOfLinks == 1 && find_clash(handle, keep_apart, keep_apart_count, &clash) == 0 && clash < 0 &&
        SetEndOfFile(handle) &&
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &holder, 0, FALSE, DUPLICATE_SAME_ACCESS);
    if (!usable) {
        CloseHandle(handle);
        return -1;
    }
    int descriptor = take_descriptor(handle);
    if (descriptor < 0) {
        CloseHandle(holder);
        return -1;
    }
    *guard = take_descriptor(holder);
    if (*guard < 0) {
        platform_close(descriptor);
        return -1;
    }
    return descriptor;
}

// Creates a new file beside target for writing and reading, named into
// temporary after the process.
int create_temporary(const char *target, char *temporary, std::size_t size, int *error)
{
    int descriptor = free_descriptor();
    if (descriptor < 0) {
        *error = EMFILE;
        return -1;
    }
    int folder_length = folder_length_of(target);
    for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS; ++attempt) {
        int length = std::snprintf(temporary, size, "%.*s.velk-%lu-%d", folder_length, target,
                                   static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        if (length < 0 || static_cast<std::size_t>(length) >= size) {
            *error = ENAMETOOLONG;
            return -1;
        }
        HANDLE handle =
            CreateFileA(temporary, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            slots[descriptor] = descriptor_slot{handle};
            return descriptor;
        }
        *error = open_error(temporary);
        if (*error != EEXIST)
            return -1;
    }
    return -1;
}

// Puts the new temporary file of output, open on descriptor, under the guard
// against Ctrl-C. Returns 0, or the error with the file removed.
int guard_temporary(int descriptor, platform_output &output)
{
    output.cleanup_slot = arm_cleanup(output.temporary_name);
    if (output.cleanup_slot < 0) {
        platform_close(descriptor);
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
    std::strcpy(output.final_name, name);

    HANDLE existing = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        // A name that does not exist yet is made; a missing folder fails below.
        if (int error = open_error(name); error != ENOENT)
            return error;
    } else {
        BY_HANDLE_FILE_INFORMATION file;
        bool disk = GetFileType(existing) == FILE_TYPE_DISK;
        int error = 0;
        if (disk && !GetFileInformationByHandle(existing, &file))
            error = last_error();
        else if (disk && (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            error = EISDIR;
        else if (disk)
            error = find_clash(existing, keep_apart, keep_apart_count, clash);
        CloseHandle(existing);
        if (error != 0 || *clash >= 0)
            return error;
        if (!disk)
            return PLATFORM_NOT_REGULAR;
    }
    int error = 0;
    int descriptor = open_reusable_temporary(name, keep_apart, keep_apart_count, output.temporary_name,
                                             sizeof output.temporary_name, &output.guard);
    if (descriptor < 0)
        descriptor = create_temporary(name, output.temporary_name, sizeof output.temporary_name, &error);
    if (descriptor < 0)
        return error;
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
    return guard_temporary(descriptor, next);
}

int platform_sync(int descriptor)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr)
        return EBADF;
    if (!FlushFileBuffers(slot->handle))
        return last_error();
    return 0;
}

int platform_replace(const platform_output &output)
{
    if (!MoveFileExA(output.temporary_name, output.final_name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error();
    return 0;
}

void platform_release_temporary(platform_output &output, bool remove)
{
    disarm_cleanup(output.cleanup_slot);
    output.cleanup_slot = -1;
    if (remove)
        DeleteFileA(output.temporary_name);
    // Only now may another run take the name over.
    if (output.guard >= 0)
        platform_close(output.guard);
    output.guard = -1;
}

int platform_close(int descriptor)
{
    descriptor_slot *slot = slot_of(descriptor);
    if (slot == nullptr)
        return EBADF;
    HANDLE handle = slot->handle;
    *slot = descriptor_slot{};
    // Standard output and standard error may share one handle: closing it
    // would silence the other.
    for (int standard = STANDARD_INPUT; standard <= STANDARD_ERROR; ++standard) {
        if (slots[standard].handle == handle)
            return 0;
    }
    if (!CloseHandle(handle))
        return last_error();
    return 0;
}

const char *platform_error_text(int error)
{
    if (error < WINDOWS_ERROR_BASE)
        return std::strerror(error);
    static char text[512];
    DWORD code = static_cast<DWORD>(error - WINDOWS_ERROR_BASE);
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    // The message ends with a full stop and a line end; the report adds its own.
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.'))
        --length;
    if (length == 0) {
        constexpr char UNKNOWN[] = "Windows error ";
        std::memcpy(text, UNKNOWN, sizeof UNKNOWN - 1);
        length = static_cast<DWORD>(std::to_chars(text + sizeof UNKNOWN - 1, text + sizeof text - 1, code).ptr - text);
    }
    text[length] = '\0';
    return text;
}

int platform_bad_descriptor()
{
    return EBADF;
}

void platform_restart_with_variable(const char *name, const char *value, char **argv)
{
    if (std::getenv(name) == nullptr)
        _putenv_s(name, value);
    (void)argv;
}

void platform_keep_large_blocks()
{
}

long platform_start_worker(int (*work)(void *), void *context, int *error)
{
    (void)work;
    (void)context;
    *error = ENOSYS;
    return -1;
}

int platform_wait_worker(long worker)
{
    (void)worker;
    return -1;
}

void *platform_share_memory(std::size_t size)
{
    return std::calloc(1, size);
}

void platform_unshare_memory(void *memory, std::size_t size)
{
    (void)size;
    std::free(memory);
}

int platform_pipe(int *ends)
{
    (void)ends;
    return ENOSYS;
}

unsigned platform_core_count()
{
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0)
        for (; process_mask != 0; process_mask &= process_mask - 1)
            ++count;
    return count > 0 ? count : 1;
}

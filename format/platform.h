// Every call of the operating system the tools make goes through these
// functions, so that another platform's layer can stand beside this one.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int STANDARD_INPUT = 0;
inline constexpr int STANDARD_OUTPUT = 1;
inline constexpr int STANDARD_ERROR = 2;

// Reads up to size bytes. Returns the count, 0 at end of input, or -1 with
// the reason in *error. Interrupted reads are retried.
long platform_read(int descriptor, char *buffer, std::size_t size, int *error);

// Reads up to size bytes at offset of a file, leaving its position for
// writing as it was. Returns the count, 0 past its end, or -1 with the
// reason in *error.
long platform_read_at(int descriptor, char *buffer, std::size_t size, std::uint64_t offset, int *error);

// Whether descriptor is an ordinary file, which can be read again: stores
// where it is being read in *place.
bool platform_file_place(int descriptor, std::uint64_t *place);

// Moves where descriptor is read to place. Returns 0 or the reason it
// failed.
int platform_seek(int descriptor, std::uint64_t place);

// Writes all length bytes. Returns 0, or the reason of the failed write.
int platform_write(int descriptor, const char *data, std::size_t length);

// Room for a file name the platform can open, with its NUL.
inline constexpr std::size_t PLATFORM_NAME_MAX = 4096;

// An output file being written: either name itself, or a temporary file
// beside it, open for reading too, that takes its place at the end.
struct platform_output {
    int descriptor = -1;
    bool replacing = false;
    // Holds the temporary file against other runs until it is released.
    int guard = -1;
    // Where the guard against signals keeps the temporary file's name.
    int cleanup_slot = -1;
    char final_name[PLATFORM_NAME_MAX];
    char temporary_name[PLATFORM_NAME_MAX + 32];
};

// How an output file is to be written.
enum class output_mode {
    // Name itself, emptied once the checks have passed.
    in_place,
    // A regular file or a new name only, written as a temporary file in the
    // folder of name (of the file a link names), which the end of the run
    // puts in its place; a device or pipe, where nothing could be kept, is
    // refused.
    replace_regular,
};

// What platform_begin_output returns when mode replace_regular refuses
// name for being no regular file; no error number has this value.
inline constexpr int PLATFORM_NOT_REGULAR = -1;

// Opens name for writing by mode, unless it is the very ordinary file open
// on one of the descriptors of keep_apart (a device may be open on both).
// Nothing is emptied or replaced before every check has answered, and a
// check that cannot answer refuses with its error. Returns 0 with the file
// open in output, or the error number. When the file is the one open on
// keep_apart[index], stores index in *clash and returns 0 with nothing
// opened; else *clash is -1. The descriptor is never a standard one. name
// is not empty and shorter than PLATFORM_NAME_MAX.
//
// The temporary file of a replacing mode is named after the file it
// replaces (.velk-NAME.part), so that the next run reuses what a killed
// one left; while another run holds that name, or it is not a plain file
// of the user's own, a new name with the process id is taken instead.
int platform_begin_output(const char *name, output_mode mode, const int *keep_apart, int keep_apart_count,
                          platform_output &output, int *clash);

// Creates another temporary file for the file that replacing output
// replaces, open for reading and writing, with output's permissions and
// guarded against signals the same way; output stays as it is. Returns 0
// with it in next, or the error number.
int platform_begin_next_temporary(const platform_output &output, platform_output &next);

// Makes what was written to descriptor last through a crash of the system.
// Returns 0 or the reason it failed.
int platform_sync(int descriptor);

// Puts the closed temporary file of output in the place of its name.
// Returns 0 or the reason it failed.
int platform_replace(const platform_output &output);

// Ends the guards against signals and other runs that were put on the
// temporary file of output, removing the file first when remove is true.
void platform_release_temporary(platform_output &output, bool remove);

// Opens name for reading. Returns the descriptor or -1 with *error set.
int platform_open(const char *name, int *error);

// Opens name for appending, creating it when it is not there. Returns the
// descriptor or -1 with *error set.
int platform_open_append(const char *name, int *error);

// Whether descriptor is a terminal (at Windows, a console) a person types at.
bool platform_is_terminal(int descriptor);

// Closes descriptor. Returns 0, or the reason the close failed.
int platform_close(int descriptor);

// The system's text for an error number.
const char *platform_error_text(int error);

// The error number that means a descriptor is not open.
int platform_bad_descriptor();

// Runs the program again, in place of this process and with the same
// arguments, with the environment variable name set to value, for a
// library that reads it only as the process starts. Returns at once when
// it is set already, and when the program could not be run again (on
// Windows it is only set).
void platform_restart_with_variable(const char *name, const char *value, char **argv);

// Keeps the large blocks that the program frees for its next ones, rather
// than giving them back to the system at once: a reader that takes and
// frees images of many megabytes a page otherwise spends its time mapping
// and unmapping memory.
void platform_keep_large_blocks();

// Starts a worker: a copy of this process that runs work(context) and ends
// with the status it returns, its standard streams and open descriptors
// shared with this one. It ends without writing what it buffered: a stream
// it writes, it flushes itself. Work read side by side in processes of their own
// does not wait on one process's memory, as threads of the engine do.
// Returns the worker's id, or -1 with *error set (on Windows, always: the
// caller does the work itself).
long platform_start_worker(int (*work)(void *), void *context, int *error);

// Waits for a worker to end. Returns the status it ended with, or -1 when
// it was stopped by a signal.
int platform_wait_worker(long worker);

// Memory of size bytes, zeroed, that this process and the workers it starts
// afterwards share (on Windows, this process's own), or nullptr. Freed by
// platform_unshare_memory with the same size.
void *platform_share_memory(std::size_t size);
void platform_unshare_memory(void *memory, std::size_t size);

// Makes a pipe between this process and its workers, ends[0] read from and
// ends[1] written to. Returns 0 or the reason it failed (on Windows, always).
int platform_pipe(int *ends);

// The processors this process may run on (a narrower set where it was
// started on some of them only), at least 1.
unsigned platform_core_count();

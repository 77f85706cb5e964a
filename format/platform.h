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
// beside it that takes its place at the end.
struct platform_output {
    int descriptor = -1;
    bool replacing = false;
    char final_name[PLATFORM_NAME_MAX];
    char temporary_name[PLATFORM_NAME_MAX + 32];
};

// How an output file is to be written.
enum class output_mode {
    // Name itself, emptied once the checks have passed.
    in_place,
    // A temporary file in the folder of name (of the file a link names),
    // which the end of the run puts in its place; a device or pipe is
    // written in place, as nothing there can be kept.
    replace,
};

// Opens name for writing by mode, unless it is the very ordinary file open
// on one of the descriptors of keep_apart (a device may be open on both).
// Nothing is emptied or replaced before every check has answered, and a
// check that cannot answer refuses with its error. Returns 0 with the file
// open in output, or the error number. When the file is the one open on
// keep_apart[index], stores index in *clash and returns 0 with nothing
// opened; else *clash is -1. The descriptor is never a standard one. name
// is not empty and shorter than PLATFORM_NAME_MAX.
int platform_begin_output(const char *name, output_mode mode, const int *keep_apart, int keep_apart_count,
                          platform_output &output, int *clash);

// Makes what was written to descriptor last through a crash of the system.
// Returns 0 or the reason it failed.
int platform_sync(int descriptor);

// Puts the closed temporary file of output in the place of its name.
// Returns 0 or the reason it failed.
int platform_replace(const platform_output &output);

// Ends the guard against signals that platform_begin_output put on the
// temporary file of output, removing the file first when remove is true.
void platform_release_temporary(const platform_output &output, bool remove);

// Opens name for reading. Returns the descriptor or -1 with *error set.
int platform_open(const char *name, int *error);

// Closes descriptor. Returns 0, or the reason the close failed.
int platform_close(int descriptor);

// The system's text for an error number.
const char *platform_error_text(int error);

// The error number that means a descriptor is not open.
int platform_bad_descriptor();

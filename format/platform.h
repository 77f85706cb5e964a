// Every call of the operating system the tools make goes through these
// functions, so that another platform's layer can stand beside this one.
#pragma once

#include <cstddef>

inline constexpr int STANDARD_INPUT = 0;
inline constexpr int STANDARD_OUTPUT = 1;
inline constexpr int STANDARD_ERROR = 2;

// Reads up to size bytes. Returns the count, 0 at end of input, or -1 with
// the reason in *error. Interrupted reads are retried.
long platform_read(int descriptor, char *buffer, std::size_t size, int *error);

// Writes all length bytes. Returns 0, or the reason of the failed write.
int platform_write(int descriptor, const char *data, std::size_t length);

// Creates or empties name for writing only, as an ordinary file. Returns the
// descriptor, never one of the three standard ones, or -1 with *error set.
int platform_create(const char *name, int *error);

// Opens name for reading. Returns the descriptor or -1 with *error set.
int platform_open(const char *name, int *error);

// True when name is an existing ordinary file and descriptor has that very
// file open, whatever name it was opened by.
bool platform_same_file(const char *name, int descriptor);

// Closes descriptor. Returns 0, or the reason the close failed.
int platform_close(int descriptor);

// The system's text for an error number.
const char *platform_error_text(int error);

// The error number that means a descriptor is not open.
int platform_bad_descriptor();

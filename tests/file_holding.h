// Test input as a real file descriptor, the way the tools read it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// A file holding bytes, opened for reading at its start; removed at once, so
// only the descriptor keeps it.
inline int file_holding(const std::string &bytes)
{
    char name[] = "/tmp/velk-test-XXXXXX";
    int descriptor = mkstemp(name);
    EXPECT_GE(descriptor, 0);
    unlink(name);
    EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    lseek(descriptor, 0, SEEK_SET);
    return descriptor;
}

// Everything the file holds, read from its start.
inline std::string read_all(int descriptor)
{
    std::string text;
    char buffer[4096];
    lseek(descriptor, 0, SEEK_SET);
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

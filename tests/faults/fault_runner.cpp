// Runs a command with its standard streams set up to fail in a chosen way,
// and exits as the shell reports it: the command's exit code, or 128 plus the
// signal that ended it.
//
//   fault_runner [OPTION]... -- COMMAND [ARGUMENT]...
//
//   --closed-pipe         standard output is a pipe whose reader has already
//                         gone: the first write meets EPIPE or SIGPIPE
//   --ignore-sigpipe      SIGPIPE is ignored in the command (else default)
//   --read-error FILE     standard input gives the bytes of FILE, then fails
//                         with EIO (a terminal whose other side has closed)
//   --split FILE OFFSET   standard input is a pipe giving the first OFFSET
//                         bytes of FILE in one read and the rest after it
//   --max-rss FILE        writes the command's peak resident memory in KiB
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fault_runner: %s: %s\n", what, std::strerror(errno));
    std::exit(125);
}

std::string read_file(const char *name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fault_runner: cannot open %s\n", name);
        std::exit(125);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_all(int descriptor, const char *data, std::size_t length)
{
    while (length > 0) {
        ssize_t count = write(descriptor, data, length);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        data += count;
        length -= static_cast<std::size_t>(count);
    }
}

// A terminal pair in raw mode whose far side has written bytes and closed:
// reading the near side gives the bytes, then EIO.
int failing_input(const std::string &bytes)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        fail("posix_openpt");
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        fail("open the terminal");
    termios settings{};
    if (tcgetattr(slave, &settings) != 0)
        fail("tcgetattr");
    cfmakeraw(&settings);
    if (tcsetattr(slave, TCSANOW, &settings) != 0)
        fail("tcsetattr");
    write_all(slave, bytes.data(), bytes.size());
    close(slave);
    return master;
}

bool child_ended(pid_t child, int *status)
{
    return waitpid(child, status, WNOHANG) == child;
}

// Writes the first part, waits until the command has read all of it, then
// writes the rest: the two parts cannot arrive in one read.
bool feed_in_two_reads(const std::string &bytes, std::size_t offset, int write_end, int read_end, pid_t child,
                       int *status)
{
    write_all(write_end, bytes.data(), offset);
    for (;;) {
        int waiting = 0;
        if (ioctl(read_end, FIONREAD, &waiting) != 0)
            fail("FIONREAD");
        if (waiting == 0)
            break;
        if (child_ended(child, status))
            return true;
        usleep(200);
    }
    write_all(write_end, bytes.data() + offset, bytes.size() - offset);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    bool closed_pipe = false;
    bool ignore_sigpipe = false;
    const char *read_error_file = nullptr;
    const char *split_file = nullptr;
    std::size_t split_offset = 0;
    const char *max_rss_file = nullptr;
    int index = 1;
    for (; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
        std::string option = argv[index];
        bool has_value = index + 1 < argc;
        if (option == "--closed-pipe") {
            closed_pipe = true;
        } else if (option == "--ignore-sigpipe") {
            ignore_sigpipe = true;
        } else if (option == "--read-error" && has_value) {
            read_error_file = argv[++index];
        } else if (option == "--split" && index + 2 < argc) {
            split_file = argv[++index];
            split_offset = std::strtoul(argv[++index], nullptr, 10);
        } else if (option == "--max-rss" && has_value) {
            max_rss_file = argv[++index];
        } else {
            std::fprintf(stderr, "fault_runner: bad option %s\n", option.c_str());
            return 125;
        }
    }
    if (index + 1 >= argc) {
        std::fprintf(stderr, "usage: fault_runner [OPTION]... -- COMMAND [ARGUMENT]...\n");
        return 125;
    }
    char **command = argv + index + 1;

    int output = -1;
    if (closed_pipe) {
        int ends[2];
        if (pipe(ends) != 0)
            fail("pipe");
        close(ends[0]);
        output = ends[1];
    }
    int input = -1;
    std::string split_bytes;
    int split_write_end = -1;
    if (read_error_file != nullptr)
        input = failing_input(read_file(read_error_file));
    if (split_file != nullptr) {
        split_bytes = read_file(split_file);
        if (split_offset > split_bytes.size() || split_offset > PIPE_BUF) {
            std::fprintf(stderr, "fault_runner: offset past the file or a pipe's atomic write\n");
            return 125;
        }
        int ends[2];
        if (pipe(ends) != 0)
            fail("pipe");
        input = ends[0];
        split_write_end = ends[1];
    }
    // The runner itself must survive a command that stops reading early.
    signal(SIGPIPE, SIG_IGN);

    pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (output >= 0 && dup2(output, STDOUT_FILENO) < 0)
            fail("dup2");
        if (input >= 0 && dup2(input, STDIN_FILENO) < 0)
            fail("dup2");
        if (output > STDERR_FILENO)
            close(output);
        if (input > STDERR_FILENO)
            close(input);
        if (split_write_end >= 0)
            close(split_write_end);
        execvp(command[0], command);
        fail(command[0]);
    }
    if (output >= 0)
        close(output);

    int status = 0;
    bool ended = false;
    if (split_write_end >= 0) {
        // The read end stays open here, so that the wait can see what is
        // left in the pipe.
        ended = feed_in_two_reads(split_bytes, split_offset, split_write_end, input, child, &status);
        close(split_write_end);
    }
    if (input >= 0)
        close(input);
    if (!ended && waitpid(child, &status, 0) != child)
        fail("waitpid");

    if (max_rss_file != nullptr) {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        std::ofstream(max_rss_file) << usage.ru_maxrss << '\n';
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

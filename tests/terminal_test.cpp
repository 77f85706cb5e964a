// velkcheck at a terminal: each verdict must be on the screen while the tool
// waits for the next line, although its output is buffered; velkscan at a
// terminal: one line of progress a page.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Limits each wait for new output, not the whole search: every chunk that arrives starts the ten
// seconds again.
constexpr int WAIT_MILLISECONDS = 10000;

// Reads from the terminal until expected has arrived; false after a long wait.
bool wait_for(int terminal, const std::string &expected, std::string &screen)
{
    // The text already collected is searched before any read, so a message that came in with an
    // earlier chunk is found at once.
    while (screen.find(expected) == std::string::npos) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, WAIT_MILLISECONDS) <= 0)
            return false;
        char buffer[4096];
        ssize_t count = read(terminal, buffer, sizeof buffer);
        // On Linux, reading the terminal fails once the child has exited and its side is closed,
        // so an early exit ends the wait here.
        if (count <= 0)
            return false;
        screen.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

TEST(Terminal, EachVerdictBeforeTheNextLine)
{
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        termios settings;
        tcgetattr(STDIN_FILENO, &settings);
        // With ECHO off the terminal stops repeating the typed lines among the tool's own output.
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &settings);
        execl(VELKCHECK_PATH, "velkcheck", static_cast<char *>(nullptr));
        // Reached only when execl fails; 127 then breaks the parent's check for exit status 0.
        _exit(127);
    }
    // The terminal turns the tool's "\n" into "\r\n", hence the different endings of typed line
    // and verdict.
    const std::pair<std::string, std::string> typed[] = {
        {"1000 RTYU IDFG HJKC VBNM RTYU IDFG 30738\n", "RTYU IDFG HJKC VBNM RTYU IDFG \r\n"},
        {"1001 HJKC VBNM RTYU IDFG HJKC VBNM 30508\n", ">1001 HJKC VBNM RTYU IDFG HJKC VBNM 30508\r\n"},
        {"1002 RTYU IDFG HJKC VBNM RTYU IDFG 30740\n", "RTYU IDFG HJKC VBNM RTYU IDFG \r\n"},
    };
    std::string screen;
    for (const auto &[line, verdict] : typed) {
        SCOPED_TRACE(line);
        // The first and third verdicts are the same text, so an old one left here would satisfy
        // the wait.
        screen.clear();
        ASSERT_EQ(write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        EXPECT_TRUE(wait_for(terminal, verdict, screen)) << "screen shows: " << screen;
    }
    // Ctrl-D, which the terminal's line mode takes as end of input when it follows a finished
    // line.
    const char end_of_input = 4;
    ASSERT_EQ(write(terminal, &end_of_input, 1), 1);
    int status = 0;
    // Closing the terminal before this could end the child by a hangup signal instead of a normal
    // exit.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(terminal);
}

#ifdef VELKSCAN_PATH
TEST(Terminal, OneLineOfProgressAPage)
{
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(VELKSCAN_PATH, "velkscan", SCANNED_PAGES, static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string screen;
    const std::string progress = std::string("velkscan: read page 1 of 2: ") + SCANNED_PAGES + " page ";
    // The three waits share one uncleared screen, since a single read may bring several messages.
    EXPECT_TRUE(wait_for(terminal, progress, screen)) << "screen shows: " << screen;
    EXPECT_TRUE(wait_for(terminal, "velkscan: read page 2 of 2: ", screen)) << "screen shows: " << screen;
    EXPECT_TRUE(wait_for(terminal, "64 lines read", screen)) << "screen shows: " << screen;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(terminal);
}
#endif

} // namespace

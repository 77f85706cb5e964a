// Runs a program with a command line exactly as written, so that the
// program's own C runtime splits it: the first line of standard input,
// without its line end, is the command line; the rest of standard input is
// the program's standard input. --no-input or --no-output start the program
// without that standard handle. Ends with the program's exit code, or 125
// for a wrong use and 126 when the program cannot be started.
//
//   command_line [--no-input] [--no-output] PROGRAM < LINE-THEN-INPUT
#include <windows.h>

#include <cstring>

namespace {

constexpr int EXIT_WRONG_USE = 125;
constexpr int EXIT_NOT_STARTED = 126;

// Reads one line, a byte at a time so that nothing behind it is taken from
// the program's input. Returns false when it does not fit.
bool read_command_line(HANDLE input, char *line, DWORD size)
{
    DWORD length = 0;
    for (;;) {
        char character = 0;
        DWORD count = 0;
        if (!ReadFile(input, &character, 1, &count, nullptr) || count == 0 || character == '\n')
            break;
        if (length == size - 1)
            return false;
        line[length++] = character;
    }
    if (length > 0 && line[length - 1] == '\r')
        --length;
    line[length] = '\0';
    return true;
}

HANDLE inherited(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

} // namespace

int main(int argc, char **argv)
{
    bool no_input = false;
    bool no_output = false;
    int index = 1;
    for (; index < argc - 1; ++index) {
        if (std::strcmp(argv[index], "--no-input") == 0)
            no_input = true;
        else if (std::strcmp(argv[index], "--no-output") == 0)
            no_output = true;
        else
            return EXIT_WRONG_USE;
    }
    if (index != argc - 1)
        return EXIT_WRONG_USE;
    HANDLE input = inherited(STD_INPUT_HANDLE);
    char line[4096];
    if (!read_command_line(input, line, sizeof line))
        return EXIT_WRONG_USE;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = no_input ? nullptr : input;
    startup.hStdOutput = no_output ? nullptr : inherited(STD_OUTPUT_HANDLE);
    startup.hStdError = inherited(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(argv[index], line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return EXIT_NOT_STARTED;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = EXIT_NOT_STARTED;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}

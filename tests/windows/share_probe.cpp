// Starts PROGRAM NAME with a pipe as its standard input and, while it runs
// and holds NAME open, opens NAME the ways another program might and prints
// what Windows allowed. Then hands the program this probe's own standard
// input, waits for it and prints its exit code.
//
//   share_probe PROGRAM NAME < INPUT
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int EXIT_WRONG_USE = 125;
constexpr int EXIT_NOT_STARTED = 126;
constexpr DWORD WAIT_STEP_MILLISECONDS = 20;
constexpr int WAIT_STEPS = 500;

void print(const char *text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// Opens name with access and share, closes it again, and prints the outcome
// behind what.
void probe(const char *what, const char *name, DWORD access, DWORD share)
{
    HANDLE handle = CreateFileA(name, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    char line[200];
    if (handle != INVALID_HANDLE_VALUE) {
        std::snprintf(line, sizeof line, "%s: opened\r\n", what);
        CloseHandle(handle);
    } else if (error == ERROR_SHARING_VIOLATION) {
        std::snprintf(line, sizeof line, "%s: sharing violation\r\n", what);
    } else {
        std::snprintf(line, sizeof line, "%s: error %lu\r\n", what, error);
    }
    print(line);
}

// Waits until the program has created name. Returns false after 10 seconds.
bool wait_for_file(const char *name)
{
    for (int step = 0; step < WAIT_STEPS; ++step) {
        if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(WAIT_STEP_MILLISECONDS);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return EXIT_WRONG_USE;
    const char *name = argv[2];
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE pipe_read = nullptr;
    HANDLE pipe_write = nullptr;
    if (!CreatePipe(&pipe_read, &pipe_write, &inheritable, 0))
        return EXIT_NOT_STARTED;
    SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipe_read;
    startup.hStdOutput = output;
    startup.hStdError = error;
    char command_line[4096];
    std::snprintf(command_line, sizeof command_line, "\"%s\" \"%s\"", argv[1], name);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return EXIT_NOT_STARTED;
    CloseHandle(pipe_read);

    if (wait_for_file(name)) {
        probe("read and write, sharing read and write", name, GENERIC_READ | GENERIC_WRITE,
              FILE_SHARE_READ | FILE_SHARE_WRITE);
        probe("read, sharing read only", name, GENERIC_READ, FILE_SHARE_READ);
        probe("delete, sharing everything", name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        DWORD attributes = GetFileAttributesA(name);
        print((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? "read-only: yes\r\n" : "read-only: no\r\n");
    } else {
        print("the program created no file\r\n");
    }

    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        DWORD written = 0;
        WriteFile(pipe_write, buffer, count, &written, nullptr);
    }
    CloseHandle(pipe_write);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = EXIT_NOT_STARTED;
    GetExitCodeProcess(process.hProcess, &code);
    char line[64];
    std::snprintf(line, sizeof line, "exit code: %lu\r\n", code);
    print(line);
    return 0;
}

#include "line_input.h"

#include "format.h"

#include <csignal>
#include <cstdio>
#include <cstring>

// The terminal's own line input: its erase and kill keys edit the line.
// The build takes this file or line_input_edit.cpp, never both.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct line_input {
    struct sigaction previous = {};
};

namespace {

// Set by Ctrl-C, which reaches the process as a signal here.
volatile std::sig_atomic_t interrupt_seen = 0;

void note_interrupt(int)
{
    interrupt_seen = 1;
}

} // namespace

bool line_input_edits()
{
    return false;
}

line_input *open_line_input(const char *)
{
    auto *input = new line_input;
    // No SA_RESTART: Ctrl-C ends the read that waits for the line.
    struct sigaction action = {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &input->previous);
    return input;
}

void close_line_input(line_input *input)
{
    if (input == nullptr)
        return;
    sigaction(SIGINT, &input->previous, nullptr);
    delete input;
}

input_event read_typed_entry(line_input &, const char *prompt, const char *ready, char *line, std::size_t size,
                             std::size_t *length)
{
    if (ready[0] != '\0') {
        write_text("  as typed: ");
        write_text(ready);
        write_text("\n");
    }
    write_text(prompt);
    flush_output();
    interrupt_seen = 0;
    if (std::fgets(line, static_cast<int>(size), stdin) == nullptr) {
        std::clearerr(stdin);
        write_text("\n");
        flush_output();
        return interrupt_seen != 0 ? input_event::interrupt : input_event::ended;
    }
    std::size_t taken = std::strlen(line);
    bool whole = taken > 0 && line[taken - 1] == '\n';
    while (taken > 0 && (line[taken - 1] == '\n' || line[taken - 1] == '\r'))
        --taken;
    line[taken] = '\0';
    // The rest of an over-long line is dropped.
    for (int character = 0; !whole && (character = std::getc(stdin)) != EOF && character != '\n';)
        ;
    *length = taken;
    return input_event::line;
}

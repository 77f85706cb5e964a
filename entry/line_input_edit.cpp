#include "line_input.h"

#include "format.h"

#include <cstdio>
#include <histedit.h>

#include <algorithm>
#include <cstring>

// The line editor and its history; the prompt as el_gets asks for it. The
// build takes this file or line_input_plain.cpp, never both.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct line_input {
    EditLine *editor = nullptr;
    History *history = nullptr;
    char prompt[64] = {};
};

namespace {

constexpr int HISTORY_LINES = 200;

char *current_prompt(EditLine *editor)
{
    void *data = nullptr;
    el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<line_input *>(data)->prompt;
}

} // namespace

bool line_input_edits()
{
    return true;
}

line_input *open_line_input(const char *tool)
{
    auto *input = new line_input;
    input->editor = el_init(tool, stdin, stdout, stderr);
    input->history = history_init();
    if (input->editor == nullptr || input->history == nullptr) {
        close_line_input(input);
        return nullptr;
    }
    HistEvent event;
    history(input->history, &event, H_SETSIZE, HISTORY_LINES);
    el_set(input->editor, EL_CLIENTDATA, input);
    el_set(input->editor, EL_PROMPT, current_prompt);
    el_set(input->editor, EL_EDITOR, "emacs");
    el_set(input->editor, EL_HIST, history, input->history);
    // Ctrl-C ends the session as Ctrl-D does: while a line is edited the
    // terminal gives it as a key, not a signal, so that the session ends
    // through its own way out, FILE closed and the summary written.
    el_set(input->editor, EL_SETTY, "-d", "-isig", nullptr);
    el_set(input->editor, EL_BIND, "^C", "ed-end-of-file", nullptr);
    return input;
}

void close_line_input(line_input *input)
{
    if (input == nullptr)
        return;
    if (input->editor != nullptr)
        el_end(input->editor);
    if (input->history != nullptr)
        history_end(input->history);
    delete input;
}

input_event read_typed_entry(line_input &input, const char *prompt, const char *ready, char *line, std::size_t size,
                             std::size_t *length)
{
    std::size_t prompt_length = std::min(std::strlen(prompt), sizeof input.prompt - 1);
    std::memcpy(input.prompt, prompt, prompt_length);
    input.prompt[prompt_length] = '\0';
    if (ready[0] != '\0')
        el_push(input.editor, ready);
    int count = 0;
    const char *typed = el_gets(input.editor, &count);
    if (typed == nullptr || count <= 0) {
        // The line is left as it stood: the next output starts a new one.
        write_text("\n");
        flush_output();
        return input_event::ended;
    }
    std::size_t taken = std::strlen(typed);
    while (taken > 0 && (typed[taken - 1] == '\n' || typed[taken - 1] == '\r'))
        --taken;
    taken = std::min(taken, size - 1);
    std::memcpy(line, typed, taken);
    line[taken] = '\0';
    *length = taken;
    if (taken > 0) {
        HistEvent event;
        history(input.history, &event, H_ENTER, line);
    }
    return input_event::line;
}

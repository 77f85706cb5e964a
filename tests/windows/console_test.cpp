// The console's Ctrl-Z in the Windows layer. Wine's console drops a typed
// Ctrl-Z instead of handing it over, so no whole-program case can show the
// rule; this test feeds typed lines to the layer's own function.
#include "console_input.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct console_case {
    const char *name;
    std::vector<std::string> reads;
    std::string delivered;
    bool ended;
};

// Passes each read through the rule as platform_read does, until the input
// has ended.
std::string deliver(const console_case &test, bool &ended)
{
    console_input slot;
    std::string delivered;
    for (const std::string &read : test.reads) {
        if (slot.ended)
            break;
        std::string bytes = read;
        delivered.append(bytes.data(), apply_console_end(slot, bytes.data(), bytes.size()));
    }
    ended = slot.ended;
    return delivered;
}

} // namespace

int main()
{
    const std::vector<console_case> cases = {
        {"lines pass unchanged", {"RTYU\r\n", "IDFG\r\n"}, "RTYU\r\nIDFG\r\n", false},
        {"Ctrl-Z at the start of a line ends the input", {"RTYU\r\n", "\x1A\r\n", "IDFG\r\n"}, "RTYU\r\n", true},
        {"Ctrl-Z first of all ends the input", {"\x1A\r\n"}, "", true},
        {"Ctrl-Z later in a line drops the rest of it", {"RT\x1AYU\r\n", "IDFG\r\n"}, "RTIDFG\r\n", false},
        {"the line after the dropped rest can end the input", {"RT\x1AYU\r\n", "\x1A\r\n"}, "RT", true},
        {"a second Ctrl-Z in the dropped rest changes nothing", {"RT\x1AY\x1AU\r\n", "ID\r\n"}, "RTID\r\n", false},
        {"a typed line read in parts is still one line", {"RT", "\x1AYU\r", "\nID\r\n"}, "RTID\r\n", false},
        {"a line read in parts, Ctrl-Z at the start of the next", {"RT", "YU\r\n", "\x1A"}, "RTYU\r\n", true},
    };
    int failures = 0;
    for (const console_case &test : cases) {
        bool ended = false;
        std::string delivered = deliver(test, ended);
        if (delivered != test.delivered || ended != test.ended) {
            std::printf("%s: delivered %zu bytes, ended %d; expected %zu bytes, ended %d\n", test.name,
                        delivered.size(), ended, test.delivered.size(), test.ended);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

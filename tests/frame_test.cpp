#include "frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct command_case {
    const char *name;
    std::vector<std::string> arguments;
    bool accepted;
    // What was read: the operand, the values of -o and --check given, and
    // whether --flag, --help and --version were; or the fault.
    const char *operand;
    const char *output_value;
    const char *check_value;
    bool flag;
    bool help;
    bool version;
    const char *fault;
    const char *fault_argument;
};

// -o FILE, --check VALUE and --flag, as a tool of the family would take them.
TEST(ReadCommandLine, Cases)
{
    const std::vector<command_case> cases = {
        {"nothing", {}, true, nullptr, nullptr, nullptr, false, false, false, nullptr, nullptr},
        {"an operand", {"in.txt"}, true, "in.txt", nullptr, nullptr, false, false, false, nullptr, nullptr},
        {"- is an operand", {"-"}, true, "-", nullptr, nullptr, false, false, false, nullptr, nullptr},
        {"-o then its value",
         {"-o", "out.txt", "in.txt"},
         true,
         "in.txt",
         "out.txt",
         nullptr,
         false,
         false,
         false,
         nullptr,
         nullptr},
        {"-o with its value joined",
         {"-oout.txt"},
         true,
         nullptr,
         "out.txt",
         nullptr,
         false,
         false,
         false,
         nullptr,
         nullptr},
        {"-o taking a value that starts with -",
         {"-o", "-x"},
         true,
         nullptr,
         "-x",
         nullptr,
         false,
         false,
         false,
         nullptr,
         nullptr},
        {"a long option then its value",
         {"--check", "all"},
         true,
         nullptr,
         nullptr,
         "all",
         false,
         false,
         false,
         nullptr,
         nullptr},
        {"a long option with =", {"--check=all"}, true, nullptr, nullptr, "all", false, false, false, nullptr, nullptr},
        {"a long option with = and nothing",
         {"--check="},
         true,
         nullptr,
         nullptr,
         "",
         false,
         false,
         false,
         nullptr,
         nullptr},
        {"a long flag", {"--flag", "in.txt"}, true, "in.txt", nullptr, nullptr, true, false, false, nullptr, nullptr},
        {"--help and --version",
         {"--version", "--help"},
         true,
         nullptr,
         nullptr,
         nullptr,
         false,
         true,
         true,
         nullptr,
         nullptr},
        {"-- ends the options", {"--", "-o"}, true, "-o", nullptr, nullptr, false, false, false, nullptr, nullptr},
        {"-o without its value",
         {"-o"},
         false,
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         false,
         "option requires an argument",
         "-o"},
        {"a long option without its value",
         {"--check"},
         false,
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         false,
         "option requires an argument",
         "--check"},
        {"-o twice",
         {"-o", "a", "-ob"},
         false,
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         false,
         "option given twice",
         "-o"},
        {"a flag with a value",
         {"--flag=x"},
         false,
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         false,
         "unknown option",
         "--flag=x"},
        {"a prefix of a long option",
         {"--che"},
         false,
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         false,
         "unknown option",
         "--che"},
        {"an unknown option", {"-x"}, false, nullptr, nullptr, nullptr, false, false, false, "unknown option", "-x"},
        {"two operands", {"a", "b"}, false, nullptr, nullptr, nullptr, false, false, false, "extra operand", "b"},
    };
    for (const command_case &test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> words = {"tool"};
        words.insert(words.end(), test.arguments.begin(), test.arguments.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        tool_option options[] = {{"-o", nullptr, true}, {nullptr, "--check", true}, {nullptr, "--flag", false}};
        command_line command;
        bool accepted = read_command_line(static_cast<int>(argv.size()), argv.data(), options, 3, command);
        ASSERT_EQ(accepted, test.accepted);
        if (!accepted) {
            EXPECT_STREQ(command.fault, test.fault);
            EXPECT_STREQ(command.fault_argument, test.fault_argument);
            continue;
        }
        EXPECT_STREQ(command.operand, test.operand);
        EXPECT_STREQ(options[0].value, test.output_value);
        EXPECT_EQ(options[0].given, test.output_value != nullptr);
        EXPECT_STREQ(options[1].value, test.check_value);
        EXPECT_EQ(options[2].given, test.flag);
        EXPECT_EQ(command.help, test.help);
        EXPECT_EQ(command.version, test.version);
    }
}

} // namespace

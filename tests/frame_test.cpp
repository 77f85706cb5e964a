#include "frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The options of a tool of the family: -o FILE, --check VALUE and --flag.
// The values read point into words, which the result keeps.
struct parsed {
    std::vector<std::string> words;
    bool accepted = false;
    command_line command;
    tool_option options[3] = {{"-o", nullptr, true}, {nullptr, "--check", true}, {nullptr, "--flag", false}};
};

void parse(const std::vector<std::string> &arguments, parsed &result)
{
    result.words = {"tool"};
    result.words.insert(result.words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : result.words)
        argv.push_back(word.data());
    result.accepted = read_command_line(static_cast<int>(argv.size()), argv.data(), result.options, 3, result.command);
}

struct accepted_case {
    const char *name;
    std::vector<std::string> arguments;
    // The operand, the values of -o and --check, --flag, --help, --version.
    const char *operand;
    const char *output;
    const char *check;
    bool flag;
    bool help;
    bool version;
};

TEST(ReadCommandLine, Accepted)
{
    const std::vector<accepted_case> cases = {
        {"nothing", {}, nullptr, nullptr, nullptr, false, false, false},
        {"an operand", {"in.txt"}, "in.txt", nullptr, nullptr, false, false, false},
        {"- is an operand", {"-"}, "-", nullptr, nullptr, false, false, false},
        {"-o then its value", {"-o", "out.txt", "in.txt"}, "in.txt", "out.txt", nullptr, false, false, false},
        {"-o with its value joined", {"-oout.txt"}, nullptr, "out.txt", nullptr, false, false, false},
        {"-o taking a value that starts with -", {"-o", "-x"}, nullptr, "-x", nullptr, false, false, false},
        {"a long option then its value", {"--check", "all"}, nullptr, nullptr, "all", false, false, false},
        {"a long option with =", {"--check=all"}, nullptr, nullptr, "all", false, false, false},
        {"a long option with = and nothing", {"--check="}, nullptr, nullptr, "", false, false, false},
        {"a long flag", {"--flag", "in.txt"}, "in.txt", nullptr, nullptr, true, false, false},
        {"--help and --version", {"--version", "--help"}, nullptr, nullptr, nullptr, false, true, true},
        {"-- ends the options", {"--", "-o"}, "-o", nullptr, nullptr, false, false, false},
    };
    for (const accepted_case &test : cases) {
        SCOPED_TRACE(test.name);
        parsed result;
        parse(test.arguments, result);
        ASSERT_TRUE(result.accepted);
        EXPECT_STREQ(result.command.operand, test.operand);
        EXPECT_STREQ(result.options[0].value, test.output);
        EXPECT_EQ(result.options[0].given, test.output != nullptr);
        EXPECT_STREQ(result.options[1].value, test.check);
        EXPECT_EQ(result.options[2].given, test.flag);
        EXPECT_EQ(result.command.help, test.help);
        EXPECT_EQ(result.command.version, test.version);
    }
}

struct refused_case {
    const char *name;
    std::vector<std::string> arguments;
    const char *fault;
    const char *fault_argument;
};

TEST(ReadCommandLine, Refused)
{
    const std::vector<refused_case> cases = {
        {"-o without its value", {"-o"}, "option requires an argument", "-o"},
        {"a long option without its value", {"--check"}, "option requires an argument", "--check"},
        {"-o twice", {"-o", "a", "-ob"}, "option given twice", "-o"},
        {"a flag with a value", {"--flag=x"}, "unknown option", "--flag=x"},
        {"a prefix of a long option", {"--che"}, "unknown option", "--che"},
        {"an unknown option", {"-x"}, "unknown option", "-x"},
        {"two operands", {"a", "b"}, "extra operand", "b"},
    };
    for (const refused_case &test : cases) {
        SCOPED_TRACE(test.name);
        parsed result;
        parse(test.arguments, result);
        ASSERT_FALSE(result.accepted);
        EXPECT_STREQ(result.command.fault, test.fault);
        EXPECT_STREQ(result.command.fault_argument, test.fault_argument);
    }
}

struct optional_value_case {
    const char *name;
    std::vector<std::string> arguments;
    bool accepted;
    bool given;
    const char *value;
    const char *operand;
};

// A long option whose value may only be joined, as --pdf[=letter]: the next
// argument stays the operand.
TEST(ReadCommandLine, OptionalValue)
{
    const std::vector<optional_value_case> cases = {
        {"alone", {"--pdf"}, true, true, nullptr, nullptr},
        {"alone before an operand", {"--pdf", "letter"}, true, true, nullptr, "letter"},
        {"with its value joined", {"--pdf=letter", "in.bin"}, true, true, "letter", "in.bin"},
        {"with = and nothing", {"--pdf="}, true, true, "", nullptr},
        {"twice", {"--pdf", "--pdf=a4"}, false, true, nullptr, nullptr},
    };
    for (const optional_value_case &test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::string> words = {"tool"};
        words.insert(words.end(), test.arguments.begin(), test.arguments.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        tool_option option{nullptr, "--pdf", false, true};
        command_line command;
        EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data(), &option, 1, command), test.accepted);
        EXPECT_EQ(option.given, test.given);
        EXPECT_STREQ(option.value, test.value);
        EXPECT_STREQ(command.operand, test.operand);
    }
}

} // namespace

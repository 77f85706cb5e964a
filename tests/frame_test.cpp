/*
 * Runs the command line reader on made-up argument lists and the output file code on real files in
 * a temporary folder. Each list becomes an argv whose strings the test keeps alive, because the
 * options and the operand are compared through pointers into them. For files, text is written in
 * blocks, whole lines are replaced while the file is still open, and the file is then ended and
 * read back by name. The short cases have their results written out, and the long text is compared
 * with a simple model in memory.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The options of a tool of the family: -o FILE, --check VALUE and --flag.
// The values read point into words, which the result keeps.
struct parsed {
    // The pointers in options and command lead into these strings, so the words must not be
    // changed, moved or copied away while the results are in use.
    std::vector<std::string> words;
    bool accepted = false;
    command_line command;
    // The tests find these by place: 0 is -o, 1 is --check and 2 is --flag.
    tool_option options[3] = {{"-o", nullptr, true}, {nullptr, "--check", true}, {nullptr, "--flag", false}};
};

// Fills the caller's object instead of returning one: moving a short string can move its
// characters, and the pointers read would then dangle.
void parse(const std::vector<std::string> &arguments, parsed &result)
{
    result.words = {"tool"};
    result.words.insert(result.words.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once words is complete, as adding a word may reallocate the vector.
    // The list has no closing null pointer, unlike the one main gets, so the reader has to go by
    // the count.
    std::vector<char *> argv;
    for (std::string &word : result.words)
        argv.push_back(word.data());
    result.accepted = read_command_line(static_cast<int>(argv.size()), argv.data(), result.options, 3, result.command);
}

// A null pointer stands for an option or operand that was not given; "" stands for one given with
// an empty value.
struct accepted_case {
    const char *name;
    std::vector<std::string> arguments;
    // The operand, the values of -o and --check, --flag, --help, --version.
    const char *operand;
    // This also decides whether -o must be marked as given, so no separate flag is needed for it.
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
        // EXPECT_STREQ takes two null pointers as equal but null and "" as different, which is
        // what tells "--check=" from no --check.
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

// The reader names the culprit in two ways: a repeated option by its name, so "-ob" after "-o a"
// is reported as "-o", and an unknown one by the whole word, as "--flag=x".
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
        // Ends the test at a list that was wrongly accepted, before the fault strings are looked
        // at.
        ASSERT_FALSE(result.accepted);
        EXPECT_STREQ(result.command.fault, test.fault);
        EXPECT_STREQ(result.command.fault_argument, test.fault_argument);
    }
}

// Here given and value are separate, since the option can be present without a value.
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
    // In the refused case the first --pdf has already marked the option as given, and the "a4" of
    // the second must not be stored: given is true and value is still null.
    const std::vector<optional_value_case> cases = {
        {"alone", {"--pdf"}, true, true, nullptr, nullptr},
        {"alone before an operand", {"--pdf", "letter"}, true, true, nullptr, "letter"},
        {"with its value joined", {"--pdf=letter", "in.bin"}, true, true, "letter", "in.bin"},
        {"with = and nothing", {"--pdf="}, true, true, "", nullptr},
        {"twice", {"--pdf", "--pdf=a4"}, false, true, nullptr, nullptr},
    };
    for (const optional_value_case &test : cases) {
        SCOPED_TRACE(test.name);
        // These strings live until the end of the pass, and so outlast the checks on the pointers
        // into them.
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

// An edit of a test: the line to replace and its new text.
struct test_edit {
    // Counts from 0. The edits of a list must be in rising order, one for a line at most, as
    // edited_by_model goes through them once.
    std::uint64_t line_index;
    std::string text;
};

// The names in folder but . and ..
std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *listing = opendir(folder.c_str());
    EXPECT_NE(listing, nullptr);
    // EXPECT_NE does not leave the function, so this return keeps readdir from being called with
    // null.
    if (listing == nullptr)
        return names;
    while (const dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

// What a file the frame writes holds once text went into it, block_size
// bytes a write, and the edits were put in place; the folder must hold
// only that file afterwards.
std::string written_with_edits(const std::string &text, const std::vector<test_edit> &edits, std::size_t block_size)
{
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char folder[] = "/tmp/velk-frame-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    std::string name = std::string(folder) + "/out.txt";
    // The frame is given this memory as its buffer, so it has to live until end_files is done with
    // the file.
    std::vector<char> buffer(block_size);
    output_file file;
    EXPECT_EQ(create_output_file("test", name.c_str(), output_mode::replace_regular, input_file{}, buffer.data(),
                                 block_size, file),
              create_outcome::created);
    write_file(file, text.data(), text.size());
    // The entries point to the texts in edits without copying them, which holds because edits
    // outlives the call.
    std::vector<output_line_edit> line_edits;
    for (const test_edit &edit : edits)
        line_edits.push_back({edit.line_index, edit.text.data(), edit.text.size()});
    EXPECT_TRUE(replace_output_lines("test", file, line_edits.data(), line_edits.size()));
    // False is the answer wanted here. The edits have to come before this call, as it ends the
    // file they are made in.
    EXPECT_FALSE(end_files("test", input_file{}, 0, &file, true));
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.txt"});
    std::string result;
    // Opened afresh by name, so what is compared is the file a user would find there.
    int descriptor = open(name.c_str(), O_RDONLY);
    EXPECT_GE(descriptor, 0);
    char chunk[4096];
    for (ssize_t count; (count = read(descriptor, chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(count));
    close(descriptor);
    // The file goes first, since rmdir removes only an empty folder.
    unlink(name.c_str());
    rmdir(folder);
    return result;
}

// The plain model: the text split at every LF, the edited lines replaced.
std::string edited_by_model(const std::string &text, const std::vector<test_edit> &edits)
{
    std::string result;
    std::size_t start = 0;
    std::size_t next = 0;
    for (std::uint64_t line_index = 0; start < text.size(); ++line_index) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // The next edit is looked at only after the current one is used. One with an index past
        // the last line is therefore never applied, just as the frame is expected to ignore it.
        if (next < edits.size() && edits[next].line_index == line_index)
            result += edits[next++].text;
        else
            result.append(text, start, end - start);
        start = end;
    }
    return result;
}

struct line_edit_case {
    const char *name;
    std::string text;
    std::vector<test_edit> edits;
    std::string expected;
};

TEST(ReplaceOutputLines, PutsWholeLinesInPlace)
{
    const std::string three = "a\nbb\nccc\n";
    // An edit replaces the line together with its LF, so its text has to bring its own.
    const std::vector<line_edit_case> cases = {
        {"no edits", three, {}, three},
        {"nothing written", "", {}, ""},
        {"the first line", three, {{0, "X\n"}}, "X\nbb\nccc\n"},
        {"a middle line, longer", three, {{1, "XYZW\n"}}, "a\nXYZW\nccc\n"},
        {"the last line, shorter", three, {{2, "\n"}}, "a\nbb\n\n"},
        {"every line", three, {{0, "1\n"}, {1, "2\n"}, {2, "3\n"}}, "1\n2\n3\n"},
        {"a last line without LF", "a\nbb", {{1, "X\n"}}, "a\nX\n"},
        {"a last line without LF kept", "a\nbb", {{0, "X\n"}}, "X\nbb"},
        {"empty lines", "\n\n\n", {{1, "X\n"}}, "\nX\n\n"},
        {"an edit past the last line", three, {{3, "X\n"}}, three},
    };
    for (const line_edit_case &test : cases) {
        // Blocks of 3 cut "a\nbb\nccc\n" into "a\nb", "b\nc" and "cc\n", so lines cross the
        // writes; at 4096 the whole text fits in the buffer.
        for (std::size_t block_size : {1, 3, 4096}) {
            SCOPED_TRACE(std::string(test.name) + ", blocks of " + std::to_string(block_size));
            EXPECT_EQ(written_with_edits(test.text, test.edits, block_size), test.expected);
        }
    }
}

// Lines of every length up to past the frame's read size, so that lines
// and edits straddle its reads, against the plain model.
TEST(ReplaceOutputLines, AgreesWithAPlainModelOverLongText)
{
    std::string text;
    std::vector<test_edit> edits;
    std::uint64_t line_index = 0;
    // With its LF, the line of 65535 letters is exactly 65536 bytes long, and the one of 131071 is
    // twice that.
    for (std::size_t length : {0, 1, 70, 65535, 65536, 65537, 3, 200000, 12, 0, 131071, 5}) {
        text += std::string(length, static_cast<char>('a' + line_index % 26)) + "\n";
        if (line_index % 3 != 1)
            edits.push_back({line_index, std::to_string(line_index) + " edited\n"});
        ++line_index;
    }
    text += "last without LF";
    // The loop leaves line_index at 12, the line that has no LF.
    edits.push_back({line_index, "last\n"});
    for (std::size_t block_size : {4096, 65536}) {
        SCOPED_TRACE("blocks of " + std::to_string(block_size));
        EXPECT_EQ(written_with_edits(text, edits, block_size), edited_by_model(text, edits));
        // With no edits the file must come back byte for byte.
        EXPECT_EQ(written_with_edits(text, {}, block_size), text);
    }
}

} // namespace

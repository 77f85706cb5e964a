/*
 * Carries a tool's run from its command line to its exit code. Output passes through write_file
 * into the caller's buffer and from there in blocks to the descriptor; the first write error stays
 * in output_file and stops later writes, so write_file itself reports nothing and end_files does.
 * An output that replaces a file goes to a temporary file, which takes the name only when
 * end_files finds the run complete and free of failures. open_input comes before
 * create_output_file, which compares the output with the input's descriptor, and finish_run comes
 * last.
 */
#include "frame.h"

#include "format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t INPUT_READ_SIZE = std::size_t{64} * 1024;
constexpr std::size_t COPY_READ_SIZE = std::size_t{64} * 1024;

// text is null for an option that lacks a short or a long name; such a name matches nothing.
bool is(const char *argument, const char *text)
{
    return text != nullptr && std::strcmp(argument, text) == 0;
}

// Returns false in every case, so that a caller can record the fault and leave in one statement.
bool command_fault(command_line &command, const char *fault, const char *argument)
{
    command.fault = fault;
    command.fault_argument = argument;
    return false;
}

// The value of a long option given as "--name=VALUE", else nullptr.
const char *joined_long_value(const char *argument, const char *long_name)
{
    if (long_name == nullptr)
        return nullptr;
    std::size_t length = std::strlen(long_name);
    // The '=' must follow the name directly: for "--name", the argument "--names=x" is no match.
    if (std::strncmp(argument, long_name, length) != 0 || argument[length] != '=')
        return nullptr;
    return argument + length + 1;
}

// Matches argument against option, taking its value; index moves past a
// value given as the next argument. Returns false, with the fault in
// command, when argument is option without its value or given twice.
bool take_option(int argc, char **argv, int &index, tool_option &option, bool &matched, command_line &command)
{
    const char *argument = argv[index];
    const char *value = nullptr;
    if (is(argument, option.short_name) || is(argument, option.long_name)) {
        if (option.takes_value) {
            if (index + 1 >= argc)
                return command_fault(command, "option requires an argument", argument);
            // The next argument is taken whatever it looks like, so a value may itself begin with
            // '-'.
            value = argv[++index];
        }
    } else if (option.takes_value && option.short_name != nullptr &&
               std::strncmp(argument, option.short_name, std::strlen(option.short_name)) == 0) {
        // A value joined to the short name: "-ofile" for "-o" gives "file". The bare name was
        // matched above, so the value here is not empty.
        value = argument + std::strlen(option.short_name);
    } else if ((option.takes_value || option.value_optional) &&
               (value = joined_long_value(argument, option.long_name)) != nullptr) {
    } else {
        // No match is not a fault: matched stays false and the caller tries the next option.
        return true;
    }
    matched = true;
    const char *name = option.short_name != nullptr ? option.short_name : option.long_name;
    // The fault names the option by its short name where it has one, whichever form was typed.
    if (option.given)
        return command_fault(command, "option given twice", name);
    option.given = true;
    option.value = value;
    return true;
}

} // namespace

bool read_command_line(int argc, char **argv, tool_option *options, std::size_t option_count, command_line &command)
{
    bool options_ended = false;
    for (int index = 1; index < argc; ++index) {
        const char *argument = argv[index];
        // A lone "-" counts as an operand, and so does everything after "--".
        if (options_ended || argument[0] != '-' || argument[1] == '\0') {
            // The first operand is accepted even with an operand_room of 0, and is then kept in
            // command.operand alone. With room for 2, the third is the extra one.
            if (command.operand != nullptr && command.operand_count >= command.operand_room)
                return command_fault(command, "extra operand", argument);
            if (command.operand == nullptr)
                command.operand = argument;
            if (command.operand_count < command.operand_room)
                command.operands[command.operand_count++] = argument;
            continue;
        }
        if (is(argument, "--")) {
            options_ended = true;
        } else if (is(argument, "--help")) {
            command.help = true;
        } else if (is(argument, "--version")) {
            command.version = true;
        } else {
            bool matched = false;
            for (std::size_t option = 0; option < option_count && !matched; ++option) {
                // index goes by reference, since a value in the next argument must not be read
                // again as an option or operand.
                if (!take_option(argc, argv, index, options[option], matched, command))
                    return false;
            }
            if (!matched)
                return command_fault(command, "unknown option", argument);
        }
    }
    return true;
}

int fail_usage(const char *tool, const char *usage, const char *fault, const char *argument)
{
    report_line({tool, ": ", fault, ": ", argument});
    report_line({usage});
    // The usage exit code gives way to EXIT_IO_FAILURE when standard output cannot be finished.
    return finish_run(tool, EXIT_USAGE, false);
}

bool take_command_line(const tool_texts &texts, int argc, char **argv, tool_option *options, std::size_t option_count,
                       command_line &command, int *status)
{
    if (!read_command_line(argc, argv, options, option_count, command)) {
        *status = fail_usage(texts.tool, texts.usage, command.fault, command.fault_argument);
        return false;
    }
    // status is left untouched when the run goes on; it holds the exit code only when false is
    // returned.
    if (!command.help && !command.version)
        return true;
    // Help wins when both help and version were asked for.
    if (command.help) {
        write_output(texts.usage, std::strlen(texts.usage));
        write_output("\n", 1);
        write_output(texts.help, std::strlen(texts.help));
    } else {
        constexpr char VERSION[] = " " VELK_VERSION "\n";
        write_output(texts.tool, std::strlen(texts.tool));
        write_output(VERSION, sizeof VERSION - 1);
    }
    *status = finish_run(texts.tool, 0, false);
    return false;
}

bool open_input(const char *tool, const char *name, input_file &input)
{
    // With no name or "-", input.name stays null, which later tells end_files to close nothing and
    // to report a read error without a name.
    input = input_file{};
    if (name != nullptr && !is(name, "-")) {
        int error = 0;
        int descriptor = platform_open(name, &error);
        if (descriptor < 0) {
            report_failure(tool, "cannot open", error, name);
            return false;
        }
        input.name = name;
        input.descriptor = descriptor;
    }
    select_input(input.descriptor, INPUT_READ_SIZE);
    return true;
}

create_outcome create_output_file(const char *tool, const char *name, output_mode mode, const input_file &input,
                                  char *buffer, std::size_t block_size, output_file &file)
{
    file = output_file{};
    file.name = name;
    file.buffer = buffer;
    file.block_size = block_size;
    // The order matters: clash comes back as an index into this array, 0 for the input and 1 for
    // standard output, and -1 stands for neither.
    const int keep_apart[] = {input.descriptor, STANDARD_OUTPUT};
    int clash = -1;
    int error = 0;
    if (name[0] == '\0')
        error = ENOENT;
    else if (std::strlen(name) >= PLATFORM_NAME_MAX)
        error = ENAMETOOLONG;
    else
        error = platform_begin_output(name, mode, keep_apart, sizeof keep_apart / sizeof keep_apart[0], file.target,
                                      &clash);
    // Not reported here, unlike the failures below: the caller learns of it from the outcome
    // alone.
    if (error == PLATFORM_NOT_REGULAR)
        return create_outcome::not_regular;
    if (error != 0) {
        report_failure(tool, "cannot create", error, name);
        return create_outcome::failed;
    }
    if (clash == 0)
        return create_outcome::is_input;
    if (clash == 1)
        return create_outcome::is_output;
    return create_outcome::created;
}

namespace {

// Closes the output, with the reason of a failed close in *close_error. A
// replacing output then takes the place of its name when keep is true and
// the close succeeded, else it is removed and the old file stays. Returns
// 0, or the reason it could not take the place of the name.
int end_output(platform_output &output, bool keep, int *close_error)
{
    *close_error = 0;
    // What replaces the old file must be on the disk before the old one goes.
    if (output.replacing && keep)
        *close_error = platform_sync(output.descriptor);
    // The close happens even after a failed sync, but the earlier error is the one kept.
    if (int error = platform_close(output.descriptor); error != 0 && *close_error == 0)
        *close_error = error;
    // Marks the output as ended; end_files tests for a negative descriptor.
    output.descriptor = -1;
    // An output written in place has no old file to fall back on, so keep makes no difference to
    // it.
    if (!output.replacing)
        return 0;
    int error = keep && *close_error == 0 ? platform_replace(output) : 0;
    // The temporary file is to be removed unless it has just taken the place of the name.
    platform_release_temporary(output, !keep || *close_error != 0 || error != 0);
    output.replacing = false;
    return error;
}

// Writes what the buffer holds; after a failed write nothing more is written.
void write_buffered(output_file &file)
{
    if (file.fill > 0 && file.error == 0)
        file.error = platform_write(file.target.descriptor, file.buffer, file.fill);
    // The buffer is emptied even after a failure. Otherwise write_file would find no room, copy 0
    // bytes a round and never end.
    file.fill = 0;
}

// Ends file after a failure of its own, reported by the caller: its
// temporary file goes, and end_files finds it ended.
void abandon_output(output_file &file)
{
    int close_error = 0;
    end_output(file.target, false, &close_error);
    file.fill = 0;
}

// Writes from the start of the file open on descriptor into file, with the
// edits in place of their lines. Returns 0, or the reason the read failed;
// a failed write is left in file.error.
int copy_with_edits(int descriptor, output_file &file, const output_line_edit *edits, std::size_t count)
{
    char chunk[COPY_READ_SIZE];
    std::uint64_t offset = 0;
    // Lines count from 0. These four variables outlive a chunk because a line may span several
    // chunks.
    std::uint64_t line_index = 0;
    std::size_t next = 0;
    bool line_start = true;
    bool skipping = false;
    for (;;) {
        int error = 0;
        long got = platform_read_at(descriptor, chunk, sizeof chunk, offset, &error);
        if (got < 0)
            return error;
        // A failed write ends the copy early with 0; the caller finds the reason in file.error.
        if (got == 0 || file.error != 0)
            return 0;
        offset += static_cast<std::uint64_t>(got);
        const char *piece = chunk;
        const char *end = chunk + got;
        while (piece < end) {
            if (line_start) {
                // Only the next edit is compared, so edits must be sorted by line_index without
                // duplicates: one that is passed by would block all those after it.
                skipping = next < count && edits[next].line_index == line_index;
                if (skipping) {
                    // The old line is dropped with its LF, so the edit's text has to bring its own
                    // line end.
                    write_file(file, edits[next].text, edits[next].length);
                    ++next;
                }
                line_start = false;
            }
            const auto *line_end =
                static_cast<const char *>(std::memchr(piece, '\n', static_cast<std::size_t>(end - piece)));
            // Without an LF in the rest of the chunk the line goes on: line_start stays false, and
            // skipping holds for the next chunk.
            const char *piece_end = line_end != nullptr ? line_end + 1 : end;
            if (!skipping)
                write_file(file, piece, static_cast<std::size_t>(piece_end - piece));
            if (line_end != nullptr) {
                line_start = true;
                ++line_index;
            }
            piece = piece_end;
        }
    }
}

} // namespace

bool replace_output_lines(const char *tool, output_file &file, const output_line_edit *edits, std::size_t count)
{
    // The buffered tail must reach the temporary file first, or the copy would miss the end of the
    // text.
    write_buffered(file);
    int error = file.error;
    // A device or pipe written in place cannot be read back.
    if (error == 0 && !file.target.replacing)
        error = ESPIPE;
    platform_output previous;
    if (error == 0)
        error = platform_begin_next_temporary(file.target, previous);
    if (error != 0) {
        report_failure(tool, "cannot write", error, file.name);
        // After this end_files passes over the file and returns only a read failure, so the caller
        // has to remember the false returned here.
        abandon_output(file);
        return false;
    }
    // The new temporary file becomes the file's, the one written so far is
    // read from.
    std::swap(file.target, previous);
    error = copy_with_edits(previous.descriptor, file, edits, count);
    // The last edits and lines may still be in the buffer; writing them now brings their error
    // into this report.
    write_buffered(file);
    if (error == 0)
        error = file.error;
    int close_error = 0;
    // The earlier temporary file has served as the source and is closed and removed, whether or
    // not the copy succeeded.
    end_output(previous, false, &close_error);
    if (error != 0) {
        report_failure(tool, "cannot write", error, file.name);
        abandon_output(file);
        return false;
    }
    return true;
}

void write_file(output_file &file, const char *text, std::size_t length)
{
    while (length > 0) {
        // A full buffer waits until another byte arrives, so text that ends on a block's edge
        // leaves its last block to end_files.
        if (file.fill == file.block_size)
            write_buffered(file);
        std::size_t part = std::min(length, file.block_size - file.fill);
        std::memcpy(file.buffer + file.fill, text, part);
        file.fill += part;
        text += part;
        length -= part;
    }
}

bool pass_full_blocks(output_file &file)
{
    // A block goes out once a byte has arrived behind it, as write_file does.
    std::size_t written = 0;
    // With blocks of 4096, a fill of 10000 sends two blocks and keeps 1808 bytes, while a fill of
    // 8192 sends one and keeps 4096. The buffer must hold more than one block for this to send
    // anything.
    while (file.error == 0 && file.fill - written > file.block_size) {
        file.error = platform_write(file.target.descriptor, file.buffer + written, file.block_size);
        written += file.block_size;
    }
    if (file.error != 0) {
        file.fill = 0;
        return false;
    }
    // The rest may overlap its new place, which memmove allows and memcpy does not.
    std::memmove(file.buffer, file.buffer + written, file.fill - written);
    file.fill -= written;
    return true;
}

// Returns true when something failed. The read error comes first because it decides whether the
// output may replace the old file.
bool end_files(const char *tool, const input_file &input, int read_error, output_file *file, bool complete)
{
    bool failed = false;
    if (read_error != 0) {
        if (input.name != nullptr)
            report_failure(tool, "cannot read", read_error, input.name);
        else
            report_failure(tool, "read error", read_error);
        failed = true;
    }
    if (input.name != nullptr)
        platform_close(input.descriptor);
    // No file was asked for, or it has already been ended.
    if (file == nullptr || file->target.descriptor < 0)
        return failed;
    write_buffered(*file);
    if (file->error != 0) {
        report_failure(tool, "cannot write", file->error, file->name);
        failed = true;
    }
    int close_error = 0;
    // An incomplete run discards a replacing output without counting as a failure.
    bool keep = complete && !failed;
    int replace_error = end_output(file->target, keep, &close_error);
    // After a failed write the close error is left out, so the file is reported once.
    if (close_error != 0 && file->error == 0) {
        report_failure(tool, "cannot close", close_error, file->name);
        failed = true;
    }
    if (replace_error != 0) {
        report_failure(tool, "cannot replace", replace_error, file->name);
        failed = true;
    }
    return failed;
}

int finish_run(const char *tool, int verdict, bool failed)
{
    // finish_output stands first so that standard output is written out even when the run has
    // already failed. A failure outranks the verdict.
    if (finish_output(tool) != 0 || failed)
        return EXIT_IO_FAILURE;
    return verdict;
}

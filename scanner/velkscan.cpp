#include "scan.h"

#include "format.h"
#include "frame.h"
#include "velkfix.h"
#include "verify.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

namespace {

constexpr char TOOL[] = "velkscan";
constexpr char USAGE[] = "usage: velkscan [-o FIXED] [--check CHECK] [--text FILE] [PAGE...]";
constexpr char HELP[] = "Reads the pages of a printed listing from images (PNG, JPEG, TIFF, PNM) or\n"
                        "PDF files of scanned pages, or one image from standard input, with the\n"
                        "OCR engine, and then does what velkfix does with the text read: reports,\n"
                        "for every bad line, each single error that explains it, lines missing or\n"
                        "read twice, and a summary last.\n"
                        "\n"
                        "  -o FIXED   also write the repaired listing to FIXED, a regular file or a\n"
                        "             new name, replaced once the run is complete\n"
                        "  --check CHECK\n"
                        "             the check of the whole listing, as bin2velk --check or the\n"
                        "             page headers give it: \"RTYU IDFG HJKC VBNM\"\n"
                        "  --text FILE\n"
                        "             also write the text read to FILE, for velkfix later\n" STANDARD_OPTION_LINES "\n"
                        "Each page is turned upright, thresholded and rid of specks before it is\n"
                        "read; the pages are read on every core, and put back in the order given.\n"
                        "\n"
                        "Exit status: 0 when no line is left to check by hand and a known check\n"
                        "matches, 2 when some are or it does not, 1 after a usage error, 3 when a\n"
                        "file or stream could not be read or written or the engine could not start.\n";
constexpr std::size_t TEXT_BUFFER_SIZE = std::size_t{64} * 1024;
constexpr std::size_t FILE_READ_SIZE = std::size_t{64} * 1024;
// An image's own resolution is believed within these bounds; outside them
// (a photo's 72 dpi) the page is taken as PAGE_DPI.
constexpr int DPI_MIN = 100;
constexpr int DPI_MAX = 1200;
constexpr char PDF_MARK[] = "%PDF-";
constexpr char STANDARD_INPUT_NAME[] = "-";
// The job indexes taken from the workers' pipe at a time.
constexpr std::size_t PIPE_MESSAGES = 256;

// One page to read: page index of files[file].
struct page_job {
    std::size_t file = 0;
    int index = 0;
};

// What a page gave: the text read, with the engine's doubts about it (their
// typed lines counted from 1 at the page's first line), or that its image
// could not be made; read is false while no reader has given it.
struct page_reading {
    std::string text;
    std::vector<engine_doubt> doubts;
    bool failed = false;
    bool read = false;
};

// An alternative the engine gives less than this share of what it read is
// no doubt worth a try.
constexpr float DOUBT_SHARE_MIN = 0.001F;

// How a worker ends.
constexpr int READER_DONE = 0;
constexpr int READER_WRITE_FAILED = 4;

// What the readers share: the engine, the pages, the next page to take,
// and where each puts what it read. A reader takes the next page left until
// none is. One in a worker process, with its copy of the engine, writes each
// page read, after its job index, to its results file and the job's index
// to progress_end; one in this process, without a results file, puts it
// into readings and tells the progress itself.
struct reading_run {
    tesseract::TessBaseAPI *engine = nullptr;
    const std::vector<page_file> *files = nullptr;
    const std::vector<page_job> *jobs = nullptr;
    std::vector<page_reading> *readings = nullptr;
    std::atomic<std::uint32_t> *next_job = nullptr;
    std::FILE *results = nullptr;
    int progress_end = -1;
    // One line of progress a page when standard error is a terminal.
    bool progress = false;
    std::size_t pages_done = 0;
};

// Reads a whole file, or standard input for "-", into file.bytes. Returns
// false after reporting why it could not.
bool read_whole_file(page_file &file)
{
    int descriptor = STANDARD_INPUT;
    bool named = std::strcmp(file.name, STANDARD_INPUT_NAME) != 0;
    int error = 0;
    if (named && (descriptor = platform_open(file.name, &error)) < 0) {
        report_failure(TOOL, "cannot open", error, file.name);
        return false;
    }
    long count = 0;
    do {
        std::size_t used = file.bytes.size();
        file.bytes.resize(used + FILE_READ_SIZE);
        count = platform_read(descriptor, file.bytes.data() + used, FILE_READ_SIZE, &error);
        file.bytes.resize(used + static_cast<std::size_t>(std::max(count, 0L)));
    } while (count > 0);
    if (named)
        platform_close(descriptor);
    if (count < 0) {
        if (named)
            report_failure(TOOL, "cannot read", error, file.name);
        else
            report_failure(TOOL, "read error", error);
        return false;
    }
    return true;
}

void refuse_file(const page_file &file, const char *reason)
{
    const char *name = std::strcmp(file.name, STANDARD_INPUT_NAME) == 0 ? "standard input" : file.name;
    report_line({TOOL, ": cannot read ", name, ": ", reason});
}

// Reads a page file and tells what it holds. Returns false after reporting
// a file that cannot be read or holds no page velkscan can read.
bool take_page_file(page_file &file)
{
    if (!read_whole_file(file))
        return false;
    file.pdf =
        file.bytes.size() >= sizeof PDF_MARK - 1 && std::memcmp(file.bytes.data(), PDF_MARK, sizeof PDF_MARK - 1) == 0;
    if (file.pdf && !pdf_pages_supported()) {
        refuse_file(file, "PDF pages need a velkscan built with poppler's C++ library (libpoppler-cpp-dev)");
        return false;
    }
    if (file.pdf && !count_pdf_pages(file)) {
        refuse_file(file, "a PDF file that poppler cannot open");
        return false;
    }
    int format = 0;
    int width = 0;
    int height = 0;
    const auto *data = reinterpret_cast<const l_uint8 *>(file.bytes.data());
    if (!file.pdf && (file.bytes.empty() || pixReadHeaderMem(data, file.bytes.size(), &format, &width, &height, nullptr,
                                                             nullptr, nullptr) != 0)) {
        refuse_file(file, "not a PNG, JPEG, TIFF or PNM image nor a PDF file");
        return false;
    }
    return true;
}

// The page of a job as an image, and the resolution it was scanned at.
Pix *page_image(const reading_run &run, const page_job &job, int *dpi)
{
    const page_file &file = (*run.files)[job.file];
    *dpi = PAGE_DPI;
    if (file.pdf)
        return draw_pdf_page(file, job.index);
    Pix *image = pixReadMem(reinterpret_cast<const l_uint8 *>(file.bytes.data()), file.bytes.size());
    if (image != nullptr && pixGetXRes(image) >= DPI_MIN && pixGetXRes(image) <= DPI_MAX)
        *dpi = pixGetXRes(image);
    return image;
}

void report_progress(reading_run &run, const page_job &job)
{
    ++run.pages_done;
    if (!run.progress)
        return;
    char done[16];
    *std::to_chars(done, done + sizeof done - 1, run.pages_done).ptr = '\0';
    char total[16];
    *std::to_chars(total, total + sizeof total - 1, run.jobs->size()).ptr = '\0';
    const page_file &file = (*run.files)[job.file];
    if (!file.pdf) {
        report_line({TOOL, ": read page ", done, " of ", total, ": ", file.name});
        return;
    }
    char page[16];
    *std::to_chars(page, page + sizeof page - 1, job.index + 1).ptr = '\0';
    report_line({TOOL, ": read page ", done, " of ", total, ": ", file.name, " page ", page});
}

// The alternatives the engine weighed for the symbol at symbols, which was
// read as read at place of line, into doubts.
void take_doubts(const tesseract::ResultIterator &symbols, const char *read, std::uint64_t line, std::size_t place,
                 std::vector<engine_doubt> &doubts)
{
    if (read[0] == '\0' || read[1] != '\0')
        return;
    std::vector<engine_doubt> weighed;
    float read_probability = 0.0F;
    tesseract::ChoiceIterator choices(symbols);
    do {
        const char *choice = choices.GetUTF8Text();
        if (choice == nullptr || choice[0] == '\0' || choice[1] != '\0')
            continue;
        if (choice[0] == read[0])
            read_probability = std::max(read_probability, choices.Confidence());
        else if (choice[0] != ' ' && std::strchr(ENGINE_WHITELIST, choice[0]) != nullptr)
            weighed.push_back({line, static_cast<std::uint32_t>(place), choice[0], choices.Confidence(), 0.0F});
    } while (choices.Next());
    for (engine_doubt &doubt : weighed) {
        doubt.read_probability = read_probability;
        if (doubt.alternative_probability >= DOUBT_SHARE_MIN * read_probability)
            doubts.push_back(doubt);
    }
}

// A line of the image being read: its line in the reading, counting from
// 1, where its text starts there, and its box on the image.
struct line_read {
    std::uint64_t line = 0;
    std::size_t start = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The text of the page or region as the engine read it, words parted by a
// space and each line ended, after what reading already holds; with
// with_doubts, the alternatives it weighed for each character, their lines
// going on from the lines before. Each line's place and box go to lines.
void take_symbols(tesseract::TessBaseAPI &engine, page_reading &reading, bool with_doubts,
                  std::vector<line_read> &lines)
{
    std::unique_ptr<tesseract::ResultIterator> symbols(engine.GetIterator());
    if (symbols == nullptr || symbols->Empty(tesseract::RIL_SYMBOL))
        return;
    std::uint64_t line = 1 + static_cast<std::uint64_t>(std::count(reading.text.begin(), reading.text.end(), '\n'));
    std::size_t line_start = reading.text.size();
    do {
        if (symbols->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            line_read &read = lines.emplace_back(line_read{line, line_start});
            symbols->BoundingBox(tesseract::RIL_TEXTLINE, &read.left, &read.top, &read.right, &read.bottom);
        }
        if (symbols->IsAtBeginningOf(tesseract::RIL_WORD) && reading.text.size() > line_start)
            reading.text += ' ';
        std::unique_ptr<char[]> symbol(symbols->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (symbol != nullptr) {
            if (with_doubts)
                take_doubts(*symbols, symbol.get(), line, reading.text.size() - line_start, reading.doubts);
            reading.text += symbol.get();
        }
        if (symbols->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL)) {
            reading.text += '\n';
            ++line;
            line_start = reading.text.size();
        }
    } while (symbols->Next(tesseract::RIL_SYMBOL));
    if (!reading.text.empty() && reading.text.back() != '\n')
        reading.text += '\n';
}

// A line read again alone is cut this share of its height wider on every
// side: room for strokes the first box clipped, short of the next line.
constexpr int LINE_MARGIN_SHARE = 4;

// Reads line of image again alone, weighing the engine's alternatives, into
// again.
void read_line_again(tesseract::TessBaseAPI &engine, Pix *image, const line_read &line, page_reading &again)
{
    int margin = (line.bottom - line.top) / LINE_MARGIN_SHARE;
    int left = std::max(0, line.left - margin);
    int top = std::max(0, line.top - margin);
    int right = std::min(static_cast<int>(pixGetWidth(image)), line.right + margin);
    int bottom = std::min(static_cast<int>(pixGetHeight(image)), line.bottom + margin);
    engine.SetRectangle(left, top, right - left, bottom - top);
    std::vector<line_read> lines;
    if (engine.Recognize(nullptr) == 0)
        take_symbols(engine, again, true, lines);
}

// The engine's alternatives for the lines of image, read into reading from
// lines' first. Weighing them on every line costs a tenth of the reading,
// and a clean page has no line in doubt: each listing line that does not
// check is read again alone with them. The second reading is taken when it
// checks.
void take_line_doubts(tesseract::TessBaseAPI &engine, Pix *image, const std::vector<line_read> &lines,
                      page_reading &reading)
{
    if (lines.empty())
        return;
    std::string read = reading.text.substr(lines.front().start);
    std::size_t offset = lines.front().start;
    reading.text.resize(offset);
    bool weighing = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const line_read &line = lines[index];
        std::size_t end = index + 1 < lines.size() ? lines[index + 1].start - offset : read.size();
        std::string_view first(read.data() + line.start - offset, end - (line.start - offset));
        if (first.empty() || !wants_doubts(first.substr(0, first.size() - 1))) {
            reading.text += first;
            continue;
        }
        if (!weighing) {
            engine.SetVariable("lstm_choice_mode", "2");
            engine.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            weighing = true;
        }
        page_reading again;
        read_line_again(engine, image, line, again);
        reading.text += settle_line_doubts(first, again.text, again.doubts, line.line, reading.doubts);
    }
    if (weighing) {
        engine.SetVariable("lstm_choice_mode", "0");
        engine.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    }
}

// Reads a prepared image, scanned at dpi, with the reader's engine, after
// what reading holds.
void read_image(tesseract::TessBaseAPI &engine, Pix *image, int dpi, page_reading &reading)
{
    engine.SetImage(image);
    engine.SetSourceResolution(dpi);
    std::vector<line_read> lines;
    if (engine.Recognize(nullptr) == 0)
        take_symbols(engine, reading, false, lines);
    take_line_doubts(engine, image, lines, reading);
    engine.Clear();
}

// Prepares and reads one page with the reader's engine.
page_reading read_page(const reading_run &run, tesseract::TessBaseAPI &engine, const page_job &job)
{
    page_reading reading;
    reading.read = true;
    int dpi = PAGE_DPI;
    Pix *image = page_image(run, job, &dpi);
    Pix *prepared = image != nullptr ? prepare_page(image, dpi) : nullptr;
    pixDestroy(&image);
    if (prepared == nullptr) {
        reading.failed = true;
        return reading;
    }
    page_region regions[PAGE_REGIONS_MAX];
    std::size_t region_count = find_page_regions(prepared, dpi, regions);
    if (region_count == 0)
        read_image(engine, prepared, dpi, reading);
    // A page in columns is read region by region, in the listing's order,
    // each cut out: the engine's own rectangle lost the header's line.
    for (std::size_t index = 0; index < region_count; ++index) {
        const page_region &region = regions[index];
        Box *box = boxCreate(region.x, region.y, region.width, region.height);
        Pix *cut = box != nullptr ? pixClipRectangle(prepared, box, nullptr) : nullptr;
        boxDestroy(&box);
        if (cut != nullptr)
            read_image(engine, cut, dpi, reading);
        pixDestroy(&cut);
    }
    pixDestroy(&prepared);
    return reading;
}

static_assert(std::is_trivially_copyable_v<engine_doubt>, "doubts are written as they are held");

// Writes count items of size at data, none at all when count is 0 (an
// empty vector's data may be null).
bool write_items(std::FILE *file, const void *data, std::size_t size, std::size_t count)
{
    return count == 0 || std::fwrite(data, size, count, file) == count;
}

bool read_items(std::FILE *file, void *data, std::size_t size, std::size_t count)
{
    return count == 0 || std::fread(data, size, count, file) == count;
}

// A page read, as a worker writes it for this process: its sizes, its text
// and its doubts.
bool write_reading(std::FILE *file, const page_reading &reading)
{
    std::uint64_t sizes[] = {reading.failed ? 1U : 0U, reading.text.size(), reading.doubts.size()};
    return write_items(file, sizes, sizeof sizes, 1) &&
           write_items(file, reading.text.data(), 1, reading.text.size()) &&
           write_items(file, reading.doubts.data(), sizeof(engine_doubt), reading.doubts.size());
}

// Reads back what write_reading wrote; false where the worker stopped
// before it.
bool read_reading(std::FILE *file, page_reading &reading)
{
    std::uint64_t sizes[3] = {};
    if (!read_items(file, sizes, sizeof sizes, 1))
        return false;
    reading.failed = sizes[0] != 0;
    reading.read = true;
    reading.text.resize(sizes[1]);
    reading.doubts.resize(sizes[2]);
    return read_items(file, reading.text.data(), 1, reading.text.size()) &&
           read_items(file, reading.doubts.data(), sizeof(engine_doubt), reading.doubts.size());
}

// Starts an engine told what a listing page holds. False when it has no
// model to read with.
bool start_engine(tesseract::TessBaseAPI &engine)
{
    if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return false;
    engine.SetVariable("debug_file", "/dev/null");
    engine.SetVariable("tessedit_char_whitelist", ENGINE_WHITELIST);
    // The page is one block of dark lines on light paper in one face: no
    // layout to analyse, and no line to try again inverted.
    engine.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    engine.SetVariable("tessedit_do_invert", "0");
    return true;
}

// One reader (context: its reading_run) reads pages until none is left.
// Returns how it ended.
int read_share(void *context)
{
    reading_run &run = *static_cast<reading_run *>(context);
    for (std::uint32_t job = run.next_job->fetch_add(1); job < run.jobs->size(); job = run.next_job->fetch_add(1)) {
        page_reading reading = read_page(run, *run.engine, (*run.jobs)[job]);
        if (run.results == nullptr) {
            (*run.readings)[job] = std::move(reading);
            report_progress(run, (*run.jobs)[job]);
            continue;
        }
        if (!write_items(run.results, &job, sizeof job, 1) || !write_reading(run.results, reading) ||
            platform_write(run.progress_end, reinterpret_cast<const char *>(&job), sizeof job) != 0)
            return READER_WRITE_FAILED;
    }
    return run.results == nullptr || std::fflush(run.results) == 0 ? READER_DONE : READER_WRITE_FAILED;
}

// The progress of the workers: each page's job index as its worker ends
// it, until the last worker has ended.
void follow_workers(reading_run &run, int progress_start)
{
    std::uint32_t done[PIPE_MESSAGES];
    std::size_t held = 0;
    long count = 0;
    int error = 0;
    while ((count = platform_read(progress_start, reinterpret_cast<char *>(done) + held, sizeof done - held, &error)) >
           0) {
        held += static_cast<std::size_t>(count);
        std::size_t whole = held / sizeof done[0];
        for (std::size_t index = 0; index < whole; ++index)
            if (done[index] < run.jobs->size())
                report_progress(run, (*run.jobs)[done[index]]);
        held -= whole * sizeof done[0];
        std::memmove(done, reinterpret_cast<char *>(done) + whole * sizeof done[0], held);
    }
}

// What a worker wrote to results, into the readings of its pages.
void take_worker_readings(reading_run &run, std::FILE *results)
{
    std::rewind(results);
    std::uint32_t job = 0;
    page_reading reading;
    while (read_items(results, &job, sizeof job, 1) && job < run.jobs->size() && read_reading(results, reading))
        (*run.readings)[job] = std::move(reading);
}

// Reads every page on every core, a worker process a core taking the next
// page left, each with a copy of the engine started here so that the model
// is loaded once; where no worker can be started, in this process too.
// Returns false when the engine cannot start; else *loss says why the pages
// no reader gave were lost.
bool read_all_pages(reading_run &run, const char **loss)
{
    tesseract::TessBaseAPI engine;
    if (!start_engine(engine))
        return false;
    run.engine = &engine;
    std::atomic<std::uint32_t> own_next{0};
    void *shared = platform_share_memory(sizeof own_next);
    run.next_job = shared != nullptr ? new (shared) std::atomic<std::uint32_t>(0) : &own_next;
    std::size_t readers = std::min<std::size_t>(platform_core_count(), run.jobs->size());
    int ends[2] = {-1, -1};
    std::vector<long> workers;
    std::vector<std::FILE *> results;
    if (readers > 1 && shared != nullptr && platform_pipe(ends) == 0) {
        run.progress_end = ends[1];
        while (workers.size() < readers) {
            int error = 0;
            run.results = std::tmpfile();
            long worker = run.results != nullptr ? platform_start_worker(read_share, &run, &error) : -1;
            if (worker < 0) {
                if (run.results != nullptr)
                    (void)std::fclose(run.results);
                break;
            }
            workers.push_back(worker);
            results.push_back(run.results);
        }
        platform_close(ends[1]);
    }
    // Short of a worker a core, this process reads too.
    run.results = nullptr;
    if (workers.size() < readers)
        read_share(&run);
    if (!workers.empty()) {
        follow_workers(run, ends[0]);
        platform_close(ends[0]);
    }
    *loss = "the OCR engine stopped on it";
    for (std::size_t reader = 0; reader < workers.size(); ++reader) {
        if (platform_wait_worker(workers[reader]) == READER_WRITE_FAILED)
            *loss = "a temporary file could not be written";
        take_worker_readings(run, results[reader]);
        (void)std::fclose(results[reader]);
    }
    platform_unshare_memory(shared, sizeof own_next);
    engine.End();
    return true;
}

// Writes the text read to name. Returns false after a reported failure.
bool write_text_file(const char *name, const std::string &text)
{
    auto buffer = std::make_unique<char[]>(TEXT_BUFFER_SIZE);
    input_file no_input{nullptr, -1};
    output_file file;
    switch (
        create_output_file(TOOL, name, output_mode::replace_regular, no_input, buffer.get(), TEXT_BUFFER_SIZE, file)) {
    case create_outcome::created:
        break;
    case create_outcome::failed:
        return false;
    case create_outcome::is_input:
    case create_outcome::is_output:
        report_line({TOOL, ": cannot create ", name, ": it is standard output"});
        return false;
    case create_outcome::not_regular:
        report_line({TOOL, ": cannot create ", name, ": not a regular file"});
        return false;
    }
    write_file(file, text.data(), text.size());
    return !end_files(TOOL, no_input, 0, &file, true);
}

// A usage error of the names: FIXED and the text file must be files of
// their own, apart from the pages read. Returns 0 or the exit code.
int check_names(const char *fixed_name, const char *text_name, const char *const *pages, std::size_t page_count)
{
    if (text_name != nullptr && std::strcmp(text_name, STANDARD_INPUT_NAME) == 0)
        return fail_usage(TOOL, USAGE, "the text file must be a file, not standard output", text_name);
    if (fixed_name != nullptr && text_name != nullptr && std::strcmp(fixed_name, text_name) == 0)
        return fail_usage(TOOL, USAGE, "FIXED is the text file", fixed_name);
    for (std::size_t index = 0; index < page_count; ++index) {
        if (fixed_name != nullptr && std::strcmp(fixed_name, pages[index]) == 0)
            return fail_usage(TOOL, USAGE, "FIXED is a page read", fixed_name);
        if (text_name != nullptr && std::strcmp(text_name, pages[index]) == 0)
            return fail_usage(TOOL, USAGE, "the text file is a page read", text_name);
    }
    return 0;
}

} // namespace

int run_velkscan(int argc, char **argv)
{
    // Each engine runs on one core, as the pages are read side by side: the
    // engine's OpenMP threads would only wait for one another, and OpenMP
    // reads its limit as the process starts.
    platform_restart_with_variable("OMP_THREAD_LIMIT", "1", argv);
    tool_option options[] = {{"-o", nullptr, true}, {nullptr, "--check", true}, {nullptr, "--text", true}};
    const tool_option &fixed_option = options[0];
    const tool_option &check_option = options[1];
    const tool_option &text_option = options[2];
    std::vector<const char *> operands(static_cast<std::size_t>(std::max(argc, 1)));
    command_line command;
    command.operands = operands.data();
    command.operand_room = operands.size();
    if (int status = 0; !take_command_line({TOOL, USAGE, HELP}, argc, argv, options, sizeof options / sizeof options[0],
                                           command, &status))
        return status;
    std::vector<engine_doubt> doubts;
    repair_request request{TOOL, USAGE, fixed_option.value, check_option.given ? check_option.value : nullptr, &doubts};
    if (int status = check_repair_request(request); status != 0)
        return status;
    if (command.operand_count == 0)
        operands[command.operand_count++] = STANDARD_INPUT_NAME;
    if (int status = check_names(fixed_option.value, text_option.value, operands.data(), command.operand_count);
        status != 0)
        return status;

    // Leptonica's own complaints about a file are told in one line of ours.
    setMsgSeverity(L_SEVERITY_NONE);
    platform_keep_large_blocks();
    std::vector<page_file> files(command.operand_count);
    std::vector<page_job> jobs;
    for (std::size_t index = 0; index < files.size(); ++index) {
        files[index].name = operands[index];
        if (!take_page_file(files[index]))
            return finish_run(TOOL, 0, true);
        for (int page = 0; page < files[index].page_count; ++page)
            jobs.push_back({index, page});
    }
    std::vector<page_reading> readings(jobs.size());
    reading_run run;
    run.files = &files;
    run.jobs = &jobs;
    run.readings = &readings;
    run.progress = platform_is_terminal(STANDARD_ERROR);
    const char *loss = nullptr;
    if (!read_all_pages(run, &loss)) {
        report_line({TOOL, ": cannot start the OCR engine: no English model (tesseract-ocr-eng)"});
        return finish_run(TOOL, 0, true);
    }
    std::string text;
    std::uint64_t lines_before = 0;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        if (readings[index].failed || !readings[index].read) {
            refuse_file(files[jobs[index].file], readings[index].failed ? "its page image could not be made" : loss);
            return finish_run(TOOL, 0, true);
        }
        for (engine_doubt doubt : readings[index].doubts) {
            doubt.typed_number += lines_before;
            doubts.push_back(doubt);
        }
        text += readings[index].text;
        lines_before +=
            static_cast<std::uint64_t>(std::count(readings[index].text.begin(), readings[index].text.end(), '\n'));
    }
    // The text read is kept whatever the repair makes of it.
    if (text_option.given && !write_text_file(text_option.value, text))
        return finish_run(TOOL, 0, true);
    select_input_text(text.data(), text.size());
    input_file input{nullptr, -1};
    return repair_open_listing(request, input);
}

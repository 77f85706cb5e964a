// Whole typing sessions for velkfix: a simulated person types (or a
// simulated OCR engine reads) a listing with the slips people make, velkfix
// reports and repairs, the person retypes exactly the lines velkfix names
// for checking by hand, and the table says per kind of slip how velkfix did.
// Run through bench/typing-sessions, which runs the tools between the steps:
//
//   typing_sessions bytes COUNT SEED                     random bytes to stdout
//   typing_sessions type LISTING DIR SESSIONS SEED MODE  DIR/S.typed
//   typing_sessions whole LISTING TYPED SEED MODE FIRST
//       the first session from number FIRST on in which no line is left out,
//       to TYPED, and its number to stdout: only with every line typed is a
//       listing's check compared
//   typing_sessions retype LISTING DIR SESSIONS SEED MODE
//       reads DIR/S.typed, S.report, S.fixed; writes DIR/S.retyped
//   typing_sessions table LISTING BYTES DIR SESSIONS SEED MODE [check]
//       also reads DIR/S.out (what velk2bin made of S.retyped); with check
//       also DIR/S.final (velkfix --check's report on S.retyped)
//
// MODE is typed, tired (typed by a tired person, who slips in 1.8% of the
// characters) or scanned. Every session is made again from SEED and its
// number in each step, so the steps agree on the truth without a file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char CODE_LETTERS[] = "RTYUIDFGHJKCVBNM";
constexpr std::size_t GROUPS = 6;
constexpr std::size_t GROUP_SIZE = 4;
constexpr std::size_t PAGE_LINES = 60;

// Typed slips, per listing line.
constexpr double SLIP_RATE = 0.06;
constexpr double SECOND_SLIP_SHARE = 0.12;
// A tired person's slips, as a share of the characters of a line.
constexpr double TIRED_SLIP_SHARE = 0.018;
constexpr double LEFT_OUT_RATE = 0.002;
constexpr double TYPED_TWICE_RATE = 0.002;
constexpr double AFTER_NEXT_RATE = 0.001;
constexpr double PAGE_SWAP_RATE = 0.3; // per session
constexpr double BLANK_RATE = 0.01;
constexpr double HEADER_RATE = 0.05; // per page
constexpr double SPACING_RATE = 0.02;
constexpr double TAB_RATE = 0.01;
constexpr double CRLF_RATE = 0.15; // per session

// OCR confusions, per character of that kind.
constexpr double OCR_T_AS_I = 0.006;
constexpr double OCR_I_AS_T = 0.004;
constexpr double OCR_J_AS_U = 0.004;
constexpr double OCR_U_AS_J = 0.003;
constexpr double OCR_J_AS_I = 0.003;
constexpr double OCR_I_AS_J = 0.001;
constexpr double OCR_EXTRA_LETTER = 0.0006;
constexpr double OCR_F_AS_E = 0.0006;
constexpr double OCR_LOWER_V_Y = 0.0015;
constexpr double OCR_I_AS_L = 0.001;
constexpr double OCR_ZERO_AS_8_6 = 0.003;
constexpr double OCR_BLANK_RATE = 0.02;

enum event_class {
    NEIGHBOUR_KEY,
    NO_CODE_LETTER,
    OTHER_CODE_LETTER,
    LOWER_CASE,
    LETTERS_SWAPPED,
    LETTER_LEFT_OUT,
    LETTER_DOUBLED,
    LINE_NUMBER_SLIP,
    CHECKSUM_SLIP,
    TWO_SLIPS,
    LINE_LEFT_OUT,
    LINE_TYPED_TWICE,
    LINE_AFTER_NEXT,
    PAGE_OUT_OF_ORDER,
    BLANK_LINE,
    COPIED_HEADER,
    LOOSE_SPACING,
    TAB_SPACING,
    OCR_T_I,
    OCR_J_U,
    OCR_J_I,
    OCR_EXTRA,
    OCR_E_F,
    OCR_LOWER,
    OCR_L_I,
    OCR_LINE_NUMBER,
    OCR_TWO,
    NO_EVENT,
    CLASS_COUNT
};

constexpr const char *CLASS_NAMES[CLASS_COUNT] = {
    "wrong letter, neighbour key",
    "wrong letter, no code letter",
    "wrong letter, other code letter",
    "lower case",
    "two letters swapped",
    "letter left out",
    "letter typed twice",
    "line number slip",
    "checksum slip",
    "two slips in one line",
    "line left out",
    "line typed twice",
    "line typed after the next",
    "page out of order",
    "blank line",
    "copied header",
    "loose spacing",
    "tab for a space",
    "OCR T<->I",
    "OCR J<->U",
    "OCR J<->I",
    "OCR extra I or U",
    "OCR E for F",
    "OCR lower-case v/y",
    "OCR L for I",
    "OCR 0 in number read 8/6",
    "OCR two misreads in a line",
    "(no event before)",
};

bool is_formatting(int kind)
{
    return kind == LOOSE_SPACING || kind == TAB_SPACING;
}

struct listing_line {
    std::string number;
    std::string letters; // 24 code letters
    std::string checksum;
    std::string text; // canonical, without line end
};

struct event {
    int kind;
    int line;        // listing index, or -1
    int typed_index; // where it stands in the typed file (or would)
    std::vector<std::string> fragments;
    std::string typed_text; // non-listing lines
    int last_line = -1;     // the last listing index of a page event
};

struct session {
    std::vector<std::string> typed; // lines without line end
    bool crlf = false;
    std::vector<event> events;
    std::vector<int> line_event; // per listing line: event index or -1
    std::vector<int> typed_at;   // per listing line: first typed index or -1
};

std::mt19937_64 generator;

double chance()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

std::size_t pick(std::size_t count)
{
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

std::vector<listing_line> read_listing(const char *name)
{
    std::vector<listing_line> lines;
    std::ifstream file(name);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream words(text);
        listing_line line;
        words >> line.number;
        for (std::size_t group = 0; group < GROUPS; ++group) {
            std::string word;
            words >> word;
            line.letters += word;
        }
        words >> line.checksum;
        line.text = text;
        if (line.letters.size() != GROUPS * GROUP_SIZE || line.checksum.empty()) {
            std::fprintf(stderr, "typing_sessions: %s is no listing\n", name);
            std::exit(1);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

std::string letter_fragment(std::size_t place, char typed, char right)
{
    return "group " + std::to_string(place / GROUP_SIZE + 1) + " letter " + std::to_string(place % GROUP_SIZE + 1) +
           " " + quoted(std::string(1, typed)) + " -> " + quoted(std::string(1, right));
}

std::string group_fragment(std::size_t group, const std::string &typed, const std::string &right)
{
    return "group " + std::to_string(group + 1) + " " + quoted(typed) + " -> " + quoted(right);
}

// A line being typed: its fields as they will be written.
struct typing {
    std::string number;
    std::vector<std::string> groups;
    std::string checksum;
    std::vector<bool> group_touched;
    bool number_touched = false;
    bool checksum_touched = false;
};

typing start_typing(const listing_line &line)
{
    typing typed{line.number, {}, line.checksum, std::vector<bool>(GROUPS, false)};
    for (std::size_t group = 0; group < GROUPS; ++group)
        typed.groups.push_back(line.letters.substr(group * GROUP_SIZE, GROUP_SIZE));
    return typed;
}

std::string joined(const typing &typed, const char *gap)
{
    std::string text = typed.number;
    for (const std::string &group : typed.groups)
        text += gap + group;
    return text + gap + typed.checksum;
}

// QWERTY neighbours of each code letter.
const char *neighbours(char letter)
{
    switch (letter) {
    case 'R':
        return "ETDF";
    case 'T':
        return "RYFG";
    case 'Y':
        return "TUGH";
    case 'U':
        return "YIHJ";
    case 'I':
        return "UOJK";
    case 'D':
        return "SFERXC";
    case 'F':
        return "DGRTCV";
    case 'G':
        return "FHTYVB";
    case 'H':
        return "GJYUBN";
    case 'J':
        return "HKUINM";
    case 'K':
        return "JLIOM";
    case 'C':
        return "XVDF";
    case 'V':
        return "CBFG";
    case 'B':
        return "VNGH";
    case 'N':
        return "BMHJ";
    default:
        return "NJK";
    }
}

bool is_code(char character)
{
    return character != '\0' && std::strchr(CODE_LETTERS, character) != nullptr;
}

char neighbour(char letter, bool code)
{
    std::string choices;
    for (const char *key = neighbours(letter); *key != '\0'; ++key) {
        if (is_code(*key) == code)
            choices += *key;
    }
    return choices.empty() ? '\0' : choices[pick(choices.size())];
}

// A digit slip in a field: 0 a neighbouring digit, 1 left out, 2 doubled,
// 3 two neighbours swapped. Empty when the kind does not apply.
std::string digit_slip(const std::string &digits, int kind)
{
    std::string text = digits;
    std::size_t place = pick(text.size());
    switch (kind) {
    case 0: {
        char digit = text[place];
        char options[2] = {static_cast<char>(digit == '0' ? '9' : digit - 1),
                           static_cast<char>(digit == '9' ? '0' : digit + 1)};
        text[place] = options[pick(2)];
        break;
    }
    case 1:
        text.erase(place, 1);
        break;
    case 2:
        text.insert(place, 1, text[place]);
        break;
    default:
        place = pick(text.size() - 1);
        if (text[place] == text[place + 1])
            return "";
        std::swap(text[place], text[place + 1]);
        break;
    }
    return text;
}

// Puts one typing slip of a random kind into a field not yet touched;
// returns its kind and the right repair's words, or -1 when it could not.
int put_slip(typing &typed, const listing_line &line, std::vector<std::string> &fragments)
{
    static const int WEIGHTS[] = {25, 15, 8, 6, 15, 12, 8, 5, 10};
    int total = 0;
    for (int weight : WEIGHTS)
        total += weight;
    int roll = static_cast<int>(pick(static_cast<std::size_t>(total)));
    int kind = 0;
    while (roll >= WEIGHTS[kind])
        roll -= WEIGHTS[kind++];
    std::size_t group = pick(GROUPS);
    std::size_t letter = pick(GROUP_SIZE);
    std::size_t place = group * GROUP_SIZE + letter;
    if (kind < LINE_NUMBER_SLIP && typed.group_touched[group])
        return -1;
    std::string &text = typed.groups[group];
    const std::string right = line.letters.substr(group * GROUP_SIZE, GROUP_SIZE);
    switch (kind) {
    case NEIGHBOUR_KEY:
    case NO_CODE_LETTER: {
        char wrong = neighbour(right[letter], kind == NEIGHBOUR_KEY);
        if (wrong == '\0')
            return -1;
        text[letter] = wrong;
        fragments.push_back(letter_fragment(place, wrong, right[letter]));
        break;
    }
    case OTHER_CODE_LETTER: {
        char wrong = right[letter];
        while (wrong == right[letter])
            wrong = CODE_LETTERS[pick(16)];
        text[letter] = wrong;
        fragments.push_back(letter_fragment(place, wrong, right[letter]));
        break;
    }
    case LOWER_CASE: {
        double shape = chance();
        if (shape < 0.4) {
            text[letter] = static_cast<char>(text[letter] - 'A' + 'a');
            fragments.push_back(letter_fragment(place, text[letter], right[letter]));
            break;
        }
        std::size_t last = shape < 0.8 ? group : GROUPS - 1;
        std::size_t first = shape < 0.8 ? group : 0;
        for (std::size_t index = first; index <= last; ++index) {
            if (typed.group_touched[index])
                return -1;
        }
        for (std::size_t index = first; index <= last; ++index) {
            std::string lower = typed.groups[index];
            for (char &character : lower)
                character = static_cast<char>(character - 'A' + 'a');
            fragments.push_back(group_fragment(index, lower, typed.groups[index]));
            typed.groups[index] = lower;
            typed.group_touched[index] = true;
        }
        return kind;
    }
    case LETTERS_SWAPPED:
        letter = pick(GROUP_SIZE - 1);
        if (text[letter] == text[letter + 1])
            return -1;
        std::swap(text[letter], text[letter + 1]);
        fragments.push_back(group_fragment(group, text, right));
        break;
    case LETTER_LEFT_OUT:
        text.erase(letter, 1);
        fragments.push_back(group_fragment(group, text, right));
        break;
    case LETTER_DOUBLED:
        text.insert(letter, 1, text[letter]);
        fragments.push_back(group_fragment(group, text, right));
        break;
    case LINE_NUMBER_SLIP: {
        if (typed.number_touched)
            return -1;
        std::string wrong = digit_slip(typed.number, static_cast<int>(pick(4)));
        if (wrong.empty())
            return -1;
        typed.number = wrong;
        typed.number_touched = true;
        fragments.push_back("line number " + wrong + " -> " + line.number);
        return kind;
    }
    default: {
        if (typed.checksum_touched)
            return -1;
        std::string wrong = digit_slip(typed.checksum, static_cast<int>(pick(4)));
        if (wrong.empty())
            return -1;
        typed.checksum = wrong;
        typed.checksum_touched = true;
        fragments.push_back("checksum " + wrong + " -> " + line.checksum);
        return kind;
    }
    }
    typed.group_touched[group] = true;
    return kind;
}

// The slips of one typed line, or NO_EVENT.
int slipped_line(typing &typed, const listing_line &line, std::vector<std::string> &fragments, bool tired)
{
    // Some lines that slip take a second slip: the slips per line come to the share of its characters.
    double rate =
        tired ? TIRED_SLIP_SHARE * static_cast<double>(line.text.size()) / (1 + SECOND_SLIP_SHARE) : SLIP_RATE;
    if (chance() >= rate)
        return NO_EVENT;
    int kind = -1;
    while (kind < 0)
        kind = put_slip(typed, line, fragments);
    if (chance() < SECOND_SLIP_SHARE) {
        int second = -1;
        while (second < 0)
            second = put_slip(typed, line, fragments);
        fragments.clear();
        return TWO_SLIPS;
    }
    return kind;
}

std::string header_line(std::size_t page, std::size_t pages)
{
    switch (pick(3)) {
    case 0:
        return "bytes.bin    page " + std::to_string(page + 1) + " of " + std::to_string(pages);
    case 1:
        return "- " + std::to_string(page + 1) + " -";
    default:
        return "2026-12-22 08:14   listing of bytes.bin   page " + std::to_string(page + 1);
    }
}

void add_event(session &made, int kind, int line, std::vector<std::string> fragments = {})
{
    made.events.push_back({kind, line, static_cast<int>(made.typed.size()), std::move(fragments), {}, -1});
    if (line >= 0 && made.line_event[static_cast<std::size_t>(line)] < 0)
        made.line_event[static_cast<std::size_t>(line)] = static_cast<int>(made.events.size()) - 1;
}

void type_line(session &made, const std::vector<listing_line> &listing, int line, bool tired)
{
    const listing_line &paper = listing[static_cast<std::size_t>(line)];
    typing typed = start_typing(paper);
    std::vector<std::string> fragments;
    int kind = slipped_line(typed, paper, fragments, tired);
    std::string text = joined(typed, " ");
    if (kind == NO_EVENT && chance() < SPACING_RATE) {
        kind = LOOSE_SPACING;
        text = typed.number + (pick(2) != 0 ? "  " : " ");
        for (std::size_t group = 0; group < GROUPS; ++group)
            text += typed.groups[group] + (pick(3) == 0 ? "  " : " ");
        text += typed.checksum + (pick(2) != 0 ? " " : "");
    } else if (kind == NO_EVENT && chance() < TAB_RATE) {
        kind = TAB_SPACING;
        text = joined(typed, pick(2) != 0 ? "\t" : " ");
        std::size_t space = text.find(' ');
        if (space != std::string::npos)
            text[space] = '\t';
    }
    if (kind != NO_EVENT)
        add_event(made, kind, line, fragments);
    if (made.typed_at[static_cast<std::size_t>(line)] < 0)
        made.typed_at[static_cast<std::size_t>(line)] = static_cast<int>(made.typed.size());
    made.typed.push_back(text);
}

void add_non_listing_line(session &made, int kind, const std::string &text)
{
    add_event(made, kind, -1);
    made.events.back().typed_text = text;
    made.typed.push_back(text);
}

session typed_session(const std::vector<listing_line> &listing, bool tired)
{
    session made;
    int count = static_cast<int>(listing.size());
    made.line_event.assign(listing.size(), -1);
    made.typed_at.assign(listing.size(), -1);
    made.crlf = chance() < CRLF_RATE;
    std::vector<int> order(listing.size());
    for (int index = 0; index < count; ++index)
        order[static_cast<std::size_t>(index)] = index;
    std::size_t pages = (listing.size() + PAGE_LINES - 1) / PAGE_LINES;
    // Line events are marked in the order; a page swap is recorded first.
    std::vector<int> order_event(listing.size(), -1);
    std::size_t swapped_page = pages;
    if (pages >= 3 && chance() < PAGE_SWAP_RATE) {
        swapped_page = pick(pages - 2);
        auto first = order.begin() + static_cast<std::ptrdiff_t>(swapped_page * PAGE_LINES);
        std::rotate(first, first + PAGE_LINES, first + 2 * PAGE_LINES);
    }
    for (std::size_t index = 0; index + 1 < order.size(); ++index) {
        std::size_t page = index / PAGE_LINES;
        if (page == swapped_page || page == swapped_page + 1 || (index + 1) / PAGE_LINES != page)
            continue;
        if (chance() < AFTER_NEXT_RATE && order_event[index] < 0 && order_event[index + 1] < 0) {
            std::swap(order[index], order[index + 1]);
            order_event[index] = LINE_AFTER_NEXT;
            order_event[index + 1] = LINE_AFTER_NEXT;
        }
    }
    int page_event = -1;
    for (std::size_t index = 0; index < order.size(); ++index) {
        if (index % PAGE_LINES == 0 && chance() < HEADER_RATE)
            add_non_listing_line(made, COPIED_HEADER, header_line(index / PAGE_LINES, pages));
        int line = order[index];
        std::size_t page = index / PAGE_LINES;
        if (swapped_page < pages && index == swapped_page * PAGE_LINES) {
            add_event(made, PAGE_OUT_OF_ORDER, static_cast<int>(swapped_page * PAGE_LINES));
            made.events.back().last_line = static_cast<int>((swapped_page + 2) * PAGE_LINES) - 1;
            page_event = static_cast<int>(made.events.size()) - 1;
        }
        bool page_moved = page == swapped_page || page == swapped_page + 1;
        if (page_moved)
            made.line_event[static_cast<std::size_t>(line)] = page_event;
        if (order_event[index] >= 0) {
            // The line typed late carries the event; the one typed early is misplaced too.
            bool late = index > 0 && order_event[index - 1] >= 0 && order[index - 1] > line;
            if (late)
                add_event(made, LINE_AFTER_NEXT, line);
            else
                made.line_event[static_cast<std::size_t>(line)] = -2;
        }
        if (!page_moved && order_event[index] < 0 && made.line_event[static_cast<std::size_t>(line)] < 0) {
            if (chance() < LEFT_OUT_RATE) {
                add_event(made, LINE_LEFT_OUT, line);
                continue;
            }
            if (chance() < TYPED_TWICE_RATE) {
                add_event(made, LINE_TYPED_TWICE, line);
                made.typed.push_back(listing[static_cast<std::size_t>(line)].text);
                made.typed_at[static_cast<std::size_t>(line)] = static_cast<int>(made.typed.size()) - 1;
                made.typed.push_back(listing[static_cast<std::size_t>(line)].text);
                continue;
            }
        }
        bool protect = made.line_event[static_cast<std::size_t>(line)] != -1;
        if (protect) {
            // Misplaced lines are typed right, so that only the order is judged.
            if (made.typed_at[static_cast<std::size_t>(line)] < 0)
                made.typed_at[static_cast<std::size_t>(line)] = static_cast<int>(made.typed.size());
            made.typed.push_back(listing[static_cast<std::size_t>(line)].text);
        } else {
            type_line(made, listing, line, tired);
        }
        if (chance() < BLANK_RATE)
            add_non_listing_line(made, BLANK_LINE, "");
    }
    // The partner of a line typed after the next belongs to that event.
    for (std::size_t line = 0; line < listing.size(); ++line) {
        if (made.line_event[line] == -2)
            made.line_event[line] = line > 0 ? made.line_event[line - 1] : -1;
    }
    return made;
}

bool ocr_misread(double rate)
{
    return chance() < rate;
}

session scanned_session(const std::vector<listing_line> &listing)
{
    session made;
    made.line_event.assign(listing.size(), -1);
    made.typed_at.assign(listing.size(), -1);
    for (std::size_t line = 0; line < listing.size(); ++line) {
        typing read = start_typing(listing[line]);
        std::vector<std::string> fragments;
        int kind = NO_EVENT;
        int misreads = 0;
        auto note = [&](int what, const std::string &fragment) {
            kind = what;
            ++misreads;
            fragments.push_back(fragment);
        };
        for (std::size_t place = 0; place < read.number.size(); ++place) {
            if (read.number[place] == '0' && ocr_misread(OCR_ZERO_AS_8_6)) {
                read.number[place] = pick(2) != 0 ? '8' : '6';
                note(OCR_LINE_NUMBER, "line number " + read.number + " -> " + listing[line].number);
            }
        }
        for (std::size_t group = 0; group < GROUPS; ++group) {
            std::string text = read.groups[group];
            std::string out;
            for (std::size_t letter = 0; letter < GROUP_SIZE; ++letter) {
                char right = text[letter];
                char seen = right;
                std::size_t place = group * GROUP_SIZE + letter;
                if (right == 'T' && ocr_misread(OCR_T_AS_I))
                    seen = 'I';
                else if (right == 'I' && ocr_misread(OCR_I_AS_T))
                    seen = 'T';
                else if (right == 'I' && ocr_misread(OCR_I_AS_J))
                    seen = 'J';
                else if (right == 'I' && ocr_misread(OCR_I_AS_L))
                    seen = 'L';
                else if (right == 'J' && ocr_misread(OCR_J_AS_U))
                    seen = 'U';
                else if (right == 'J' && ocr_misread(OCR_J_AS_I))
                    seen = 'I';
                else if (right == 'U' && ocr_misread(OCR_U_AS_J))
                    seen = 'J';
                else if (right == 'F' && ocr_misread(OCR_F_AS_E))
                    seen = 'E';
                else if ((right == 'V' || right == 'Y') && ocr_misread(OCR_LOWER_V_Y))
                    seen = static_cast<char>(right - 'A' + 'a');
                if (seen != right) {
                    int what = seen == 'L'                     ? OCR_L_I
                               : seen == 'E'                   ? OCR_E_F
                               : seen == 'v' || seen == 'y'    ? OCR_LOWER
                               : (seen == 'U' || right == 'U') ? OCR_J_U
                               : (seen == 'T' || right == 'T') ? OCR_T_I
                                                               : OCR_J_I;
                    note(what, letter_fragment(place, seen, right));
                }
                out += seen;
            }
            if (ocr_misread(OCR_EXTRA_LETTER * GROUP_SIZE)) {
                out.insert(pick(GROUP_SIZE + 1), 1, pick(2) != 0 ? 'I' : 'U');
                note(OCR_EXTRA, group_fragment(group, out, text));
            }
            read.groups[group] = out;
        }
        if (misreads > 1) {
            kind = OCR_TWO;
            fragments.clear();
        }
        if (kind != NO_EVENT)
            add_event(made, kind, static_cast<int>(line), fragments);
        made.typed_at[line] = static_cast<int>(made.typed.size());
        made.typed.push_back(joined(read, " "));
        if (chance() < OCR_BLANK_RATE)
            add_non_listing_line(made, BLANK_LINE, "");
    }
    return made;
}

session make_session(const std::vector<listing_line> &listing, std::uint64_t seed, std::uint64_t number, bool scanned,
                     bool tired)
{
    generator.seed(seed * 1000003 + number);
    return scanned ? scanned_session(listing) : typed_session(listing, tired);
}

std::string session_file(const std::string &dir, std::uint64_t number, const char *suffix)
{
    return dir + "/" + std::to_string(number) + suffix;
}

std::vector<std::string> read_lines(const std::string &name)
{
    std::vector<std::string> lines;
    std::ifstream file(name, std::ios::binary);
    std::string text;
    while (std::getline(file, text)) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back(text);
    }
    return lines;
}

void write_lines(const std::string &name, const std::vector<std::string> &lines, bool crlf)
{
    std::ofstream file(name, std::ios::binary);
    for (const std::string &line : lines)
        file << line << (crlf ? "\r\n" : "\n");
}

// White space runs as single spaces, none at the ends.
std::string normalised(const std::string &text)
{
    std::istringstream words(text);
    std::string word;
    std::string out;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The number a line starts with, or -1: the digits are followed by the end
// or one of the characters after.
long leading_number(const std::string &text, const char *after = " \t")
{
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] < '0' || text[start] > '9')
        return -1;
    std::size_t end = std::min(text.find_first_not_of("0123456789", start), text.size());
    if (end - start > 9 || (end < text.size() && std::strchr(after, text[end]) == nullptr))
        return -1;
    return std::strtol(text.c_str() + start, nullptr, 10);
}

// What may follow a number in the report: "N: ", "N-M: ", "N, " in the
// summary's list, or "N (...)" before the colon.
constexpr const char *REPORT_FOLLOWERS = " \t:-,(";

// What velkfix said, by listing line.
struct finding {
    long first;
    long last;
    std::string words; // after "N: " (and whatever stands before the colon)
};

// What the line of the listing's check said, when there was one.
enum check_result { NO_CHECK, CHECK_VERIFIED, CHECK_SETTLED, CHECK_NOT_MATCHED, CHECK_NOT_COMPARED };

struct report {
    std::vector<finding> findings;
    std::vector<std::pair<long, long>> to_check;
    bool check_list_complete = false;
    check_result check = NO_CHECK;
};

// Adds the lines and ranges of a "to check by hand: LIST" to said; returns
// whether the list names them all.
bool read_check_list(const std::string &line, report &said)
{
    std::size_t list = line.find("to check by hand: ");
    if (list == std::string::npos)
        return true;
    std::string items = line.substr(list + std::strlen("to check by hand: "));
    std::size_t at = 0;
    while (at < items.size()) {
        long first = leading_number(items.substr(at), REPORT_FOLLOWERS);
        if (first < 0)
            break;
        std::size_t end = items.find_first_not_of("0123456789", at);
        long last = first;
        if (end != std::string::npos && items[end] == '-')
            last = leading_number(items.substr(end + 1), REPORT_FOLLOWERS);
        said.to_check.emplace_back(first, last < first ? first : last);
        std::size_t next = items.find(", ", at);
        at = next == std::string::npos ? items.size() : next + 2;
    }
    return items.find(" more") == std::string::npos;
}

check_result check_said(const std::string &line)
{
    if (line.find("matches: the listing is verified") != std::string::npos)
        return CHECK_VERIFIED;
    if (line.find("as the check settled it: verified") != std::string::npos)
        return CHECK_SETTLED;
    if (line.find("not compared") != std::string::npos)
        return CHECK_NOT_COMPARED;
    return CHECK_NOT_MATCHED;
}

report read_report(const std::string &name)
{
    report said;
    bool check_line_complete = true;
    for (const std::string &line : read_lines(name)) {
        if (line.find(" lines read") != std::string::npos) {
            said.check_list_complete = read_check_list(line, said) && check_line_complete;
            continue;
        }
        // The check's own list also names the fixed lines it no longer vouches for.
        if (line.compare(0, 6, "check ") == 0) {
            said.check = check_said(line);
            check_line_complete = read_check_list(line, said);
            continue;
        }
        long first = leading_number(line, REPORT_FOLLOWERS);
        std::size_t colon = line.find(": ");
        if (first < 0 || colon == std::string::npos)
            continue;
        std::size_t end = line.find_first_not_of("0123456789", line.find_first_not_of(" \t"));
        long last = first;
        if (end != std::string::npos && line[end] == '-' && end < colon)
            last = std::max(first, leading_number(line.substr(end + 1), REPORT_FOLLOWERS));
        said.findings.push_back({first, last, line.substr(colon + 2)});
    }
    return said;
}

bool starts_with(const std::string &text, const char *start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

bool is_missing(const finding &found)
{
    return starts_with(found.words, "missing");
}

bool is_settled(const finding &found)
{
    return starts_with(found.words, "settled by the check") || starts_with(found.words, "the check corrects the fix");
}

// A line the check settled or whose fix it corrected is fixed as well.
bool is_fixed(const finding &found)
{
    return starts_with(found.words, "fixed") || is_settled(found);
}

// The repairs a finding names, in its order.
std::vector<std::string> candidates(const finding &found)
{
    std::vector<std::string> listed;
    std::string text;
    if (is_fixed(found)) {
        text = found.words.substr(found.words.find(':') + 1);
    } else if (std::size_t possible = found.words.find("possible repair"); possible != std::string::npos) {
        std::size_t colon = found.words.find(':', possible);
        if (colon == std::string::npos)
            return listed;
        text = found.words.substr(colon + 1);
    } else {
        return listed;
    }
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t next = text.find("; ", at);
        listed.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + 2;
    }
    return listed;
}

bool names_repair(const std::string &candidate, const std::vector<std::string> &fragments)
{
    if (fragments.empty())
        return false;
    for (const std::string &fragment : fragments) {
        if (candidate.find(fragment) == std::string::npos)
            return false;
    }
    return true;
}

// The listing lines named for checking by hand, in order.
std::vector<long> lines_to_check(const report &said)
{
    std::vector<long> named;
    for (const auto &[first, last] : said.to_check) {
        for (long number = first; number <= last && number - first < 1000000; ++number)
            named.push_back(number);
    }
    if (!said.check_list_complete) {
        for (const finding &found : said.findings) {
            if (is_fixed(found) || found.words.find("typed twice") != std::string::npos)
                continue;
            for (long number = found.first; number <= found.last && number - found.first < 1000000; ++number)
                named.push_back(number);
        }
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return named;
}

long number_of(const std::vector<listing_line> &listing, std::size_t line)
{
    return std::strtol(listing[line].number.c_str(), nullptr, 10);
}

bool good_as(const std::string &text, long number, const std::vector<listing_line> &listing)
{
    long first = number_of(listing, 0);
    if (leading_number(text) != number || number < first || number - first >= static_cast<long>(listing.size()))
        return false;
    return normalised(text) == listing[static_cast<std::size_t>(number - first)].text;
}

// The person puts the right line N where it belongs in FIXED, between the
// good lines before and after it: over a bad line numbered N or another bad
// line there, or in between; a bad line beside a good N is taken out.
// good holds for each line of fixed the number it is good as, or -1.
void retype(std::vector<std::string> &fixed, std::vector<long> &good, long number,
            const std::vector<listing_line> &listing)
{
    std::size_t high = fixed.size();
    for (std::size_t index = 0; index < fixed.size(); ++index) {
        if (good[index] > number) {
            high = index;
            break;
        }
    }
    std::size_t low = 0;
    for (std::size_t index = high; index > 0; --index) {
        if (good[index - 1] >= 0 && good[index - 1] < number) {
            low = index;
            break;
        }
    }
    const std::string &right = listing[static_cast<std::size_t>(number - number_of(listing, 0))].text;
    std::size_t bad = high;
    bool there = false;
    for (std::size_t index = low; index < high; ++index) {
        if (good[index] < 0 && leading_number(fixed[index]) == number) {
            fixed[index] = right;
            good[index] = number;
            return;
        }
        there = there || good[index] >= 0;
        if (bad == high && good[index] < 0)
            bad = index;
    }
    // A bad line where N stands while N itself is there is the line meant.
    if (bad < high && there) {
        fixed.erase(fixed.begin() + static_cast<std::ptrdiff_t>(bad));
        good.erase(good.begin() + static_cast<std::ptrdiff_t>(bad));
    } else if (bad < high) {
        fixed[bad] = right;
        good[bad] = number;
    } else if (!there) {
        fixed.insert(fixed.begin() + static_cast<std::ptrdiff_t>(high), right);
        good.insert(good.begin() + static_cast<std::ptrdiff_t>(high), number);
    }
}

struct row {
    std::uint64_t count = 0;
    std::uint64_t fixed_right = 0;
    std::uint64_t listed_first = 0;
    std::uint64_t listed = 0;
    std::uint64_t not_listed = 0;
    std::uint64_t fixed_wrong = 0;
    std::uint64_t reported_missing = 0;
    std::uint64_t sound_findings = 0;
};

struct totals {
    row rows[CLASS_COUNT];
    std::uint64_t sessions = 0;
    std::uint64_t sessions_right = 0;
    std::uint64_t crlf_sessions = 0;
    std::uint64_t crlf_sessions_right = 0;
    std::uint64_t sound_lines = 0;
    std::uint64_t sound_reported_missing = 0;
    std::uint64_t sound_with_findings = 0;
    std::uint64_t lines_retyped = 0;
    std::uint64_t sessions_with_false_gaps = 0;
    std::uint64_t lines_settled = 0;
    std::uint64_t fixes_corrected = 0;
    std::uint64_t checks[CHECK_NOT_COMPARED + 1] = {};
    std::uint64_t verified_as_retyped = 0;
    std::uint64_t verified_repaired_again = 0;
};

// The class a finding on line `line` is blamed on: its own event, or the
// last event typed before it.
int blamed_class(const session &made, std::size_t line)
{
    if (made.line_event[line] >= 0)
        return made.events[static_cast<std::size_t>(made.line_event[line])].kind;
    int at = made.typed_at[line];
    int kind = NO_EVENT;
    for (const event &happened : made.events) {
        if (happened.typed_index <= at)
            kind = happened.kind;
    }
    return kind;
}

// FIXED's lines numbered N, by listing line.
std::vector<std::vector<std::size_t>> fixed_places(const std::vector<std::string> &fixed,
                                                   const std::vector<listing_line> &listing)
{
    std::vector<std::vector<std::size_t>> places(listing.size());
    long first = number_of(listing, 0);
    for (std::size_t index = 0; index < fixed.size(); ++index) {
        long number = leading_number(fixed[index]);
        if (number >= first && number - first < static_cast<long>(listing.size()))
            places[static_cast<std::size_t>(number - first)].push_back(index);
    }
    return places;
}

// Whether FIXED holds the lines from first to last right and in order.
bool fixed_in_order(const std::vector<std::string> &fixed, const std::vector<std::vector<std::size_t>> &places,
                    const std::vector<listing_line> &listing, std::size_t first, std::size_t last)
{
    std::size_t previous = 0;
    for (std::size_t line = first; line <= last && line < listing.size(); ++line) {
        if (places[line].size() != 1 || normalised(fixed[places[line][0]]) != listing[line].text)
            return false;
        if (line > first && places[line][0] < previous)
            return false;
        previous = places[line][0];
    }
    return true;
}

bool show_misses = false;
std::uint64_t session_number = 0;

// With show_misses, a line on standard error for each event judged wrong or
// not listed, so that a table's figure can be traced to the lines behind it.
void show_miss(const char *what, const event &happened, const session &made, const std::vector<listing_line> &listing,
               const std::vector<const finding *> &found)
{
    if (!show_misses)
        return;
    auto line = static_cast<std::size_t>(happened.line);
    auto typed = static_cast<std::size_t>(made.typed_at[line] < 0 ? 0 : made.typed_at[line]);
    std::fprintf(stderr, "session %llu: %s, %s: paper \"%s\", typed line %zu \"%s\"",
                 static_cast<unsigned long long>(session_number), what, CLASS_NAMES[happened.kind],
                 listing[line].text.c_str(), typed + 1, made.typed_at[line] < 0 ? "" : made.typed[typed].c_str());
    for (const finding *each : found)
        std::fprintf(stderr, "; said \"%s\"", each->words.c_str());
    std::fputc('\n', stderr);
}

// Judges one session from velkfix's report and FIXED into the totals.
void judge(const session &made, const std::vector<listing_line> &listing, const report &said,
           const std::vector<std::string> &fixed, totals &sum)
{
    long first_number = number_of(listing, 0);
    std::vector<std::vector<const finding *>> about(listing.size());
    std::vector<bool> missing(listing.size(), false);
    for (const finding &found : said.findings) {
        for (long number = std::max(found.first, first_number);
             number <= found.last && number - first_number < static_cast<long>(listing.size()); ++number) {
            about[static_cast<std::size_t>(number - first_number)].push_back(&found);
            if (is_missing(found))
                missing[static_cast<std::size_t>(number - first_number)] = true;
        }
    }
    std::vector<std::vector<std::size_t>> places = fixed_places(fixed, listing);
    bool false_gap = false;
    for (std::size_t line = 0; line < listing.size(); ++line) {
        bool sound = made.line_event[line] < 0 ||
                     is_formatting(made.events[static_cast<std::size_t>(made.line_event[line])].kind);
        if (made.line_event[line] < 0)
            ++sum.sound_lines;
        if (missing[line] && made.typed_at[line] >= 0) {
            ++sum.rows[blamed_class(made, line)].reported_missing;
            false_gap = true;
            if (made.line_event[line] < 0)
                ++sum.sound_reported_missing;
        } else if (sound && !about[line].empty()) {
            ++sum.rows[blamed_class(made, line)].sound_findings;
            if (made.line_event[line] < 0)
                ++sum.sound_with_findings;
        }
    }
    sum.sessions_with_false_gaps += false_gap ? 1 : 0;
    for (const event &happened : made.events) {
        row &counts = sum.rows[happened.kind];
        ++counts.count;
        if (happened.line < 0) {
            bool kept = std::find(fixed.begin(), fixed.end(), happened.typed_text) != fixed.end();
            ++(kept ? counts.not_listed : counts.fixed_right);
            continue;
        }
        auto line = static_cast<std::size_t>(happened.line);
        const std::vector<std::size_t> &held = places[line];
        auto right_copies = std::count_if(held.begin(), held.end(), [&](std::size_t index) {
            return normalised(fixed[index]) == listing[line].text;
        });
        bool right_there = right_copies > 0;
        switch (happened.kind) {
        case LINE_LEFT_OUT:
            if (missing[line])
                ++counts.fixed_right;
            else if (!held.empty())
                ++counts.fixed_wrong;
            else
                ++counts.not_listed;
            continue;
        case LINE_TYPED_TWICE:
            ++(right_copies == 1 ? counts.fixed_right : right_copies > 1 ? counts.fixed_wrong : counts.not_listed);
            continue;
        case LINE_AFTER_NEXT:
        case PAGE_OUT_OF_ORDER: {
            std::size_t to = happened.kind == LINE_AFTER_NEXT ? line + 1 : static_cast<std::size_t>(happened.last_line);
            bool all_there = true;
            for (std::size_t each = line; each <= to && each < listing.size(); ++each)
                all_there = all_there && places[each].size() == 1;
            if (fixed_in_order(fixed, places, listing, line, to))
                ++counts.fixed_right;
            else if (all_there)
                ++counts.fixed_wrong;
            else
                ++counts.not_listed;
            continue;
        }
        default:
            break;
        }
        if (is_formatting(happened.kind)) {
            ++(right_there ? counts.fixed_right : counts.not_listed);
            continue;
        }
        const finding *fix = nullptr;
        std::vector<std::string> offered;
        for (const finding *found : about[line]) {
            if (is_fixed(*found))
                fix = found;
            else if (offered.empty())
                offered = candidates(*found);
        }
        // A check that does not match takes back every plain fix: FIXED holds
        // the line as typed, and the fix is only named, for the person.
        if (fix != nullptr && said.check == CHECK_NOT_MATCHED && !is_settled(*fix)) {
            offered = candidates(*fix);
            fix = nullptr;
        }
        if (fix != nullptr) {
            ++(right_there ? counts.fixed_right : counts.fixed_wrong);
            if (!right_there)
                show_miss("fixed wrong", happened, made, listing, about[line]);
        } else if (!offered.empty() && names_repair(offered[0], happened.fragments)) {
            ++counts.listed_first;
        } else if (std::any_of(offered.begin(), offered.end(),
                               [&](const std::string &text) { return names_repair(text, happened.fragments); })) {
            ++counts.listed;
        } else if (right_there && about[line].empty()) {
            ++counts.fixed_wrong; // a slip that passed as a good line
            show_miss("passed as good", happened, made, listing, about[line]);
        } else {
            ++counts.not_listed;
            if (!happened.fragments.empty())
                show_miss("not listed", happened, made, listing, about[line]);
        }
    }
}

bool same_bytes(const std::string &made_name, const std::string &original_name)
{
    std::ifstream made(made_name, std::ios::binary);
    std::ifstream original(original_name, std::ios::binary);
    std::string made_bytes((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
    std::string original_bytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    return made_bytes.size() >= original_bytes.size() &&
           made_bytes.compare(0, original_bytes.size(), original_bytes) == 0;
}

double percent(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

void print_check(const totals &sum)
{
    std::printf(
        "\nsettled by the check: %llu lines, %llu fixes corrected; sessions verified: %llu at once, "
        "%llu as the check settled them; not matched: %llu, not compared (lines missing): %llu, "
        "no check line: %llu; verified after retyping: %llu as retyped, %llu as velkfix repaired it again\n",
        static_cast<unsigned long long>(sum.lines_settled), static_cast<unsigned long long>(sum.fixes_corrected),
        static_cast<unsigned long long>(sum.checks[CHECK_VERIFIED]),
        static_cast<unsigned long long>(sum.checks[CHECK_SETTLED]),
        static_cast<unsigned long long>(sum.checks[CHECK_NOT_MATCHED]),
        static_cast<unsigned long long>(sum.checks[CHECK_NOT_COMPARED]),
        static_cast<unsigned long long>(sum.checks[NO_CHECK]), static_cast<unsigned long long>(sum.verified_as_retyped),
        static_cast<unsigned long long>(sum.verified_repaired_again));
}

void print_table(const totals &sum, bool scanned)
{
    std::printf("%s sessions: %llu, ended with the original bytes: %llu", scanned ? "scanned" : "typed",
                static_cast<unsigned long long>(sum.sessions), static_cast<unsigned long long>(sum.sessions_right));
    if (sum.crlf_sessions > 0)
        std::printf(" (typed with CR LF: %llu, of them right: %llu)",
                    static_cast<unsigned long long>(sum.crlf_sessions),
                    static_cast<unsigned long long>(sum.crlf_sessions_right));
    std::printf("\nsessions with typed lines reported missing: %llu\n",
                static_cast<unsigned long long>(sum.sessions_with_false_gaps));
    std::printf(
        "sound lines: %llu, reported missing: %llu, with a finding: %llu; lines retyped by hand: %llu\n\n",
        static_cast<unsigned long long>(sum.sound_lines), static_cast<unsigned long long>(sum.sound_reported_missing),
        static_cast<unsigned long long>(sum.sound_with_findings), static_cast<unsigned long long>(sum.lines_retyped));
    std::printf("%-29s %6s %6s %6s %6s %6s %6s %8s %8s\n", "event class", "count", "fixed", "first", "listed", "not",
                "fixed", "typed", "findings");
    std::printf("%-29s %6s %6s %6s %6s %6s %6s %8s %8s\n", "", "", "right", "", "", "listed", "wrong", "missing",
                "on sound");
    for (int kind = 0; kind < CLASS_COUNT; ++kind) {
        const row &counts = sum.rows[kind];
        if (counts.count == 0 && counts.reported_missing == 0 && counts.sound_findings == 0)
            continue;
        std::printf("%-29s %6llu %6llu %6llu %6llu %6llu %6llu %8llu %8llu\n", CLASS_NAMES[kind],
                    static_cast<unsigned long long>(counts.count), static_cast<unsigned long long>(counts.fixed_right),
                    static_cast<unsigned long long>(counts.listed_first),
                    static_cast<unsigned long long>(counts.listed), static_cast<unsigned long long>(counts.not_listed),
                    static_cast<unsigned long long>(counts.fixed_wrong),
                    static_cast<unsigned long long>(counts.reported_missing),
                    static_cast<unsigned long long>(counts.sound_findings));
    }
    row single;
    for (int kind = 0; kind < CLASS_COUNT; ++kind) {
        if (kind == TWO_SLIPS || kind == OCR_TWO || (kind > TWO_SLIPS && kind < OCR_T_I) || kind == NO_EVENT)
            continue;
        single.count += sum.rows[kind].count;
        single.fixed_right += sum.rows[kind].fixed_right;
        single.not_listed += sum.rows[kind].not_listed;
        single.fixed_wrong += sum.rows[kind].fixed_wrong;
    }
    const row &two = sum.rows[scanned ? OCR_TWO : TWO_SLIPS];
    std::printf("\nsingle slips: %llu, fixed right %.1f%%, not listed %.2f%%, fixed wrong %.2f%%; "
                "two in a line: %llu, fixed wrong %.1f%%\n",
                static_cast<unsigned long long>(single.count), percent(single.fixed_right, single.count),
                percent(single.not_listed, single.count), percent(single.fixed_wrong, single.count),
                static_cast<unsigned long long>(two.count), percent(two.fixed_wrong, two.count));
}

// The check's part in one session: what velkfix said of its report, and of
// the listing as retyped (final).
void count_check(const report &said, const report &final, totals &sum)
{
    for (const finding &found : said.findings) {
        if (starts_with(found.words, "settled by the check"))
            ++sum.lines_settled;
        else if (starts_with(found.words, "the check corrects the fix"))
            ++sum.fixes_corrected;
    }
    ++sum.checks[said.check];
    // Verified with findings means verified only as velkfix repaired the
    // retyped listing again, not as it went to velkcheck | velk2bin.
    bool verified = final.check == CHECK_VERIFIED || final.check == CHECK_SETTLED;
    sum.verified_as_retyped += verified && final.findings.empty() ? 1 : 0;
    sum.verified_repaired_again += verified && !final.findings.empty() ? 1 : 0;
}

int usage()
{
    std::fputs("usage: typing_sessions bytes COUNT SEED | type LISTING DIR SESSIONS SEED MODE | whole LISTING TYPED "
               "SEED MODE FIRST | retype LISTING DIR SESSIONS SEED MODE | table LISTING BYTES DIR SESSIONS SEED MODE "
               "[check]\n",
               stderr);
    return 1;
}

// Writes to name the first session made from seed, from number first on, in
// which no line is left out, and prints its number.
int write_whole_session(const std::vector<listing_line> &listing, const char *name, std::uint64_t seed,
                        std::uint64_t first, bool scanned, bool tired)
{
    for (std::uint64_t number = first;; ++number) {
        session made = make_session(listing, seed, number, scanned, tired);
        if (std::none_of(made.events.begin(), made.events.end(),
                         [](const event &each) { return each.kind == LINE_LEFT_OUT; })) {
            write_lines(name, made.typed, made.crlf);
            std::printf("%llu\n", static_cast<unsigned long long>(number));
            return 0;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "bytes") == 0) {
        generator.seed(std::strtoull(argv[3], nullptr, 10));
        std::string bytes;
        for (unsigned long long count = std::strtoull(argv[2], nullptr, 10); count > 0; --count)
            bytes += static_cast<char>(pick(256));
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return 0;
    }
    if (argc == 7 && std::strcmp(argv[1], "whole") == 0) {
        std::vector<listing_line> listing = read_listing(argv[2]);
        if (listing.empty())
            return usage();
        return write_whole_session(listing, argv[3], std::strtoull(argv[4], nullptr, 10),
                                   std::strtoull(argv[6], nullptr, 10), std::strcmp(argv[5], "scanned") == 0,
                                   std::strcmp(argv[5], "tired") == 0);
    }
    bool table = (argc == 8 || argc == 9) && std::strcmp(argv[1], "table") == 0;
    bool with_check = table && argc == 9 && std::strcmp(argv[8], "check") == 0;
    if (table && argc == 9 && !with_check)
        return usage();
    if (argc != 7 && !table)
        return usage();
    int shift = table ? 1 : 0;
    std::vector<listing_line> listing = read_listing(argv[2]);
    if (listing.empty())
        return usage();
    std::string dir = argv[3 + shift];
    std::uint64_t sessions = std::strtoull(argv[4 + shift], nullptr, 10);
    std::uint64_t seed = std::strtoull(argv[5 + shift], nullptr, 10);
    bool scanned = std::strcmp(argv[6 + shift], "scanned") == 0;
    bool tired = std::strcmp(argv[6 + shift], "tired") == 0;
    totals sum;
    show_misses = std::getenv("SHOW_MISSES") != nullptr;
    for (std::uint64_t number = 0; number < sessions; ++number) {
        session made = make_session(listing, seed, number, scanned, tired);
        if (std::strcmp(argv[1], "type") == 0) {
            write_lines(session_file(dir, number, ".typed"), made.typed, made.crlf);
            continue;
        }
        report said = read_report(session_file(dir, number, ".report"));
        std::vector<std::string> fixed = read_lines(session_file(dir, number, ".fixed"));
        if (std::strcmp(argv[1], "retype") == 0) {
            std::vector<long> good;
            for (const std::string &text : fixed)
                good.push_back(good_as(text, leading_number(text), listing) ? leading_number(text) : -1);
            for (long line : lines_to_check(said)) {
                long first = number_of(listing, 0);
                if (line >= first && line - first < static_cast<long>(listing.size()))
                    retype(fixed, good, line, listing);
            }
            write_lines(session_file(dir, number, ".retyped"), fixed, false);
            continue;
        }
        if (!table)
            return usage();
        session_number = number;
        judge(made, listing, said, fixed, sum);
        ++sum.sessions;
        bool right = same_bytes(session_file(dir, number, ".out"), argv[3]);
        sum.sessions_right += right ? 1 : 0;
        sum.crlf_sessions += made.crlf ? 1 : 0;
        sum.crlf_sessions_right += made.crlf && right ? 1 : 0;
        sum.lines_retyped += lines_to_check(said).size();
        if (with_check)
            count_check(said, read_report(session_file(dir, number, ".final")), sum);
    }
    if (table)
        print_table(sum, scanned);
    if (with_check)
        print_check(sum);
    return 0;
}

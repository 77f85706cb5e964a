// Whole typing sessions for velkfix: a simulated person types (or a
// simulated OCR engine reads) a listing with the slips people make, velkfix
// reports and repairs, the person retypes exactly the lines velkfix names
// for checking by hand, and the table says per kind of slip how velkfix did.
// Run through bench/typing-sessions, which runs the tools between the steps:
//
//   typing_sessions bytes COUNT SEED                     random bytes to stdout
//   typing_sessions type LISTING DIR SESSIONS SEED MODE [PAGES]
//       DIR/S.typed; with PAGES (bin2velk --text-pages), each page's header
//       copied exactly, with a blank line, before its first typed line
//   typing_sessions whole LISTING TYPED SEED MODE FIRST
//       session FIRST, typed by a person who leaves no line out, to TYPED,
//       and its number to stdout: only with every line typed is a listing's
//       check compared
//   typing_sessions retype LISTING DIR SESSIONS SEED MODE
//       reads DIR/S.typed, S.report, S.fixed; writes DIR/S.retyped
//   typing_sessions refix LISTING REPORT FIXED OUT SEED MODE SESSION ROUND
//       one round of the loop with velkfix alone: the lines REPORT names
//       typed again into FIXED, with slips, to OUT; prints how many
//   typing_sessions recheck LISTING TYPED CHECKED OUT SEED MODE SESSION ROUND
//       one round of the loop with velkcheck alone: the lines velkcheck
//       marked in CHECKED mended in TYPED, to OUT; prints how many typed
//   typing_sessions retype-typed LISTING REPORT TYPED OUT SEED MODE SESSION ROUND
//       one round of the loop with velkfix alone and the listing's check:
//       the lines REPORT names corrected in TYPED where its findings say
//       they were typed, with slips, or the whole listing proofread when
//       that changes nothing, to OUT; prints the lines typed, the lines
//       compared in a proofread, the whole-listing proofreads and the page
//       proofreads (when only pages whose lines all check fail, only they
//       are proofread)
//   typing_sessions entry LISTING SESSIONS SEED MODE [PAGES]
//       the same person at velktype's keyboard, through its judging code:
//       each line judged as typed and typed again until it is taken; with
//       PAGES each page's header typed first and each page checked as it
//       ends, the lines its check names compared with the paper; prints
//       the looks at the paper, the keystrokes, the verdict times and how
//       the sessions ended
//   typing_sessions table LISTING BYTES DIR SESSIONS SEED MODE [check | pages]
//       also reads DIR/S.out (what velk2bin made of S.retyped); with check
//       also DIR/S.final (velkfix --check's report on S.retyped); and how
//       each loop ended, DIR/S.vf.* and DIR/S.vc.*
//
// MODE is typed, careful (a person who slips in 0.45% of the characters),
// tired (in 1.8%) or scanned. Every session is made again from SEED and its
// number in each step, so the steps agree on the truth without a file.
#include "entry.h"
#include <algorithm>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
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
// A careful and a tired person's slips, as a share of the characters of a
// line; the line events below come three times as often to the tired.
constexpr double CAREFUL_SLIP_SHARE = 0.0045;
constexpr double TIRED_SLIP_SHARE = 0.018;
constexpr double TIRED_LINE_FACTOR = 3;
// The eye on the neighbouring line: its letters typed under the line's
// number, whole or from some group on; or dropping to the row below in
// mid-line and going on from there, so that the row below is not typed.
constexpr double NEIGHBOUR_LINE_RATE = 0.0015;
constexpr double EYE_DROP_RATE = 0.001;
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
    HAND_SHIFTED,
    EXTRA_KEY,
    READING_CONFUSION,
    CAPS_LOCK,
    GROUP_SKIPPED_OR_TWICE,
    TWO_SLIPS,
    LINE_LEFT_OUT,
    LINE_TYPED_TWICE,
    LINE_AFTER_NEXT,
    NEIGHBOUR_LINE,
    EYE_DROP,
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
    "hand shifted one key",
    "extra key",
    "reading confusion",
    "caps lock",
    "group left out or typed twice",
    "two slips in one line",
    "line left out",
    "line typed twice",
    "line typed after the next",
    "letters of the next/previous",
    "eye dropped to the row below",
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
        text += group.empty() ? "" : gap + group;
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

constexpr const char *KEY_ROWS[] = {"QWERTYUIOP[", "ASDFGHJKL;'", "ZXCVBNM,./"};

// The key one place left (step -1) or right (+1) of letter on its row, or
// 0 at the row's end.
char shifted_key(char letter, int step)
{
    for (const char *row : KEY_ROWS) {
        const char *key = std::strchr(row, letter);
        if (key == nullptr)
            continue;
        auto column = static_cast<long>(key - row) + step;
        return column < 0 || column >= static_cast<long>(std::strlen(row)) ? '\0' : row[column];
    }
    return '\0';
}

// The code letters a person reading the paper takes for one another.
constexpr char READING_CONFUSIONS[] = "IJUVCGMNBD";

char reading_confusion(char letter)
{
    for (std::size_t index = 0; READING_CONFUSIONS[index] != '\0'; index += 2) {
        if (READING_CONFUSIONS[index] == letter)
            return READING_CONFUSIONS[index + 1];
        if (READING_CONFUSIONS[index + 1] == letter)
            return READING_CONFUSIONS[index];
    }
    return '\0';
}

// Puts one typing slip of a random kind into a field not yet touched;
// returns its kind and the right repair's words, or -1 when it could not.
int put_slip(typing &typed, const listing_line &line, std::vector<std::string> &fragments)
{
    static const int WEIGHTS[] = {25, 15, 8, 6, 15, 12, 8, 5, 10, 4, 6, 6, 2, 2};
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
    if (kind >= HAND_SHIFTED && typed.group_touched[group])
        return -1;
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
    case HAND_SHIFTED: {
        // Two to four letters of a group, each typed one key over.
        std::size_t length = 2 + pick(3);
        if (letter + length > GROUP_SIZE)
            letter = GROUP_SIZE - length;
        int step = pick(2) != 0 ? 1 : -1;
        for (std::size_t index = letter; index < letter + length; ++index) {
            char wrong = shifted_key(text[index], step);
            if (wrong == '\0')
                return -1;
            text[index] = wrong;
        }
        fragments.push_back(group_fragment(group, text, right));
        break;
    }
    case EXTRA_KEY: {
        char extra = neighbour(right[letter], pick(2) != 0);
        if (extra == '\0')
            return -1;
        text.insert(letter + pick(2), 1, extra);
        fragments.push_back(group_fragment(group, text, right));
        break;
    }
    case READING_CONFUSION: {
        char wrong = reading_confusion(right[letter]);
        if (wrong == '\0')
            return -1;
        text[letter] = wrong;
        fragments.push_back(letter_fragment(place, wrong, right[letter]));
        break;
    }
    case CAPS_LOCK: {
        // Caps lock pressed at some letter: the rest of the line comes out
        // in lower case; from the first letter, the whole line.
        if (pick(2) == 0) {
            group = 0;
            letter = 0;
        }
        for (std::size_t index = group; index < GROUPS; ++index) {
            if (typed.group_touched[index])
                return -1;
        }
        for (std::size_t index = group; index < GROUPS; ++index) {
            std::string lower = typed.groups[index];
            for (std::size_t each = index == group ? letter : 0; each < lower.size(); ++each)
                lower[each] = static_cast<char>(lower[each] - 'A' + 'a');
            fragments.push_back(group_fragment(index, lower, typed.groups[index]));
            typed.groups[index] = lower;
            typed.group_touched[index] = true;
        }
        return kind;
    }
    case GROUP_SKIPPED_OR_TWICE:
        // The eye passes over a group or goes back to it.
        if (pick(2) == 0) {
            text.clear();
        } else {
            text += text;
            fragments.push_back(group_fragment(group, text, right));
        }
        break;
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

// How a person types: the slips per line, and how often the line events
// come.
struct typist {
    // 0 for the default person, who slips in SLIP_RATE of the lines; else
    // the share of the characters slipped, each on its own.
    double slip_share = 0;
    double line_factor = 1;
    // Whether lines are left out, on their own or as the row below the eye
    // passed over.
    bool leaves_lines_out = true;
};

typist typist_of(const char *mode)
{
    if (std::strcmp(mode, "tired") == 0)
        return {TIRED_SLIP_SHARE, TIRED_LINE_FACTOR};
    if (std::strcmp(mode, "careful") == 0)
        return {CAREFUL_SLIP_SHARE, 1};
    return {};
}

// The slips of one typed line, or NO_EVENT.
int slipped_line(typing &typed, const listing_line &line, std::vector<std::string> &fragments, const typist &person)
{
    std::size_t slips = 0;
    if (person.slip_share == 0) {
        if (chance() < SLIP_RATE)
            slips = chance() < SECOND_SLIP_SHARE ? 2 : 1;
    } else {
        for (std::size_t character = 0; character < line.text.size(); ++character)
            slips += chance() < person.slip_share ? 1 : 0;
    }
    int kind = NO_EVENT;
    for (std::size_t slip = 0; slip < slips; ++slip) {
        // A line too full of slips for one more takes no more.
        int put = -1;
        for (int tries = 0; tries < 20 && put < 0; ++tries)
            put = put_slip(typed, line, fragments);
        kind = put < 0 ? kind : slip == 0 ? put : TWO_SLIPS;
    }
    if (kind == TWO_SLIPS)
        fragments.clear();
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

// The letters and checksum of the listing line at other, from group first
// on, typed into typed: the eye on the neighbouring line.
void take_neighbour(typing &typed, const listing_line &other, std::size_t first)
{
    for (std::size_t group = first; group < GROUPS; ++group)
        typed.groups[group] = other.letters.substr(group * GROUP_SIZE, GROUP_SIZE);
    typed.checksum = other.checksum;
}

void type_line(session &made, const std::vector<listing_line> &listing, int line, const typist &person)
{
    const listing_line &paper = listing[static_cast<std::size_t>(line)];
    typing typed = start_typing(paper);
    std::vector<std::string> fragments;
    int kind = slipped_line(typed, paper, fragments, person);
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

session typed_session(const std::vector<listing_line> &listing, const typist &person)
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
            // The row below, typed in part here, is passed over as typed.
            bool below_free = index + 1 < order.size() && order[index + 1] == line + 1 && order_event[index + 1] < 0 &&
                              (index + 1) / PAGE_LINES == page;
            if (below_free && person.leaves_lines_out && chance() < EYE_DROP_RATE * person.line_factor) {
                add_event(made, EYE_DROP, line);
                typing typed = start_typing(listing[static_cast<std::size_t>(line)]);
                take_neighbour(typed, listing[static_cast<std::size_t>(line) + 1], 1 + pick(GROUPS - 1));
                made.typed_at[static_cast<std::size_t>(line)] = static_cast<int>(made.typed.size());
                made.typed.push_back(joined(typed, " "));
                made.line_event[static_cast<std::size_t>(line) + 1] = made.line_event[static_cast<std::size_t>(line)];
                ++index;
                continue;
            }
            if (chance() < NEIGHBOUR_LINE_RATE * person.line_factor) {
                std::size_t other = line == 0 || (line + 1 < count && pick(2) != 0)
                                        ? static_cast<std::size_t>(line) + 1
                                        : static_cast<std::size_t>(line) - 1;
                if (other < listing.size()) {
                    add_event(made, NEIGHBOUR_LINE, line);
                    typing typed = start_typing(listing[static_cast<std::size_t>(line)]);
                    take_neighbour(typed, listing[other], pick(GROUPS));
                    made.typed_at[static_cast<std::size_t>(line)] = static_cast<int>(made.typed.size());
                    made.typed.push_back(joined(typed, " "));
                    continue;
                }
            }
            if (person.leaves_lines_out && chance() < LEFT_OUT_RATE * person.line_factor) {
                add_event(made, LINE_LEFT_OUT, line);
                continue;
            }
            if (chance() < TYPED_TWICE_RATE * person.line_factor) {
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
            type_line(made, listing, line, person);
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
                     const typist &person)
{
    generator.seed(seed * 1000003 + number);
    return scanned ? scanned_session(listing) : typed_session(listing, person);
}

// The page headers of a text-pages listing, in page order, without the
// form feed before them: the lines that start with the header's mark. The
// person skips the parity lines, as nobody needs to type them.
std::vector<std::string> page_headers(const char *name)
{
    std::vector<std::string> headers;
    std::ifstream file(name);
    std::string text;
    while (std::getline(file, text)) {
        if (!text.empty() && text[0] == '\f')
            text.erase(0, 1);
        if (text.compare(0, 5, "VBNM ") == 0)
            headers.push_back(text);
    }
    return headers;
}

// The typed file with each page's header, and a blank line, before the
// first line typed from that page: the person copies the header exactly as
// the page is taken up, so a page typed out of order brings its header.
std::vector<std::string> with_headers(const session &made, const std::vector<std::string> &headers)
{
    std::vector<int> page_at(made.typed.size(), -1);
    for (std::size_t page = 0; page < headers.size(); ++page) {
        int first = -1;
        for (std::size_t line = page * PAGE_LINES; line < (page + 1) * PAGE_LINES && line < made.typed_at.size();
             ++line) {
            int at = made.typed_at[line];
            if (at >= 0 && (first < 0 || at < first))
                first = at;
        }
        if (first >= 0)
            page_at[static_cast<std::size_t>(first)] = static_cast<int>(page);
    }
    std::vector<std::string> typed;
    for (std::size_t index = 0; index < made.typed.size(); ++index) {
        if (page_at[index] >= 0) {
            typed.push_back(headers[static_cast<std::size_t>(page_at[index])]);
            typed.emplace_back();
        }
        typed.push_back(made.typed[index]);
    }
    return typed;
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

// The person puts line N, typed again as right, where it belongs in FIXED,
// between the good lines before and after it: over a bad line numbered N or
// another bad line there, or in between; a bad line beside a good N is
// taken out. good holds for each line of fixed the number it is good as, or
// -1.
void retype(std::vector<std::string> &fixed, std::vector<long> &good, long number, const std::string &right)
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

// Line N typed again by the person, with the slips of the first typing:
// the eye may take the neighbouring line's letters again, and any slip may
// come again.
std::string typed_again(const std::vector<listing_line> &listing, std::size_t line, const typist &person)
{
    typing typed = start_typing(listing[line]);
    if (chance() < NEIGHBOUR_LINE_RATE * person.line_factor && listing.size() > 1) {
        std::size_t other = line == 0 || (line + 1 < listing.size() && pick(2) != 0) ? line + 1 : line - 1;
        take_neighbour(typed, listing[other], pick(GROUPS));
        return joined(typed, " ");
    }
    std::vector<std::string> fragments;
    slipped_line(typed, listing[line], fragments, person);
    return joined(typed, " ");
}

// The retyping of one round gets a stream of its own.
void seed_round(std::uint64_t seed, std::uint64_t session, std::uint64_t round, std::uint64_t loop)
{
    generator.seed(((seed * 1000003 + session) * 1009 + round) * 4 + loop + 0x5EED);
}

std::vector<std::string> words_of(const std::string &text, char gap)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(gap, at);
        end = end == std::string::npos ? text.size() : end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A run of digits, with a plus sign or leading zeros, as its value; -1 for
// anything else.
long field_value(const std::string &word)
{
    std::size_t start = !word.empty() && word[0] == '+' ? 1 : 0;
    if (start == word.size() || word.size() - start > 10 ||
        word.find_first_not_of("0123456789", start) != std::string::npos)
        return -1;
    return std::strtol(word.c_str() + start, nullptr, 10);
}

// The line checksum: the number and each character of the six groups,
// each followed by a space, times its place.
long line_sum(long number, const std::string &letters)
{
    long sum = number;
    for (std::size_t place = 0; place < GROUPS * (GROUP_SIZE + 1) - 1; ++place) {
        char character = place % (GROUP_SIZE + 1) == GROUP_SIZE
                             ? ' '
                             : letters[place / (GROUP_SIZE + 1) * GROUP_SIZE + place % (GROUP_SIZE + 1)];
        sum += static_cast<long>(place + 1) * static_cast<unsigned char>(character);
    }
    return sum;
}

// Whether velkcheck takes text for good as line number: the number, six
// groups of four code letters and the checksum, apart by spaces.
bool checks_as(const std::string &text, long number)
{
    std::vector<std::string> words = words_of(text, ' ');
    if (words.size() != GROUPS + 2 || field_value(words[0]) != number)
        return false;
    std::string letters;
    for (std::size_t group = 1; group <= GROUPS; ++group) {
        if (words[group].size() != GROUP_SIZE)
            return false;
        for (char letter : words[group]) {
            if (!is_code(letter))
                return false;
        }
        letters += words[group];
    }
    return field_value(words[GROUPS + 1]) == line_sum(number, letters);
}

// The README loop with velkfix alone, one round: the person types again
// every listing line the report names to check by hand, in FIXED, and
// prints how many.
void refix(const std::vector<listing_line> &listing, const report &said, std::vector<std::string> fixed,
           const std::string &out, const typist &person)
{
    std::vector<long> good;
    for (const std::string &text : fixed)
        good.push_back(good_as(text, leading_number(text), listing) ? leading_number(text) : -1);
    long first = number_of(listing, 0);
    std::size_t retyped = 0;
    for (long line : lines_to_check(said)) {
        if (line < first || line - first >= static_cast<long>(listing.size()))
            continue;
        retype(fixed, good, line, typed_again(listing, static_cast<std::size_t>(line - first), person));
        ++retyped;
    }
    write_lines(out, fixed, false);
    std::printf("%zu\n", retyped);
}

// Whether most groups of text are those of the listing line.
bool looks_like(const std::string &text, const listing_line &paper)
{
    std::vector<std::string> words = words_of(normalised(text), ' ');
    std::size_t same = 0;
    for (std::size_t group = 0; group < GROUPS && group + 1 < words.size(); ++group)
        same += words[group + 1] == paper.letters.substr(group * GROUP_SIZE, GROUP_SIZE) ? 1 : 0;
    return same >= GROUPS - 2;
}

// The typed line that words name last, as "(typed line T)" or, with
// before, "(before typed line T)"; -1 when they name none.
long typed_line_named(const std::string &words, bool before)
{
    std::string start = before ? "(before typed line " : "(typed line ";
    std::size_t at = words.rfind(start);
    if (at == std::string::npos || words.back() != ')')
        return -1;
    at += start.size();
    return field_value(words.substr(at, words.size() - 1 - at));
}

// One correction of the typed file, at typed line `at` (from 1; for an
// insertion 0 is the end): the line there typed again as listing number
// first, taken out, or the lines first to last typed before it.
enum edit_kind { EDIT_RETYPE, EDIT_TAKE_OUT, EDIT_INSERT };

struct typed_edit {
    long at;
    edit_kind kind;
    long first;
    long last;
};

// Whether velkfix leaves the finding to the person: a line it repaired in
// the typed file's place (in order, a copy dropped, joined or split) asks
// for nothing.
bool left_to_person(const finding &found)
{
    return !is_fixed(found) && found.words.find("typed twice") == std::string::npos &&
           found.words.find("the bad copy left out") == std::string::npos &&
           found.words.find("put back in") == std::string::npos &&
           found.words.find("split in two") == std::string::npos && found.words.find("joined") == std::string::npos;
}

// The corrections a person makes in the typed file for what the report
// names to check by hand, each where its finding says it stands.
std::vector<typed_edit> edits_of(const std::vector<listing_line> &listing, const report &said,
                                 const std::vector<std::string> &report_lines, const std::vector<std::string> &typed)
{
    long first_number = number_of(listing, 0);
    std::vector<long> named;
    for (const auto &[first, last] : said.to_check) {
        for (long number = first; number <= last && number - first < 1000000; ++number)
            named.push_back(number);
    }
    // Past the summary's length limit its list stops: the findings name the rest.
    for (const finding &found : said.findings) {
        if (!said.check_list_complete && left_to_person(found))
            named.push_back(found.first);
    }
    std::sort(named.begin(), named.end());
    auto is_named = [&](long number) { return std::binary_search(named.begin(), named.end(), number); };
    std::vector<typed_edit> edits;
    // Per listing number the last finding that gives a typed line, as the
    // report is read from the top.
    std::vector<std::pair<long, typed_edit>> by_number;
    for (const finding &found : said.findings) {
        if (!is_named(found.first))
            continue;
        if (is_missing(found)) {
            // Lines missing at the end name no typed line: they go after the last.
            long at = typed_line_named(found.words, true);
            edits.push_back({at >= 0 ? at : 0, EDIT_INSERT, found.first, found.last});
            continue;
        }
        long at = typed_line_named(found.words, false);
        if (at <= 0)
            continue;
        // Two copies that each check: the first is typed again, the second taken out.
        std::size_t other = found.words.find("but not as at typed line ");
        if (other != std::string::npos) {
            long kept = leading_number(found.words.substr(other + std::strlen("but not as at typed line ")), ";");
            edits.push_back({at, EDIT_TAKE_OUT, found.first, found.first});
            if (kept > 0)
                by_number.emplace_back(found.first, typed_edit{kept, EDIT_RETYPE, found.first, found.first});
            continue;
        }
        by_number.emplace_back(found.first, typed_edit{at, EDIT_RETYPE, found.first, found.first});
    }
    for (std::size_t index = 0; index < by_number.size(); ++index) {
        bool later = std::any_of(by_number.begin() + static_cast<std::ptrdiff_t>(index) + 1, by_number.end(),
                                 [&](const auto &each) { return each.first == by_number[index].first; });
        if (!later)
            edits.push_back(by_number[index].second);
    }
    // A typed line left out with no place in the listing, or past its end,
    // is compared with the paper: typed again when it is a slip of the line
    // of its number (not named a copy of it), else taken out, for then it is
    // a copy or nothing of the listing's.
    for (const std::string &line : report_lines) {
        if (!starts_with(line, "typed line ") || line.find(": not a listing line") != std::string::npos)
            continue;
        long at = leading_number(line.substr(std::strlen("typed line ")), ":");
        if (at <= 0 || static_cast<std::size_t>(at) > typed.size())
            continue;
        const std::string &text = typed[static_cast<std::size_t>(at) - 1];
        long own = leading_number(text);
        bool in_listing = own >= first_number && own - first_number < static_cast<long>(listing.size());
        const listing_line *paper = in_listing ? &listing[static_cast<std::size_t>(own - first_number)] : nullptr;
        bool like = paper != nullptr && line.find("a slipped copy") == std::string::npos &&
                    normalised(text) != paper->text && looks_like(text, *paper);
        edits.push_back(like ? typed_edit{at, EDIT_RETYPE, own, own} : typed_edit{at, EDIT_TAKE_OUT, -1, -1});
    }
    // Typed lines the summary names as left out of the repaired listing, a
    // line typed twice unlike its other copy: compared with the paper, and
    // taken out when the listing is verified without them.
    for (const std::string &line : report_lines) {
        std::size_t named_at = line.find("typed line");
        std::size_t left_out = line.find(", left out of the repaired listing");
        if (line.find(" lines read") == std::string::npos || named_at == std::string::npos ||
            left_out == std::string::npos || (said.check != CHECK_VERIFIED && said.check != CHECK_SETTLED))
            continue;
        std::string list = line.substr(named_at, left_out - named_at);
        list = list.substr(list.find(' ', std::strlen("typed line")) + 1);
        std::size_t at = 0;
        while (at < list.size()) {
            long typed_number = leading_number(list.substr(at), ",");
            if (typed_number > 0 && static_cast<std::size_t>(typed_number) <= typed.size())
                edits.push_back({typed_number, EDIT_TAKE_OUT, -1, -1});
            std::size_t next = list.find(", ", at);
            at = next == std::string::npos ? list.size() : next + 2;
        }
    }
    return edits;
}

// Applies the edits to typed from the bottom up, so that the typed line
// numbers still hold; at one typed line the line itself is dealt with
// before lines go in before it. Returns how many lines were typed.
std::size_t apply_edits(const std::vector<listing_line> &listing, std::vector<typed_edit> edits,
                        std::vector<std::string> &typed, const typist &person)
{
    auto place = [&](const typed_edit &edit) { return edit.at == 0 ? static_cast<long>(typed.size()) + 1 : edit.at; };
    std::sort(edits.begin(), edits.end(), [&](const typed_edit &one, const typed_edit &other) {
        if (place(one) != place(other))
            return place(one) > place(other);
        if (one.kind != other.kind)
            return one.kind < other.kind;
        return one.first > other.first;
    });
    edits.erase(std::unique(edits.begin(), edits.end(),
                            [](const typed_edit &one, const typed_edit &other) {
                                return one.at == other.at && one.kind == other.kind && one.first == other.first;
                            }),
                edits.end());
    long first = number_of(listing, 0);
    auto in_listing = [&](long number) {
        return number >= first && number - first < static_cast<long>(listing.size());
    };
    std::size_t retyped = 0;
    for (const typed_edit &edit : edits) {
        auto at = static_cast<std::size_t>(place(edit) - 1);
        if (at > typed.size() || (edit.kind != EDIT_INSERT && at == typed.size()))
            continue;
        if (edit.kind == EDIT_RETYPE && in_listing(edit.first)) {
            typed[at] = typed_again(listing, static_cast<std::size_t>(edit.first - first), person);
            ++retyped;
        } else if (edit.kind != EDIT_INSERT) {
            typed.erase(typed.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            std::vector<std::string> lines;
            for (long number = edit.first; number <= edit.last; ++number) {
                if (in_listing(number))
                    lines.push_back(typed_again(listing, static_cast<std::size_t>(number - first), person));
            }
            typed.insert(typed.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
            retyped += lines.size();
        }
    }
    return retyped;
}

// The person compares every typed line with the paper line it stands for
// (its own number when it is that line or the next in turn, else the next
// in turn) and types again each that differs, of the paper lines from
// low to high only. Blank lines, text and page headers (longer than any
// line, copied exactly) are left: velkfix passes over them or reads them.
// Returns how many lines were typed.
std::size_t proofread(const std::vector<listing_line> &listing, std::vector<std::string> &typed, const typist &person,
                      long low, long high)
{
    long first = number_of(listing, 0);
    auto end = first + static_cast<long>(listing.size());
    long next = first;
    std::size_t retyped = 0;
    for (std::string &text : typed) {
        long own = leading_number(text);
        std::size_t words = words_of(normalised(text), ' ').size();
        if (own < 0 && (words < 4 || words > GROUPS + 3))
            continue;
        bool own_in = own >= first && own < end;
        long paper = own_in && (own == next || good_as(text, own, listing)) ? own : next;
        if (paper >= end)
            continue;
        if (paper >= low && paper <= high &&
            normalised(text) != listing[static_cast<std::size_t>(paper - first)].text) {
            text = typed_again(listing, static_cast<std::size_t>(paper - first), person);
            ++retyped;
        }
        next = paper + 1;
    }
    return retyped;
}

// The line ranges of the pages the report says fail their own check
// although every line on them checks: "page N of M (lines A to B): its
// check does not match, ...; every line checks, ...".
std::vector<std::pair<long, long>> pages_all_checking(const std::vector<std::string> &report_lines)
{
    std::vector<std::pair<long, long>> pages;
    for (const std::string &line : report_lines) {
        std::size_t lines = line.find(" (lines ");
        std::size_t to = line.find(" to ", lines == std::string::npos ? 0 : lines);
        if (!starts_with(line, "page ") || lines == std::string::npos || to == std::string::npos ||
            line.find("its check does not match") == std::string::npos ||
            line.find("every line checks") == std::string::npos)
            continue;
        long low = leading_number(line.substr(lines + std::strlen(" (lines ")));
        long high = leading_number(line.substr(to + std::strlen(" to ")), ")");
        if (low >= 0 && high >= low)
            pages.emplace_back(low, high);
    }
    return pages;
}

// The loop taught with the listing's check, one round: the person
// corrects in TYPED what the report names to check by hand, where each
// finding says it was typed. When that changes nothing (nothing named, or
// the named lines typed again as they were), the person proofreads the
// pages that fail their own check with every line checking, or else the
// whole listing. Prints the lines typed, the lines compared in a
// proofread, the whole-listing proofreads and the page proofreads.
void retype_typed(const std::vector<listing_line> &listing, const char *report_name, std::vector<std::string> typed,
                  const std::string &out, const typist &person)
{
    std::vector<std::string> before = typed;
    std::vector<std::string> report_lines = read_lines(report_name);
    std::size_t retyped =
        apply_edits(listing, edits_of(listing, read_report(report_name), report_lines, typed), typed, person);
    bool proofreading = typed == before;
    std::vector<std::pair<long, long>> pages = proofreading ? pages_all_checking(report_lines) : decltype(pages){};
    std::size_t compared = 0;
    if (proofreading && pages.empty()) {
        retyped += proofread(listing, typed, person, 0, LONG_MAX);
        compared = listing.size();
    }
    for (const auto &[low, high] : pages) {
        retyped += proofread(listing, typed, person, low, high);
        compared += static_cast<std::size_t>(high - low + 1);
    }
    write_lines(out, typed, false);
    std::printf("%zu %zu %d %zu\n", retyped, compared, proofreading && pages.empty() ? 1 : 0, pages.size());
}

// The loop with velkcheck alone, one round: the person goes through the
// lines velkcheck marked and compares each with the paper line of the
// number it stands for (the count from the first line, as velkcheck's). A
// blank line or text is taken out; a line of a later number with the lines
// before it left out gets them typed before it; a line of an earlier number
// typed again is taken out; any other is typed again. When the last line
// typed is not the last on the paper, the lines after it are typed. Prints
// how many lines were typed.
void recheck(const std::vector<listing_line> &listing, const std::vector<std::string> &typed,
             const std::vector<std::string> &checked, const std::string &out, const typist &person)
{
    long first = number_of(listing, 0);
    auto end = first + static_cast<long>(listing.size());
    std::vector<std::string> lines;
    std::size_t retyped = 0;
    for (std::size_t index = 0; index < typed.size(); ++index) {
        auto number = first + static_cast<long>(lines.size());
        const std::string &text = typed[index];
        bool marked = index >= checked.size() || starts_with(checked[index], ">");
        if (!marked || checks_as(text, number)) {
            lines.push_back(text);
            continue;
        }
        long own = leading_number(text);
        // Text or a blank line.
        if (own < 0 || words_of(normalised(text), ' ').size() < 4)
            continue;
        bool own_in = own >= first && own < end;
        if (own_in && own > number && own - number <= 3 &&
            looks_like(text, listing[static_cast<std::size_t>(own - first)])) {
            for (long missing = number; missing < own; ++missing, ++retyped)
                lines.push_back(typed_again(listing, static_cast<std::size_t>(missing - first), person));
            lines.push_back(checks_as(text, own) ? text
                                                 : typed_again(listing, static_cast<std::size_t>(own - first), person));
            retyped += checks_as(text, own) ? 0 : 1;
            continue;
        }
        if (own_in && own < number && looks_like(text, listing[static_cast<std::size_t>(own - first)]))
            continue;
        if (number >= end)
            continue;
        lines.push_back(typed_again(listing, static_cast<std::size_t>(number - first), person));
        ++retyped;
    }
    for (auto number = first + static_cast<long>(lines.size()); number < end; ++number, ++retyped)
        lines.push_back(typed_again(listing, static_cast<std::size_t>(number - first), person));
    write_lines(out, lines, false);
    std::printf("%zu\n", retyped);
}

// The kinds of fix velkfix makes, told from its words, so that each is
// measured on its own.
enum fix_kind {
    FIX_LOWER_CASE,
    FIX_NO_CODE_LETTER,
    FIX_CODE_LETTER,
    FIX_SPACE,
    FIX_SWAP,
    FIX_LEFT_OUT,
    FIX_TOO_MANY,
    FIX_GROUP_TWICE,
    FIX_LINE_NUMBER,
    FIX_CHECKSUM_DIGIT,
    FIX_CHECKSUM_LAST_DIGIT,
    FIX_CHECKSUM_LEFT_OUT,
    FIX_CHECKSUM_TOO_MANY,
    FIX_CHECKSUM_SWAP,
    FIX_OTHER,
    FIX_KINDS
};

constexpr const char *FIX_NAMES[FIX_KINDS] = {
    "lower case",
    "no code letter for a letter",
    "code letter for another",
    "space for a letter",
    "two letters swapped",
    "letter left out",
    "letter too many",
    "group typed twice",
    "line number",
    "checksum digit",
    "checksum last digit",
    "checksum digit left out",
    "checksum digit too many",
    "checksum digits swapped",
    "other",
};

// The texts in quotes of words, in order, escapes as they stand.
std::vector<std::string> quoted_texts(const std::string &words)
{
    std::vector<std::string> texts;
    for (std::size_t at = words.find('"'); at != std::string::npos;) {
        std::size_t end = at + 1;
        while (end < words.size() && words[end] != '"')
            end += words[end] == '\\' ? 2 : 1;
        texts.push_back(words.substr(at + 1, end - at - 1));
        at = end + 1 < words.size() ? words.find('"', end + 1) : std::string::npos;
    }
    return texts;
}

fix_kind kind_of_fix(const std::string &words)
{
    std::string change = words.substr(words.find(':') + 2);
    if (starts_with(change, "line number"))
        return FIX_LINE_NUMBER;
    if (starts_with(change, "checksum ")) {
        std::vector<std::string> fields = words_of(change.substr(9), ' ');
        if (fields.size() < 3)
            return FIX_OTHER;
        const std::string &typed = fields[0];
        const std::string &right = fields[2];
        if (typed.size() + 1 == right.size())
            return FIX_CHECKSUM_LEFT_OUT;
        if (typed.size() == right.size() + 1)
            return FIX_CHECKSUM_TOO_MANY;
        std::size_t differ = 0;
        for (std::size_t place = 0; place < typed.size() && place < right.size(); ++place)
            differ += typed[place] != right[place] ? 1 : 0;
        if (differ == 2)
            return FIX_CHECKSUM_SWAP;
        return typed.back() != right.back() ? FIX_CHECKSUM_LAST_DIGIT : FIX_CHECKSUM_DIGIT;
    }
    std::vector<std::string> texts = quoted_texts(change);
    if (texts.size() < 2)
        return FIX_OTHER;
    const std::string &typed = texts[0];
    const std::string &right = texts[1];
    bool lower = std::any_of(typed.begin(), typed.end(), [](char each) { return each >= 'a' && each <= 'z'; });
    if (lower && typed.size() == right.size())
        return FIX_LOWER_CASE;
    if (typed.size() == 1 && right.size() == 1)
        return typed[0] == ' ' ? FIX_SPACE : is_code(typed[0]) ? FIX_CODE_LETTER : FIX_NO_CODE_LETTER;
    if (typed.size() + 1 == right.size())
        return FIX_LEFT_OUT;
    if (typed.size() == right.size() + 1)
        return FIX_TOO_MANY;
    if (typed.size() == 2 * right.size())
        return FIX_GROUP_TWICE;
    return typed.size() == right.size() ? FIX_SWAP : FIX_OTHER;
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

// How the sessions of one loop ended: with the tool content, and of those
// with bytes wrong; not within the rounds; the lines typed again, the lines
// compared in whole-listing proofreads, and those proofreads.
struct loop_totals {
    std::uint64_t sessions = 0;
    std::uint64_t ended = 0;
    std::uint64_t silently_wrong = 0;
    std::uint64_t lines_retyped = 0;
    std::uint64_t lines_compared = 0;
    std::uint64_t proofreads = 0;
    std::uint64_t sessions_proofread = 0;
    std::uint64_t page_proofreads = 0;
    std::uint64_t sessions_page_proofread = 0;
};

constexpr const char *LOOP_NAMES[] = {"vf", "vc"};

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
    // The fixes of velkfix's first run by kind, and how many are wrong; the
    // lines typed that check, and how many are wrong all the same.
    std::uint64_t fixes[FIX_KINDS] = {};
    std::uint64_t fixes_wrong[FIX_KINDS] = {};
    std::uint64_t checking_lines = 0;
    std::uint64_t checking_wrong = 0;
    // The loops with velkfix alone and with velkcheck alone.
    loop_totals loops[2];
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

double percent(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Every fix of velkfix's first run, by kind and whether FIXED holds the
// paper's line for it; and every typed line that checks under its own
// number, and whether it is the paper's.
void count_fixes(const session &made, const std::vector<listing_line> &listing, const report &said,
                 const std::vector<std::string> &fixed, totals &sum)
{
    std::vector<std::vector<std::size_t>> places = fixed_places(fixed, listing);
    long first = number_of(listing, 0);
    for (const finding &found : said.findings) {
        if (!starts_with(found.words, "fixed: ") || found.first < first ||
            found.first - first >= static_cast<long>(listing.size()))
            continue;
        auto line = static_cast<std::size_t>(found.first - first);
        fix_kind kind = kind_of_fix(found.words);
        ++sum.fixes[kind];
        // Another line of FIXED may carry the number too: one typed with
        // a slip in it, written as typed.
        bool right = std::any_of(places[line].begin(), places[line].end(),
                                 [&](std::size_t index) { return normalised(fixed[index]) == listing[line].text; });
        sum.fixes_wrong[kind] += right ? 0 : 1;
    }
    for (const std::string &text : made.typed) {
        long number = leading_number(text);
        if (number < first || number - first >= static_cast<long>(listing.size()) || !checks_as(text, number))
            continue;
        ++sum.checking_lines;
        sum.checking_wrong += normalised(text) == listing[static_cast<std::size_t>(number - first)].text ? 0 : 1;
    }
}

void print_safety(const totals &sum)
{
    std::printf("\n%-29s %6s %6s %9s\n", "fix by kind (first run)", "count", "wrong", "wrong %");
    for (int kind = 0; kind < FIX_KINDS; ++kind) {
        if (sum.fixes[kind] == 0)
            continue;
        std::printf("%-29s %6llu %6llu %9.4f\n", FIX_NAMES[kind], static_cast<unsigned long long>(sum.fixes[kind]),
                    static_cast<unsigned long long>(sum.fixes_wrong[kind]),
                    percent(sum.fixes_wrong[kind], sum.fixes[kind]));
    }
    std::printf("%-29s %6llu %6llu %9.4f\n", "line that checks as typed",
                static_cast<unsigned long long>(sum.checking_lines),
                static_cast<unsigned long long>(sum.checking_wrong), percent(sum.checking_wrong, sum.checking_lines));
}

// The two loops on the same typed sessions, last: how they ended, and the
// lines the person looked up on paper in each (typed again, or compared in
// a whole-listing proofread), velkfix's to velkcheck's.
void print_loops(const totals &sum, bool pages)
{
    const char *names[] = {"velkfix alone", "velkcheck alone"};
    std::uint64_t looked_up[2] = {};
    for (std::size_t loop = 0; loop < 2; ++loop) {
        const loop_totals &counts = sum.loops[loop];
        if (counts.sessions == 0)
            return;
        looked_up[loop] = counts.lines_retyped + counts.lines_compared;
        std::printf("%s%s: sessions %llu, ended content %llu, silently wrong %llu, not ended %llu; lines typed "
                    "again %llu",
                    loop == 0 ? "\n" : "", names[loop], static_cast<unsigned long long>(counts.sessions),
                    static_cast<unsigned long long>(counts.ended),
                    static_cast<unsigned long long>(counts.silently_wrong),
                    static_cast<unsigned long long>(counts.sessions - counts.ended),
                    static_cast<unsigned long long>(counts.lines_retyped));
        if (loop == 0)
            std::printf("; whole-listing proofreads %llu in %llu sessions",
                        static_cast<unsigned long long>(counts.proofreads),
                        static_cast<unsigned long long>(counts.sessions_proofread));
        if (loop == 0 && pages)
            std::printf("; page proofreads %llu in %llu sessions",
                        static_cast<unsigned long long>(counts.page_proofreads),
                        static_cast<unsigned long long>(counts.sessions_page_proofread));
        std::printf("; lines looked up %llu\n", static_cast<unsigned long long>(looked_up[loop]));
    }
    std::printf("lines looked up, velkfix alone to velkcheck alone: %.3f\n",
                looked_up[1] == 0 ? 0.0 : static_cast<double>(looked_up[0]) / static_cast<double>(looked_up[1]));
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
    std::fputs(
        "usage: typing_sessions bytes COUNT SEED | type LISTING DIR SESSIONS SEED MODE [PAGES] | whole LISTING TYPED "
        "SEED MODE FIRST | retype LISTING DIR SESSIONS SEED MODE | refix LISTING REPORT FIXED OUT SEED MODE "
        "SESSION ROUND | recheck LISTING TYPED CHECKED OUT SEED MODE SESSION ROUND | retype-typed LISTING REPORT "
        "TYPED OUT SEED MODE SESSION ROUND | entry LISTING SESSIONS SEED MODE [PAGES] | table LISTING BYTES DIR "
        "SESSIONS SEED MODE [check | pages]\n",
        stderr);
    return 1;
}

// Writes to name session first made from seed by a person who leaves no
// line out, and prints its number.
int write_whole_session(const std::vector<listing_line> &listing, const char *name, std::uint64_t seed,
                        std::uint64_t first, bool scanned, typist person)
{
    person.leaves_lines_out = false;
    session made = make_session(listing, seed, first, scanned, person);
    write_lines(name, made.typed, made.crlf);
    std::printf("%llu\n", static_cast<unsigned long long>(first));
    return 0;
}

} // namespace

// What the sessions at velktype's keyboard came to.
struct entry_totals {
    std::uint64_t sessions = 0;
    std::uint64_t ended_right = 0;
    std::uint64_t silently_wrong = 0;
    std::uint64_t lines = 0;
    std::uint64_t lines_entered = 0;
    std::uint64_t keystrokes = 0;
    // A line sent back, a line a check names compared with the paper, a
    // page proofread when its check names none.
    std::uint64_t looks_rejected = 0;
    std::uint64_t looks_compared = 0;
    std::uint64_t page_proofreads = 0;
    std::uint64_t pages_not_matching = 0;
    std::uint64_t taken_wrong = 0;
    std::uint64_t verdicts = 0;
    double verdict_seconds = 0;
    double verdict_seconds_max = 0;
};

// The most rounds of comparing a check that does not match takes.
constexpr int CHECK_ROUNDS_MAX = 10;

// One line at velktype's prompt: typed, with the person's slips, until it
// is taken; each line sent back is a look at the paper. The eye may slip to
// the line below, which velktype names.
void enter_line(entry_listing &entered, const std::vector<listing_line> &listing, std::size_t line,
                const typist &person, entry_totals &sum)
{
    auto number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line);
    const char *previous = line > 0 ? entered.lines[line - 1].letters : nullptr;
    auto verdict = std::make_unique<entry_verdict>();
    for (;;) {
        bool eye_below = line + 1 < listing.size() && chance() < LEFT_OUT_RATE * person.line_factor;
        std::string text = typed_again(listing, eye_below ? line + 1 : line, person);
        sum.keystrokes += text.size() + 1;
        ++sum.lines_entered;
        auto start = std::chrono::steady_clock::now();
        judge_entry_line(text.data(), text.size(), number, previous,
                         entered.header_known ? &entered.first_header : nullptr, *verdict);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++sum.verdicts;
        sum.verdict_seconds += seconds;
        sum.verdict_seconds_max = std::max(sum.verdict_seconds_max, seconds);
        if (verdict->outcome == entry_outcome::good || verdict->outcome == entry_outcome::taken)
            break;
        ++sum.looks_rejected;
    }
    if (line == entered.lines.size())
        entered.lines.emplace_back();
    entered_line &held = entered.lines[line];
    held.standing = line_standing::good;
    std::memcpy(held.letters, verdict->letters, LETTER_COUNT);
    sum.taken_wrong += std::string(held.letters, LETTER_COUNT) != listing[line].letters ? 1 : 0;
}

// A check that does not match, from first to last: the person compares
// the lines it names with the paper and types again those that differ;
// when it names none, the page (first to last) is proofread.
void compare_named(entry_listing &entered, const std::vector<listing_line> &listing, std::vector<std::uint32_t> named,
                   std::uint32_t first, std::uint32_t last, const typist &person, entry_totals &sum)
{
    if (named.empty()) {
        ++sum.page_proofreads;
        for (std::uint32_t number = first; number <= last; ++number)
            named.push_back(number);
    }
    for (std::uint32_t number : named) {
        std::size_t line = number - FIRST_LINE_NUMBER;
        if (line >= entered.lines.size())
            continue;
        ++sum.looks_compared;
        if (std::string(entered.lines[line].letters, LETTER_COUNT) != listing[line].letters)
            enter_line(entered, listing, line, person, sum);
    }
}

void check_page_entered(entry_listing &entered, const std::vector<listing_line> &listing, const page_record &page,
                        const typist &person, entry_totals &sum)
{
    for (int round = 0; round < CHECK_ROUNDS_MAX; ++round) {
        std::vector<settled_line> settled;
        auto start = std::chrono::steady_clock::now();
        page_result result = check_entry_page(entered, page, settled);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sum.verdict_seconds_max = std::max(sum.verdict_seconds_max, seconds);
        std::vector<std::uint32_t> named = result.to_compare;
        for (const settled_line &line : settled)
            named.push_back(line.number);
        if (result.status == check_status::verified && settled.empty())
            return;
        ++sum.pages_not_matching;
        compare_named(entered, listing, named, page.first_line, page.last_line, person, sum);
    }
}

// The sessions at velktype's keyboard, each from SEED and its number.
int run_entry(const std::vector<listing_line> &listing, std::uint64_t sessions, std::uint64_t seed,
              const typist &person, const char *pages)
{
    std::vector<page_header> headers;
    if (pages != nullptr)
        for (const std::string &text : page_headers(pages)) {
            page_header header;
            if (read_page_header(text.data(), text.size(), header) == header_reading::header)
                headers.push_back(header);
        }
    entry_totals sum;
    for (std::uint64_t number = 0; number < sessions; ++number) {
        seed_round(seed, number, 0, 3);
        entry_listing entered;
        std::size_t next_header = 0;
        for (std::size_t line = 0; line < listing.size(); ++line) {
            auto line_number = static_cast<std::uint32_t>(FIRST_LINE_NUMBER + line);
            // The header is copied exactly as the page is taken up.
            if (next_header < headers.size() && headers[next_header].first_line == line_number)
                take_entry_header(entered, headers[next_header++]);
            enter_line(entered, listing, line, person, sum);
            const page_record *page = page_of_line(entered, line_number);
            if (page != nullptr && page->last_line == line_number && page->has_page_check)
                check_page_entered(entered, listing, *page, person, sum);
        }
        for (int round = 0; entered.check_known && round < CHECK_ROUNDS_MAX; ++round) {
            check_record record = check_entry_listing(entered);
            std::vector<std::uint32_t> named = record.to_compare;
            for (const settled_line &line : record.settled)
                named.push_back(line.number);
            if (record.status == check_status::verified && record.settled.empty())
                break;
            compare_named(entered, listing, named, FIRST_LINE_NUMBER,
                          static_cast<std::uint32_t>(FIRST_LINE_NUMBER + listing.size() - 1), person, sum);
        }
        bool right = true;
        for (std::size_t line = 0; line < listing.size(); ++line)
            right = right && std::string(entered.lines[line].letters, LETTER_COUNT) == listing[line].letters;
        ++sum.sessions;
        sum.ended_right += right ? 1 : 0;
        sum.silently_wrong += right ? 0 : 1;
        sum.lines += listing.size();
    }
    double per_thousand = sum.lines == 0 ? 0 : 1000.0 / static_cast<double>(sum.lines);
    std::printf("velktype: sessions %llu, ended with the original bytes %llu, silently wrong %llu\n",
                static_cast<unsigned long long>(sum.sessions), static_cast<unsigned long long>(sum.ended_right),
                static_cast<unsigned long long>(sum.silently_wrong));
    std::printf(
        "per 1000 lines: looks at the paper %.1f (lines sent back %.1f, lines a check named %.1f), "
        "page proofreads %.2f, pages not matching %.2f, lines taken wrong %.2f, keystrokes %.0f, "
        "lines typed %.1f\n",
        static_cast<double>(sum.looks_rejected + sum.looks_compared) * per_thousand,
        static_cast<double>(sum.looks_rejected) * per_thousand, static_cast<double>(sum.looks_compared) * per_thousand,
        static_cast<double>(sum.page_proofreads) * per_thousand,
        static_cast<double>(sum.pages_not_matching) * per_thousand, static_cast<double>(sum.taken_wrong) * per_thousand,
        static_cast<double>(sum.keystrokes) * per_thousand, static_cast<double>(sum.lines_entered) * per_thousand);
    std::printf("verdict on a line: mean %.1f us, longest %.1f us (a page's check included)\n",
                sum.verdicts == 0 ? 0 : sum.verdict_seconds / static_cast<double>(sum.verdicts) * 1e6,
                sum.verdict_seconds_max * 1e6);
    return 0;
}

int main(int argc, char **argv)
{
    if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "entry") == 0) {
        std::vector<listing_line> listing = read_listing(argv[2]);
        if (listing.empty())
            return usage();
        return run_entry(listing, std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10),
                         typist_of(argv[5]), argc == 7 ? argv[6] : nullptr);
    }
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
                                   typist_of(argv[5]));
    }
    // One round of a loop for one session: LISTING, two files read, the file
    // written, SEED, MODE, SESSION, ROUND.
    const char *round_steps[] = {"refix", "recheck", "retype-typed"};
    std::uint64_t step = std::size(round_steps);
    for (std::uint64_t each = 0; each < std::size(round_steps) && argc == 10; ++each)
        step = std::strcmp(argv[1], round_steps[each]) == 0 ? each : step;
    if (step < std::size(round_steps)) {
        std::vector<listing_line> listing = read_listing(argv[2]);
        if (listing.empty())
            return usage();
        seed_round(std::strtoull(argv[6], nullptr, 10), std::strtoull(argv[8], nullptr, 10),
                   std::strtoull(argv[9], nullptr, 10), step);
        typist person = typist_of(argv[7]);
        if (step == 0)
            refix(listing, read_report(argv[3]), read_lines(argv[4]), argv[5], person);
        else if (step == 1)
            recheck(listing, read_lines(argv[3]), read_lines(argv[4]), argv[5], person);
        else
            retype_typed(listing, argv[3], read_lines(argv[4]), argv[5], person);
        return 0;
    }
    bool table = (argc == 8 || argc == 9) && std::strcmp(argv[1], "table") == 0;
    bool with_check = table && argc == 9 && std::strcmp(argv[8], "check") == 0;
    bool with_pages = table && argc == 9 && std::strcmp(argv[8], "pages") == 0;
    bool typing_pages = argc == 8 && std::strcmp(argv[1], "type") == 0;
    if (table && argc == 9 && !with_check && !with_pages)
        return usage();
    if (argc != 7 && !table && !typing_pages)
        return usage();
    std::vector<std::string> headers = typing_pages ? page_headers(argv[7]) : std::vector<std::string>{};
    int shift = table ? 1 : 0;
    std::vector<listing_line> listing = read_listing(argv[2]);
    if (listing.empty())
        return usage();
    std::string dir = argv[3 + shift];
    std::uint64_t sessions = std::strtoull(argv[4 + shift], nullptr, 10);
    std::uint64_t seed = std::strtoull(argv[5 + shift], nullptr, 10);
    bool scanned = std::strcmp(argv[6 + shift], "scanned") == 0;
    typist person = typist_of(argv[6 + shift]);
    // The totals are too big for the stack.
    auto owned = std::make_unique<totals>();
    totals &sum = *owned;
    show_misses = std::getenv("SHOW_MISSES") != nullptr;
    for (std::uint64_t number = 0; number < sessions; ++number) {
        session made = make_session(listing, seed, number, scanned, person);
        if (std::strcmp(argv[1], "type") == 0) {
            write_lines(session_file(dir, number, ".typed"), headers.empty() ? made.typed : with_headers(made, headers),
                        made.crlf);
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
                    retype(fixed, good, line, listing[static_cast<std::size_t>(line - first)].text);
            }
            write_lines(session_file(dir, number, ".retyped"), fixed, false);
            continue;
        }
        if (!table)
            return usage();
        session_number = number;
        judge(made, listing, said, fixed, sum);
        count_fixes(made, listing, said, fixed, sum);
        for (std::size_t loop = 0; loop < 2; ++loop) {
            std::string name = dir + "/" + std::to_string(number) + "." + LOOP_NAMES[loop];
            std::vector<std::string> ending = read_lines(name + ".end");
            if (ending.empty())
                continue;
            loop_totals &counts = sum.loops[loop];
            ++counts.sessions;
            bool ended = ending[0] == "ended";
            counts.ended += ended ? 1 : 0;
            counts.silently_wrong += ended && !same_bytes(name + ".out", argv[3]) ? 1 : 0;
            // Each round's line: the lines typed, and with the check the
            // lines compared in a proofread and whether there was one.
            std::uint64_t proofreads = 0;
            std::uint64_t page_proofreads = 0;
            for (const std::string &retyped : read_lines(name + ".retyped")) {
                std::istringstream figures(retyped);
                std::uint64_t typed = 0;
                std::uint64_t compared = 0;
                std::uint64_t proofread = 0;
                std::uint64_t pages_read = 0;
                figures >> typed >> compared >> proofread >> pages_read;
                counts.lines_retyped += typed;
                counts.lines_compared += compared;
                proofreads += proofread;
                page_proofreads += pages_read;
            }
            counts.proofreads += proofreads;
            counts.sessions_proofread += proofreads > 0 ? 1 : 0;
            counts.page_proofreads += page_proofreads;
            counts.sessions_page_proofread += page_proofreads > 0 ? 1 : 0;
        }
        ++sum.sessions;
        bool right = same_bytes(session_file(dir, number, ".out"), argv[3]);
        sum.sessions_right += right ? 1 : 0;
        sum.crlf_sessions += made.crlf ? 1 : 0;
        sum.crlf_sessions_right += made.crlf && right ? 1 : 0;
        sum.lines_retyped += lines_to_check(said).size();
        if (with_check)
            count_check(said, read_report(session_file(dir, number, ".final")), sum);
    }
    if (table) {
        print_table(sum, scanned);
        print_safety(sum);
    }
    if (with_check)
        print_check(sum);
    if (table)
        print_loops(sum, with_pages);
    return 0;
}

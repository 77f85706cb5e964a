// velkfix's program, and the run of a repair that velkscan shares with it.
#pragma once

#include "frame.h"

#include <vector>

struct engine_doubt;

// What a run of the repair is asked for once its command line is read: the
// program's name and usage line for its messages, FIXED's name and the
// listing's check as given (each nullptr when not given).
struct repair_request {
    const char *tool = nullptr;
    const char *usage = nullptr;
    const char *fixed_name = nullptr;
    const char *check_text = nullptr;
    // The reading engine's doubts about the text read (verify.h), for the
    // check's search; nullptr for a typed listing.
    const std::vector<engine_doubt> *doubts = nullptr;
};

// Checks the request as velkfix does before it opens its input: a check of
// 16 code letters, and FIXED not standard output. Returns 0, or the exit
// code after the usage error it reported.
int check_repair_request(const repair_request &request);

// What velkfix does with the listing open as input (open_input), the
// request checked: creates FIXED, writes the findings, the check and the
// summary to standard output, puts FIXED in place and ends the run. Returns
// the exit code.
int repair_open_listing(const repair_request &request, input_file &input);

// The whole program: returns its exit code.
int run_velkfix(int argc, char **argv);

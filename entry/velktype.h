// velktype: the program around the judging of entry.h.
#pragma once

// The whole program: returns its exit code.
int run_velktype(int argc, char **argv);

// velkcheck: the filter that checks a listing line by line.
#pragma once

// The whole program: returns its exit code.
int run_velkcheck(int argc, char **argv);

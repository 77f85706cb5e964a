/*
 * Hands the command line to run_velkfix and returns its exit code.
 */
#include "velkfix.h"

int main(int argc, char **argv)
{
    return run_velkfix(argc, argv);
}

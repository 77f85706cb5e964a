/*
 * Hands the command line to run_bin2velk and returns its exit code.
 */
#include "encoder.h"

int main(int argc, char **argv)
{
    return run_bin2velk(argc, argv);
}

/*
 * Passes the arguments to run_velktype and returns its exit code.
 */
#include "velktype.h"

int main(int argc, char **argv)
{
    return run_velktype(argc, argv);
}

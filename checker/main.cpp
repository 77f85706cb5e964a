/*
 * Exits with the result of run_velkcheck, which ignores the arguments passed to it.
 */
#include "velkcheck.h"

int main(int argc, char **argv)
{
    return run_velkcheck(argc, argv);
}

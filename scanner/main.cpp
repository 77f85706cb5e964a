/*
 * Passes the command line to run_velkscan and exits with its result.
 */
#include "scan.h"

int main(int argc, char **argv)
{
    return run_velkscan(argc, argv);
}

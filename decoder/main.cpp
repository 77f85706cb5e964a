/*
 * Passes the arguments unchanged to run_velk2bin, whose result becomes the exit status.
 */
#include "decoder.h"

int main(int argc, char **argv)
{
    return run_velk2bin(argc, argv);
}

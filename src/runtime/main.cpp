/*
 * Passes the command line to runPlayer and returns its result as the exit status.
 */
#include "runtime/player.h"

int main(int argc, char** argv)
{
    return runPlayer(argc, argv);
}

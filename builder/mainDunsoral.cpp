/*
 * Hands the command line to RunDunsoral and exits with its status.
 */
#include "DunsoralProgram.h"

int main(int argc, char** argv) {
    return RunDunsoral(argc, argv);
}

/*
 * Hands the command line to RunPlovane and returns its result as the exit status.
 */
#include "PlovaneProgram.h"

int main(int argc, char** argv) {
    return RunPlovane(argc, argv);
}

#pragma once

// The whole Plovane program: options, seed, progress, and the search layer's run of the
// search. Returns the exit status. Kept apart from main() so that tests and fuzz targets can drive
// it in-process.
int RunPlovane(int argc, char** argv);

#pragma once

// The whole Plovane program: options, writers, the run and the motif searches. Returns the
// exit status. Kept apart from main() so that tests and fuzz targets can drive it in-process.
int RunPlovane(int argc, char** argv);

#pragma once

// The whole Dunsoral program: options, counting, estimation and the model file. Returns the
// exit status. Kept apart from main() so that tests and fuzz targets can drive it in-process.
int RunDunsoral(int argc, char** argv);

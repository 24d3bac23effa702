#pragma once

#include <memory>
#include <string>

#include "BackgroundModel.h"
#include "PlovaneOptions.h"

// Checks and loading shared by the specified search and discovery mode; each prints its
// own message when it refuses.

// "Too few sequences" on standard error.
void ReportTooFewSequences();

// False, with a message, when a motif of this length fits in no sequence.
bool MotifFits(int motifLength, int longestSequence);

// Values past what the sequences can use brought down to the smallest value with the same
// effect, so huge numbers cost neither memory nor integer overflow: every overlap beyond the
// motif length masks nothing, like one position beyond it; no strand holds more sites than
// it has positions.
PlovaneOptions EffectiveSettings(const PlovaneOptions& options, int longestSequence);

// Reads the background model, announcing it as the search does; null, with a message, when
// it cannot be read, declares no model, or gives some nucleotide probability 0.
std::unique_ptr<BackgroundModel> LoadSearchBackground(const std::string& path);

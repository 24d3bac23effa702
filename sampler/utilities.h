#pragma once

// The sampler's free functions in namespace VELDARINE, one header per idea; this one gathers
// them for the code that uses several.

#include "CopyNumber.h"
#include "NumericHelpers.h"
#include "OligoIndex.h"
#include "StrandScores.h"

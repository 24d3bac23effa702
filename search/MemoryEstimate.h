#pragma once

#include <memory>
#include <vector>

#include "SearchRequest.h"
#include "SearchShape.h"
#include "SequenceObject.h"

// What a search will hold in memory, and about how long it will run, worked out from the
// shape of its input before any table is made: a search too large for the machine is
// refused at once instead of being killed part way through, and a long one says so up front.
//
// Memory follows more than the number of letters. Every letter costs its codes and score
// tables; the sampler's work space is sized by the longest sequence it scores, and in
// discovery mode every thread running a restart holds its own sampler over a subset that
// always includes the longest sequence; discovery also holds flat copies of the input for
// each part it tests on, and shuffled copies (or the control set) beside each; site calls
// and refinement take work space by the longest sequence of the input or the control.
// The constants were measured as peak resident memory over inputs of many short sequences,
// a few long ones, and one long sequence among short ones, on one and two threads, with and
// without a control set and a given width; the figure adds a margin over every peak seen.
// The background model's tables are not counted (they depend on its order, read later).
//
// Each engine gives its own figure beside the code that allocates (SamplerFootprint for the
// specified search, DiscoveryFootprint for discovery); this unit shapes a request and adds the
// margin. The workflow sizes its cluster jobs by asking the program (--estimate), never by a
// copy of the figures.

// Number, total letters and longest of a set of sequences.
SequenceShape ShapeOf(const std::vector<std::unique_ptr<SequenceObject>>& sequences);

// The least shape of a file still being read, of which these letters have come, the longest
// record so far this long: at least as many sequences as the letters fill at that length.
SequenceShape ShapeReadSoFar(long long letters, long long longest);

// The shape of the search a request asks for, over these input sequences (no control set
// read yet).
SearchShape ShapeOfSearch(const SearchRequest& request, bool discovery, const SequenceShape& input);

// Bytes the search needs at its peak, with a margin; never below what the measured inputs took.
long long SearchMemoryBytes(const SearchShape& shape);

// The least SearchMemoryBytes of any input that holds at least the shape's sequences,
// letters and longest: asked while a file is still being read, so that an input is refused
// as soon as what was read of it already could not be searched, and never sooner. (The
// figure is not monotone in the number of sequences: small inputs are tested in five folds.)
long long LeastSearchMemoryBytes(const SearchShape& shape);

// Address space the search's threads take beside its memory: a stack each, and an arena
// of the allocator each, reserved whole (none when discovery runs on one thread). Counts against an
// address-space limit (ulimit -v) only: under one, a thread that cannot get its arena makes the
// search fail part way.
long long ThreadAddressSpaceBytes(const SearchShape& shape);

// Minutes the search takes about on a machine like the one it was measured on (a little
// slower, to be safe): the sampler's passes over every letter, and for a long sequence the
// copy numbers it may hold. Discovery mode counts its restarts for the first motif.
double SearchMinutes(const SearchShape& shape);

#include "SearchEstimate.h"

#include <algorithm>
#include <string_view>

#include "Diagnostic.h"
#include "FastaIO.h"
#include "GenomeInput.h"
#include "LetterCensus.h"

std::optional<SequenceShape> ShapeOfFile(const std::string& path) {
    ReadingLimits limits;
    limits.quietFailures = true;
    FastaIO reader(path, ByteSource::kDefaultBlockBytes, std::move(limits));
    if (reader.Failure()) {
        Report(*reader.Failure());
        return std::nullopt;
    }
    SequenceShape shape;
    std::string identifier;
    std::string_view piece;
    while (reader.NextRecord(identifier)) {
        long long length = 0;
        while (reader.NextLetters(piece))
            for (char c : piece)
                length += KindOfByte(static_cast<unsigned char>(c)) != ByteKind::Skipped;
        ++shape.sequences;
        shape.letters += length;
        shape.longest = std::max(shape.longest, length);
    }
    if (reader.Failure()) {
        Report(*reader.Failure());
        return std::nullopt;
    }
    // The reader has said why it refused the input.
    if (reader.Failed() || reader.Refused())
        return std::nullopt;
    return shape;
}

SearchEnd PrintSearchEstimate(const SearchRequest& request, std::ostream& out) {
    if (request.scanFile) {
        Report(Level::Error, "--estimate covers the specified search and discovery",
               "a scan (--scan) has no estimate");
        return SearchEnd::Refused;
    }
    const bool fromGenome = InputFromGenome(request);
    const std::optional<SequenceShape> input = fromGenome
                                                   ? GenomeWindowsShape(request, *request.peaksFile)
                                                   : ShapeOfFile(*request.fastaFile);
    if (!input)
        return SearchEnd::Refused;
    SearchShape shape = ShapeOfSearch(request, request.discover, *input);
    if (shape.controlSet) {
        std::optional<SequenceShape> control;
        if (request.controlFile) {
            control = ShapeOfFile(*request.controlFile);
        } else if (request.controlPeaksFile) {
            control = GenomeWindowsShape(request, *request.controlPeaksFile);
        } else {
            // Controls drawn from the genome: so many per window, of the windows' lengths.
            control = *input;
            control->sequences *= DrawnControlsPerPeak();
            control->letters *= DrawnControlsPerPeak();
        }
        if (!control)
            return SearchEnd::Refused;
        shape.control = *control;
    }
    out << "memory_bytes\t" << SearchMemoryBytes(shape) << "\n";
    const std::streamsize precision = out.precision(9);
    out << "minutes\t" << SearchMinutes(shape) << "\n";
    out.precision(precision);
    out << "letters\t" << shape.input.letters + shape.control.letters << std::endl;
    return SearchEnd::Completed;
}

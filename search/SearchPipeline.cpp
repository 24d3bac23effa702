#include "SearchPipeline.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "Log.h"
#include "MotifCollections.h"
#include "ReportCollector.h"
#include "SearchEstimate.h"
#include "SearchOutputs.h"
#include "ShardSearch.h"

namespace {

// The files no output may name.
std::vector<NamedFile> Inputs(const SearchRequest& request) {
    std::vector<NamedFile> inputs;
    // Standard input ("-") is no file an output could overwrite.
    if (request.fastaFile && *request.fastaFile != "-")
        inputs.push_back({*request.fastaFile, "sequence file (-f)"});
    if (request.genomeFile)
        inputs.push_back({*request.genomeFile, "genome (--genome)"});
    if (request.peaksFile && *request.peaksFile != "-")
        inputs.push_back({*request.peaksFile, "peaks file (--peaks)"});
    if (request.controlPeaksFile && *request.controlPeaksFile != "-")
        inputs.push_back({*request.controlPeaksFile, "control peaks (--control-peaks)"});
    if (request.bgFile)
        inputs.push_back({*request.bgFile, "background file (-b)"});
    if (request.controlFile && *request.controlFile != "-")
        inputs.push_back({*request.controlFile, "control set (--control)"});
    for (const std::string& shard : request.mergeFiles)
        inputs.push_back({shard, "shard (--merge)"});
    for (const std::string& database : request.compareFiles)
        if (database != "-")
            inputs.push_back({database, "motif database (--compare)"});
    if (request.scanFile && *request.scanFile != "-")
        inputs.push_back({*request.scanFile, "motif file (--scan)"});
    return inputs;
}

} // namespace

bool SearchPipeline::Check() {
    if (_request.bgFile && *_request.bgFile == "-") {
        // The sequences are read first, so standard input cannot also hold the model.
        std::cerr << "Error: the background model (-b) cannot be read from standard input; give "
                     "its file."
                  << std::endl;
        return false;
    }
    if (!OutputsAreSeparate(_request.outputs, Inputs(_request)) || !ShardingIsConsistent(_request))
        return false;
    if (!_CheckComparison())
        return false;
    return _request.mergeFiles.empty() || ReadShards(_request.mergeFiles, _shards);
}

bool SearchPipeline::_CheckComparison() {
    const bool tableAsked = _MatchTableAsked();
    const bool noneAsked = _request.compareFiles == std::vector<std::string>{kNoComparison} &&
                           !std::filesystem::exists(kNoComparison);
    if (_request.compareFiles.empty() || noneAsked) {
        if (tableAsked) {
            std::cerr << "Error: --matches lists the known motifs each motif resembles; give the "
                         "motif databases with --compare."
                      << std::endl;
            return false;
        }
        // Discovery names its motifs after a collection at hand unless asked not to: which
        // known factor a motif is, is the first thing its reader asks. A collection that is
        // not installed leaves the motifs unnamed, as before.
        if (noneAsked || !_request.discover || _request.outputs.Of(OutputUse::Shard))
            return true;
        const std::optional<std::string> path = MotifCollectionPath(kDefaultNaming);
        std::error_code error;
        if (!path || !std::filesystem::exists(*path, error))
            return true;
        _naming = MotifNaming::Load({*path});
        _namedByDefault = _naming.has_value();
        return true;
    }
    if (_request.outputs.Of(OutputUse::Shard)) {
        std::cerr << "Error: a shard holds restarts, not motifs; give --compare to the --merge "
                     "of the shards."
                  << std::endl;
        return false;
    }
    _naming = MotifNaming::Load(_request.compareFiles);
    return _naming.has_value();
}

bool SearchPipeline::_MatchTableAsked() const {
    for (const OutputRow& row : OutputRows())
        if (row.longOption != nullptr && std::string(row.longOption) == "matches" &&
            _request.outputs[row])
            return true;
    return false;
}

SearchEnd SearchPipeline::Run(std::int64_t seed, const std::string& commandLine,
                              const SearchEngine& engine) {
    if (_request.estimateOnly)
        return PrintSearchEstimate(_request, std::cout);
    // Opened before the input is read, so that an output that cannot be written is refused
    // before the search; written to temporary files and moved into place only when the
    // search has completed, so that a refusal or a failure leaves earlier files as they were.
    SearchOutputs outputs(_request.outputs);
    if (!outputs.Open())
        return SearchEnd::Refused;
    if (engine.drawsAtRandom)
        Log::Stream() << "Random seed: " << seed << std::endl;
    ReportCollector collector(commandLine, seed, &outputs, outputs.NeedEveryMotif(),
                              outputs.NeedEverySite());
    collector.PlaceInGenome(_request.genomeCoordinates);
    if (_naming) {
        if (_namedByDefault)
            Log::Stream() << "Motifs are named after the " << _naming->DatabaseMotifs()
                          << " known motifs of " << kDefaultNaming << " (--compare FILE names "
                          << "them after others, --compare " << kNoComparison << " after none)."
                          << std::endl;
        else
            Log::Stream() << "Motifs are compared with " << _naming->DatabaseMotifs()
                          << " known motifs." << std::endl;
        collector.NameMotifsWith(&*_naming);
    }
    // Windows cut from a genome are named after their peaks file.
    collector.NameFiles(_request.fastaFile ? _request.fastaFile : _request.peaksFile,
                        _request.bgFile);
    const std::optional<SearchReport> report =
        engine.search(_request, seed, _shards, std::move(collector));
    if (!report)
        return SearchEnd::Refused;
    return outputs.Finish(*report) ? SearchEnd::Completed : SearchEnd::OutputFailed;
}

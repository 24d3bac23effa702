#include "SequenceLoader.h"

#include <ostream>

#include "Log.h"
#include "SharedIdentifiers.h"

std::optional<std::vector<std::unique_ptr<SequenceObject>>>
SequenceLoader::Load(const std::string& path, Echo echo, const ReadingLimits& limits) {
    Status failure;
    return Load(path, echo, limits, failure);
}

std::optional<std::vector<std::unique_ptr<SequenceObject>>>
SequenceLoader::Load(const std::string& path, Echo echo, ReadingLimits limits, Status& failure) {
    const bool quiet = limits.quietFailures;
    const bool announce = echo == Echo::EachRecord;
    if (announce)
        Log::Stream() << "Open sequence file for reading." << std::endl;
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    {
        FastaIO reader(path, ByteSource::kDefaultBlockBytes, std::move(limits));
        if (quiet && reader.Failure()) {
            failure = reader.Failure();
            return std::nullopt;
        }
        while (reader.HasNext()) {
            // Announced before the record is read, so that a message about a faulty record
            // follows the line that introduces it.
            if (announce)
                Log::Stream() << "Next sequence: ";
            std::unique_ptr<SequenceObject> sequence = reader.NextSequence();
            if (!sequence)
                break;
            if (announce)
                Log::Stream() << sequence->GetID() << std::endl;
            sequences.push_back(std::move(sequence));
        }
        if (reader.Refused())
            return std::nullopt;
        if (quiet && reader.Failure()) {
            failure = reader.Failure();
            return std::nullopt;
        }
        if (reader.Failed())
            sequences.clear();
        else if (!AcceptLetters(reader.Census(), reader.Name(), Log::Errors()))
            return std::nullopt;
    }
    // The specified search (which echoes each record) keeps its classic words.
    WarnSharedIdentifiers(sequences, announce);
    return sequences;
}

std::vector<std::unique_ptr<SequenceObject>> SequenceLoader::Load(const std::string& path,
                                                                  Echo echo) {
    std::optional<std::vector<std::unique_ptr<SequenceObject>>> sequences =
        Load(path, echo, ReadingLimits{});
    if (!sequences)
        return {};
    return std::move(*sequences);
}

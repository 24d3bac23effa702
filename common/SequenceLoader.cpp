#include "SequenceLoader.h"

#include <ostream>

#include "FastaIO.h"
#include "Log.h"
#include "SharedIdentifiers.h"

std::vector<std::unique_ptr<SequenceObject>> SequenceLoader::Load(const std::string& path,
                                                                  Echo echo) {
    const bool announce = echo == Echo::EachRecord;
    if (announce)
        Log::Stream() << "Open sequence file for reading." << std::endl;
    std::vector<std::unique_ptr<SequenceObject>> sequences;
    {
        FastaIO reader(path);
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
        if (reader.Failed())
            sequences.clear();
    }
    WarnSharedIdentifiers(sequences);
    return sequences;
}

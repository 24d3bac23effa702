// Feeds arbitrary bytes to the readers of restart jobs and results, the text that crosses to
// and from other processes: whatever they accept must write back to the same text and read
// again to it.
#include <cstdlib>
#include <string>

#include "RestartCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RestartJob job;
    std::uint64_t input = 0;
    if (!RestartCodec::DecodeJob(text, job, input)) {
        const std::string written = RestartCodec::EncodeJob(job, input);
        RestartJob again;
        std::uint64_t againInput = 0;
        if (RestartCodec::DecodeJob(written, again, againInput) ||
            RestartCodec::EncodeJob(again, againInput) != written)
            std::abort();
    }
    // The result of a job of either kind: the reader checks the result against the job.
    RestartJob restart;
    restart.restart = 1;
    RestartJob seed;
    seed.kind = RestartJob::Kind::WordSeed;
    seed.word = "ACGT";
    for (const RestartJob* of : {&restart, &seed, &job}) {
        RestartCandidate candidate;
        if (RestartCodec::DecodeResult(text, *of, candidate))
            continue;
        const std::string written = RestartCodec::EncodeResult(candidate);
        RestartCandidate again;
        if (RestartCodec::DecodeResult(written, *of, again) ||
            RestartCodec::EncodeResult(again) != written)
            std::abort();
    }
    return 0;
}

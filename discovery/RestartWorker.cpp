#include "RestartWorker.h"

#include <exception>

#include "RestartCodec.h"

std::string RestartWorker::Serve(const std::string& text) {
    RestartJob job;
    std::uint64_t input = 0;
    if (Status failed = RestartCodec::DecodeJob(text, job, input))
        return RestartCodec::EncodeFailure(*failed);
    if (input != _discovery->Fingerprint())
        return RestartCodec::EncodeFailure(
            {Level::Error, "cannot compute a restart job",
             "it was made on another input, background or settings"});
    try {
        _discovery->HoldPartsFor(job);
        return RestartCodec::EncodeResult(_discovery->Compute(job));
    } catch (const std::exception& thrown) {
        return RestartCodec::EncodeFailure(
            {Level::Error, "cannot compute a restart job", thrown.what()});
    }
}

#include "RestartWorker.h"

#include "RestartCodec.h"

Status RestartWorker::Serve(const std::string& text, std::string& result) {
    RestartJob job;
    std::uint64_t input = 0;
    if (Status failed = RestartCodec::DecodeJob(text, job, input))
        return failed;
    if (input != _discovery->Fingerprint())
        return Diagnostic{Level::Error, "cannot compute a restart job",
                          "it was made on another input, background or settings"};
    _discovery->HoldPartsFor(job);
    result = RestartCodec::EncodeResult(_discovery->Compute(job));
    return std::nullopt;
}

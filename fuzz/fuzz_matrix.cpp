// Feeds arbitrary bytes to the motif matrix reader; every matrix it returns is examined and
// written back.
#include "FuzzSupport.h"
#include "PWMIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    const std::string path = fuzzsupport::WriteScratch("motifs.txt", data, size);
    PWMIO reader(path, 0);
    PWMIO writer(fuzzsupport::ScratchDir() + "/copy.txt", 1);
    const double uniform[4] = {0.25, 0.25, 0.25, 0.25};
    while (std::unique_ptr<PWM> matrix = reader.ReadMatrix()) {
        (void)matrix->GetConsensus();
        (void)matrix->ConsensusScore();
        (void)matrix->InformationContent(uniform);
        (void)matrix->MutualInformation(*matrix, 1);
        (void)matrix->ReverseSubMatrix(matrix->Length() - 1, matrix->Length());
        writer.WriteMatrix(*matrix);
    }
    return 0;
}

// Feeds arbitrary bytes to the motif file reader; every motif it returns must be rows of four
// probabilities, each at least 0 and summing to 1, and no wider than the widest motif read.
// The seeds include files of two formats run together (refused whole) and motifs after a
// banner of asterisks and other text.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "MotifFileReader.h"
#include "MotifRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    const std::string path = fuzzsupport::WriteScratch("motifs.txt", data, size);
    const auto motifs = MotifFileReader::Read(path);
    if (!motifs)
        return 0;
    if (motifs->empty())
        std::abort();
    for (const KnownMotif& motif : *motifs) {
        if (motif.Width() == 0 ||
            static_cast<std::size_t>(motif.Width()) > MotifRows::kWidestMotif || motif.id.empty() ||
            motif.line < 1)
            std::abort();
        for (const auto& row : motif.probabilities) {
            double sum = 0.0;
            for (double p : row) {
                if (!(p >= 0.0 && p <= 1.0))
                    std::abort();
                sum += p;
            }
            if (std::fabs(sum - 1.0) > 1e-9)
                std::abort();
        }
    }
    return 0;
}

// Feeds arbitrary bytes to the FASTA reader and walks every record it returns.
#include "FastaIO.h"
#include "FuzzSupport.h"

// Passes the input through a scratch file to FastaIO and asks each sequence for its strands, parts
// and single letters; what they return is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    const std::string path = fuzzsupport::WriteScratch("input.fa", data, size);
    FastaIO reader(path);
    while (reader.HasNext()) {
        auto sequence = reader.NextSequence();
        if (!sequence)
            break;
        const int length = sequence->Length();
        (void)sequence->GetSequenceString(plus_strand);
        (void)sequence->GetSequenceString(minus_strand);
        (void)sequence->CheckSequence();
        (void)sequence->GetSubSequenceVector(minus_strand, length / 3, length / 2);
        (void)sequence->GetSubSequenceVector(plus_strand, length / 2, length);
        // Starts before the first letter and may reach one past the last; the stride keeps it to
        // nine lookups at most, whatever the length.
        for (int i = -1; i <= length; i += 1 + length / 8)
            (void)sequence->GetNucleotideAt(minus_strand, i);
    }
    return 0;
}

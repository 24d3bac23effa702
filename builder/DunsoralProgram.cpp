// Dunsoral: estimates a Markov background model of a chosen order from the input strand of
// every sequence of a FASTA file and writes it as a background model file.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BackgroundIO.h"
#include "BackgroundModel.h"
#include "DunsoralProgram.h"
#include "FastaIO.h"
#include "ProgramInfo.h"

namespace {

std::unique_ptr<std::string> fastaFile;
std::unique_ptr<std::string> bgFile;

constexpr int kRefused = 255;

void instructions() {
    std::cout << std::endl;
    std::cout << "Usage:"
              << " Dunsoral <ARGS>" << std::endl;
    std::cout << std::endl;
    std::cout << " Required Arguments" << std::endl;
    std::cout << "  -f <fastaFile>      Sequences in FASTA format" << std::endl;
    std::cout << "  -b <bgFile>         Output file in which the background model will be written."
              << std::endl;
    std::cout << std::string(22, ' ') << std::endl;
    std::cout << std::endl;
    std::cout << " Optional Arguments" << std::endl;
    std::cout << "  -o <value>          Order of the background model. Default = 1;" << std::endl;
    std::cout << "  -n <name>           Name of the organism." << std::endl;
    std::cout << std::endl;
    std::cout << "Version " << kVersion << std::endl;
    std::cout << kContact << std::endl;
    std::cout << std::endl;
}

void version() {
    std::cout << std::endl;
    std::cout << "Veldarine -- Dunsoral (stand-alone edition)" << std::endl;
    std::cout << "  Version " << kVersion << std::endl;
    std::cout << kContact << std::endl;
    std::cout << std::endl;
}

void cleanup() {
    fastaFile.reset();
    bgFile.reset();
}

// Counts of one estimation: nucleotides, oligos of length k and transitions after them.
struct Counts {
    explicit Counts(int order)
        : order(order), rowCount(BackgroundRowCount(order)), oligo(rowCount, 0.0),
          transition(rowCount, std::array<double, 4>{}) {}

    int order;
    int rowCount;
    std::array<double, 4> nucleotide{};
    std::vector<double> oligo;
    std::vector<std::array<double, 4>> transition;
};

// Counts the input strand of one sequence. The context index of the k positions before j
// is formed incrementally; `known` counts the known nucleotides ending just before j, so a
// context holding an unknown letter is never used.
void CountSequence(const SequenceObject& sequence, Counts& counts) {
    const int k = counts.order;
    const unsigned long long mask =
        k >= 1 ? static_cast<unsigned long long>(counts.rowCount) - 1 : 0;
    unsigned long long context = 0;
    int known = 0;
    const int length = sequence.Length();
    for (int j = 0; j < length; ++j) {
        const int c = sequence.GetNucleotideAt(plus_strand, j);
        if (c < 0) {
            known = 0;
            context = 0;
            continue;
        }
        counts.nucleotide[c] += 1;
        if (k == 0) {
            counts.oligo[c] += 1;
            for (int r = 0; r < 4; ++r)
                counts.transition[r][c] += 1;
        } else if (j >= k && known >= k) {
            counts.oligo[context] += 1;
            counts.transition[context][c] += 1;
        }
        context = ((context << 2) | static_cast<unsigned long long>(c)) & mask;
        ++known;
    }
    // The final oligo of a sequence has no successor but is counted all the same.
    if (k >= 1 && length >= k && known >= k)
        counts.oligo[context] += 1;
}

// Standard error is unbuffered; the report of a high order has millions of numbers, so it
// is gathered in a buffer and written in large pieces.
class ReportBuffer {
  public:
    template <typename T> ReportBuffer& operator<<(const T& value) {
        _text << value;
        if (_text.tellp() > (1 << 16))
            Flush();
        return *this;
    }
    void Flush() {
        std::cerr << _text.str() << std::flush;
        _text.str(std::string());
    }

  private:
    std::ostringstream _text;
};

// Turns the counts into frequencies and probabilities in place, reporting on stderr.
void Estimate(Counts& counts, double total) {
    const double oligoPseudo = static_cast<double>(counts.rowCount) / total;
    const double transitionPseudo = static_cast<double>(4 * counts.rowCount) / total;
    ReportBuffer report;

    report << "SNF: ";
    for (int c = 0; c < 4; ++c) {
        counts.nucleotide[c] /= total;
        report << counts.nucleotide[c] << " ";
    }
    report << "\n";
    report.Flush();

    double oligoSum = 0.0;
    for (double count : counts.oligo)
        oligoSum += count + oligoPseudo;
    report << "Pfreq: ";
    for (double& count : counts.oligo) {
        count = (count + oligoPseudo) / oligoSum;
        report << count << " ";
    }
    report << "\n";
    report.Flush();

    report << "Transition Matrix: "
           << "\n";
    for (auto& row : counts.transition) {
        double rowSum = 0.0;
        for (double count : row)
            rowSum += count + transitionPseudo;
        for (double& count : row) {
            count = (count + transitionPseudo) / rowSum;
            report << count << "  ";
        }
        report << "\n";
    }
    report.Flush();
}

} // namespace

int RunDunsoral(int argc, char** argv) {
    int order = 1;
    optind = 0; // a fresh option scan on every call (the fuzz target calls this repeatedly)
    std::unique_ptr<std::string> organism;

    int option;
    while ((option = getopt(argc, argv, "hf:b:o:n:v")) != -1) {
        switch (option) {
        case 'f':
            fastaFile = std::make_unique<std::string>(optarg);
            break;
        case 'b':
            bgFile = std::make_unique<std::string>(optarg);
            break;
        case 'o':
            order = std::atoi(optarg);
            break;
        case 'n':
            organism = std::make_unique<std::string>(optarg);
            break;
        case 'v':
            version();
            cleanup();
            return kRefused;
        case 'h':
        default:
            instructions();
            cleanup();
            return kRefused;
        }
    }

    if (!fastaFile || !bgFile || order < 0) {
        instructions();
        cleanup();
        return kRefused;
    }
    if (order > kMaxBackgroundOrder) {
        std::cerr << "Dunsoral: order " << order
                  << " is too large: its tables would not fit in memory; the largest supported "
                     "order is "
                  << kMaxBackgroundOrder << "." << std::endl;
        cleanup();
        return kRefused;
    }
    if (SameFile(*fastaFile, *bgFile)) {
        std::cerr << "Dunsoral: the background file " << *bgFile
                  << " is the input FASTA file; refusing to overwrite the sequences." << std::endl;
        cleanup();
        return kRefused;
    }

    auto reader = std::make_unique<FastaIO>(*fastaFile);
    if (!reader->IsOpen()) {
        std::cerr << "Dunsoral: Unable to read sequences from fastaFile:" << *fastaFile
                  << std::endl;
        cleanup();
        return kRefused;
    }

    Counts counts(order);
    while (reader->HasNext()) {
        std::unique_ptr<SequenceObject> sequence = reader->NextSequence();
        if (!sequence)
            break;
        std::cerr << sequence->GetID() << " ";
        CountSequence(*sequence, counts);
        std::cerr << "done" << std::endl;
    }
    reader.reset();

    const double total =
        counts.nucleotide[0] + counts.nucleotide[1] + counts.nucleotide[2] + counts.nucleotide[3];
    if (total == 0.0) {
        std::cerr << "Dunsoral: no known nucleotide (A, C, G or T) in fastaFile:" << *fastaFile
                  << "; no background model written." << std::endl;
        cleanup();
        return kRefused;
    }
    Estimate(counts, total);

    BackgroundModel model(order, counts.transition, counts.oligo, counts.nucleotide);
    model.SetOrganism(organism ? *organism : std::string("unknown"));
    model.SetSequences(*fastaFile);

    bool written = false;
    {
        BackgroundIO writer(*bgFile, 1);
        written = writer.WriteBackgroundModel(model) == 1;
        writer.Close();
    }
    if (!written) {
        std::cerr << "Dunsoral: the background model could not be written to " << *bgFile << "."
                  << std::endl;
        cleanup();
        return kRefused;
    }
    cleanup();
    return 0;
}

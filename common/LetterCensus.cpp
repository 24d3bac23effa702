#include "LetterCensus.h"

#include <cmath>
#include <ostream>

namespace {

// Above this share of foreign letters a file is refused. DNA holds none: its letters are A,
// C, G, T, N and now and then another IUPAC code or an X where repeats were masked. Protein
// shares A, C, G, T, N (and the IUPAC letters B D H K M R S V W Y) with nucleotides, so its
// A, C, G and T would pass for a skewed genome, but E, F, I, L, P and Q alone make up about
// a third of the residues of a typical protein (E 6.8%, F 3.9%, I 5.9%, L 9.7%, P 4.7%, Q
// 3.9%), still a fifth or more in proteins of biased composition (histone H4, collagen), and
// English text has as many (e, i, l, o, p, f). One in ten sits far from both: a nucleotide
// file with stray words in it passes, a protein or text file does not. (A protein made
// almost only of G, A and S, as silk fibroin is, would pass: nothing in its letters tells.)
constexpr double kMostForeign = 0.10;
// Fewer foreign letters than this are too few to tell anything: in a file of a handful of
// letters one stray letter would be more than a tenth.
constexpr long long kFewestTelling = 10;

} // namespace

bool AcceptLetters(const LetterCensus& census, const std::string& name, std::ostream& err) {
    if (census.foreign >= kFewestTelling &&
        static_cast<double>(census.foreign) >
            kMostForeign * static_cast<double>(census.positions)) {
        const long long percent = std::llround(100.0 * static_cast<double>(census.foreign) /
                                               static_cast<double>(census.positions));
        err << "Error: " << name << " looks like protein, not nucleotides: " << percent
            << "% of its letters are not nucleotide codes (A C G T U, N or another IUPAC "
               "ambiguity code, X for a masked letter); give DNA or RNA sequences."
            << std::endl;
        return false;
    }
    if (census.uracils > 0)
        err << "Note: " << name << ": " << census.uracils
            << (census.uracils == 1 ? " letter" : " letters")
            << " U or u (uracil, as in RNA) read as T." << std::endl;
    return true;
}

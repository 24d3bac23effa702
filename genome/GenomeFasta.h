#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Diagnostic.h"
#include "SequenceObject.h"
#include "WindowPlanner.h"

struct faidx_t;

struct Chromosome {
    std::string name;
    long long length = 0;
};

// A genome FASTA read through its faidx index (name, length and file offset of every
// record), so that a window costs one seek and the read of its own letters: the genome is
// never loaded. The file may be plain or compressed with bgzip (BGZF blocks, which allow
// seeking; plain gzip does not). A missing index is made beside the genome on opening.
// Reading moves the file position of the one htslib reader it holds: one GenomeFasta per
// thread.
class GenomeFasta {
    // Only Open makes a genome: the key to its constructor is private to the class.
    struct OpenKey {
        explicit OpenKey() = default;
    };

  public:
    struct Opening;

    // Opens a genome, making its index (path.fai, and path.gzi for bgzip) when missing.
    // `indexPath` puts the .fai elsewhere. Refused, with the reason, when the file cannot be
    // read, is plain gzip, cannot be indexed, its index cannot be written, or (for a plain
    // file) the index it has was made for another version of the file.
    static Opening Open(const std::string& path, const std::string& indexPath = {});

    explicit GenomeFasta(const OpenKey&) {}
    ~GenomeFasta();
    GenomeFasta(const GenomeFasta&) = delete;
    GenomeFasta& operator=(const GenomeFasta&) = delete;

    const std::string& Path() const { return _path; }
    // The records of the genome, in file order.
    const std::vector<Chromosome>& Chromosomes() const { return _chromosomes; }
    std::unordered_map<std::string, long long> Lengths() const;
    // True when opening made the index (a note for the user: it was written beside the
    // genome).
    bool IndexMade() const { return _indexMade; }
    const std::string& IndexPath() const { return _indexPath; }

    // The letters of a window as the genome holds them (case kept), reverse-complemented for
    // a reverse window. Refused for a window outside its chromosome or a failed read.
    Status Letters(const GenomeWindow& window, std::string& letters) const;
    // The sequences of windows, in their order (read in genome order), each named after its
    // window (GenomeWindow::Name), as the searches take them; none when a window fails.
    Status Sequences(const std::vector<GenomeWindow>& windows,
                     std::vector<std::unique_ptr<SequenceObject>>& sequences) const;
    // The places of windows in the order the genome holds them (record, then start; windows
    // on no record last): reading them so, neighbouring windows share the file pages, and
    // for bgzip the block, that one read brought in (ten times faster on a compressed
    // genome than reading in peak order).
    std::vector<std::size_t> GenomeOrder(const std::vector<GenomeWindow>& windows) const;

  private:
    struct CloseIndex {
        void operator()(faidx_t* index) const;
    };
    std::unique_ptr<faidx_t, CloseIndex> _index;
    std::string _path;
    std::string _indexPath;
    std::vector<Chromosome> _chromosomes;
    bool _indexMade = false;
};

struct GenomeFasta::Opening {
    std::unique_ptr<GenomeFasta> genome; // null when refused
    Status refused;
};

// The reverse complement of letters, case kept; IUPAC ambiguity letters map to their
// complements (R<->Y, K<->M, B<->V, D<->H), anything else to itself.
void ReverseComplement(std::string& letters);

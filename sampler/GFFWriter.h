#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "Instance.h"

// Writes the GFF-style result file: a header line, then per motif one comment line and
// one line per site. Writes to standard output or to a named file.
class GFFWriter {
  public:
    GFFWriter();
    explicit GFFWriter(const std::string& path);
    GFFWriter(const GFFWriter&) = delete;
    GFFWriter& operator=(const GFFWriter&) = delete;
    ~GFFWriter();

    bool IsOpen() const { return _isOpen; }
    // False once a write has failed (a full disk, say).
    bool Good() const;
    // Writes text (which must begin with "#") and an end of line; nothing for null.
    void AddComment(const std::string* text);

    // One site line from plain values. Positions count from the first letter of the input
    // strand, 1-based, with first <= last, whichever strand the site lies on.
    struct SiteLine {
        std::string_view sequence; // the identifier of the site's sequence
        long long first = 0;
        long long last = 0;
        bool reverse = false;
        double score = 0.0;
        std::string_view motif;   // the motif's identifier
        std::string_view letters; // the site read on its own strand
    };
    void WriteSite(const SiteLine& site, const std::string& source);
    // The line of a site held by the engine (as WriteSite, from the site's own strand
    // coordinates, its identifier and letters).
    void WriteInstance(const Instance& instance, const std::string& source);

    // Identifier of motif number `motif` of run `run`: "box_<run>_<motif>_<consensus>".
    static std::string MotifIdentifier(int run, int motif, const std::string& consensus);
    // The comment line that precedes a motif's sites: identifier, consensus, number of
    // sequences with sites, number of sites, consensus score, information content and
    // log-likelihood.
    static std::string MotifComment(const std::string& id, const std::string& consensus,
                                    int sequences, int instances, double consensusScore,
                                    double informationContent, double logLikelihood);

  private:
    std::ostream& _Out();

    bool _isOpen = false;
    std::ofstream _file;
    bool _useStdout = false;
};

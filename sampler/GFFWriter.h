#pragma once

#include <fstream>
#include <string>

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

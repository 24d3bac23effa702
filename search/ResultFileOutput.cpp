#include "ResultFileOutput.h"

#include <cstdio>
#include <iostream>

namespace {

// The source column of every site line.
constexpr const char* kSource = "Plovane";

std::string Formatted(const char* format, double value) {
    char text[64];
    // snprintf cuts off what does not fit in the buffer and still ends the text. As an example,
    // "%.2e" turns 0.000123 into "1.23e-04".
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Text from a motif file (an id, a factor's name) as one field of a tab-separated line:
// a tab, carriage return or other control character would split the field or, read by
// a reader that takes a lone carriage return for a line end, start a forged line.
std::string OneField(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return text;
}

// A scanned motif's comment line: what it is, its calls, and their enrichment over the control.
std::string ScanComment(const SearchReport::Motif& motif) {
    const SearchReport::Enrichment& enrichment = *motif.enrichment;
    std::string line = "#id: " + OneField(motif.id);
    line += "\tname: " + OneField(motif.name.value_or(motif.id));
    line += "\tconsensus: " + motif.consensus;
    line += "\tsequences: " + std::to_string(motif.sequencesWithSites);
    line += "\tinstances: " + std::to_string(motif.siteCount);
    line += "\tsequences searched: " + std::to_string(enrichment.sequences);
    line += "\tcontrol sequences: " + std::to_string(enrichment.controlSequencesWithSite) + "/" +
            std::to_string(enrichment.controlSequences);
    line += "\tenrichment p: " + Formatted("%.2e", enrichment.pValue);
    if (motif.callingRule)
        line += "\tthreshold: " + *motif.callingRule;
    if (motif.control)
        line += "\tcontrol: " + *motif.control;
    return line;
}

} // namespace

ResultFileOutput::ResultFileOutput(std::optional<std::string> path) : _path(std::move(path)) {}

std::string ResultFileOutput::_Name() const {
    return _path ? *_path : "standard output";
}

bool ResultFileOutput::Open() {
    if (_path) {
        _file = std::make_unique<OutputFile>(*_path);
        _writer = std::make_unique<GFFWriter>(_file->WritePath());
    } else {
        _writer = std::make_unique<GFFWriter>();
    }
    if (!_writer->IsOpen())
        return false;
    if (!_writer->Good()) {
        std::cerr << "Error: unable to write the results to " << _Name() << "." << std::endl;
        return false;
    }
    return true;
}

std::string ResultFileOutput::MotifComment(const SearchReport::Motif& motif) {
    if (motif.enrichment)
        return ScanComment(motif);
    std::string line = GFFWriter::MotifComment(motif.id, motif.consensus, motif.sequencesWithSites,
                                               motif.siteCount, motif.consensusScore,
                                               motif.informationContent, motif.logLikelihood);
    if (motif.eValue)
        line += "\tE: " + Formatted("%.2e", *motif.eValue);
    if (motif.support)
        line += "\tsupport: " + std::to_string(*motif.support) + "/" +
                std::to_string(motif.restarts.value_or(0));
    if (motif.fdr)
        line += "\tfdr: " + Formatted("%.3f", *motif.fdr);
    if (motif.callingRule)
        line += "\tthreshold: " + *motif.callingRule;
    if (motif.control)
        line += "\tcontrol: " + *motif.control;
    if (!motif.matches.empty()) {
        const SearchReport::Match& best = motif.matches.front();
        std::string name = best.targetName == best.targetId
                               ? best.targetId
                               : best.targetName + " (" + best.targetId + ")";
        line += "\tbest match: " + OneField(name) + ", E " + Formatted("%.2e", best.eValue);
    }
    return line;
}

void ResultFileOutput::MotifAdded(const SearchReport& report, const SearchReport::Motif& motif) {
    const std::string comment = MotifComment(motif);
    _writer->AddComment(&comment);
    const std::string source = kSource;
    const std::string id = OneField(motif.id);
    const long long width = motif.Width();
    for (const SearchReport::Site& site : motif.sites) {
        // Sites are held in coordinates of their own strand; the file counts from the first
        // letter of the input strand.
        const long long start = site.start;
        const long long length = report.sequenceLengths[site.sequence];
        GFFWriter::SiteLine line;
        line.sequence = report.sequenceIds[site.sequence];
        line.first = site.forward ? start + 1 : length - start - width + 1;
        line.last = site.forward ? start + width : length - start;
        line.reverse = !site.forward;
        line.score = site.score;
        line.motif = id;
        line.letters = site.letters;
        _writer->WriteSite(line, source);
    }
}

bool ResultFileOutput::Finish(const SearchReport&) {
    // The state is read before the writer is destroyed, and the writer is destroyed before the
    // commit so that it no longer holds the file being moved. Standard output has nothing to
    // commit, so there the stream's state alone decides.
    const bool written = _writer->Good();
    _writer.reset();
    if (written && (!_file || _file->Commit()))
        return true;
    std::cerr << "Error: writing the results to " << _Name() << " failed; "
              << (_file ? _file->LeftBehind() : "they are incomplete") << "." << std::endl;
    return false;
}

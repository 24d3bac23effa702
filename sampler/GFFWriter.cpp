/*
 * Turns motif sites into tab-separated text lines, sent to standard output or to a file through
 * the one stream that _Out() picks. Construction opens the destination and writes the header; the
 * caller then sends a motif's comment line before its sites. WriteInstance converts a site from
 * strand coordinates to input-strand positions and hands the result to WriteSite. After a failed
 * open, _isOpen stays false and the writing methods return without output.
 */
#include "GFFWriter.h"

#include <cstdio>
#include <iostream>

#include "Log.h"
#include "SequenceObject.h"

namespace {

const char* const kHeader = "#Veldarine GFF File";

} // namespace

GFFWriter::GFFWriter() : _isOpen(true), _useStdout(true) {
    _Out() << kHeader << std::endl;
}

GFFWriter::GFFWriter(const std::string& path) : _useStdout(false) {
    _file.open(path, std::ios::out | std::ios::trunc);
    if (!_file.is_open()) {
        Log::Errors() << "--Error-- GFFWriter(): Unable to open file " << path << " for writing."
                      << std::endl;
        _isOpen = false;
        return;
    }
    _isOpen = true;
    _Out() << kHeader << std::endl;
}

GFFWriter::~GFFWriter() {
    if (_isOpen && !_useStdout)
        _file.close();
}

std::ostream& GFFWriter::_Out() {
    return _useStdout ? std::cout : _file;
}

bool GFFWriter::Good() const {
    // A writer that never opened has lost nothing through a failed write; the caller
    // learns about the failed open from IsOpen().
    if (!_isOpen)
        return true;
    // Stream failure bits stay set until cleared, so one call after the last line also covers
    // earlier writes. The lines end in std::endl, whose flush brings a full disk to light here
    // instead of at close.
    return _useStdout ? std::cout.good() : _file.good();
}

void GFFWriter::AddComment(const std::string* text) {
    if (!_isOpen || text == nullptr)
        return;
    _Out() << *text << std::endl;
}

void GFFWriter::WriteInstance(const Instance& instance, const std::string& source) {
    if (!_isOpen)
        return;
    const SequenceObject* sequence = instance.ParentSequence();
    if (sequence == nullptr) {
        Log::Errors() << "--Error-- GFFWriter::WriteInstance(): instance without a sequence."
                      << std::endl;
        return;
    }

    // Sites are held in coordinates of their own strand; the file always counts from
    // the first letter of the input strand, 1-based, with start <= end.
    const long long s = instance.Start();
    // Widened to long long so that the sums below cannot overflow int.
    const long long w = instance.Length();
    const long long L = sequence->Length();
    const bool reverse = instance.Strand() == minus_strand;
    const std::string* id = instance.ID();
    const std::string* letters = instance.PrintSite();
    SiteLine line;
    line.sequence = sequence->GetID();
    // A minus-strand site is mirrored, so its last letter becomes the first position. With L =
    // 100, s = 10 and w = 8, the plus strand gives 11..18 and the minus strand 83..90.
    line.first = reverse ? L - s - w + 1 : s + 1;
    line.last = reverse ? L - s : s + w;
    line.reverse = reverse;
    line.score = instance.Score();
    // The views borrow the instance's strings, which outlive the WriteSite call. A missing
    // identifier or missing letters leave an empty quoted field, and the line is still written.
    line.motif = id ? std::string_view(*id) : std::string_view();
    line.letters = letters ? std::string_view(*letters) : std::string_view();
    WriteSite(line, source);
}

void GFFWriter::WriteSite(const SiteLine& site, const std::string& source) {
    if (!_isOpen)
        return;
    _Out() << site.sequence << "\t" << source << "\t"
           << "misc_feature\t" << site.first << "\t" << site.last << "\t" << site.score << "\t"
           << (site.reverse ? "-\t" : "+\t") << ".\t"
           << "id \"" << site.motif << "\"; "
           << "site \"" << site.letters << "\"; " << std::endl;
}

namespace {

// printf-style formatting into a string of whatever length the text needs.
template <typename... Args> std::string Format(const char* format, Args... args) {
    // The first call only measures: it returns the length without the terminator, or a negative
    // value on error, which yields an empty string. The buffer gets one extra character for the
    // terminator, trimmed afterwards: "0.75" measures 4 and needs 5.
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

} // namespace

std::string GFFWriter::MotifIdentifier(int run, int motif, const std::string& consensus) {
    return Format("box_%d_%d_%s", run, motif, consensus.c_str());
}

std::string GFFWriter::MotifComment(const std::string& id, const std::string& consensus,
                                    int sequences, int instances, double consensusScore,
                                    double informationContent, double logLikelihood) {
    // Starts with "#" because AddComment passes its text on unchecked.
    std::string line = "#id: " + id;
    line += "\tconsensus: " + consensus;
    line += "\tsequences: " + Format("%d", sequences);
    line += "\tinstances: " + Format("%d", instances);
    line += "\tcs: " + Format("%1.2f", consensusScore);
    line += "\tic: " + Format("%1.2f", informationContent);
    // Width 5 pads short values on the left, so 3.5 becomes " 3.50"; the %1.2f fields above are
    // never padded.
    line += "\tll: " + Format("%5.2f", logLikelihood);
    return line;
}

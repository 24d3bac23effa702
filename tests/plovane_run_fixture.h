#pragma once

// Small fixtures shared by the tests of the sampler run: FASTA files written on the fly,
// a hand-built background model and helpers to place sites by hand.

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BackgroundModel.h"
#include "Instance.h"
#include "InstanceMap.h"
#include "PlovaneRun.h"
#include "TestSupport.h"

namespace runfixture {

using Records = std::vector<std::pair<std::string, std::string>>; // identifier, letters

inline std::string FastaText(const Records& records) {
    std::string text;
    for (const auto& [id, letters] : records)
        text += ">" + id + "\n" + letters + "\n";
    return text;
}

// An order-0 model with the given single-nucleotide frequencies.
inline BackgroundModel Background(const std::array<double, 4>& snf) {
    std::vector<std::array<double, 4>> transitions(4, snf);
    std::vector<double> oligos(snf.begin(), snf.end());
    return BackgroundModel(0, transitions, oligos, snf);
}

inline BackgroundModel UniformBackground() {
    return Background({0.25, 0.25, 0.25, 0.25});
}

// A run over the records, with its progress lines swallowed. The FASTA file lives in dir.
inline std::unique_ptr<PlovaneRun> MakeRun(const testsupport::TempDir& dir, const Records& records,
                                           strand_modes strand) {
    const std::string path = dir.File("input.fa");
    testsupport::WriteFile(path, FastaText(records));
    testsupport::CaptureStream quiet(std::cerr);
    return std::make_unique<PlovaneRun>(path, strand);
}

// Motif length, background and background tables set, as the program does before sampling.
inline void Prepare(PlovaneRun& run, int W, const BackgroundModel& background) {
    testsupport::CaptureStream quiet(std::cerr);
    run.SetMotifLength(W);
    run.SetOneInstancePrior(0.5);
    run.SetBackgroundModel(&background);
    run.UpdateBackgroundScores();
}

inline Instance* AddSite(PlovaneRun& run, int sequence, strand_modes strand, int start, int W) {
    auto instance = std::make_unique<Instance>(&run.GetSequence(sequence), strand, start, W);
    Instance* raw = instance.get();
    run.GetInstanceMap()->AddInstance(std::move(instance));
    return raw;
}

struct Site {
    int sequence;
    strand_modes strand;
    int start;
};

inline std::vector<Site> Sites(PlovaneRun& run) {
    std::vector<Site> sites;
    const InstanceMap* map = run.GetInstanceMap();
    if (!map)
        return sites;
    for (const auto& instance : *map) {
        int index = -1;
        for (int i = 0; i < run.NumberOfSequences(); ++i)
            if (&run.GetSequence(i) == instance->ParentSequence())
                index = i;
        sites.push_back({index, instance->Strand(), instance->Start()});
    }
    return sites;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

inline std::string Repeat(const std::string& unit, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += unit;
    return text;
}

} // namespace runfixture

#pragma once

// Synthetic data sets for the benchmarks: sequences drawn from a higher-order Markov
// background chain, with sites of one motif planted in half of them, and the background
// model of that chain. Everything comes from one seeded generator, so a set is the same in
// every run and on every machine (only std::mt19937's raw output is used).

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BackgroundModel.h"
#include "SequenceObject.h"

namespace benchdata {

constexpr int kMotifWidth = 12;
constexpr int kBackgroundOrder = 2;

// A uniform double in [0, 1) from the raw 32-bit output of the engine.
inline double Uniform(std::mt19937& engine) {
    return static_cast<double>(engine()) / 4294967296.0;
}

struct DataSet {
    std::vector<std::array<double, 4>> transitions;
    std::unique_ptr<BackgroundModel> background;
    std::vector<std::string> texts;
    std::vector<std::string> ids;
    std::string consensus;

    std::vector<std::unique_ptr<SequenceObject>> Sequences() const {
        std::vector<std::unique_ptr<SequenceObject>> sequences;
        sequences.reserve(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto sequence = std::make_unique<SequenceObject>(texts[i]);
            sequence->SetID(ids[i]);
            sequences.push_back(std::move(sequence));
        }
        return sequences;
    }

    std::string Fasta() const {
        std::string fasta;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            fasta += ">" + ids[i] + "\n";
            for (std::size_t j = 0; j < texts[i].size(); j += 60)
                fasta += texts[i].substr(j, 60) + "\n";
        }
        return fasta;
    }
};

inline DataSet Generate(int count, int length, std::uint32_t seed = 3) {
    std::mt19937 engine(seed);
    DataSet set;
    const int rows = BackgroundRowCount(kBackgroundOrder);
    set.transitions.resize(rows);
    for (auto& row : set.transitions) {
        double sum = 0.0;
        for (double& cell : row)
            sum += cell = 0.1 + 0.9 * Uniform(engine);
        for (double& cell : row)
            cell /= sum;
    }
    for (int i = 0; i < kMotifWidth; ++i)
        set.consensus += "ACGT"[engine() % 4];

    set.texts.reserve(count);
    set.ids.reserve(count);
    for (int s = 0; s < count; ++s) {
        std::string text;
        text.reserve(length);
        int context = 0;
        for (int i = 0; i < length; ++i) {
            const double u = Uniform(engine);
            int code = 0;
            double running = set.transitions[context][0];
            while (code < 3 && running < u)
                running += set.transitions[context][++code];
            text += "ACGT"[code];
            context = (context * 4 + code) % rows;
        }
        // Every other sequence is turned round, so that the set, like real DNA, looks the
        // same on both strands and the model estimated below fits both.
        if (s % 2 == 1) {
            std::string reverse(text.rbegin(), text.rend());
            for (char& letter : reverse)
                letter = "TGCA"[NucleotideCode(static_cast<unsigned char>(letter))];
            text = std::move(reverse);
        }
        // One site in every other pair of sequences, each letter the consensus with
        // probability 0.85, on either strand.
        if (s % 4 < 2 && length > kMotifWidth) {
            const int start = static_cast<int>(engine() % (length - kMotifWidth));
            for (int j = 0; j < kMotifWidth; ++j)
                text[start + j] = Uniform(engine) < 0.85 ? set.consensus[j] : "ACGT"[engine() % 4];
        }
        set.texts.push_back(std::move(text));
        set.ids.push_back("seq" + std::to_string(s + 1));
    }

    // The background model estimated from the set itself, as the builder would: counts of
    // every (k+1)-mer, plus one, normalised per context.
    std::vector<std::array<double, 4>> counts(rows, std::array<double, 4>{1.0, 1.0, 1.0, 1.0});
    std::array<double, 4> letters{1.0, 1.0, 1.0, 1.0};
    for (const std::string& text : set.texts) {
        int context = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int code = NucleotideCode(static_cast<unsigned char>(text[i]));
            letters[code] += 1.0;
            if (i >= kBackgroundOrder)
                counts[context][code] += 1.0;
            context = (context * 4 + code) % rows;
        }
    }
    std::vector<std::array<double, 4>> transitions(rows);
    std::vector<double> oligos(rows, 0.0);
    double total = 0.0;
    for (int r = 0; r < rows; ++r) {
        const double sum = counts[r][0] + counts[r][1] + counts[r][2] + counts[r][3];
        for (int c = 0; c < 4; ++c)
            transitions[r][c] = counts[r][c] / sum;
        oligos[r] = sum;
        total += sum;
    }
    for (double& oligo : oligos)
        oligo /= total;
    const double letterSum = letters[0] + letters[1] + letters[2] + letters[3];
    std::array<double, 4> snf{};
    for (int c = 0; c < 4; ++c)
        snf[c] = letters[c] / letterSum;
    set.background = std::make_unique<BackgroundModel>(kBackgroundOrder, transitions, oligos, snf);
    return set;
}

} // namespace benchdata

#include "MatchedBackground.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "SplitMix64.h"

namespace {

using Interval = std::pair<long long, long long>; // start, end

// Peak windows widened by their margin, merged, per chromosome: where no control may lie.
class Exclusion {
  public:
    void Add(const std::string& chromosome, long long start, long long end) {
        _intervals[chromosome].emplace_back(start, end);
    }
    void Merge() {
        for (auto& [name, intervals] : _intervals) {
            std::sort(intervals.begin(), intervals.end());
            std::vector<Interval> merged;
            for (const Interval& interval : intervals)
                if (!merged.empty() && interval.first <= merged.back().second)
                    merged.back().second = std::max(merged.back().second, interval.second);
                else
                    merged.push_back(interval);
            intervals = std::move(merged);
        }
    }
    bool Overlaps(const std::string& chromosome, long long start, long long end) const {
        const auto found = _intervals.find(chromosome);
        if (found == _intervals.end())
            return false;
        const std::vector<Interval>& intervals = found->second;
        // The last interval starting before `end` is the only one that can reach `start`.
        auto after = std::lower_bound(intervals.begin(), intervals.end(), Interval{end, 0});
        return after != intervals.begin() && std::prev(after)->second > start;
    }

  private:
    std::unordered_map<std::string, std::vector<Interval>> _intervals;
};

// Controls taken so far, per chromosome (start to end), so that no two overlap.
class Taken {
  public:
    bool Overlaps(const std::string& chromosome, long long start, long long end) const {
        const auto found = _taken.find(chromosome);
        if (found == _taken.end())
            return false;
        auto after = found->second.lower_bound(end);
        return after != found->second.begin() && std::prev(after)->second > start;
    }
    void Take(const std::string& chromosome, long long start, long long end) {
        _taken[chromosome].emplace(start, end);
    }

  private:
    std::unordered_map<std::string, std::map<long long, long long>> _taken;
};

std::string Plural(long long count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

} // namespace

bool MatchedBackground::IsAssembledChromosome(std::string_view name) {
    std::string lowered = Lowered(name);
    if (lowered.rfind("chr", 0) == 0)
        lowered.erase(0, 3);
    // The organelle genomes: their composition and copy number are nothing like the nuclear
    // background that peaks lie in.
    for (const char* organelle :
         {"m", "mt", "mito", "mitochondrion", "pt", "chloroplast", "plastid"})
        if (lowered == organelle)
            return false;
    // Unplaced and unlocalised pieces, alternate haplotypes, patches and decoys: repeats
    // collapsed from elsewhere, or second copies of assembled sequence.
    if (lowered == "un" || lowered.rfind("un_", 0) == 0)
        return false;
    for (const char* piece : {"_random", "_alt", "_fix", "_hap", "_decoy", "ebv", "hla-"})
        if (lowered.find(piece) != std::string::npos)
            return false;
    return true;
}

int MatchedBackground::GcBin(std::string_view letters, int bins) {
    long long gc = 0;
    long long known = 0;
    for (const char letter : letters) {
        const int code = NucleotideCode(static_cast<unsigned char>(letter));
        if (code < 0)
            continue;
        ++known;
        gc += code == 1 || code == 2;
    }
    if (known == 0)
        return -1;
    // Whole-number arithmetic: a window exactly on a bin edge falls in the upper bin on
    // every machine.
    return static_cast<int>(std::min<long long>(bins - 1, gc * bins / known));
}

double MatchedBackground::UnknownShare(std::string_view letters) {
    if (letters.empty())
        return 0.0;
    long long unknown = 0;
    for (const char letter : letters)
        unknown += NucleotideCode(static_cast<unsigned char>(letter)) < 0;
    return static_cast<double>(unknown) / static_cast<double>(letters.size());
}

DrawnBackground MatchedBackground::Draw(const GenomeFasta& genome,
                                        const std::vector<GenomeWindow>& peaks,
                                        const BackgroundRequest& request) {
    DrawnBackground drawn;
    const int bins = std::max(1, request.gcBins);
    drawn.peakBins.assign(bins, 0);
    drawn.controlBins.assign(bins, 0);

    // What is wanted: per window length, controls per GC bin.
    std::map<long long, std::vector<long long>> need;
    Exclusion exclusion;
    std::string letters;
    for (const std::size_t k : genome.GenomeOrder(peaks)) {
        const GenomeWindow& peak = peaks[k];
        const long long margin = request.margin >= 0 ? request.margin : peak.Length();
        exclusion.Add(peak.chromosome, peak.start - margin, peak.end + margin);
        GenomeWindow forward = peak;
        forward.reverse = false;
        if (Status failed = genome.Letters(forward, letters)) {
            drawn.refused = failed;
            return drawn;
        }
        const int bin = GcBin(letters, bins);
        if (bin < 0)
            continue;
        ++drawn.peaksMatched;
        ++drawn.peakBins[bin];
        std::vector<long long>& wanted = need[peak.Length()];
        wanted.resize(bins, 0);
        wanted[bin] += request.perPeak;
        drawn.wanted += request.perPeak;
    }
    exclusion.Merge();

    SplitMix64 random(request.seed);
    Taken taken;
    const std::vector<Chromosome>& chromosomes = genome.Chromosomes();
    // Controls come from the assembled chromosomes, and from any other record a peak lies on
    // (a study of the mitochondrion, or of an unplaced contig, is matched where it looks);
    // from every record of a genome that names none as assembled (a draft of pieces).
    std::vector<bool> drawnFrom(chromosomes.size(), true);
    const bool anyAssembled =
        std::any_of(chromosomes.begin(), chromosomes.end(), [](const Chromosome& chromosome) {
            return IsAssembledChromosome(chromosome.name);
        });
    if (request.assembledChromosomesOnly && anyAssembled) {
        std::unordered_map<std::string, bool> holdsPeak;
        for (const GenomeWindow& peak : peaks)
            holdsPeak[peak.chromosome] = true;
        for (std::size_t k = 0; k < chromosomes.size(); ++k)
            drawnFrom[k] = IsAssembledChromosome(chromosomes[k].name) ||
                           holdsPeak.count(chromosomes[k].name) > 0;
    }
    for (auto& [length, wanted] : need) {
        // Every start a window of this length can take, over the records long enough, as one
        // line of positions; a draw picks a point on it.
        std::vector<long long> firstStart;
        std::vector<std::size_t> record;
        long long starts = 0;
        for (std::size_t k = 0; k < chromosomes.size(); ++k)
            if (drawnFrom[k] && chromosomes[k].length >= length) {
                firstStart.push_back(starts);
                record.push_back(k);
                starts += chromosomes[k].length - length + 1;
            }
        long long short_ = 0;
        for (const long long count : wanted)
            short_ += count;
        const long long wantedHere = short_;
        // Windows that fell in a bin already full, kept to fill a neighbouring bin should
        // the draws run out.
        struct Spares {
            std::vector<GenomeWindow> windows;
            Taken placed; // spares of one bin never overlap one another
        };
        std::vector<Spares> spare(bins);
        long long draws = request.drawsPerControl * wantedHere;
        // A bin the genome hardly holds would take every draw left; after this many draws in
        // a row that take nothing, the bins still short are filled from their neighbours.
        const long long stall = request.drawsPerControl * bins;
        long long fruitless = 0;
        while (short_ > 0 && starts > 0 && draws-- > 0 && fruitless++ < stall) {
            const long long point = static_cast<long long>(random.Below(starts));
            const std::size_t at = std::upper_bound(firstStart.begin(), firstStart.end(), point) -
                                   firstStart.begin() - 1;
            GenomeWindow control;
            control.chromosome = chromosomes[record[at]].name;
            control.start = point - firstStart[at];
            control.end = control.start + length;
            if (exclusion.Overlaps(control.chromosome, control.start, control.end) ||
                taken.Overlaps(control.chromosome, control.start, control.end))
                continue;
            if (Status failed = genome.Letters(control, letters)) {
                drawn.refused = failed;
                return drawn;
            }
            if (UnknownShare(letters) > request.maxUnknownShare)
                continue;
            const int bin = GcBin(letters, bins);
            if (bin < 0)
                continue;
            if (wanted[bin] == 0) {
                // No bin can ever take more spares than are still wanted.
                Spares& spares = spare[bin];
                if (static_cast<long long>(spares.windows.size()) < short_ &&
                    !spares.placed.Overlaps(control.chromosome, control.start, control.end)) {
                    spares.placed.Take(control.chromosome, control.start, control.end);
                    spares.windows.push_back(std::move(control));
                }
                continue;
            }
            fruitless = 0;
            --wanted[bin];
            --short_;
            ++drawn.controlBins[bin];
            taken.Take(control.chromosome, control.start, control.end);
            drawn.controls.push_back(std::move(control));
        }
        // Bins still short (GC extremes the genome seldom holds) take spares from the
        // nearest bins, the lower one first at equal distance.
        for (int bin = 0; bin < bins && short_ > 0; ++bin)
            for (int distance = 1; distance < bins && wanted[bin] > 0; ++distance)
                for (const int from : {bin - distance, bin + distance}) {
                    if (from < 0 || from >= bins)
                        continue;
                    std::vector<GenomeWindow>& spares = spare[from].windows;
                    while (wanted[bin] > 0 && !spares.empty()) {
                        GenomeWindow control = std::move(spares.back());
                        spares.pop_back();
                        if (taken.Overlaps(control.chromosome, control.start, control.end))
                            continue;
                        --wanted[bin];
                        --short_;
                        ++drawn.fromNeighbourBins;
                        ++drawn.controlBins[from];
                        taken.Take(control.chromosome, control.start, control.end);
                        drawn.controls.push_back(std::move(control));
                    }
                }
        drawn.missing += short_;
    }

    std::unordered_map<std::string, std::size_t> order;
    for (std::size_t k = 0; k < chromosomes.size(); ++k)
        order.emplace(chromosomes[k].name, k);
    std::sort(drawn.controls.begin(), drawn.controls.end(),
              [&](const GenomeWindow& a, const GenomeWindow& b) {
                  const std::size_t ra = order.at(a.chromosome);
                  const std::size_t rb = order.at(b.chromosome);
                  return ra != rb ? ra < rb : a.start < b.start;
              });

    if (drawn.controls.empty()) {
        drawn.refused =
            Diagnostic{Level::Error, "cannot draw a background from genome " + genome.Path(),
                       drawn.peaksMatched == 0
                           ? std::string("the peak windows hold no nucleotide letters")
                           : std::string("no window of the peaks' lengths lies away from the peaks "
                                         "without N runs")};
        return drawn;
    }
    long long shortest = drawn.controls.front().Length();
    long long longest = shortest;
    for (const GenomeWindow& control : drawn.controls) {
        shortest = std::min(shortest, control.Length());
        longest = std::max(longest, control.Length());
    }
    drawn.summary =
        "drew " +
        Plural(static_cast<long long>(drawn.controls.size()), "control window", "control windows") +
        " of " + std::to_string(shortest) +
        (shortest == longest ? "" : " to " + std::to_string(longest)) +
        " bp from the genome, matched in GC to the " + Plural(drawn.peaksMatched, "peak", "peaks") +
        " (" + std::to_string(bins) + " bins)";
    if (drawn.fromNeighbourBins > 0)
        drawn.summary +=
            "; " + std::to_string(drawn.fromNeighbourBins) + " of them from a neighbouring bin";
    if (drawn.missing > 0)
        drawn.summary += "; " + std::to_string(drawn.missing) +
                         " fewer than wanted, the genome holding too little room away from "
                         "the peaks";
    return drawn;
}

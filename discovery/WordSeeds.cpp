#include "WordSeeds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "CountTests.h"
#include "ThreadRestartRunner.h"
#include "WordPostings.h"

namespace {

constexpr double kSeedLetter = 0.7;
constexpr double kOtherLetter = 0.1;
// A word held by fewer input sequences than this (or this share of them) makes no seed,
// however few control sequences hold it: a handful of sequences separates by chance.
constexpr int kMinSequences = 3;
constexpr double kMinShareOfSequences = 0.03;

constexpr std::uint8_t kAnyLetter = 15;

// Letter masks: bit c for code c (A 0, C 1, G 2, T 3).
char LetterOf(std::uint8_t mask) {
    static constexpr char kLetters[] = "-ACMGRSVTWYHKDBN";
    return kLetters[mask & 15];
}

std::uint8_t MaskOf(char letter) {
    switch (letter) {
    case 'A':
        return 1;
    case 'C':
        return 2;
    case 'M':
        return 3;
    case 'G':
        return 4;
    case 'R':
        return 5;
    case 'S':
        return 6;
    case 'V':
        return 7;
    case 'T':
        return 8;
    case 'W':
        return 9;
    case 'Y':
        return 10;
    case 'H':
        return 11;
    case 'K':
        return 12;
    case 'D':
        return 13;
    case 'B':
        return 14;
    default:
        return kAnyLetter;
    }
}

// The complement of a mask: A <-> T, C <-> G.
std::uint8_t ComplementMask(std::uint8_t mask) {
    return static_cast<std::uint8_t>(((mask & 1) << 3) | ((mask & 2) << 1) | ((mask & 4) >> 1) |
                                     ((mask & 8) >> 3));
}

int LettersIn(std::uint8_t mask) {
    return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1);
}

// A word of one shape: a mask for each letter it fixes, and its figures.
struct Candidate {
    int shape = 0;
    std::vector<std::uint8_t> masks;
    double logPValue = 0.0;
    // ln of how many words of its form were searched (its shape, and the shapes searched
    // with it, its number of degenerate letters): ranked by ln p plus this, so that words of
    // a larger space, which reach small p-values by chance more easily, must earn their place.
    double logSearched = 0.0;
    int input = 0;
    int control = 0;
    std::string text;
};

std::string TextOf(const WordShape& shape, const std::vector<std::uint8_t>& masks) {
    std::string text;
    for (int i = 0; i < shape.left; ++i)
        text += LetterOf(masks[i]);
    text.append(static_cast<std::size_t>(shape.gap), 'N');
    for (int i = 0; i < shape.right; ++i)
        text += LetterOf(masks[shape.left + i]);
    return text;
}

std::vector<std::uint8_t> MasksOf(int word, int letters) {
    std::vector<std::uint8_t> masks(static_cast<std::size_t>(letters));
    for (int i = letters - 1; i >= 0; --i, word >>= 2)
        masks[i] = static_cast<std::uint8_t>(1 << (word & 3));
    return masks;
}

bool Better(const Candidate& a, const Candidate& b) {
    const double x = a.logPValue + a.logSearched;
    const double y = b.logPValue + b.logSearched;
    return x < y || (x == y && a.text < b.text);
}

// ln of the number of words with `degenerate` of a shape's letters degenerate (any of the
// seven codes: nearly 7/4 as many words a letter), over `shapes` shapes alike.
double LogSearched(const WordShape& shape, int degenerate, int shapes) {
    const int letters = shape.Letters();
    return 2.0 * letters * std::log(2.0) + LogChoose(letters, degenerate) +
           degenerate * std::log(7.0 / 4.0) + std::log(static_cast<double>(shapes));
}

int DegenerateLetters(const std::vector<std::uint8_t>& masks) {
    return static_cast<int>(std::count_if(masks.begin(), masks.end(),
                                          [](std::uint8_t m) { return LettersIn(m) != 1; }));
}

// The test of one word, given how many sequences of each set hold it.
class SequenceTest {
  public:
    SequenceTest(int inputSize, int controlSize)
        : _inputSize(inputSize), _controlSize(controlSize),
          _minInput(std::max(kMinSequences,
                             static_cast<int>(std::ceil(kMinShareOfSequences * inputSize)))) {}

    // Whether the word is held by enough input sequences, and by a larger share of them than
    // of the control's; only then is it tested.
    bool Eligible(int input, int control) const {
        return input >= _minInput && static_cast<long long>(input) * _controlSize >
                                         static_cast<long long>(control) * _inputSize;
    }
    double LogPValue(int input, int control) const {
        return LogFisherGreater(input, _inputSize, control, _controlSize);
    }

  private:
    int _inputSize;
    int _controlSize;
    int _minInput;
};

// One shape's postings in input and control.
struct ShapeCounts {
    WordShape shape;
    int shapesAlike; // shapes searched alike: every gap of the gapped words
    std::unique_ptr<WordPostings> input;
    std::unique_ptr<WordPostings> control;
};

// The `kept` best exact words of a shape.
std::vector<Candidate> BestExactWords(int shapeIndex, ShapeCounts& counts, const SequenceTest& test,
                                      int kept) {
    std::vector<Candidate> best;
    const int letters = counts.shape.Letters();
    for (int w = 0; w < counts.shape.Words(); ++w) {
        if (counts.input->Canonical(w) != w)
            continue; // counted with its reverse complement
        const int input = counts.input->SequencesWith(w);
        const int control = counts.control->SequencesWith(w);
        if (!test.Eligible(input, control))
            continue;
        Candidate candidate;
        candidate.shape = shapeIndex;
        candidate.masks = MasksOf(w, letters);
        candidate.logPValue = test.LogPValue(input, control);
        candidate.logSearched = LogSearched(counts.shape, 0, counts.shapesAlike);
        candidate.input = input;
        candidate.control = control;
        candidate.text = TextOf(counts.shape, candidate.masks);
        best.push_back(std::move(candidate));
    }
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(kept), best.size());
    std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(keep), best.end(),
                      Better);
    best.resize(keep);
    return best;
}

// The word with letters made degenerate one at a time, each time the change that improves
// the test most, while one does.
Candidate Degenerated(Candidate word, ShapeCounts& counts, const SequenceTest& test,
                      int mostLetters) {
    static constexpr std::uint8_t kCodes[] = {3, 5, 6, 9, 10, 12, kAnyLetter}; // M R S W Y K N
    // Any letter only inside a word without a gap: at an end it would make a shorter word,
    // and in a gapped word's half a longer gap, both tried on their own.
    const int letters = static_cast<int>(word.masks.size());
    const bool gapped = counts.shape.gap > 0;
    for (int step = 0; step < mostLetters; ++step) {
        Candidate best = word;
        for (int i = 0; i < letters; ++i) {
            if (LettersIn(word.masks[i]) != 1)
                continue; // degenerate already
            for (std::uint8_t code : kCodes) {
                if ((code & word.masks[i]) == 0)
                    continue;
                if (code == kAnyLetter && (gapped || i == 0 || i == letters - 1))
                    continue;
                Candidate trial = word;
                trial.masks[i] = code;
                trial.input = counts.input->SequencesWithAny(trial.masks);
                trial.control = counts.control->SequencesWithAny(trial.masks);
                if (!test.Eligible(trial.input, trial.control))
                    continue;
                trial.logPValue = test.LogPValue(trial.input, trial.control);
                trial.logSearched =
                    LogSearched(counts.shape, DegenerateLetters(trial.masks), counts.shapesAlike);
                trial.text = TextOf(counts.shape, trial.masks);
                if (Better(trial, best))
                    best = std::move(trial);
            }
        }
        if (best.text == word.text)
            break;
        word = std::move(best);
    }
    return word;
}

ProbabilityRows SeedMatrix(const std::string& word, int width,
                           const std::array<double, 4>& background) {
    ProbabilityRows rows(static_cast<std::size_t>(width), background);
    const int offset = (width - static_cast<int>(word.size())) / 2;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const std::uint8_t mask = MaskOf(word[i]);
        const int letters = LettersIn(mask);
        if (letters == 4)
            continue; // any letter: the background's
        // The seed weight of one letter and the rest's share of the others, split evenly
        // among the letters the code allows and the letters it does not.
        const double allowed = (kSeedLetter + (letters - 1) * kOtherLetter) / letters;
        std::array<double, 4>& row = rows[offset + static_cast<int>(i)];
        for (int c = 0; c < 4; ++c)
            row[c] = (mask & (1 << c)) ? allowed : kOtherLetter;
    }
    return rows;
}

int FixedLetters(const std::string& word) {
    return static_cast<int>(
        std::count_if(word.begin(), word.end(), [](char c) { return MaskOf(c) != kAnyLetter; }));
}

std::string ReverseComplementText(const std::string& word) {
    std::string reversed(word.rbegin(), word.rend());
    for (char& c : reversed)
        c = LetterOf(ComplementMask(MaskOf(c)));
    return reversed;
}

bool AlongAtSomeOffset(const std::string& a, const std::string& b, int needed) {
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    for (int d = -(lb - 1); d <= la - 1; ++d) {
        int facing = 0;
        bool compatible = true;
        for (int i = std::max(0, d); i < std::min(la, d + lb) && compatible; ++i) {
            const std::uint8_t x = MaskOf(a[i]);
            const std::uint8_t y = MaskOf(b[i - d]);
            if (x == kAnyLetter || y == kAnyLetter)
                continue;
            compatible = (x & y) != 0;
            ++facing;
        }
        if (compatible && facing >= needed)
            return true;
    }
    return false;
}

} // namespace

bool WordsOverlap(const std::string& a, const std::string& b) {
    const int needed = std::max(4, std::min(FixedLetters(a), FixedLetters(b)) - 2);
    return AlongAtSomeOffset(a, b, needed) ||
           AlongAtSomeOffset(a, ReverseComplementText(b), needed);
}

std::vector<WordSeed> OverRepresentedWords(const SequenceSet& set, const SequenceSet& control,
                                           const WordSeedSettings& settings, int threads) {
    const int width = set.Width();
    std::vector<WordShape> shapes;
    for (int k : settings.lengths)
        if (k >= 1 && k <= std::min(width, 12))
            shapes.push_back({k, 0, 0});
    const int half = settings.gappedHalf;
    if (half >= 1 && 2 * half <= 12)
        for (int gap = 1; gap <= settings.longestGap && 2 * half + gap <= width; ++gap)
            shapes.push_back({half, gap, half});

    const int gappedShapes = static_cast<int>(std::count_if(
        shapes.begin(), shapes.end(), [](const WordShape& shape) { return shape.gap > 0; }));
    const SequenceTest test(set.Size(), control.Size());
    // Each shape's words are counted and tested on their own, on the threads; the pool takes
    // them in shape order.
    std::vector<std::vector<Candidate>> ofShape(shapes.size());
    ThreadRestartRunner(threads).RunItems(
        static_cast<int>(shapes.size()),
        [&](int s) {
            const int alike = shapes[s].gap > 0 ? gappedShapes : 1;
            ShapeCounts counts{shapes[s], alike, std::make_unique<WordPostings>(set, shapes[s]),
                               std::make_unique<WordPostings>(control, shapes[s])};
            std::vector<Candidate> best = BestExactWords(s, counts, test, settings.keptPerShape);
            const std::size_t degenerated =
                std::min(best.size(), static_cast<std::size_t>(settings.degeneratedPerShape));
            std::vector<Candidate>& words = ofShape[static_cast<std::size_t>(s)];
            for (std::size_t k = 0; k < degenerated; ++k) {
                Candidate word = Degenerated(best[k], counts, test, settings.mostDegenerateLetters);
                if (word.text != best[k].text)
                    words.push_back(std::move(word));
            }
            words.insert(words.end(), std::make_move_iterator(best.begin()),
                         std::make_move_iterator(best.end()));
        },
        [](int) { return true; });
    std::vector<Candidate> pool;
    for (std::vector<Candidate>& words : ofShape)
        pool.insert(pool.end(), std::make_move_iterator(words.begin()),
                    std::make_move_iterator(words.end()));
    std::sort(pool.begin(), pool.end(), Better);
    std::vector<WordSeed> seeds;
    for (const Candidate& candidate : pool) {
        if (static_cast<int>(seeds.size()) >= settings.seeds)
            break;
        const bool alike = std::any_of(seeds.begin(), seeds.end(), [&](const WordSeed& seed) {
            return WordsOverlap(seed.word, candidate.text);
        });
        if (alike)
            continue;
        seeds.push_back({candidate.text, candidate.logPValue, candidate.input, candidate.control,
                         SeedMatrix(candidate.text, width, set.Frequencies())});
    }
    return seeds;
}

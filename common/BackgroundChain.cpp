/*
 * Computes word probabilities from the model's tables through the lookups of the header, and
 * searches those tables for a letter that cannot occur. Words are base-4 numbers, two bits per
 * letter.
 */
#include "BackgroundChain.h"

#include <algorithm>
#include <vector>

double BackgroundChain::ExtendedWordFrequency(int context, int letter) const {
    const double frequency = Order() == 0 ? 1.0 : ContextFrequency(context);
    return frequency * Transition(context, letter);
}

double BackgroundChain::WordProbability(int word, int k) const {
    const int order = Order();
    std::vector<int> letters(static_cast<std::size_t>(k));
    // Filled from the end, since the lowest two bits are the last letter: word 27 with k = 3 gives
    // 1, 2, 3.
    for (int i = k - 1, x = word; i >= 0; --i, x >>= 2)
        letters[i] = x & 3;
    // The general path would start from ContextFrequency(0), a table row, instead of 1.
    if (order == 0) {
        double p = 1.0;
        for (int c : letters)
            p *= Transition(0, c);
        return p;
    }
    const int head = std::min(order, k);
    int prefix = 0;
    for (int i = 0; i < head; ++i)
        prefix = prefix * 4 + letters[i];
    double p = 0.0;
    // A word shorter than the order sums a contiguous block: order 3 and k = 1 give 16 contexts,
    // from prefix * 16.
    const int extensions = 1 << (2 * (order - head));
    for (int x = 0; x < extensions; ++x)
        p += ContextFrequency(prefix * extensions + x);
    int context = prefix;
    for (int i = head; i < k; ++i) {
        p *= Transition(context, letters[i]);
        // The modulo drops the oldest letter: at order 2, context 6 followed by letter 3 gives 27
        // % 16 = 11.
        context = (context * 4 + letters[i]) % (1 << (2 * order));
    }
    return p;
}

std::optional<BackgroundChain::Impossible> BackgroundChain::FirstImpossibleLetter() const {
    for (int letter = 0; letter < 4; ++letter)
        if (LetterFrequency(letter) <= 0.0)
            return Impossible{letter, std::nullopt};
    for (int context = 0; context < Contexts(); ++context)
        for (int letter = 0; letter < 4; ++letter)
            if (!(Transition(context, letter) > 0.0)) // a transition read as NaN too
                return Impossible{letter, context};
    return std::nullopt;
}

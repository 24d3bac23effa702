#pragma once

// Exact upper-tail probabilities of the counts a test of enrichment sees, as natural
// logarithms, so that the strong enrichments of large sets (p far below the smallest double)
// keep their order and can be turned into E-values.
//
// Each tail is summed from the side where its terms fall off: past the mode of the
// distribution the terms of the upper tail shrink geometrically and a few dozen suffice;
// below it the upper tail is one less the (short) lower tail. Either way the cost does not
// grow with the size of the sets, so a threshold can be tried at every score of thousands of
// sequences.

// ln C(n, k); minus infinity when k < 0 or k > n.
double LogChoose(long long n, long long k);

// ln P(X >= hits) for X the number of hits that fall in the input when `inputHits +
// controlHits` hits are spread at random over `inputSize + controlSize` sequences
// (hypergeometric: the one-sided Fisher exact test of more input sequences with a hit than
// chance, sizes of the two sets free to differ). 0 (p = 1) when hits is at most 0; the
// counts must lie within their sets.
double LogFisherGreater(long long inputHits, long long inputSize, long long controlHits,
                        long long controlSize);

// ln P(X >= k) for X ~ Binomial(n, p): 0 for k <= 0, minus infinity for k > n or p = 0 < k.
double LogBinomialGreater(long long k, long long n, double p);

// ln(exp(a) + exp(b)) without overflow; minus infinity stays the neutral element.
double LogAdd(double a, double b);

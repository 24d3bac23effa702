#pragma once

// Scoring windows three motif columns at a time. The letters of a sequence are held as codes
// 0-4 (A, C, G, T, and 4 for any other letter), and next to them the three letters from every
// position as one number, 25 * first + 5 * second + third (0-124). A motif's column scores are
// then summed once for each of the 125 triplets of each block of three columns, so that a
// window's score is one table entry per block plus one per column after the last whole block:
// a third of the lookups and additions of a column-by-column sum.
//
// Known-motif scans and discovery's passes over every window both score this way; the scan
// sums the input and the reverse strand side by side, discovery one strand, so the score is a
// type parameter: a double, or any value type with += and a zero from value-initialisation.
// The additions are always in the same order, whatever the type: each block's entry is
// (first + second) + third, and a window adds its blocks from the first, then the remaining
// columns from left to right, starting from zero.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace triplet {

inline constexpr int kCodes = 5;      // A, C, G, T, unknown
inline constexpr int kTriplets = 125; // kCodes^3
inline constexpr std::uint8_t kUnknown = 4;

// The triplet number of three letter codes (each 0-4).
constexpr std::uint8_t Encode(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
    return static_cast<std::uint8_t>(25 * first + 5 * second + third);
}

// triplets[p] = Encode(codes[p], codes[p + 1], codes[p + 2]) for every p <= length - 3; the
// last two entries of a strand are left as they are.
inline void EncodeAll(const std::uint8_t* codes, int length, std::uint8_t* triplets) {
    for (int p = 0; p + 2 < length; ++p)
        triplets[p] = Encode(codes[p], codes[p + 1], codes[p + 2]);
}

} // namespace triplet

template <typename Score> class TripletTable {
  public:
    // What a pass over many windows needs, copied out of the table before the loop so that the
    // loop keeps it in registers whatever else it writes to memory.
    struct Kernel {
        const Score* blockSums;
        const Score* restColumns;
        int blocks;
        int rest;

        // The score of the window whose first letter's code is codes[0] and whose first
        // triplet is triplets[0]: reads codes[0..W-1] and triplets[0..3 * (W / 3) - 3].
        Score WindowSum(const std::uint8_t* codes, const std::uint8_t* triplets) const {
            Score sum{};
            for (int b = 0; b < blocks; ++b)
                sum += blockSums[triplet::kTriplets * b + triplets[3 * b]];
            const std::uint8_t* restCodes = codes + 3 * blocks;
            for (int k = 0; k < rest; ++k)
                sum += restColumns[triplet::kCodes * k + restCodes[k]];
            return sum;
        }

        // Hands sink(q, score) the score of every window q = 0..windows-1 of a strand, in
        // order: the same sums as WindowSum(codes + q, triplets + q).
        template <typename Sink>
        void ForEachWindow(const std::uint8_t* codes, const std::uint8_t* triplets, int windows,
                           Sink&& sink) const {
            if (windows <= 0)
                return;
            const Score* sums = blockSums;
            const Score* restSums = restColumns;
            const int blockCount = blocks;
            const int restCount = rest;
            const std::uint8_t* restCodes = codes + 3 * blockCount;
            for (int q = 0; q < windows; ++q) {
                Score sum{};
                for (int b = 0; b < blockCount; ++b)
                    sum += sums[triplet::kTriplets * b + triplets[q + 3 * b]];
                for (int k = 0; k < restCount; ++k)
                    sum += restSums[triplet::kCodes * k + restCodes[q + k]];
                sink(q, sum);
            }
        }
    };

    TripletTable() = default;

    // columns holds W rows of kCodes scores: column k's score of code c at kCodes * k + c.
    explicit TripletTable(const std::vector<Score>& columns)
        : _width(static_cast<int>(columns.size()) / triplet::kCodes), _blocks(_width / 3) {
        using triplet::kCodes;
        _blockSums.resize(static_cast<std::size_t>(triplet::kTriplets) * _blocks);
        for (int b = 0; b < _blocks; ++b) {
            for (int t = 0; t < triplet::kTriplets; ++t) {
                Score sum = columns[kCodes * (3 * b) + t / 25];
                sum += columns[kCodes * (3 * b + 1) + (t / 5) % 5];
                sum += columns[kCodes * (3 * b + 2) + t % 5];
                _blockSums[triplet::kTriplets * b + t] = sum;
            }
        }
        _restColumns.assign(columns.begin() + kCodes * 3 * _blocks, columns.end());
    }

    int Width() const { return _width; }

    Kernel View() const {
        return {_blockSums.data(), _restColumns.data(), _blocks, _width - 3 * _blocks};
    }

  private:
    int _width = 0;
    int _blocks = 0;
    // Block b (columns 3b to 3b+2), for each triplet.
    std::vector<Score> _blockSums;
    // The columns after the last whole block, kCodes scores each.
    std::vector<Score> _restColumns;
};

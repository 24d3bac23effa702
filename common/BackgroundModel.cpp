/*
 * Sizes the tables from the order and copies that many rows, the same count that bounds the
 * lookups.
 */
#include "BackgroundModel.h"
#include "Log.h"

#include <cmath>
#include <iostream>

int BackgroundRowCount(int order) {
    if (order < 0)
        return 0;
    // The power formula would give 1 here; order 3 gives 64.
    if (order == 0)
        return 4;
    return static_cast<int>(std::pow(4.0, order));
}

BackgroundModel::BackgroundModel(int order,
                                 const std::vector<std::array<double, 4>>& transitionMatrix,
                                 const std::vector<double>& oligoFrequency,
                                 const std::array<double, 4>& snf)
    : _order(order) {
    if (order < 0) {
        Log::Stream()
            << "--Error-- BackgroundModel::BackgroundModel -> order should be greater than 0"
            << std::endl;
        // The row count stays 0, which is how the lookups recognise the empty model.
        return;
    }
    _rowCount = BackgroundRowCount(order);
    _snf = snf;
    // Both tables must hold at least _rowCount rows; further rows are ignored.
    _oligoFrequency.assign(oligoFrequency.begin(), oligoFrequency.begin() + _rowCount);
    _transitionMatrix.assign(transitionMatrix.begin(), transitionMatrix.begin() + _rowCount);
}

#pragma once
/// Random choice and shuffling over arrays and lists, drawing from the engine's global random
/// generator. `Shuffle` is the backward Fisher-Yates walk: n elements cost exactly n - 1 draws.

#include <cstddef>
#include <utility>

#include "platform/Random.h"

namespace upshot::CollectionsExtensions {

/// Sets every element to `value`.
template <class Table, class T>
void FillWith(Table& table, const T& value) {
    for (auto& e : table) e = value;
}

/// A uniformly chosen element; `table` must not be empty.
template <class Table>
auto& RandomElement(Table& table) {
    auto it = std::begin(table);
    std::advance(it, Random::Range(0, int(std::size(table))));
    return *it;
}

/// A choice among the first `maxElement` entries (1 <= maxElement <= size is the caller's duty).
template <class Table>
auto& RandomElementLimited(Table& table, int maxElement) {
    return table[size_t(Random::Range(0, maxElement))];
}

/// An element at a position other than `excludedIndex`, which is then set to that position. A
/// one-element table returns its element and leaves `excludedIndex` alone.
template <class Table>
auto& RandomOtherElement(Table& table, int& excludedIndex) {
    const int n = int(std::size(table));
    if (n == 1) return table[0];
    int k;
    do {
        k = Random::Range(0, n);
    } while (k == excludedIndex);
    excludedIndex = k;
    return table[size_t(k)];
}

/// Shuffles in place and returns the same list.
template <class List>
List& Shuffle(List& list) {
    size_t n = std::size(list);
    while (n > 1) {
        const size_t j = size_t(Random::Range(0, int(n)));
        --n;
        using std::swap;
        swap(list[j], list[n]);
    }
    return list;
}

}  // namespace upshot::CollectionsExtensions

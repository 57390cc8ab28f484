#pragma once

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace vadev {

// A growing array in blocks of fixed size: growing never moves the values already held, so a large result
// needs no second copy of itself while it is read. Cleared blocks of plain values are kept for the next result.
template <typename T> class Blocks {
public:
    static constexpr size_t blockBits = 14;
    static constexpr size_t blockSize = size_t(1) << blockBits;

    const T &operator[](size_t i) const { return m_blocks[i >> blockBits][i & (blockSize - 1)]; }
    T &operator[](size_t i) { return m_blocks[i >> blockBits][i & (blockSize - 1)]; }
    size_t size() const { return m_size; }
    // Visits the values in order, a plain array at a time (first index, values, count): loops over the arrays
    // need no block arithmetic per value.
    template <typename Visit> void forEachSpan(Visit visit) const
    {
        for (size_t first = 0; first < m_size; first += blockSize)
            visit(first, static_cast<const T *>(m_blocks[first >> blockBits].get()),
                  std::min(blockSize, m_size - first));
    }
    void push_back(T value)
    {
        if ((m_size >> blockBits) == m_blocks.size())
            m_blocks.push_back(
                std::make_unique_for_overwrite<T[]>(blockSize)); // each value is written before it is read
        (*this)[m_size++] = std::move(value);
    }
    void clear()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            m_blocks.clear();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

} // namespace vadev

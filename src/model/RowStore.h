#pragma once

#include "model/PackedRow.h"

#include <cstddef>
#include <vector>

namespace wf {

// An indexed sequence of rows that stays cheap to insert into and remove from
// at any position, also with hundreds of thousands of rows: the rows are kept
// in chunks of bounded size, so an insertion moves at most one chunk's worth
// of rows instead of the whole tail. Access by index costs a binary search
// over the chunks.
class RowStore
{
public:
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    const PackedRow &at(int index) const;
    PackedRow &at(int index);

    void insert(int index, PackedRow row);
    void remove(int index);
    void clear();

    // All rows in order, and back again; used to re-sort the whole table.
    std::vector<PackedRow> takeAll();
    void assign(std::vector<PackedRow> rows);

private:
    struct Position
    {
        std::size_t chunk;
        int offset;
    };
    Position locate(int index) const;
    void renumberFrom(std::size_t chunk);

    static constexpr int kChunkSize = 512;

    std::vector<std::vector<PackedRow>> m_chunks;
    std::vector<int> m_starts; // index of each chunk's first row
    // The chunk found last: rows are mostly visited in order.
    mutable std::size_t m_lastChunk = 0;
    int m_size = 0;
};

} // namespace wf

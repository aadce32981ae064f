/*
 * Keeps rows in chunks of at most kChunkSize, with m_starts holding each chunk's first overall
 * index. renumberFrom() rebuilds m_starts after every change. locate() maps an index to a chunk
 * and offset, trying the chunk found last before doing a binary search. insert() splits a chunk
 * that grows past the limit, and remove() drops a chunk that becomes empty. takeAll() and assign()
 * move all rows out and back in full chunks.
 */
#include "model/RowStore.h"

#include <algorithm>
#include <iterator>

namespace wf {

RowStore::Position RowStore::locate(int index) const
{
    // The remembered chunk may no longer exist after a removal or clear, so both its number and
    // the offset are checked first.
    if (m_lastChunk < m_chunks.size()) {
        const int offset = index - m_starts[m_lastChunk];
        if (offset >= 0 && offset < static_cast<int>(m_chunks[m_lastChunk].size()))
            return {m_lastChunk, offset};
    }
    // The last chunk whose first row is at or before `index`.
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    const auto chunk = static_cast<std::size_t>(std::distance(m_starts.begin(), it) - 1);
    m_lastChunk = chunk;
    return {chunk, index - m_starts[chunk]};
}

const PackedRow &RowStore::at(int index) const
{
    const Position p = locate(index);
    return m_chunks[p.chunk][static_cast<std::size_t>(p.offset)];
}

PackedRow &RowStore::at(int index)
{
    const Position p = locate(index);
    return m_chunks[p.chunk][static_cast<std::size_t>(p.offset)];
}

void RowStore::renumberFrom(std::size_t chunk)
{
    m_starts.resize(m_chunks.size());
    // Starts before `chunk` are unchanged, so counting resumes from the previous chunk's start
    // plus its size.
    int start = chunk == 0 ? 0 : m_starts[chunk - 1] + static_cast<int>(m_chunks[chunk - 1].size());
    for (std::size_t c = chunk; c < m_chunks.size(); ++c) {
        m_starts[c] = start;
        start += static_cast<int>(m_chunks[c].size());
    }
}

void RowStore::insert(int index, PackedRow row)
{
    // The first insertion, or the first after every row was removed, needs a chunk to go into.
    if (m_chunks.empty()) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(kChunkSize);
        m_starts.push_back(0);
    }
    Position p;
    // Appending cannot use locate(), which finds only existing rows, so the row goes at the end of
    // the last chunk.
    if (index == m_size) {
        p = {m_chunks.size() - 1, static_cast<int>(m_chunks.back().size())};
    } else {
        p = locate(index);
    }
    auto &chunk = m_chunks[p.chunk];
    chunk.insert(chunk.begin() + p.offset, std::move(row));
    ++m_size;
    // A chunk of 513 rows keeps its first 256 and passes 257 to a new chunk right after it, which
    // renumberFrom() then gives its start.
    if (chunk.size() > static_cast<std::size_t>(kChunkSize)) {
        // Split the full chunk in two halves.
        std::vector<PackedRow> upper;
        upper.reserve(kChunkSize);
        const auto half = chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2);
        std::move(half, chunk.end(), std::back_inserter(upper));
        chunk.erase(half, chunk.end());
        m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(p.chunk) + 1, std::move(upper));
    }
    renumberFrom(p.chunk);
}

void RowStore::remove(int index)
{
    const Position p = locate(index);
    auto &chunk = m_chunks[p.chunk];
    chunk.erase(chunk.begin() + p.offset);
    --m_size;
    // No chunk is left empty, so locate() never lands on one.
    if (chunk.empty())
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(p.chunk));
    renumberFrom(p.chunk);
}

void RowStore::clear()
{
    m_chunks.clear();
    m_starts.clear();
    m_size = 0;
}

std::vector<PackedRow> RowStore::takeAll()
{
    std::vector<PackedRow> rows;
    rows.reserve(static_cast<std::size_t>(m_size));
    for (auto &chunk : m_chunks)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(rows));
    clear();
    return rows;
}

void RowStore::assign(std::vector<PackedRow> rows)
{
    clear();
    // Example: 1200 rows become chunks of 512, 512 and 176.
    for (std::size_t first = 0; first < rows.size(); first += kChunkSize) {
        const std::size_t last = std::min(rows.size(), first + kChunkSize);
        std::vector<PackedRow> chunk;
        chunk.reserve(kChunkSize);
        std::move(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last),
                  std::back_inserter(chunk));
        m_chunks.push_back(std::move(chunk));
    }
    // `rows` keeps its length after its elements are moved out, so it still gives the count.
    m_size = static_cast<int>(rows.size());
    renumberFrom(0);
}

} // namespace wf

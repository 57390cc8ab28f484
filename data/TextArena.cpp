/*
 * Keeps texts back to back in large chunks and finds repeats through an open-addressed table of
 * their ids. TextArena::add copies the bytes into the last chunk, or into a new chunk when they do
 * not fit. It then records the chunk and offset, and the length, under the next id.
 * TextIndex::intern probes its slots by hash and calls add only when no equal text is there. After
 * either clear, ids handed out before name nothing in that object.
 */
#include "data/TextArena.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace vadev {

namespace {
quint32 hashOf(std::string_view utf8)
{
    // A slot keeps 32 bits of hash, so the high half of qHashBits' result is folded into the low
    // half.
    const size_t h = qHashBits(utf8.data(), utf8.size(), 0);
    return static_cast<quint32>(h ^ (h >> 32));
}
} // namespace

quint32 TextArena::add(std::string_view utf8)
{
    // With a chunk of 262144 bytes, 262000 of them used, and a 200-byte text, only 144 bytes are
    // free, so a fresh chunk begins. A 300000-byte text gets a chunk of exactly its size.
    if (m_chunks.empty() || utf8.size() > m_capacity - m_used) {
        // A text longer than a chunk gets one of its own; the rest of the last chunk is left unused.
        m_capacity = std::max(chunkSize, utf8.size());
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(m_capacity));
        m_used = 0;
    }
    const size_t chunk = m_chunks.size() - 1;
    const size_t offset = m_used;
    // An empty view may carry a null pointer, which memcpy must not be handed.
    if (!utf8.empty())
        std::memcpy(m_chunks[chunk].get() + offset, utf8.data(), utf8.size());
    m_used += utf8.size();
    // Packed the way at() unpacks it: the chunk index in the high 32 bits, the offset in the low.
    m_places.push_back(static_cast<quint64>(chunk) << 32 | offset);
    m_lengths.push_back(static_cast<quint32>(utf8.size()));
    // Places and lengths each grow by one per add, so the new text's id is its position: the last
    // index.
    return size() - 1;
}

void TextArena::clear()
{
    m_chunks.clear();
    m_capacity = 0;
    m_used = 0;
    m_places.clear();
    m_lengths.clear();
}

quint32 TextIndex::intern(TextArena &arena, std::string_view utf8)
{
    // Keeps the table at most half full, so the probe below always meets an empty slot. With 32
    // texts in 64 slots, the 33rd gives 66 > 64 and the table grows to 128. The first call on an
    // empty table grows it to 64.
    if (2 * (m_count + 1) > m_slots.size())
        grow();
    const quint32 hash = hashOf(utf8);
    // The slot count starts at 64 and only doubles, so it is a power of two and the mask replaces
    // a modulo.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.id == TextArena::none) {
            slot = {arena.add(utf8), hash};
            ++m_count;
            return slot.id;
        }
        // The stored hash is compared first, so the arena's bytes are read only on a likely match.
        if (slot.hash == hash && arena.at(slot.id) == utf8)
            return slot.id;
    }
}

void TextIndex::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.id == TextArena::none)
            continue;
        // Rehashed from the kept hash, without reading any text again.
        size_t i = slot.hash & mask;
        while (m_slots[i].id != TextArena::none)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void TextIndex::clear()
{
    // The slots' memory is released; the next intern grows the table back to 64 slots.
    m_slots = {};
    m_count = 0;
}

} // namespace vadev

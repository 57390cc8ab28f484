#pragma once

#include "data/Blocks.h"

#include <QString>
#include <QtGlobal>

#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace vadev {

// Texts as UTF-8, one after another in chunks of memory that never move, each named by the order it was added
// in. A million short texts cost their bytes and twelve more each, where a string object apiece would cost a
// header and an allocation each and twice the bytes for most Chinese text.
class TextArena {
public:
    static constexpr quint32 none = std::numeric_limits<quint32>::max();

    quint32 add(std::string_view utf8);
    std::string_view at(quint32 id) const
    {
        const quint64 place = m_places[id];
        return {m_chunks[place >> 32].get() + (place & 0xffffffffu), m_lengths[id]};
    }
    QString text(quint32 id) const
    {
        const std::string_view utf8 = at(id);
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    quint32 size() const { return static_cast<quint32>(m_lengths.size()); }
    void clear();

private:
    static constexpr size_t chunkSize = size_t(1) << 18;

    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_capacity = 0;    // of the last chunk
    size_t m_used = 0;        // bytes of the last chunk taken
    Blocks<quint64> m_places; // chunk << 32 | offset in it
    Blocks<quint32> m_lengths;
};

// Finds a text already in an arena, for columns that repeat a few texts (categories, units, the flag): each
// distinct text is kept once. Open addressing over the texts' ids, with a part of each hash beside the id so that
// most probes never read the text.
class TextIndex {
public:
    // The id of a text equal to utf8 in the arena, after adding it there when there is none.
    quint32 intern(TextArena &arena, std::string_view utf8);
    size_t size() const { return m_count; }
    void clear();

private:
    struct Slot {
        quint32 id = TextArena::none;
        quint32 hash = 0;
    };
    void grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace vadev

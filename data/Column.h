#pragma once

#include <QString>
#include <QVariant>

#include "data/Blocks.h"
#include "data/FloatValues.h"
#include "data/TextArena.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vadev {

// One field of a result: its values typed as they came from the engine. Numbers are plain numbers,
// dates written yyyy-mm-dd are day numbers, and texts are kept as UTF-8 and named by an id. A column that repeats
// its texts holds each distinct one once; one whose texts are nearly all different keeps each as it comes, equal
// ones under several ids. A column whose values do not share one kind holds them as variants.
class Column {
public:
    enum class Kind { Empty, Integer, Float, Date, Text, Variant }; // Empty: nothing but missing values so far
    static constexpr quint32 nullText = std::numeric_limits<quint32>::max();
    static constexpr qint32 nullDate = std::numeric_limits<qint32>::min();
    static constexpr qint64 nullInteger = std::numeric_limits<qint64>::min();

    Kind kind() const { return m_kind; }
    size_t size() const { return m_size; }
    void clear();

    // Appending, during a fetch (the texts are told in UTF-8) and afterwards.
    void appendNull();
    void appendInteger(qint64 value);
    void appendFloat(double value);
    void appendText(std::string_view utf8);
    void appendBlob(const QByteArray &bytes);
    void append(const QVariant &value);
    void set(size_t row, const QVariant &value);
    // The fetch is over: the index of texts read is given up, the texts stay.
    void endFetch();

    QVariant value(size_t row) const;
    bool isNull(size_t row) const;
    // The value as a number: NaN when it is missing; texts and others as QVariant converts them.
    double number(size_t row) const;

    // Typed access for the kinds above (callers check kind() first).
    qint64 integerAt(size_t row) const { return m_integers[row]; }
    double floatAt(size_t row) const { return m_floats[row]; }
    const FloatValues &floats() const { return m_floats; }
    qint32 dayAt(size_t row) const { return m_days[row]; }
    quint32 textIdAt(size_t row) const { return m_textIds[row]; }
    // The texts the ids name (see above: equal texts may have more than one id).
    const TextArena &texts() const { return m_texts; }
    const QVariant &variantAt(size_t row) const { return m_variants[row]; }

    static QString dayText(qint32 day);
    // The day of a text written exactly yyyy-mm-dd (years 1000 to 9999), else nullDate.
    static qint32 dayOf(std::string_view text);

private:
    // The first value that is not missing decides the kind; the missing values before it are written now.
    template <typename Store, typename T> void takeKind(Kind kind, Store &store, T missing)
    {
        m_kind = kind;
        for (; m_leadingNulls > 0; --m_leadingNulls)
            store.push_back(missing);
    }
    void becomeVariant();
    void dropTypedValues();
    void becomeText();
    quint32 intern(std::string_view utf8);
    quint32 internQString(const QString &text);

    Kind m_kind = Kind::Empty;
    size_t m_size = 0;
    size_t m_leadingNulls = 0; // missing values read while the kind was still open
    Blocks<qint64> m_integers;
    FloatValues m_floats; // NaN is missing: the engine stores no NaN
    Blocks<qint32> m_days;
    Blocks<quint32> m_textIds;
    TextArena m_texts;
    Blocks<QVariant> m_variants;

    TextIndex m_index;     // during a fetch, while the texts repeat enough to be worth finding again
    bool m_hashing = true; // whether new texts are looked up in m_index
    size_t m_interned = 0; // texts looked up in m_index during this fetch
    quint32 m_lastId = nullText;
};

} // namespace vadev

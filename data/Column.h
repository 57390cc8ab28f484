#pragma once

#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
    void push_back(T value)
    {
        if ((m_size >> blockBits) == m_blocks.size())
            m_blocks.push_back(std::make_unique<T[]>(blockSize));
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

// One field of a result: its values typed as they came from the engine. Numbers are plain numbers,
// dates written yyyy-mm-dd are day numbers, and each distinct text is held once and named by its index.
// A column whose values do not share one kind holds them as variants.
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
    qint32 dayAt(size_t row) const { return m_days[row]; }
    quint32 textIdAt(size_t row) const { return m_textIds[row]; }
    const std::vector<QString> &texts() const { return m_texts; }
    const QVariant &variantAt(size_t row) const { return m_variants[row]; }

    static QString dayText(qint32 day);
    // The day of a text written exactly yyyy-mm-dd (years 1000 to 9999), else nullDate.
    static qint32 dayOf(std::string_view text);

private:
    // The first value that is not missing decides the kind; the missing values before it are written now.
    template <typename T> void takeKind(Kind kind, Blocks<T> &store, T missing)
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
    Blocks<double> m_floats; // NaN is missing: the engine stores no NaN
    Blocks<qint32> m_days;
    Blocks<quint32> m_textIds;
    std::vector<QString> m_texts;
    Blocks<QVariant> m_variants;

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const
        {
            size_t h = 14695981039346656037ull; // FNV-1a: short texts, no call
            for (const char c : s)
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            return h;
        }
    };
    std::unordered_map<std::string, quint32, Hash, std::equal_to<>> m_index;
    std::string m_lastText;
    quint32 m_lastId = nullText;
};

} // namespace vadev

/*
 * Keeps one result field in the store that suits its values. While rows are fetched, the first
 * value that is not missing picks the kind, and the missing values counted before it are then
 * written in. A value that does not fit moves the column on: dates become texts (each day written
 * back as its text), and any other mismatch makes every earlier value a variant. Texts are kept
 * once each in a TextArena, found again through a TextIndex while they repeat enough. endFetch
 * drops that index. Every reader switches on the kind, and each kind marks a missing value with
 * its own sentinel.
 */
#include "data/Column.h"

#include <QDate>

namespace vadev {

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Reads count decimal digits starting at from; the caller has already checked that they are
// digits. For example "0042" read from 0 with count 4 gives 42.
int digits(std::string_view text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}
} // namespace

qint32 Column::dayOf(std::string_view text)
{
    // Only the exact shape of ten characters with dashes at positions 4 and 7 gets past this
    // point; the remaining eight positions must all be digits.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return nullDate;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(text[i]))
            return nullDate;
    const int year = digits(text, 0, 4);
    const QDate date(year, digits(text, 5, 2), digits(text, 8, 2));
    // QDate rejects a month or day that does not exist. Years 0000 to 0999 pass the digit check
    // but are refused here, which keeps dates to the years 1000 to 9999.
    if (year < 1000 || !date.isValid())
        return nullDate;
    return static_cast<qint32>(date.toJulianDay());
}

// Inverse of dayOf: each part is written zero-padded straight into ten UTF-16 units, so month 3
// becomes '0','3'. It assumes a four-digit year, which dayOf guarantees.
QString Column::dayText(qint32 day)
{
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    QDate::fromJulianDay(day).getDate(&year, &month, &dayOfMonth);
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'-',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'-',
                               char16_t(u'0' + dayOfMonth / 10),
                               char16_t(u'0' + dayOfMonth % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// Back to Empty with no rows. endFetch also turns text lookups back on for the next fetch.
void Column::clear()
{
    m_kind = Kind::Empty;
    m_size = 0;
    dropTypedValues();
    m_variants.clear();
    endFetch();
}

// Drops every typed store and the texts, but not the variants: becomeVariant calls this only after
// copying the values out.
void Column::dropTypedValues()
{
    m_leadingNulls = 0;
    m_integers.clear();
    m_floats.clear();
    m_days.clear();
    m_textIds.clear();
    m_texts.clear();
}

// Turns lookups back on and forgets the last id, so the next fetch starts its own repeat check.
void Column::endFetch()
{
    m_index.clear();
    m_hashing = true;
    m_interned = 0;
    m_lastId = nullText;
}

void Column::appendNull()
{
    switch (m_kind) {
    case Kind::Empty:
        // While the kind is still open a missing value is only counted; takeKind writes it once
        // the kind is known.
        ++m_leadingNulls;
        break;
    case Kind::Integer:
        m_integers.push_back(nullInteger);
        break;
    case Kind::Float:
        m_floats.push_back(std::numeric_limits<double>::quiet_NaN());
        break;
    case Kind::Date:
        m_days.push_back(nullDate);
        break;
    case Kind::Text:
        m_textIds.push_back(nullText);
        break;
    case Kind::Variant:
        m_variants.push_back(QVariant());
        break;
    }
    ++m_size;
}

void Column::appendInteger(qint64 value)
{
    if (m_kind == Kind::Empty)
        takeKind(Kind::Integer, m_integers, nullInteger);
    // nullInteger cannot be stored as a real value, because it marks a missing one. Such a value,
    // or any integer reaching a column of another kind, moves the column to variants.
    if (m_kind == Kind::Integer && value != nullInteger) {
        m_integers.push_back(value);
        ++m_size;
        return;
    }
    becomeVariant();
    m_variants.push_back(QVariant(static_cast<qlonglong>(value)));
    ++m_size;
}

void Column::appendFloat(double value)
{
    if (m_kind == Kind::Empty)
        takeKind(Kind::Float, m_floats, std::numeric_limits<double>::quiet_NaN());
    // NaN marks a missing float, so a real NaN value also goes to variants.
    if (m_kind == Kind::Float && !std::isnan(value)) {
        m_floats.push_back(value);
        ++m_size;
        return;
    }
    becomeVariant();
    m_variants.push_back(QVariant(value));
    ++m_size;
}

void Column::appendText(std::string_view utf8)
{
    // The first text picks Date if it reads as yyyy-mm-dd, and Text otherwise.
    if (m_kind == Kind::Empty) {
        if (dayOf(utf8) != nullDate)
            takeKind(Kind::Date, m_days, nullDate);
        else
            takeKind(Kind::Text, m_textIds, nullText);
    }
    if (m_kind == Kind::Date) {
        if (const qint32 day = dayOf(utf8); day != nullDate) {
            m_days.push_back(day);
            ++m_size;
            return;
        }
        // A later text that is not a date turns the dates already held into texts; this value then
        // falls into the Text branch below.
        becomeText();
    }
    if (m_kind == Kind::Text) {
        m_textIds.push_back(intern(utf8));
        ++m_size;
        return;
    }
    // Reached when an Integer, Float or Variant column receives a text.
    becomeVariant();
    m_variants.push_back(QVariant(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))));
    ++m_size;
}

void Column::appendBlob(const QByteArray &bytes)
{
    becomeVariant();
    m_variants.push_back(QVariant(bytes));
    ++m_size;
}

// Only LongLong, Double and QString take the typed paths. Any other type, such as Int or Bool,
// makes the column variant.
void Column::append(const QVariant &value)
{
    if (value.isNull()) {
        appendNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        appendInteger(value.toLongLong());
        return;
    case QMetaType::Double:
        appendFloat(value.toDouble());
        return;
    case QMetaType::QString:
        appendText(value.toString().toStdString());
        return;
    default:
        becomeVariant();
        m_variants.push_back(value);
        ++m_size;
        return;
    }
}

// Overwrites one row in place, keeping the kind when the value fits it and converting the column
// otherwise. On an Empty column a null value changes nothing, since every row there is already
// missing; a non-null value falls through to variants.
void Column::set(size_t row, const QVariant &value)
{
    const bool null = value.isNull();
    const int type = value.typeId();
    if (m_kind == Kind::Empty && null)
        return;
    if (m_kind == Kind::Integer && (null || (type == QMetaType::LongLong && value.toLongLong() != nullInteger))) {
        m_integers[row] = null ? nullInteger : value.toLongLong();
        return;
    }
    if (m_kind == Kind::Float && (null || type == QMetaType::Double)) {
        m_floats.set(row, null ? std::numeric_limits<double>::quiet_NaN() : value.toDouble());
        return;
    }
    if (m_kind == Kind::Date && (null || type == QMetaType::QString)) {
        const qint32 day = null ? nullDate : dayOf(value.toString().toStdString());
        if (null || day != nullDate) {
            m_days[row] = day;
            return;
        }
        // An invalid date text turns the column into texts, and the Text branch below then stores
        // it.
        becomeText();
    }
    if (m_kind == Kind::Text && (null || type == QMetaType::QString)) {
        m_textIds[row] = null ? nullText : internQString(value.toString());
        return;
    }
    becomeVariant();
    m_variants[row] = value;
}

// Returns an id into m_texts. A text equal to the last one returns the same id without any lookup.
quint32 Column::intern(std::string_view utf8)
{
    // Neighbouring rows often repeat a text (the same category, the flag): try the last one first.
    if (m_lastId != nullText && utf8 == m_texts.at(m_lastId))
        return m_lastId;
    // With lookups off, each new text gets a fresh id even when an equal text exists under another
    // id.
    if (!m_hashing)
        return m_lastId = m_texts.add(utf8);
    m_lastId = m_index.intern(m_texts, utf8);
    // Looked at as the column grows: when three texts in four are new (free texts such as summaries), finding
    // each again costs more than keeping the few repeats twice.
    // The first look comes late enough that a shop's repeated summaries (thousands of distinct ones over a
    // million lines) have shown that they repeat: each kept once saves far more than the hashing costs.
    constexpr size_t firstLook = 65536;
    // The check runs only at powers of two from 65536 on: 65536, 131072 and so on, counting only
    // the lookups that reached the index. At 65536 lookups, an index holding 50000 texts (more
    // than 49152) turns lookups off for the rest of the fetch, while 40000 keeps them on.
    if (++m_interned >= firstLook && (m_interned & (m_interned - 1)) == 0 && m_index.size() * 4 > m_interned * 3) {
        m_hashing = false;
        m_index.clear();
    }
    return m_lastId;
}

// Never looks up an existing text, so each change adds a new id.
quint32 Column::internQString(const QString &text)
{
    // After the fetch a changed row brings its own text; an equal one elsewhere does no harm.
    return m_texts.add(text.toStdString());
}

// Reached only from a Date column. Each day is turned back into its text and interned; missing
// days stay missing.
void Column::becomeText()
{
    if (m_kind == Kind::Text)
        return;
    // Only a column of dates turns into texts: its days are written back as the texts they were.
    for (size_t row = 0; row < m_size; ++row) {
        const qint32 day = m_days[row];
        m_textIds.push_back(day == nullDate ? nullText : intern(dayText(day).toStdString()));
    }
    m_days.clear();
    m_kind = Kind::Text;
}

// Copies every row through value() before the typed stores are dropped, so dates reappear as their
// texts and Empty rows as null variants. The text index is no longer needed, so the fetch state
// ends too.
void Column::becomeVariant()
{
    if (m_kind == Kind::Variant)
        return;
    for (size_t row = 0; row < m_size; ++row)
        m_variants.push_back(m_kind == Kind::Empty ? QVariant() : value(row));
    dropTypedValues();
    m_kind = Kind::Variant;
    endFetch();
}

QVariant Column::value(size_t row) const
{
    switch (m_kind) {
    case Kind::Empty:
        return {};
    case Kind::Integer:
        return m_integers[row] == nullInteger ? QVariant() : QVariant(static_cast<qlonglong>(m_integers[row]));
    case Kind::Float:
        return std::isnan(m_floats[row]) ? QVariant() : QVariant(m_floats[row]);
    case Kind::Date:
        return m_days[row] == nullDate ? QVariant() : QVariant(dayText(m_days[row]));
    case Kind::Text:
        return m_textIds[row] == nullText ? QVariant() : QVariant(m_texts.text(m_textIds[row]));
    case Kind::Variant:
        return m_variants[row];
    }
    return {};
}

bool Column::isNull(size_t row) const
{
    switch (m_kind) {
    case Kind::Empty:
        return true;
    case Kind::Integer:
        return m_integers[row] == nullInteger;
    case Kind::Float:
        return std::isnan(m_floats[row]);
    case Kind::Date:
        return m_days[row] == nullDate;
    case Kind::Text:
        return m_textIds[row] == nullText;
    case Kind::Variant:
        return m_variants[row].isNull();
    }
    return true;
}

// Float values are returned as stored, NaN included. Integer sentinels become NaN. Every other
// kind goes through value() and QVariant's conversion.
double Column::number(size_t row) const
{
    switch (m_kind) {
    case Kind::Float:
        return m_floats[row];
    case Kind::Integer:
        return m_integers[row] == nullInteger ? std::numeric_limits<double>::quiet_NaN()
                                              : static_cast<double>(m_integers[row]);
    default: {
        const QVariant v = value(row);
        return v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble();
    }
    }
}

} // namespace vadev

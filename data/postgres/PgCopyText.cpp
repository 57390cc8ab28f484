/*
 * Writes and reads single fields of the COPY text stream. appendCopyField escapes only backslash,
 * tab, newline and carriage return. CopyTextRow::split cuts a row at tabs and sends each field one
 * of three ways: an exact \N becomes null, a field without a backslash stays a view into the row,
 * and any other field is unescaped by unescaped into m_buffer.
 */
#include "data/postgres/PgCopyText.h"

namespace vadev {

void appendCopyField(std::string &out, std::string_view value)
{
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

void CopyTextRow::split(std::string_view row)
{
    if (!row.empty() && row.back() == '\n')
        row.remove_suffix(1);
    m_fields.clear();
    m_buffer.clear();
    // Unescaping never lengthens a field: the buffer never moves while the fields of this row point into it.
    m_buffer.reserve(row.size());
    size_t start = 0;
    while (true) {
        const size_t end = row.find('\t', start);
        // For the last field end is npos, so it takes the rest of the row. A row with a trailing
        // tab ends in an empty field, and an empty row yields one empty, non-null field.
        const std::string_view field = row.substr(start, end == std::string_view::npos ? row.npos : end - start);
        if (field == "\\N")
            m_fields.emplace_back(std::nullopt);
        else if (field.find('\\') == std::string_view::npos)
            m_fields.emplace_back(field);
        else
            m_fields.emplace_back(unescaped(field));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

std::string_view CopyTextRow::unescaped(std::string_view field)
{
    const size_t begin = m_buffer.size();
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        // A lone backslash at the field's end fails this test and is kept as itself.
        if (c == '\\' && i + 1 < field.size()) {
            switch (field[++i]) {
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'v':
                c = '\v';
                break;
            default:
                c = field[i]; // the backslash itself, or any character it escapes needlessly
            }
        }
        m_buffer.push_back(c);
    }
    // The view is taken after every push_back for this field. The reserve in split keeps earlier
    // fields' views valid.
    return std::string_view(m_buffer).substr(begin);
}

} // namespace vadev

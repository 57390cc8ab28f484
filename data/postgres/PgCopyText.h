#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vadev {

// A value as a field of a COPY … FROM STDIN stream in text format, appended to out: the characters that end a
// field or a row, and the backslash itself, escaped. A missing value is appendCopyNull's \N.
void appendCopyField(std::string &out, std::string_view value);
inline void appendCopyNull(std::string &out)
{
    out += "\\N";
}

// One row of a COPY … TO STDOUT stream in text format split into its fields: tab-separated, \N for a missing
// value, a backslash escaping the control characters and itself. A field without a backslash is a view into the
// row as it arrived; one with is unescaped into the splitter's own buffer, kept until the next row.
class CopyTextRow {
public:
    // Splits row (its newline at the end, if any, is dropped); the fields are valid until the next call.
    void split(std::string_view row);
    const std::vector<std::optional<std::string_view>> &fields() const { return m_fields; }

private:
    std::string_view unescaped(std::string_view field);

    std::vector<std::optional<std::string_view>> m_fields;
    std::string m_buffer;
};

} // namespace vadev

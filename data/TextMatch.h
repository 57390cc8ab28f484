#pragma once

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <string_view>

namespace vadev {

// How the ledger's filters match text, in memory and in every engine alike: the wanted text anywhere in the
// line's text, every character taken literally, with the ASCII letters A-Z and a-z alike and every other
// letter only itself. Folding only ASCII means UTF-8 bytes and UTF-16 units give the same answer: no byte of a
// multi-byte UTF-8 character lies in the ASCII range.
inline char16_t foldAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

inline char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

template <typename Text> bool containsFoldingAscii(Text text, Text wanted)
{
    return std::search(text.begin(), text.end(), wanted.begin(), wanted.end(),
                       [](auto x, auto y) { return foldAscii(x) == foldAscii(y); }) != text.end();
}

inline bool containsFoldingAscii(QStringView text, QStringView wanted)
{
    return containsFoldingAscii<QStringView>(text, wanted);
}

// For an engine that hands over UTF-8.
inline bool containsFoldingAscii(std::string_view text, std::string_view wanted)
{
    return containsFoldingAscii<std::string_view>(text, wanted);
}

// One wanted text matched against many: without an ASCII letter in it, folding changes nothing and the plain
// byte search (far quicker) gives the same answer.
class FoldingAsciiSearch {
public:
    explicit FoldingAsciiSearch(std::string_view wanted)
        : m_wanted(wanted), m_folds(std::any_of(wanted.begin(), wanted.end(), [](char c) {
              return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
          }))
    {
    }
    bool foundIn(std::string_view text) const
    {
        return m_folds ? containsFoldingAscii(text, m_wanted) : text.find(m_wanted) != std::string_view::npos;
    }

private:
    std::string_view m_wanted;
    bool m_folds;
};

} // namespace vadev

/*
 * Limits an application style sheet to widgets that carry the dynamic property skinned=true. An
 * event filter, installed once on the application, sets that property on each widget as it is
 * polished. When a widget's tag property changes, the filter sets the property again and
 * re-polishes the widget so the style sees the new value. scopeSkinSheet strips comments, then
 * inserts the attribute selector into the subject of every selector of every rule and leaves the
 * declarations untouched.
 */
#include "app/SkinScope.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace vadev {

namespace {
const char *const markName = "skinned";
const QString markSelector = QStringLiteral("[skinned=\"true\"]");

void mark(QWidget *widget)
{
    // A widget without a tag reads as 0 and is therefore marked; only a tag of exactly plainTag
    // leaves it unmarked.
    widget->setProperty(markName, widget->property("tag").toInt() != plainTag);
}

// Marks widgets just before the style polishes them, and again when their tag changes.
class Marker final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Polish) {
            mark(widget);
        } else if (event->type() == QEvent::DynamicPropertyChange &&
                   static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "tag") {
            mark(widget);
            // Unpolish then polish makes the style read the changed property again; without them
            // the widget would keep its old look.
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        // The filter never consumes the event, so widgets still receive their Polish and property
        // changes.
        return false;
    }
};

// Where the subject (the last compound selector) of one selector ends its type, id and attributes.
qsizetype subjectInsertPoint(const QString &selector)
{
    // First pass: the subject starts after the last space or '>' outside brackets. For example,
    // "QFrame > QLabel#a:hover" gives the start of "QLabel#a:hover".
    int depth = 0;
    qsizetype subjectStart = 0;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        else if (depth == 0 && (c.isSpace() || c == QLatin1Char('>')))
            subjectStart = i + 1;
    }
    depth = 0;
    // Second pass: the first ':' outside brackets begins the subject's pseudo-states or
    // sub-controls, and the mark goes in front of it. "QLabel#a:hover" becomes
    // "QLabel#a[skinned="true"]:hover".
    for (qsizetype i = subjectStart; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        else if (depth == 0 && c == QLatin1Char(':'))
            return i;
    }
    // With no ':' in the subject, the mark is appended at the end.
    return selector.size();
}

QString withoutComments(const QString &sheet)
{
    QString result;
    result.reserve(sheet.size());
    qsizetype i = 0;
    while (i < sheet.size()) {
        const qsizetype open = sheet.indexOf(QLatin1String("/*"), i);
        if (open < 0) {
            result += QStringView(sheet).mid(i);
            break;
        }
        result += QStringView(sheet).mid(i, open - i);
        const qsizetype close = sheet.indexOf(QLatin1String("*/"), open + 2);
        // A comment that is never closed drops the rest of the sheet.
        if (close < 0)
            break;
        i = close + 2;
    }
    return result;
}
} // namespace

void markSkinnedWidgets()
{
    static Marker *marker = nullptr;
    if (!marker) {
        marker = new Marker(qApp);
        qApp->installEventFilter(marker);
    }
    for (QWidget *widget : QApplication::allWidgets())
        mark(widget);
}

QString scopeSkinSheet(const QString &sheet)
{
    const QString text = withoutComments(sheet);
    QString result;
    result.reserve(text.size() + text.size() / 2);
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), position);
        // Text after the last rule that has no '{' is dropped.
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            break;
        QStringList selectors;
        // Each comma-separated selector is scoped on its own, so "QLabel, QFrame" becomes two
        // marked selectors.
        for (QString selector : text.mid(position, open - position).split(QLatin1Char(','))) {
            selector = selector.trimmed();
            if (selector.isEmpty())
                continue;
            selector.insert(subjectInsertPoint(selector), markSelector);
            selectors << selector;
        }
        result += selectors.join(QStringLiteral(", "));
        result += QLatin1Char(' ');
        // The declaration block is copied unchanged, from its '{' through its '}'.
        result += QStringView(text).mid(open, close - open + 1);
        result += QLatin1Char('\n');
        position = close + 1;
    }
    return result;
}

} // namespace vadev

/*
 * Makes a QLabel read by screen readers as a fixed name with a changing value. markAsValueLabel
 * tags the label with a property that a once-installed accessibility factory looks for.
 * setValueLabelText changes the text and announces the change.
 */
#include "platform/ValueLabel.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace vadev {

namespace {
const char *const valueLabelMark = "accessibleValueLabel";

// A label read as a named value.
class ValueLabelAccessible final : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
        case QAccessible::Description:
            // Both the value and the description are the label's current text; other roles, the
            // name among them, come from the widget as usual.
            return static_cast<QLabel *>(widget())->text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface *valueLabelInterface(const QString &, QObject *object)
{
    if (auto *label = qobject_cast<QLabel *>(object); label && label->property(valueLabelMark).toBool())
        return new ValueLabelAccessible(label);
    return nullptr;
}
} // namespace

void markAsValueLabel(QLabel &label, const QString &name)
{
    // The factory is installed once per process, when the first label is marked.
    static const bool installed = [] {
        QAccessible::installFactory(valueLabelInterface);
        return true;
    }();
    Q_UNUSED(installed);
    label.setProperty(valueLabelMark, true);
    // An interface made before the mark (a change event asks for one) is dropped, so the next one is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&label);
        made && !dynamic_cast<ValueLabelAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    label.setAccessibleName(name);
}

void setValueLabelText(QLabel &label, const QString &text)
{
    // An unchanged text sends no event, so a screen reader does not announce it again.
    if (label.text() == text)
        return;
    label.setText(text);
    QAccessibleEvent changed(&label, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace vadev

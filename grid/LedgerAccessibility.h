#pragma once

class QLabel;
class QString;

namespace vadev {

// What a screen reader cannot learn from a plain widget: the footer row under the grid is read as a
// footer whose cells carry their column's title as name and the sum (or the balance line) as value,
// and a label marked as a value (the preview's page counter) keeps a fixed name and gives its text as
// the value. Installed once; later calls do nothing.
void installLedgerAccessibility();

// A label whose accessible name stays `name` while its text, the value, changes.
void markAsValueLabel(QLabel &label, const QString &name);
// Sets such a label's text and tells a screen reader that its value changed.
void setValueLabelText(QLabel &label, const QString &text);

} // namespace vadev

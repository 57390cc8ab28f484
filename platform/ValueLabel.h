#pragma once

class QLabel;
class QString;

namespace vadev {

// A label whose accessible name stays `name` while its text, the value, changes (a page counter): a screen
// reader reads the text as the value.
void markAsValueLabel(QLabel &label, const QString &name);
// Sets such a label's text and tells a screen reader that its value changed.
void setValueLabelText(QLabel &label, const QString &text);

} // namespace vadev

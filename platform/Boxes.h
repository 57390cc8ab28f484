#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;

namespace vadev {

// Refuse an empty box with a warning ("Warning", OK) and move the focus to it.
bool CheckEditFilled(QLineEdit *edit, const QString &message);
bool CheckComboFilled(QComboBox *combo, const QString &message);

// Empties the list and its text, then offers the items read (in their order) with nothing chosen. A reading
// that fails leaves the list empty.
void fillCombo(QComboBox *combo, const std::function<QStringList()> &readItems);

} // namespace vadev

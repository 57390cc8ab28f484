/*
 * Small checks and fillers for entry boxes and combo boxes: a box is refused when empty with a
 * warning and the focus moves to it, and a combo box can be refilled from a reader.
 */
#include "platform/Boxes.h"

#include "platform/Dialogs.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QLineEdit>

namespace vadev {

namespace {
bool refuseWhenEmpty(QWidget *box, const QString &text, const QString &message)
{
    // The text is trimmed first, so a box holding only spaces counts as empty; true means filled.
    if (!trimmed(text).isEmpty())
        return true;
    showWarning(box, message);
    box->setFocus(Qt::OtherFocusReason);
    return false;
}
} // namespace

bool CheckEditFilled(QLineEdit *edit, const QString &message)
{
    return refuseWhenEmpty(edit, edit->text(), message);
}

bool CheckComboFilled(QComboBox *combo, const QString &message)
{
    return refuseWhenEmpty(combo, combo->currentText(), message);
}

void fillCombo(QComboBox *combo, const std::function<QStringList()> &readItems)
{
    combo->clear();
    // The edit text is cleared before and after filling: an editable combo keeps typed text across
    // clear(), and setCurrentIndex(-1) stops the first item from being shown as chosen.
    combo->setEditText(QString());
    combo->addItems(readItems());
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

} // namespace vadev

#include "users/PasswordBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace vadev {

KeyPressHook::KeyPressHook(QObject *parent, Handler handler) : QObject(parent), m_handler(std::move(handler)) {}

void KeyPressHook::install(QWidget *widget, Handler handler)
{
    widget->installEventFilter(new KeyPressHook(widget, std::move(handler)));
}

bool KeyPressHook::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_handler(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool isEnterKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

void setUpPasswordBox(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(10);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), box));
}

bool passwordKeyPress(QKeyEvent *key, QWidget *next)
{
    if (isEnterKey(key)) {
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Backspace || key->text().isEmpty() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    for (const QChar c : key->text())
        if (c > QChar(0x7f) || !c.isLetterOrNumber())
            return true;
    return false;
}

} // namespace vadev

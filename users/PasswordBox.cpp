/*
 * Key filtering for password boxes. KeyPressHook wraps a handler as an event filter whose parent
 * is the watched widget, so it is destroyed with that widget, and it passes only KeyPress events
 * on; a true result swallows the key. passwordKeyPress supplies such a handler. setUpPasswordBox
 * sets echo, length and a validator that also rejects text that never arrives as a key press, such
 * as pasted text.
 */
#include "users/PasswordBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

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
    // Tab, Esc and other control keys keep their usual meaning; only printable characters are filtered.
    const QString text = key->text();
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return false;
    // One bad character rejects the whole key: é is a letter but lies above 0x7f, so it is
    // swallowed.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c > QChar(0x7f) || !c.isLetterOrNumber(); });
}

} // namespace vadev

#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace vadev {

// Routes a widget's key presses to a window's KeyPress handler; a handler that returns true has
// consumed the key.
class KeyPressHook final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent *)>;
    static void install(QWidget *widget, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyPressHook(QObject *parent, Handler handler);
    Handler m_handler;
};

bool isEnterKey(const QKeyEvent *key);

// A password box: "*" for each character, at most 10 characters, letters and digits only (typed,
// pasted or composed).
void setUpPasswordBox(QLineEdit *box);

// The password boxes' key rule: Enter moves the focus to next without pressing it; a character
// other than A-Z, a-z or 0-9 is discarded (Backspace, control keys and keys without text pass).
bool passwordKeyPress(QKeyEvent *key, QWidget *next);

} // namespace vadev

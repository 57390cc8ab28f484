#pragma once

#include <QString>

#include <stdexcept>

namespace vadev {

// The one error type actions raise; the guard shows its text and the program goes on.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace vadev

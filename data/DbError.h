#pragma once

#include "platform/Error.h"

namespace vadev {

// An error of the database engine, carrying its own message and, where the engine gave one, its result code.
class DbError : public Error {
public:
    explicit DbError(const QString &message, int code = 0) : Error(message), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace vadev

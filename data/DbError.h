#pragma once

#include "platform/Error.h"

namespace vadev {

// An error of the database engine, carrying its own message.
class DbError : public Error {
public:
    using Error::Error;
};

} // namespace vadev

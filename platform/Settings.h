#pragma once

#include <QString>

namespace vadev {

// The per-user settings key with its string values "skin", "n0", "save" and "upgradeFloor" (the newest
// release the upgrade has verified and handed over).
// Readers never create the key; writers create it first when it is missing.
class Settings {
public:
    virtual ~Settings() = default;
    virtual bool keyExists() const = 0;
    // A missing key or value reads as an empty text.
    virtual QString read(const QString &name) const = 0;
    // Throws vadev::Error when the value cannot be stored.
    virtual void write(const QString &name, const QString &value) = 0;
};

} // namespace vadev

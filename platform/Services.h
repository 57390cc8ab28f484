#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include <memory>

namespace vadev {

// The stand-ins for the operating system. Production implementations are installed on first use;
// tests replace them with scripted ones.
struct Services {
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<SecretStore> secrets; // the ledgers' secrets kept on this desk
};

Services &services();

} // namespace vadev

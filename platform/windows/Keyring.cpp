#include "platform/SecretStore.h"

namespace vadev {

std::unique_ptr<SecretStore> systemKeyring()
{
    // The Windows credential store is not used yet: the private file in the user's profile keeps the secrets.
    return nullptr;
}

} // namespace vadev

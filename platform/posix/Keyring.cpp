/*
 * Stores and lists secret strings in the desktop keyring through libsecret's Secret Service calls,
 * under one schema whose items carry an application attribute and a ledger attribute.
 * systemKeyring hands out a SecretServiceStore only when a session bus address is set. secrets
 * gathers the text of every item tagged with the application attribute, and keep writes one item
 * into the default collection, keyed by ledger name. Any GError from libsecret ends in fail, which
 * frees the error and throws Error.
 */
#include "platform/SecretStore.h"

#include "platform/Error.h"

#include <libsecret/secret.h>

namespace vadev {

namespace {
const SecretSchema *ledgerKeySchema()
{
    // The attribute array is closed by an entry with a null name, and the zero and nulls after it
    // fill the struct's remaining fields. As a function-local static, the schema is built once and
    // its address stays valid for every libsecret call.
    static const SecretSchema schema = {"org.vorvik.vadev.LedgerKey",
                                        SECRET_SCHEMA_NONE,
                                        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"ledger", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

[[noreturn]] void fail(GError *error)
{
    // A null error still yields a message. g_clear_error frees the GError before the throw,
    // because nothing could free it afterwards.
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("keyring error");
    g_clear_error(&error);
    throw Error(QStringLiteral("系统密钥环：%1").arg(text));
}

class SecretServiceStore final : public SecretStore {
public:
    QStringList secrets() override
    {
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("application"), const_cast<char *>("vadev"));
        GError *error = nullptr;
        // SECRET_SEARCH_ALL returns every match rather than only the first, and
        // SECRET_SEARCH_UNLOCK asks for locked items to be unlocked so their values can be read.
        const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
        GList *items = secret_password_searchv_sync(ledgerKeySchema(), attributes, flags, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error)
            fail(error);
        QStringList result;
        for (GList *item = items; item; item = item->next) {
            // A failed retrieval is skipped without an error, so one unreadable item does not lose
            // the rest; values that are not text are dropped too.
            SecretValue *value =
                secret_retrievable_retrieve_secret_sync(SECRET_RETRIEVABLE(item->data), nullptr, nullptr);
            if (!value)
                continue;
            if (const char *text = secret_value_get_text(value))
                result << QString::fromUtf8(text);
            secret_value_unref(value);
        }
        // The list holds a reference to each item, and g_list_free_full drops them together with
        // the list.
        g_list_free_full(items, g_object_unref);
        return result;
    }

    void keep(const QString &name, const QString &label, const QString &secret) override
    {
        GError *error = nullptr;
        const QByteArray nameBytes = name.toUtf8();
        // libsecret updates an item whose attributes already match instead of adding a second one.
        if (!secret_password_store_sync(ledgerKeySchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                        secret.toUtf8().constData(), nullptr, &error, "application", "vadev", "ledger",
                                        nameBytes.constData(), nullptr))
            fail(error);
    }
};
} // namespace

std::unique_ptr<SecretStore> systemKeyring()
{
    // The Secret Service is reached over the session's message bus; without one there is no keyring to ask, and
    // asking would only try to start a bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    return std::make_unique<SecretServiceStore>();
}

} // namespace vadev

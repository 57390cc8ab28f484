/*
 * Turns PostgreSQL failures into a DbError that carries a Chinese sentence and a DbErrorKind.
 * connectionError looks for known refusal phrases in libpq's text. Some phrases stand for a
 * SQLSTATE and are passed on to serverError; the others become CannotOpen errors directly.
 * serverError looks the state up in the sentences table by prefix and appends the server's trimmed
 * text in brackets, so support can see it.
 */
#include "data/postgres/PgMessages.h"

#include "data/DbMessages.h"

namespace vadev {

namespace {
// One table row: a state or a class prefix, the kind it maps to, and the sentence shown to the
// user.
struct StateSentence {
    const char *state; // a whole SQLSTATE, or its two-character class
    DbErrorKind kind;
    // An empty sentence means the kind's generic wording from explainDbError is used instead.
    const char *sentence;
};

// The first entry whose state or class matches decides.
const StateSentence sentences[] = {
    {"23505", DbErrorKind::Other, "服务器上已有同样的记录（名称重复）。请换一个名称再试。"},
    {"22003", DbErrorKind::Other, "金额超出了账本能保存的范围。请检查金额后再保存。"},
    {"22007", DbErrorKind::Other, "日期不是有效的日期。请按 yyyy-mm-dd 输入。"},
    {"22008", DbErrorKind::Other, "日期不是有效的日期。请按 yyyy-mm-dd 输入。"},
    {"40001", DbErrorKind::Busy, "另一台电脑同时在修改同样的数据。请稍等片刻再试一次。"},
    {"40P01", DbErrorKind::Busy, "另一台电脑同时在修改同样的数据。请稍等片刻再试一次。"},
    {"55P03", DbErrorKind::Busy, "另一台电脑正在使用这些数据（例如正在恢复备份）。请稍等片刻再试一次。"},
    {"42501", DbErrorKind::ReadOnly, "服务器上的账户没有这项操作的权限。请管理员检查本电脑使用的数据库账户。"},
    {"42P01", DbErrorKind::NotALedger,
     "服务器上的数据库还不是本软件的账本。请管理员先用 vadev-initdb --server 建立账本。"},
    {"28P01", DbErrorKind::CannotOpen, "服务器拒绝了本电脑的账户或密码。请管理员检查账户、密码文件或客户端证书。"},
    {"28000", DbErrorKind::CannotOpen, "服务器不允许本电脑登录。请管理员检查服务器的访问设置（pg_hba.conf）和证书。"},
    {"3D000", DbErrorKind::CannotOpen, "服务器上没有设置中的数据库。请管理员检查数据库名。"},
    {"53300", DbErrorKind::Busy, "连接服务器的电脑太多了。请稍后再试，或请管理员调高服务器的连接数。"},
    {"53100", DbErrorKind::Full, "服务器的磁盘已满，无法保存。请管理员腾出空间后再试一次。"},
    {"57P01", DbErrorKind::Disconnected, "服务器正在关闭。请稍后重新连接。"},
    {"57P03", DbErrorKind::Busy, "服务器正在启动，暂时不能连接。请稍后再试。"},
    {"25006", DbErrorKind::ReadOnly, "连接的是只读的服务器（备用服务器），不能保存。请管理员检查服务器地址。"},
    {"08", DbErrorKind::Disconnected, ""}, // the generic sentence of the kind
    {"53", DbErrorKind::Full, "服务器的资源不足。请稍后再试，或请管理员检查服务器。"},
};
} // namespace

DbError connectionError(const QString &libpqText)
{
    // Scanned in order, and the first phrase found in the text decides.
    const struct {
        const char *words;
        const char *state;    // the SQLSTATE the refusal stands for, or none
        const char *sentence; // else what it says
    } refusals[] = {
        {"password authentication failed", "28P01", nullptr},
        {"no pg_hba.conf entry", "28000", nullptr},
        {"does not support SSL", nullptr,
         "服务器不接受加密连接（TLS），本软件不会不加密地连接。请管理员在服务器上打开 ssl。"},
        {"certificate verify failed", nullptr,
         "服务器的证书不是设置中的证书颁发机构签发的，连接已拒绝。请管理员检查 sslrootcert 指定的证书文件。"},
        {"does not match host name", nullptr,
         "服务器证书上的名称与设置中的服务器地址不符，连接已拒绝。请在设置中填写证书上的服务器名称。"},
    };
    for (const auto &refusal : refusals) {
        if (!libpqText.contains(QLatin1String(refusal.words)))
            continue;
        // Mapped refusals go through the sentences table, so "28P01" yields CannotOpen with its
        // own sentence.
        if (refusal.state)
            return serverError(QString::fromLatin1(refusal.state), libpqText);
        return DbError(QString::fromUtf8(refusal.sentence) + QStringLiteral("\n(") + libpqText.trimmed() +
                           QLatin1Char(')'),
                       DbErrorKind::CannotOpen);
    }
    // Both words must appear, as in "database \"x\" does not exist", which is then treated as
    // 3D000.
    if (libpqText.contains(QLatin1String("does not exist")) && libpqText.contains(QLatin1String("database")))
        return serverError(QStringLiteral("3D000"), libpqText);
    // Text that matches nothing counts as having no SQLSTATE, and so becomes a Disconnected error.
    return serverError(QString(), libpqText);
}

DbError serverError(const QString &sqlstate, const QString &serverText)
{
    const QString text = serverText.trimmed();
    // Empty server text leaves the sentence alone, with no empty brackets.
    const auto with = [&](const QString &sentence) {
        return text.isEmpty() ? sentence : sentence + QStringLiteral("\n(") + text + QLatin1Char(')');
    };
    if (sqlstate.isEmpty())
        return DbError(
            with(QStringLiteral("无法连接账本服务器，或连接已断开。请检查网络、服务器地址和证书设置，然后再试一次。")),
            DbErrorKind::Disconnected);
    // Whole states come before class prefixes, so "53300" hits its own entry before the "53"
    // class. Any "08xxx" state falls to the "08" row.
    for (const StateSentence &entry : sentences) {
        if (sqlstate.startsWith(QLatin1String(entry.state))) {
            if (*entry.sentence == '\0')
                return DbError(explainDbError(entry.kind, text), entry.kind);
            return DbError(with(QString::fromUtf8(entry.sentence)), entry.kind);
        }
    }
    // An unknown state is reported as Other, with the server's text kept for the administrator.
    return DbError(
        with(QStringLiteral("服务器没有完成这项操作。请再试一次；如果问题依旧，请把下面括号中的信息告诉管理员。")),
        DbErrorKind::Other);
}

} // namespace vadev

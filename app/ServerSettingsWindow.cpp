/*
 * A window of eight line edits that edits one folder's server settings file. The specs table fixes
 * the order: the form rows are made in that order, and m_fields uses the same indices. address()
 * and showAddress() translate between the fields and key=value lines through indexOf. The
 * constructor fills the fields from any saved address. testConnection and save (when any field is
 * filled) both build the address from the fields first, so a parse error shows in the result label
 * before any connection or write is tried.
 */
#include "app/ServerSettingsWindow.h"

#include "data/DbError.h"
#include "data/postgres/ServerAddress.h"
#include "data/postgres/ServerLedger.h"
#include "platform/BusyCursor.h"
#include "users/ToolWindow.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace vadev {

namespace {
struct FieldSpec {
    const char *key;
    const char *caption;
    const char *hint;
};

// This order is the order of the form rows and the index into m_fields, whose eight slots match
// these eight entries.
const FieldSpec specs[] = {
    {"host", "服务器：", "名称或地址；本机服务器的套接字文件夹以 / 开头"},
    {"port", "端口：", "5432"},
    {"dbname", "数据库：", "账本所在的数据库"},
    {"user", "账户：", "本电脑连接服务器用的数据库账户"},
    {"sslrootcert", "CA 证书：", "签发服务器证书的机构证书文件"},
    {"sslcert", "客户端证书：", "本电脑的证书文件（可不填）"},
    {"sslkey", "客户端私钥：", "本电脑证书的私钥文件（可不填）"},
    {"desk", "本机名称：", "登录记录中显示的电脑名称"},
};

// Linear search by key, returning -1 for a key that is not in the table.
int indexOf(const char *key)
{
    for (size_t i = 0; i < std::size(specs); ++i)
        if (qstrcmp(specs[i].key, key) == 0)
            return static_cast<int>(i);
    return -1;
}
} // namespace

ServerSettingsWindow::ServerSettingsWindow(QWidget *owner, QString folder)
    : QWidget(owner, Qt::Window), m_folder(folder.isEmpty() ? QDir::currentPath() : std::move(folder)),
      m_test(new QPushButton(QStringLiteral("测试连接"), this)), m_save(new QPushButton(QStringLiteral("保存"), this)),
      m_result(new QLabel(this))
{
    setObjectName(QStringLiteral("ServerSettingsWindow"));
    setWindowTitle(QStringLiteral("账本服务器"));
    auto *form = new QFormLayout;
    for (size_t i = 0; i < std::size(specs); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(specs[i].key));
        edit->setPlaceholderText(QString::fromUtf8(specs[i].hint));
        edit->setMinimumWidth(320);
        form->addRow(QString::fromUtf8(specs[i].caption), edit);
        m_fields[i] = edit;
    }
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setWordWrap(true);
    m_result->setMinimumHeight(60);
    m_result->setText(QStringLiteral("不填服务器时，账本仍是本文件夹中的 data.mdb。"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {m_test, m_save, close})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    connect(m_test, &QPushButton::clicked, this, &ServerSettingsWindow::testConnection);
    connect(m_save, &QPushButton::clicked, this, &ServerSettingsWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A settings file that cannot be read still lets the window open, with the error in place of
    // the default note.
    try {
        if (const auto saved = serverAddressOf(m_folder))
            showAddress(*saved);
    } catch (const DbError &e) {
        m_result->setText(e.message());
    }
    adjustSize();
    setUpToolWindow(this);
}

QLineEdit &ServerSettingsWindow::field(const char *key)
{
    return *m_fields[indexOf(key)];
}

ServerAddress ServerSettingsWindow::address() const
{
    QString text;
    for (size_t i = 0; i < std::size(specs); ++i)
        if (const QString value = m_fields[i]->text().trimmed(); !value.isEmpty())
            text += QLatin1String(specs[i].key) + QLatin1Char('=') + value + QLatin1Char('\n');
    // The settings file's own rules, so the window never accepts what the program would refuse at start.
    return parseServerAddress(text);
}

void ServerSettingsWindow::showAddress(const ServerAddress &address)
{
    const QString text = serverAddressText(address);
    // Each line is split at its first '=', so a value may itself contain '='. Keys that have no
    // field are skipped.
    for (const QString &pair : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const int i = indexOf(pair.left(equals).toLatin1().constData());
        if (i >= 0)
            m_fields[i]->setText(pair.mid(equals + 1));
    }
}

void ServerSettingsWindow::testConnection()
{
    try {
        const ServerAddress wanted = address();
        // The busy cursor is made only after the fields have parsed, and it ends with the try
        // block.
        const BusyCursor busy;
        const QString problem = serverProblem(wanted);
        // An empty string from serverProblem is taken to mean the connection works.
        m_result->setText(problem.isEmpty() ? QStringLiteral("连接成功：服务器上的账本可以使用。") : problem);
    } catch (const DbError &e) {
        m_result->setText(e.message());
    }
}

void ServerSettingsWindow::save()
{
    // The fields count as empty only if all eight are blank after trimming; the file is then
    // removed rather than written with an empty address.
    const bool empty = std::all_of(std::begin(m_fields), std::end(m_fields),
                                   [](const QLineEdit *edit) { return edit->text().trimmed().isEmpty(); });
    if (empty) {
        QFile::remove(serverSettingsPath(m_folder));
        m_result->setText(QStringLiteral("已删除服务器设置。重新启动程序后，账本是本文件夹中的 data.mdb。"));
        return;
    }
    try {
        writeServerAddress(m_folder, address());
        m_result->setText(QStringLiteral("已保存。重新启动程序后，本电脑使用服务器上的账本。"));
    } catch (const Error &e) {
        m_result->setText(e.message());
    }
}

} // namespace vadev

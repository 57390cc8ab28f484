/*
 * Shows, prints and asks for a ledger's recovery code. The window shows the code in a large bold
 * fixed-width font and can print it on one page; its accept button closes it.
 * askRecoveryCodeOnScreen and showRecoveryCodeOnScreen are the on-screen answers that QtDialogs
 * forwards to.
 */
#include "platform/RecoveryCodeWindow.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vadev {

namespace {
QFont codeFont(const QFont &base, qreal scale)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size follows the base font, e.g. a 12 pt base at scale 1.5 gives an 18 pt code.
    font.setPointSizeF(base.pointSizeF() * scale);
    font.setBold(true);
    return font;
}

QString purposeText()
{
    return QStringLiteral("在另一台电脑上、重装系统后或恢复备份时打开这个账本，需要输入这个恢复码。"
                          "恢复码丢失，账本和它的所有备份就再也打不开了。");
}
} // namespace

RecoveryCodeWindow::RecoveryCodeWindow(QWidget *parent, QString ledger, QString code)
    : QDialog(parent), m_ledger(std::move(ledger)), m_code(std::move(code))
{
    setWindowTitle(QStringLiteral("账本恢复码"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("账本“%1”的恢复码：").arg(m_ledger), this);
    intro->setWordWrap(true);
    auto *codeLabel = new QLabel(m_code, this);
    codeLabel->setObjectName(QStringLiteral("recoveryCode"));
    codeLabel->setFont(codeFont(font(), 1.6));
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    codeLabel->setAlignment(Qt::AlignCenter);
    codeLabel->setAccessibleName(QStringLiteral("恢复码"));
    auto *purpose = new QLabel(purposeText(), this);
    purpose->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    // An action-role button does not close the dialog, so the user can print and still see the
    // code.
    QPushButton *printButton = buttons->addButton(QStringLiteral("打印恢复码…"), QDialogButtonBox::ActionRole);
    QPushButton *done = buttons->addButton(QStringLiteral("我已抄下或打印"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    connect(printButton, &QPushButton::clicked, this, &RecoveryCodeWindow::print);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(intro);
    layout->addSpacing(8);
    layout->addWidget(codeLabel);
    layout->addSpacing(8);
    layout->addWidget(purpose);
    layout->addWidget(buttons);
    // The extra 80 pixels leave room around the enlarged code.
    setMinimumWidth(codeLabel->sizeHint().width() + 80);
}

void RecoveryCodeWindow::paintPage(QPagedPaintDevice &device) const
{
    QPainter painter(&device);
    const QRect page = painter.viewport();
    // For example, a page 4800 device pixels wide gets a 400-pixel margin on every side, and 200
    // pixels between blocks.
    const int margin = page.width() / 12;
    QRect area = page.adjusted(margin, margin, -margin, -margin);
    QFont text = font();
    text.setPointSizeF(12);
    painter.setFont(text);
    const QString heading = QStringLiteral("%1  账本恢复码\n账本：%2\n打印日期：%3")
                                .arg(QApplication::applicationName(), m_ledger,
                                     QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QRect used;
    painter.drawText(area, Qt::TextWordWrap, heading, &used);
    // Each block starts below the bottom of the area the one before it actually used, so long
    // ledger names or codes that wrap push later text down instead of overlapping.
    area.setTop(used.bottom() + margin / 2);
    painter.setFont(codeFont(text, 1.5));
    painter.drawText(area, Qt::AlignHCenter | Qt::TextWordWrap, m_code, &used);
    area.setTop(used.bottom() + margin / 2);
    painter.setFont(text);
    painter.drawText(area, Qt::TextWordWrap, purposeText() + QStringLiteral("\n请把这张纸放在安全的地方。"));
}

void RecoveryCodeWindow::print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // A cancelled print dialog prints nothing.
    if (dialog.exec() == QDialog::Accepted)
        paintPage(printer);
}

QString askRecoveryCodeOnScreen(QWidget *parent, const RecoveryCodeRequest &request)
{
    QString label =
        QStringLiteral("这台电脑上没有账本“%1”的密钥。\n请输入这个账本建立时显示的恢复码：").arg(request.ledger);
    if (!request.problem.isEmpty())
        label = request.problem + QStringLiteral("\n\n") + label;
    bool ok = false;
    const QString typed =
        QInputDialog::getText(parent, QStringLiteral("输入账本恢复码"), label, QLineEdit::Normal, {}, &ok);
    // Cancelling returns empty text, and so does OK with nothing typed; both read as giving up.
    return ok ? typed : QString();
}

void showRecoveryCodeOnScreen(QWidget *parent, const QString &ledger, const QString &code)
{
    RecoveryCodeWindow window(parent, ledger, code);
    // Blocks until the window is closed.
    window.exec();
}

} // namespace vadev

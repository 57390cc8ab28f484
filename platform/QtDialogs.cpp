/*
 * The on-screen Dialogs: message boxes become QMessageBox, file requests become QFileDialog, and
 * recovery code requests go to the recovery code window. The program's own icon and button values
 * are mapped to Qt's, and Qt's answer is mapped back. useWindowDialogs installs it in services(),
 * and all the message helpers then reach it.
 */
#include "platform/QtDialogs.h"

#include "platform/RecoveryCodeWindow.h"
#include "platform/Services.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace vadev {

namespace {
QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    // MsgIcon::None, and any other value, shows no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(MsgButton button)
{
    switch (button) {
    case Ok:
        return QMessageBox::Ok;
    case Cancel:
        return QMessageBox::Cancel;
    case Yes:
        return QMessageBox::Yes;
    case No:
        return QMessageBox::No;
    case NoButton:
        break;
    }
    return QMessageBox::NoButton;
}
} // namespace

int captionWidth(const QWidget &window)
{
    // The window manager draws the caption in its own (often bold) font beside its icon and buttons; a
    // bold font a fifth larger and room for four buttons is a safe guess for the common frames.
    QFont font = window.font();
    font.setBold(true);
    // Only a font given in points is enlarged.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.2 : font.pointSizeF());
    const QFontMetrics metrics(font);
    // For example, a title 200 pixels wide in a font 16 pixels high needs 200 + 96 = 296 pixels.
    return metrics.horizontalAdvance(window.windowTitle()) + 6 * metrics.height();
}

void keepCaptionWhole(QMessageBox &box)
{
    // A message box sizes itself by its text alone, and the frame then cuts a caption longer than that.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // The spacer sits in a new bottom row spanning every column; its minimum width forces the
    // whole box to be at least that wide.
    grid->addItem(new QSpacerItem(captionWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
}

MsgButton QtDialogs::ask(QWidget *parent, const MessageRequest &request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setIcon(toQt(request.icon));
    // The caption and text are also given to accessibility tools, which do not read the frame.
    box.setAccessibleName(request.caption);
    box.setAccessibleDescription(request.text);
    QMessageBox::StandardButtons buttons;
    // Each bit set in request.buttons adds the matching Qt button; bits outside these four are
    // ignored.
    for (MsgButton b : {Ok, Cancel, Yes, No}) {
        if (request.buttons & b)
            buttons |= toQt(b);
    }
    box.setStandardButtons(buttons);
    box.setDefaultButton(toQt(request.defaultButton));
    // Escape answers Cancel when offered, else No; with neither offered, no escape button is set
    // here.
    if (request.buttons & Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons & No)
        box.setEscapeButton(QMessageBox::No);
    keepCaptionWhole(box);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Ok;
    case QMessageBox::Cancel:
        return Cancel;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        // Any other result, such as closing the box from its frame, counts as the most cautious
        // button offered: Cancel, then No, else Ok.
        return (request.buttons & Cancel) ? Cancel : (request.buttons & No) ? No : Ok;
    }
}

QString QtDialogs::chooseFile(QWidget *parent, const FileRequest &request)
{
    QFileDialog dialog(parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(request.kind == FileRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening accepts only an existing file.
    dialog.setFileMode(request.kind == FileRequest::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // The option is the inverse of the request's flag, so confirmOverwrite false turns off Qt's
    // own question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogs::askRecoveryCode(QWidget *parent, const RecoveryCodeRequest &request)
{
    return askRecoveryCodeOnScreen(parent, request);
}

void QtDialogs::showRecoveryCode(QWidget *parent, const QString &ledger, const QString &code)
{
    showRecoveryCodeOnScreen(parent, ledger, code);
}

void useWindowDialogs()
{
    // Replaces whatever Dialogs was installed before; calls made after this reach the screen.
    services().dialogs = std::make_shared<QtDialogs>();
}

} // namespace vadev

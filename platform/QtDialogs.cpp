#include "platform/QtDialogs.h"

#include "platform/Services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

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

MsgButton QtDialogs::ask(QWidget *parent, const MessageRequest &request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setIcon(toQt(request.icon));
    box.setAccessibleName(request.caption);
    box.setAccessibleDescription(request.text);
    QMessageBox::StandardButtons buttons;
    for (MsgButton b : {Ok, Cancel, Yes, No}) {
        if (request.buttons & b)
            buttons |= toQt(b);
    }
    box.setStandardButtons(buttons);
    box.setDefaultButton(toQt(request.defaultButton));
    if (request.buttons & Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (request.buttons & No)
        box.setEscapeButton(QMessageBox::No);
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
        return (request.buttons & Cancel) ? Cancel : (request.buttons & No) ? No : Ok;
    }
}

QString QtDialogs::chooseFile(QWidget *parent, const FileRequest &request)
{
    QFileDialog dialog(parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(request.kind == FileRequest::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.kind == FileRequest::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void useWindowDialogs()
{
    services().dialogs = std::make_shared<QtDialogs>();
}

} // namespace vadev

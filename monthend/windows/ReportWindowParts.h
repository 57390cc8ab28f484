#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
class QDate;
class QDateEdit;
class QHBoxLayout;
class QTableView;
class QWidget;

namespace vadev {

// What the month-end windows share, so they look and answer to keys alike.
void setUpDateBox(QDateEdit &box, const QDate &date, const QString &accessibleName);
void setUpReportView(QTableView &view, QAbstractItemModel &model, const QString &accessibleName);
// 打印报表 (Ctrl+P), 导出Excel (Ctrl+E) and 关闭 (Escape) along the bottom of window.
QHBoxLayout *reportButtons(QWidget *window, const std::function<void()> &print, const std::function<void()> &exportXls);

} // namespace vadev

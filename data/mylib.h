#pragma once

#include <QString>
#include <QVariantList>

class QComboBox;
class QLineEdit;

namespace vadev {

class Dataset;

// Refuse an empty box with a warning ("Warning", OK) and move the focus to it.
bool CheckEditFilled(QLineEdit *edit, const QString &message);
bool CheckComboFilled(QComboBox *combo, const QString &message);

// Close the query, replace its statement, then open it (first row current) or execute it.
// Every user text travels in params, bound to the statement's "?" marks.
void OpenQuery(Dataset &query, const QString &sql, const QVariantList &params = {});
void ExecQuery(Dataset &query, const QString &sql, const QVariantList &params = {});

// The distinct values of one column in ascending order. Column and table are the program's own names.
void OpenGroupedQuery(Dataset &query, const QString &column, const QString &table);
void FillComboFromColumn(Dataset &query, const QString &column, const QString &table, QComboBox *combo);

} // namespace vadev

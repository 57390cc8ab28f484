#pragma once

#include "monthend/CsvReader.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace vadev {

class Dataset;

// What a column of the file holds. Without a category column the amount's sign tells it: a leading "-" makes
// an expense of its magnitude. Without a settled column the line is settled in full.
enum class CsvField { Ignore, Date, Category, Summary, Unit, Amount, Settled };
QString fieldName(CsvField field); // as the import window offers it
inline constexpr CsvField csvFields[] = {CsvField::Ignore, CsvField::Date,   CsvField::Category, CsvField::Summary,
                                         CsvField::Unit,   CsvField::Amount, CsvField::Settled};

struct CsvMapping {
    std::vector<CsvField> columns;
    bool headerRow = false;
};

// The mapping a file's first record suggests: a header's titles name the fields; without a header (the first
// record holds a date) the columns are taken as date, category, summary, unit, amount, settled.
CsvMapping guessMapping(const CsvTable &table);

struct ImportLine {
    int line = 0; // the file's line number
    QVariantMap values;
};
struct ImportProblem {
    int line = 0;
    QString message;
};

// Every record checked with the entry panel's rules before anything is written: the lines that can be written,
// those refused with the reason, and those that exactly repeat a line already in the ledger (each line there
// answers for one line of the file).
struct ImportCheck {
    std::vector<ImportLine> good;
    std::vector<ImportProblem> refused;
    std::vector<ImportLine> repeated;
};
// ledger: the ledger's lines in memory, every line of the file; nullptr checks for no repeats.
ImportCheck checkImport(const CsvTable &table, const CsvMapping &mapping, const Dataset *ledger);

} // namespace vadev

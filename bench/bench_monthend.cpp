// The month-end figures over a ledger already in memory, beside the same sums done by a plain program over
// plain vectors: per-unit balances, one year's month totals, and reading a CSV file of the same lines.
//   bench_monthend [--lines N]   (default 100000)
#include "data/sqlite/Connection.h"
#include "data/sqlite/Schema.h"
#include "data/sqlite/SqlDataset.h"
#include "monthend/CsvImport.h"
#include "monthend/CsvReader.h"
#include "monthend/MonthTotals.h"
#include "monthend/UnitBalances.h"
#include "support/BareLedger.h"
#include "support/BareStatements.h"
#include "support/Measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vadev;
using namespace vadev::bench;

namespace {
constexpr int runs = 5;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int lines = 100000;
    const QStringList args = QCoreApplication::arguments();
    // Any argument other than --lines N prints the usage text and exits with 2.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--lines") && i + 1 < args.size()) {
            lines = args.at(++i).toInt();
        } else {
            std::fprintf(stderr, "usage: bench_monthend [--lines N]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    const QString database = QDir(folder.path()).filePath(QStringLiteral("data.mdb"));
    createDatabase(database, databaseKey());
    Connection connection;
    connection.open(database, databaseKey());
    addDemoLines(connection, lines);
    const SqlStatement every = allLinesStatement();
    SqlDataset ledger(connection, QStringLiteral("ledger"));
    ledger.setSql(every.sql, every.params);
    ledger.open();
    // The dataset is opened and the bare rows read before any timing, so both sides time only the
    // sums.
    const std::vector<BareRow> rows = Bare(database).rows(every);

    size_t units = 0;
    const double ours = medianMs(runs, [&] { units = unitBalances(ledger).size(); });
    const double bare = medianMs(runs, [&] {
        // Sums are kept in integer ten-thousandths for each unit c over the six amounts: 12.3456
        // becomes 123456 through llround.
        std::unordered_map<std::string, std::array<long long, 6>> sums;
        for (const BareRow &row : rows) {
            auto &unit = sums[row.c];
            for (int i = 0; i < 6; ++i)
                unit[size_t(i)] += std::llround(row.amounts[i] * 10000);
        }
        // units keeps the larger of the two counts; the line at the end prints it.
        units = std::max(units, sums.size());
    });
    report("unit balances", ours, bare);

    int year = 0;
    const double oursYear = medianMs(runs, [&] { year = yearTotals(ledger, 2020).year; });
    const double bareYear = medianMs(runs, [&] {
        std::array<long long, 12> income{};
        for (const BareRow &row : rows)
            if (row.day1.compare(0, 4, "2020") == 0)
                income[size_t(std::stoi(row.day1.substr(5, 2)) - 1)] += std::llround(row.amounts[0] * 10000);
        year = int(income[0] != 0) + 2020;
    });
    report("month totals", oursYear, bareYear);

    QByteArray csv;
    // Each CSV record has five fields: day1, a, b, c, and amounts[0] + amounts[3] written by
    // std::to_string with six decimals.
    for (const BareRow &row : rows)
        csv += QByteArray::fromStdString(row.day1 + ',' + row.a + ',' + row.b + ',' + row.c + ',' +
                                         std::to_string(row.amounts[0] + row.amounts[3]) + '\n');
    CsvLimits limits;
    // Both limits sit one above the data built here, so neither one rejects this input.
    limits.maxRecords = lines + 1;
    limits.maxFileBytes = csv.size() + 1;
    size_t good = 0;
    const double oursCsv = medianMs(runs, [&] {
        const CsvTable table = parseCsv(csv, limits);
        good = checkImport(table, guessMapping(table), &ledger).repeated.size();
    });
    // Bare: the cells split apart, nothing decoded, converted or checked.
    const double bareCsv = medianMs(runs, [&] {
        std::vector<std::string> cells;
        std::string cell;
        for (const char c : csv) {
            if (c == ',' || c == '\n') {
                cells.push_back(std::move(cell));
                cell.clear();
            } else {
                cell.push_back(c);
            }
        }
        good += cells.size() == 0;
    });
    report("csv read and check", oursCsv, bareCsv);
    // The byte count is cast to long long to match %lld.
    std::printf("(%zu units, %d lines, %lld bytes of CSV)\n", units, lines, static_cast<long long>(csv.size()));
    return 0;
}

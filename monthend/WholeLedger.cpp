#include "monthend/WholeLedger.h"

#include "data/Dataset.h"
#include "ledger/LedgerStatements.h"

namespace vadev {

namespace {
bool readsEveryLine(const QString &sql)
{
    return sql.compare(QLatin1String("select * from data"), Qt::CaseInsensitive) == 0 ||
           sql.compare(allLinesStatement().sql, Qt::CaseInsensitive) == 0;
}
} // namespace

const Dataset &wholeLedger(const Dataset &view, Dataset &spare)
{
    if (view.isOpen() && readsEveryLine(view.loadedBy()) && view.unchangedSinceLoad())
        return view;
    if (spare.isOpen() && readsEveryLine(spare.loadedBy()) && spare.unchangedSinceLoad())
        return spare;
    const SqlStatement every = allLinesStatement();
    spare.close();
    spare.setSql(every.sql, every.params);
    spare.open();
    return spare;
}

} // namespace vadev

#pragma once

#include "data/LedgerSummary.h"

#include <QString>

#include <optional>

namespace vadev {

// The restore's question with what each side holds in view: a table of the lines, first and last date and the
// six sums of the file chosen and of the ledger it would replace (nothing there when that cannot be read).
QString restoreQuestion(const QString &ledger, const QString &source, const LedgerSummary &fromSource,
                        const std::optional<LedgerSummary> &fromLedger);

} // namespace vadev

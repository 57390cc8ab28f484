#pragma once

namespace vadev {

class Dataset;
class LedgerStore;

// Every line of the ledger in memory: the ledger view itself while it holds every line, unchanged in the store
// since it was loaded, else spare, loaded with every line (or kept from an earlier call while still current).
// Throws DbError.
const Dataset &wholeLedger(const Dataset &view, Dataset &spare, LedgerStore &store);

} // namespace vadev

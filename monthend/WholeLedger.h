#pragma once

namespace vadev {

class Dataset;

// Every line of the ledger in memory: the ledger view itself while it holds every line as read from a file
// unchanged since, else spare, loaded with the statement that reads every line. Throws DbError.
const Dataset &wholeLedger(const Dataset &view, Dataset &spare);

} // namespace vadev

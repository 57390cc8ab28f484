#!/usr/bin/env bash
# Fails when code above data/ knows the database engine: includes an SQLite/SQLCipher header or the engine's
# folder data/sqlite/, writes SQL text, or reads a raw engine result code. Only data/ (and the tools, tests and
# benchmarks that drive the engine itself) may.
set -euo pipefail
cd "$(dirname "$0")/.."
above=(app ledger grid report users backup upgrade platform resources)
failed=0
check() {
    local what=$1 pattern=$2
    local found
    found=$(git ls-files -z -- "${above[@]/%//*.cpp}" "${above[@]/%//*.h}" | xargs -0 grep -nIiE "$pattern" || true)
    if [[ -n $found ]]; then
        printf 'layer check: %s above data/:\n%s\n' "$what" "$found" >&2
        failed=1
    fi
}
check "an engine header" '#\s*include\s*[<"](sqlcipher/|sqlite3\.h|data/sqlite/)'
check "SQL text" '"[^"]*(\bselect\b.*\bfrom\b|\binsert\s+into\b|\bupdate\s+\w+\s+set\b|\bdelete\s+from\b|\bcreate\s+(unique\s+)?(table|index|view|trigger)\b|\bpragma\s|\bsqlite_master\b|\border\s+by\b)'
check "a raw engine code" '\bSQLITE_[A-Z]|\bsqlite3_[a-z]'
exit "$failed"

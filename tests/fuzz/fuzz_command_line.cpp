#include "upgrade/upUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString command = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString program, parameters;
    vadev::SplitCommandLine(command, program, parameters);
    // Nothing comes out that was not in the command.
    if (program.size() + parameters.size() > command.size())
        std::abort();
    return 0;
}

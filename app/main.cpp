#include "app/Startup.h"
#include "platform/QtDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    vadev::useWindowDialogs();
    return vadev::runProgram(app);
}

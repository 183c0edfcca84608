#include "core/Startup.h"

#include "core/RunState.h"

#include <QApplication>

int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("岚栎进销存精简版"));
    SetDisplayFormats();
    return 0;
}

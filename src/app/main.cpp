#include "core/Startup.h"
#include "core/UnitLogin.h"

int main(int argc, char** argv)
{
    StartupSteps().Login = RunLogin;
    return RunProgram(argc, argv);
}

// The recorder's executable: the command line chooses the window or the headless recorder;
// everything else is in the library.
#include "app/CrashReport.h"
#include "app/Entry.h"

int main(int argc, char *argv[])
{
    InstallCrashReport();
    return RunFromCommandLine(argc, argv);
}

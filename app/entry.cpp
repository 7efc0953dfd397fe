// The program's main routine, called by the runtime's process entry with the
// environment and the argument list (argument 0 is the program path).
#include <cstdio>

#include "cpp/Startup.hpp"
#include "os/Entry.hpp"
#include "os/Startup.hpp"
#include "storage/Startup.hpp"

void CallWxEntry(qzrt::Environment* environment, const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& arguments,
                 int* exitCode)
{
    // The layers start lowest first (see cpp/Startup.hpp).
    qzrt::startRuntime();
    qzrt::startOsLib();
    qzrt::startStorage();
    (void)environment;
    (void)arguments;
    std::printf("Usage: qzgui [-r|--repeat] [-?|--help] [project-file]\n");
    *exitCode = 0;
}

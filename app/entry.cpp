// The program's main routine, called by the runtime's process entry with the
// environment and the argument list (argument 0 is the program path).
#include <cstdio>

#include "os/Entry.hpp"

void CallWxEntry(qzrt::Environment* environment, const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& arguments,
                 int* exitCode)
{
    (void)environment;
    (void)arguments;
    std::printf("Usage: qzgui [-r|--repeat] [-?|--help] [project-file]\n");
    *exitCode = 0;
}

// The body of the process entry.
#include "os/Entry.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include "cpp/Except.hpp"
#include "os/Heap.hpp"

namespace qzrt {
namespace {

constexpr std::size_t kMessageSize = 512;

}  // namespace

bool mainHasReturned() noexcept { return _eMainReturned(); }

int _eRunMain(int, char** argv, _eMainRoutine routine) {
    // Arguments and file names are texts of the user's locale.
    native::useUserLocale();
    int exitCode = 0;
    wchar_t message[kMessageSize];
    message[0] = L'\0';
    bool failed = false;
    try {
        const char* program = argv && argv[0] ? argv[0] : "";
        const std::wstring programPath = native::toWide(program);
        _eHndl<Environment> environment(new Environment(programPath.c_str()));
        _eSeq<_eSeq<wchar_t>> arguments;
        for (char** arg = argv; arg && *arg; ++arg)
            arguments.append(runtimeString(native::toWide(*arg, std::strlen(*arg))));
        const _eSeq<_eSeq<wchar_t>> callArguments(arguments);
        environment.makeUnique();
        routine(environment.get(), callArguments, &exitCode);
    } catch (const std::bad_alloc&) {
        std::wcsncpy(message, L"Memory allocation failure detected!\n", kMessageSize - 1);
        message[kMessageSize - 1] = L'\0';
        exitCode = 253;
        failed = true;
    } catch (const _xCeption& e) {
        e.formatMessage(message, kMessageSize);
        exitCode = 255;
        failed = true;
    }
    if (failed) {
        native::writeText(stdout, std::wstring(message) + L"\n");
        std::fflush(stdout);
    }
    // From here on the heaps still alive are left to the end of the process.
    _eSetMainReturned(true);
    return exitCode;
}

}  // namespace qzrt

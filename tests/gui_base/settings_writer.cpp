// A second running instance for the settings store's tests.
//
//   qz_settings_writer GLOBAL PREFIX COUNT [named]
//     writes "/Settings/<prefix><n>" = n for n = 0 .. count-1 through a store
//     of its own over $HOME/.tolvan, and every 25th time adds a compiler
//     definition.  With "named" its temporary files have a name from the
//     start (as on a file system without unnamed files).  Exit status 0 when
//     every write succeeded.
//
//   qz_settings_writer hold FILE
//     begins to replace FILE with a named temporary file, writes "ready\n" to
//     standard output and waits inside the write for a line on standard
//     input; then gives the write up, leaving FILE as it was.  Exit status 0
//     when the write ended so.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <wx/config.h>
#include <wx/init.h>
#include <wx/string.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "os/SafeReplace.hpp"
#include "os/Startup.hpp"

namespace {

int hold(const char* file)
{
    qzrt::FileFaults::withoutUnnamedTemporaries(true);
    const std::string path = file;
    const qzrt::ReplaceResult result =
        qzrt::replaceFile(std::wstring(path.begin(), path.end()), [](const qzrt::_eHndl<qzrt::FileRef>&) {
            std::cout << "ready" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            return qzrt::FileError::otherError;
        });
    return result.step == qzrt::ReplaceStep::write ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
        qzrt::startLayersThroughOsLib();
        return hold(argv[2]);
    }
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "named") == 0))
        return 2;
    qzrt::startLayersThroughOsLib();
    qzrt::FileFaults::withoutUnnamedTemporaries(argc == 5);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 3;
    const wxString globalFile = wxString::FromUTF8(argv[1]);
    const wxString prefix = wxString::FromUTF8(argv[2]);
    const int count = std::atoi(argv[3]);
    wxConfigBase::Set(CreateSettingsStore(globalFile));
    int failures = 0;
    for (int n = 0; n < count; ++n) {
        if (!WriteConfigLong(prefix + wxString::Format("%d", n), n))
            ++failures;
        if (n % 25 == 0) {
            CompilerDefinition definition;
            definition.DisplayName = prefix + wxString::Format("%d", n);
            if (!AllocCompilerIndex(definition))
                ++failures;
        }
    }
    delete wxConfigBase::Set(nullptr);
    return failures == 0 ? 0 : 1;
}

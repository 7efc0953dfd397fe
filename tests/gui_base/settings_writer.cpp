// A second running instance for the settings store's tests: writes
// "/Settings/<prefix><n>" = n for n = 0 .. count-1 through a store of its
// own over $HOME/.tolvan, and every 25th time adds a compiler definition.
// Exit status 0 when every write succeeded.
#include <cstdlib>
#include <memory>

#include <wx/config.h>
#include <wx/init.h>
#include <wx/string.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "os/Startup.hpp"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    qzrt::startLayersThroughOsLib();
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

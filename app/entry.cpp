// The program's main routine, called by the runtime's process entry with the
// environment and the argument list (argument 0 is the program path): starts
// the layers and runs the toolkit's entry with the application object.
#include <memory>
#include <vector>

#include <wx/init.h>

#include "cpp/ToText.hpp"
#include "gui/Startup.hpp"
#include "os/Entry.hpp"

void CallWxEntry(qzrt::Environment* environment, const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& arguments,
                 int* exitCode)
{
    // The layers start lowest first (see cpp/Startup.hpp).
    qzgui::startLayersThroughGui();
    (void)environment;

    // The copies are kept in a list of their own and freed from it: the
    // toolkit removes the options it handles itself (such as --display) from
    // the array it is given by moving its pointers.
    int argc = arguments.size();
    std::vector<std::unique_ptr<qzrt::_eCString>> copies;
    copies.reserve(static_cast<size_t>(argc));
    std::unique_ptr<wchar_t*[]> argv(new wchar_t*[static_cast<size_t>(argc) + 1]);
    for (int i = 0; i < argc; ++i) {
        copies.push_back(std::make_unique<qzrt::_eCString>(arguments.at(i)));
        argv[static_cast<size_t>(i)] = copies.back()->buffer;
    }
    argv[static_cast<size_t>(argc)] = nullptr;
    *exitCode = wxEntry(argc, argv.get());
}

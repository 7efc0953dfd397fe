/*
 * Supplies the title for message boxes, and logs a failed assertion as an error, then returns.
 */
#include "gui_base/GuiAssert.hpp"

#include <wx/log.h>

const wchar_t* GetAppTitle()
{
    return L"Tolvan Tessivar";
}

namespace qzgui {

void LogAssertionFailure(const char* module, unsigned line)
{
    wxLogError("Assertion failed in file %s at line %u", module, line);
}

}  // namespace qzgui

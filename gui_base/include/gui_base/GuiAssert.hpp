// The GUI's check of its own assumptions: a failed check logs the error
// "Assertion failed in file %s at line %u" and the caller goes on, or ends
// without effect where going on would use a missing value.
#pragma once

// The product title, "Tolvan Tessivar": caption of the program's message
// boxes and title of the main window.
const wchar_t* GetAppTitle();

namespace qzgui {

void LogAssertionFailure(const char* module, unsigned line);

}  // namespace qzgui

// True when `condition` holds; otherwise logs the failure for `module` (a
// short name of the source file) at this line and answers false.
#define QZ_GUI_CHECK(module, condition) \
    ((condition) ? true : (::qzgui::LogAssertionFailure(module, __LINE__), false))

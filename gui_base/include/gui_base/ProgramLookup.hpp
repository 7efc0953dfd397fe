// Where a program named on a command line is found: the one check used by
// everything that starts a program (tools, the external editor, document
// viewers) and by the dialogs that ask for one.
#pragma once

#include <string>

namespace qzgui {

// Finds the program `name`: a name holding "/" is taken as it stands, another
// is looked up in `path` (a PATH value; an empty entry is the current
// folder).  Only an executable regular file counts.  Gives the program's
// path, or an empty text and the reason.
std::string FindProgram(const std::string& name, const std::string& path, std::string& reason);

// The same with the PATH of this process ("/bin:/usr/bin" when it has none).
std::string FindProgramOnPath(const std::string& name, std::string& reason);

}  // namespace qzgui

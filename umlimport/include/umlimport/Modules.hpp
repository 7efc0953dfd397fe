// The importer's runtime modules and its start-up.  Each class family is a
// module of its own; a module registers the run-time names of its classes
// with the runtime's type registry on the first call of its record getter.
#pragma once

#include "cpp/Module.hpp"

namespace qzuml {

// 0 ImportOptions
qzrt::_eModuleRecord* importOptionsModuleRecord();
// 0 ElementBase, 1 ZorvaneElements
qzrt::_eModuleRecord* syntaxElementsModuleRecord();
// 0 ZorvaneOutput
qzrt::_eModuleRecord* zorvaneOutputModuleRecord();

// Registers the importer's modules.  Called once at start-up, after the
// layers below; calling it again changes nothing.
void umlImportStartup();

}  // namespace qzuml

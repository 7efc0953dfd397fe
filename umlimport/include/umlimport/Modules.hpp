// The importer's runtime modules.  Each class family is a module of its own;
// a module registers the run-time names of its classes with the runtime's
// type registry on the first call of its record getter (see Startup.hpp).
#pragma once

#include "cpp/Module.hpp"

namespace qzuml {

// 0 ImportOptions
qzrt::_eModuleRecord* importOptionsModuleRecord();
// 0 ElementBase, 1 ZorvaneElements
qzrt::_eModuleRecord* syntaxElementsModuleRecord();
// 0 ZorvaneOutput
qzrt::_eModuleRecord* zorvaneOutputModuleRecord();
// 0 ZorvaneSections, 1 XMLcontent
qzrt::_eModuleRecord* contentModuleRecord();

}  // namespace qzuml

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
// 0 XMLElement, 1 ElementCreation, 2 UnrecognisedElement, 3 XMIRootElement,
// 4 XMIContentElement, 5 Model_ManagementModelElement,
// 6 FCNamespaceOwnedElement, 7 Model_ManagementPackageElement,
// 8 FCClassElement, 9 FCClassifierFeatureElement, 10 FCAttributeElement,
// 11 FCOperationElement, 12 FCAssociationElement, 13 FCGeneralizationElement
qzrt::_eModuleRecord* elementModuleRecord();
// 0 XMLDocument
qzrt::_eModuleRecord* documentModuleRecord();
// 0 XMLDictionary
qzrt::_eModuleRecord* dictionaryModuleRecord();
// 0 Context
qzrt::_eModuleRecord* contextModuleRecord();
// 0 UmlBuilder
qzrt::_eModuleRecord* builderModuleRecord();

}  // namespace qzuml

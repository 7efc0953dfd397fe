#include "umlimport/Modules.hpp"
#include "umlimport/Startup.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

_eModuleRecord importOptionsRecord;
_eModuleRecord syntaxElementsRecord;
_eModuleRecord zorvaneOutputRecord;
_eModuleRecord contentRecord;

}  // namespace

_eModuleRecord* importOptionsModuleRecord() {
    static const _eModuleRegistration registration(importOptionsRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"ImportOptions")}),
                                                   _eInstantiationTable());
    return &importOptionsRecord;
}

_eModuleRecord* syntaxElementsModuleRecord() {
    static const _eModuleRegistration registration(
        syntaxElementsRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"ElementBase"), _eTypeEntry(L"ZorvaneElements")}), _eInstantiationTable());
    return &syntaxElementsRecord;
}

_eModuleRecord* zorvaneOutputModuleRecord() {
    static const _eModuleRegistration registration(zorvaneOutputRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"ZorvaneOutput")}),
                                                   _eInstantiationTable());
    return &zorvaneOutputRecord;
}

_eModuleRecord* contentModuleRecord() {
    static const _eModuleRegistration registration(
        contentRecord, _eHeapTable(), _eTypeTableOf({_eTypeEntry(L"ZorvaneSections"), _eTypeEntry(L"XMLcontent")}),
        _eInstantiationTable());
    return &contentRecord;
}

void startUmlImport() {
    // Each module registers on the first call of its record getter.
    importOptionsModuleRecord();
    syntaxElementsModuleRecord();
    zorvaneOutputModuleRecord();
    contentModuleRecord();
}

}  // namespace qzuml

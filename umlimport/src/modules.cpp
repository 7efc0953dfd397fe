/*
 * Registers the importer's types with the runtime, one record for each module. A getter registers
 * its record on the first call, listing the names of the types that belong to it, and returns the
 * record's address on this and every later call. Code that needs a type's information goes through
 * the getter, as ImportOptions::staticTypeInfo does, so the record it receives is already
 * registered. startUmlImport calls the getters one after another, so that registration does not
 * have to wait for a first use.
 */
#include "umlimport/Modules.hpp"
#include "umlimport/Startup.hpp"
#include "umlimport/XMLImporter.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

// The records have static storage, so the pointers handed out by the getters stay valid after the
// call. Code in this file should reach them through the getters, since a record taken directly may
// not be registered yet.
_eModuleRecord importOptionsRecord;
_eModuleRecord syntaxElementsRecord;
_eModuleRecord zorvaneOutputRecord;
_eModuleRecord contentRecord;
_eModuleRecord elementRecord;
_eModuleRecord documentRecord;
_eModuleRecord builderRecord;
_eModuleRecord dictionaryRecord;
_eModuleRecord contextRecord;

}  // namespace

_eModuleRecord* importOptionsModuleRecord() {
    // A local static is initialised once, even when several threads make the first call together,
    // so the record cannot be registered twice from here. ImportOptions is entry 0 of this table,
    // the number staticTypeInfo passes along with the record.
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

_eModuleRecord* elementModuleRecord() {
    // The element classes share this one record, so a single call of the getter registers them
    // all.
    static const _eModuleRegistration registration(
        elementRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"XMLElement"), _eTypeEntry(L"ElementCreation"),
                       _eTypeEntry(L"UnrecognisedElement"), _eTypeEntry(L"XMIRootElement"),
                       _eTypeEntry(L"XMIContentElement"), _eTypeEntry(L"Model_ManagementModelElement"),
                       _eTypeEntry(L"FCNamespaceOwnedElement"), _eTypeEntry(L"Model_ManagementPackageElement"),
                       _eTypeEntry(L"FCClassElement"), _eTypeEntry(L"FCClassifierFeatureElement"),
                       _eTypeEntry(L"FCAttributeElement"), _eTypeEntry(L"FCOperationElement"),
                       _eTypeEntry(L"FCAssociationElement"), _eTypeEntry(L"FCGeneralizationElement")}),
        _eInstantiationTable());
    return &elementRecord;
}

_eModuleRecord* documentModuleRecord() {
    static const _eModuleRegistration registration(documentRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLDocument")}),
                                                   _eInstantiationTable());
    return &documentRecord;
}

_eModuleRecord* builderModuleRecord() {
    static const _eModuleRegistration registration(builderRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"UmlBuilder")}),
                                                   _eInstantiationTable());
    return &builderRecord;
}

_eModuleRecord* dictionaryModuleRecord() {
    static const _eModuleRegistration registration(dictionaryRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"XMLDictionary")}),
                                                   _eInstantiationTable());
    return &dictionaryRecord;
}

_eModuleRecord* contextModuleRecord() {
    static const _eModuleRegistration registration(contextRecord, _eHeapTable(),
                                                   _eTypeTableOf({_eTypeEntry(L"Context")}), _eInstantiationTable());
    return &contextRecord;
}

// Calling this again does no harm to the records above: their registrations already exist, and the
// getters merely return addresses.
void startUmlImport() {
    // Each module registers on the first call of its record getter.
    importOptionsModuleRecord();
    syntaxElementsModuleRecord();
    zorvaneOutputModuleRecord();
    contentModuleRecord();
    elementModuleRecord();
    documentModuleRecord();
    builderModuleRecord();
    dictionaryModuleRecord();
    contextModuleRecord();
    // The importer class supplies its own record, which is not among those defined above, and it
    // comes after them.
    XMLImporter::moduleRecord();
}

}  // namespace qzuml

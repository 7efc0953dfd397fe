/*
 * Registers the model's types with the runtime, module by module, and then starts the job modules.
 * Each registration ties a module record to a table of type names and, for four of the modules, to
 * a factory that creates objects by their index in that table. Table order and factory indexes
 * therefore have to agree, as must the indexes used by the types' own type information.
 */
#include "model/Startup.hpp"

#include "JobModules.hpp"
#include "cpp/StreamException.hpp"
#include "model/CompilerTasksDetails.hpp"
#include "model/OptionItem.hpp"
#include "model/ProjectData.hpp"
#include "model/SessionPersistantData.hpp"

namespace qzrt {

namespace {

// Its address identifies the module, so it has static storage and is handed out only through
// optionItemModuleRecord.
_eModuleRecord optionItemRecord;

// The result-code module's objects: PmResult wrappers holding Success.
_eHndl<_eAny> resultCodeClassFactory(std::int32_t) { return _eHndl<_eAny>(new PmResult::_eWrapper()); }

// The index follows the type table in startModel: 0 is OptionItemData, anything else is
// OptionItem.
_eHndl<_eAny> optionItemClassFactory(std::int32_t index) {
    if (index == 0) return _eHndl<_eAny>(new OptionItemData());
    return _eHndl<_eAny>(new OptionItem());
}

// The module's one instantiation, the runtime string a value holds.
_eHndl<_eAny> optionItemInstantiationFactory(std::int32_t) { return _eHndl<_eAny>(new _eStringBox()); }

_eHndl<_eAny> projectFileSetFactory(std::int32_t) { return _eHndl<_eAny>(new ProjectFileSet()); }

_eHndl<_eAny> projectDataFactory(std::int32_t) { return ProjectData::makeEmpty(); }

// Describes the one instantiation, seq of char, that the instantiation factory creates. A second
// entry would need the factory to look at its index, which it now ignores.
_eInstantiationTable optionItemInstantiations() {
    _eInstantiationTable table;
    table.append(_eInstantiationTableEntry(
        _eLiteral(L"seq"), _eSeparatorList(),
        _eSeq<_eFrom<_eTemplateArgActual>>::single(
            _eFrom<_eTemplateArgActual>(new _eSimpleTypeArg(_eLiteral(L"char"), false, false)))));
    return table;
}

}  // namespace

_eModuleRecord* optionItemModuleRecord() noexcept { return &optionItemRecord; }

void startModel() {
    // As function statics the registrations run once, in this order, on the first call, and last
    // until the program ends. SetOfString must stay second here because its type information uses
    // index 1.
    static const _eModuleRegistration resultCodes(
        *projectDataModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"PmResult"), _eTypeEntry(L"SetOfString")}), _eInstantiationTable(),
        &resultCodeClassFactory);
    static const _eModuleRegistration optionItems(
        optionItemRecord, _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"OptionItemData"), _eTypeEntry(L"OptionItem")}), optionItemInstantiations(),
        &optionItemClassFactory, &optionItemInstantiationFactory);
    static const _eModuleRegistration fileSets(*projectFileSetModuleRecord(), _eHeapTable(),
                                               _eTypeTableOf({_eTypeEntry(L"ProjectFileSet")}),
                                               _eInstantiationTable(), &projectFileSetFactory);
    static const _eModuleRegistration projects(*projectDataRecordModule(), _eHeapTable(),
                                               _eTypeTableOf({_eTypeEntry(L"ProjectData")}), _eInstantiationTable(),
                                               &projectDataFactory);
    // This module and the next name their types but pass no factory.
    static const _eModuleRegistration manager(
        *projectManagerModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"ProjectManager"), _eTypeEntry(L"SessionPersistantData")}),
        _eInstantiationTable());
    static const _eModuleRegistration tasks(*compilerTasksModuleRecord(), _eHeapTable(),
                                            _eTypeTableOf({_eTypeEntry(L"CompilerTasksDetails")}),
                                            _eInstantiationTable());
    (void)manager;
    (void)tasks;
    (void)resultCodes;
    (void)optionItems;
    (void)fileSets;
    (void)projects;
    // Comes after the six registrations, so the model's types are known before the job modules
    // start. Unlike them, it runs on every call.
    startJobModules();
}

}  // namespace qzrt

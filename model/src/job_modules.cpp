/*
 * Registers two modules with the runtime, each with the names of its types, through function-local
 * statics, so that the first call of startJobModules does the work and later calls change nothing.
 */
#include "JobModules.hpp"

#include "cpp/Module.hpp"
#include "model/InvocationInfo.hpp"
#include "model/SupportCode.hpp"

namespace qzrt {

void startJobModules() {
    // Built before supportCode and, as statics go in reverse order, released after it at exit.
    static const _eModuleRegistration jobRequests(*jobRequestModuleRecord(), _eHeapTable(),
                                                  _eTypeTableOf({_eTypeEntry(L"InvocationInfo")}),
                                                  _eInstantiationTable());
    // The SupportCode module: the settings records, the enumerations of this
    // layer's questions and results, and the message-line locations.
    static const _eModuleRegistration supportCode(
        *compilerMessagesModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"RuntimeChecksTracker"), _eTypeEntry(L"ProverOpFileOptsTracker"),
                       _eTypeEntry(L"StatResult"), _eTypeEntry(L"WritableResult"),
                       _eTypeEntry(L"CompilerErrorInfoType"), _eTypeEntry(L"CompilerErrorInfo"),
                       _eTypeEntry(L"DialogButtonChoice")}),
        _eInstantiationTable(), &makeEnumWrapper);
    (void)jobRequests;
    (void)supportCode;
}

}  // namespace qzrt

#include "JobModules.hpp"

#include "cpp/Module.hpp"
#include "model/InvocationInfo.hpp"

namespace qzrt {

void startJobModules() {
    static const _eModuleRegistration compilerTasks(
        *compilerTasksModuleRecord(), _eHeapTable(),
        _eTypeTableOf({_eTypeEntry(L"InvocationInfo"), _eTypeEntry(L"CompilerTasksDetails")}),
        _eInstantiationTable());
    (void)compilerTasks;
}

}  // namespace qzrt

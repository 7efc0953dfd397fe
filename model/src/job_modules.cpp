#include "JobModules.hpp"

#include "cpp/Module.hpp"
#include "model/InvocationInfo.hpp"

namespace qzrt {

void startJobModules() {
    static const _eModuleRegistration jobRequests(*jobRequestModuleRecord(), _eHeapTable(),
                                                  _eTypeTableOf({_eTypeEntry(L"InvocationInfo")}),
                                                  _eInstantiationTable());
    (void)jobRequests;
}

}  // namespace qzrt

#include "model/CompilerTasksDetails.hpp"

namespace qzrt {

namespace {

_eModuleRecord compilerTasksRecord;

}  // namespace

_eModuleRecord* compilerTasksModuleRecord() noexcept { return &compilerTasksRecord; }

_eTypeInfoHndl CompilerTasksDetails::staticTypeInfo() {
    return _eRebuiltTypeInfo([] { return _eClassTypeInfo(compilerTasksModuleRecord(), 0); });
}

const _eClassDescriptor* CompilerTasksDetails::classDescriptor() {
    return _eDescriptorOf<CompilerTasksDetails>(&CompilerTasksDetails::staticTypeInfo, nullptr);
}

bool CompilerTasksDetails::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (other == nullptr || other->typeId() != typeid(CompilerTasksDetails)) return false;
    const auto& that = static_cast<const CompilerTasksDetails&>(*other);
    if (static_cast<bool>(currentTask) != static_cast<bool>(that.currentTask)) return false;
    if (!currentTask) return true;
    return currentTask->value == that.currentTask->value && toolPath == that.toolPath &&
           homeFolder == that.homeFolder;
}

}  // namespace qzrt

// The task list of the compiler/verifier job under way: which task runs now,
// the tool command and the user's home folder.  The project manager holds one
// and makes it unique before every change.
#pragma once

#include "cpp/Any.hpp"
#include "cpp/Module.hpp"
#include "cpp/Seq.hpp"
#include "cpp/TypeInfo.hpp"
#include "cpp/Wrappers"

namespace qzrt {

class CompilerTasksDetails : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(CompilerTasksDetails)
    // No current task, empty texts.
    CompilerTasksDetails() = default;
    // The members are shared with the original.
    CompilerTasksDetails(const CompilerTasksDetails&) = default;
    ~CompilerTasksDetails() override = default;

    _eAnyBase* clone() const override { return new CompilerTasksDetails(*this); }
    const std::type_info& typeId() const override { return typeid(CompilerTasksDetails); }
    // The same object, or one of exactly this class with the same current
    // task (both none, or the same index) and, when a task is current, the
    // same tool path and home folder.
    bool equals(const _eAnyBase* other) const override;
    // Class 0 of the task-list module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // The index of the task that runs now; none when no task is current.
    _eHndl<_eBasicTypeWrapper<int>> currentTask;
    _eSeq<wchar_t> toolPath;
    _eSeq<wchar_t> homeFolder;
};

_eModuleRecord* compilerTasksModuleRecord() noexcept;

}  // namespace qzrt

// What the UML import dialog shows the next time it opens while the program
// runs.  Never written to a file; opening or creating a project resets it so
// that the dialog starts in the project's folder.
#pragma once

#include "cpp/Any.hpp"
#include "cpp/Module.hpp"
#include "cpp/Seq.hpp"
#include "cpp/TypeInfo.hpp"

namespace qzrt {

class SessionPersistantData : public _eAny {
public:
    QZRT_ALLOCATED_CLASS(SessionPersistantData)
    // Selected classes only, empty input path and output name, all classes
    // into one file.
    SessionPersistantData() = default;
    // Shares both strings.
    SessionPersistantData(const SessionPersistantData&) = default;
    ~SessionPersistantData() override = default;

    _eAnyBase* clone() const override { return new SessionPersistantData(*this); }
    const std::type_info& typeId() const override { return typeid(SessionPersistantData); }
    // The same object, or one of exactly this class with equal fields.
    bool equals(const _eAnyBase* other) const override;
    // Class 1 of the project manager's module.
    static _eTypeInfoHndl staticTypeInfo();
    static const _eClassDescriptor* classDescriptor();
    const _eClassDescriptor* typeDescriptor() const override { return classDescriptor(); }

    // All classes, the input path at the project folder (given with its
    // trailing separator), "ImportedFromXML.qz", one file per class.  Changes
    // this object: the caller made it unique.
    void resetForProject(const _eSeq<wchar_t>& directory);

    // True: every class of the model; false: the classes selected.
    bool importAllClasses = false;
    // The XMI input file.
    _eSeq<wchar_t> xmlInputPath;
    // The file that receives all classes when oneFilePerClass is false.
    _eSeq<wchar_t> outputFileName;
    bool oneFilePerClass = false;
};

// The module of the project manager: "ProjectManager" (class 0) and
// "SessionPersistantData" (class 1).
_eModuleRecord* projectManagerModuleRecord() noexcept;

}  // namespace qzrt

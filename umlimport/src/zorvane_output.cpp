/*
 * Holds generated text as tokens and writes it to a .qz file between a banner and an end marker.
 * The combining functions read their arguments through tokens() and return a new output. writeFile
 * first works out the file name and gives up before writing if that name is unusable. It then
 * hands replaceFile a callback that writes banner, laid-out tokens and closing line in that order.
 * Failures of naming or writing end up in the caller's error set, which is emptied at the start of
 * each call.
 */
#include "umlimport/ZorvaneOutput.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "cpp/TypeInfo.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"
#include "xml/Location.hpp"
#include "xml/XMLError.hpp"
#include "umlimport/DocumentOutput.hpp"
#include "umlimport/ImportOptions.hpp"
#include "umlimport/Modules.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

const TokenList& noTokens() {
    static const TokenList none;
    return none;
}

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

// The location of errors without a place in a source: no file, line 0.
_eHndl<Location> noLocation() { return _eHndl<Location>(_eKeptObject<Location>([] { return new Location(); })); }

// Records an error that belongs to no place in a source, so every one made here shares the same
// empty location. The arguments must come in the order that the message of this kind expects.
void addError(XMLErrorSet& errors, XMLErrorType::_eEnum kind, std::initializer_list<_eSeq<wchar_t>> arguments) {
    _eSeq<_eSeq<wchar_t>> list;
    for (const _eSeq<wchar_t>& a : arguments) list.append(a);
    errors.insert(_eHndl<XMLError>(new XMLError(noLocation(), kind, list)));
}

// ": " and the cause of a failed replacement, as its step and error give it:
// ": No space left on device", ": syncing it to disk: Input/output error".
_eSeq<wchar_t> causeOf(const ReplaceResult& replaced) {
    std::wstring cause;
    // Only the steps whose error kind does not already tell what was being done get a phrase.
    // Refused, open, write and close start directly with the cause.
    switch (replaced.step) {
    case ReplaceStep::flush: cause = L"writing out its buffer: "; break;
    case ReplaceStep::sync: cause = L"syncing it to disk: "; break;
    case ReplaceStep::rename: cause = L"putting it in place of the old file: "; break;
    case ReplaceStep::syncFolder: cause = L"syncing its folder: "; break;
    default: break;
    }
    // The refused step has its own wording for EINVAL, because the system's general text for that
    // code would not say what is wrong with the target.
    if (replaced.step == ReplaceStep::refused && replaced.error == EINVAL)
        cause += L"it is not a regular file";
    else if (replaced.error != 0)
        cause += native::toWide(std::strerror(replaced.error));
    else if (replaced.step == ReplaceStep::write)
        cause += L"a character of it has no form in the locale's encoding";
    else
        cause += L"the step failed";
    if (replaced.step == ReplaceStep::syncFolder)
        cause += L" (the new file is in place, but may not survive a crash)";
    if (!replaced.detail.empty()) cause += L"; " + replaced.detail;
    return runtimeString(L": " + cause);
}

}  // namespace

ZorvaneOutput::ZorvaneOutput() : elements(ZorvaneElements::empty()) {}

_eAnyBase* ZorvaneOutput::clone() const { return new ZorvaneOutput(*this); }

// Types are compared before the cast, which makes the static_cast valid.
bool ZorvaneOutput::equals(const _eAnyBase* other) const {
    if (other == this) return true;
    if (!other || other->typeId() != typeid(ZorvaneOutput)) return false;
    return *this == *static_cast<const ZorvaneOutput*>(other);
}

// Two null element handles are equal through the pointer test. A null handle and an object without
// tokens are unequal, although tokens() reads both as an empty list.
bool operator==(const ZorvaneOutput& a, const ZorvaneOutput& b) {
    if (&a == &b || a.elements.get() == b.elements.get()) return true;
    if (!a.elements || !b.elements) return false;
    return a.elements->tokens == b.elements->tokens;
}

_eHndl<_eInstblTypeInfo> ZorvaneOutput::staticTypeInfo() {
    return _eSharedTypeInfo([] { return _eClassTypeInfo(zorvaneOutputModuleRecord(), 0); });
}

const _eClassDescriptor* ZorvaneOutput::classDescriptor() {
    return _eDescriptorOf<ZorvaneOutput>(&ZorvaneOutput::staticTypeInfo, nullptr);
}

const _eClassDescriptor* ZorvaneOutput::typeDescriptor() const { return classDescriptor(); }

// Never fails on a null handle: it returns the shared empty list instead. Otherwise the reference
// points into elements, so it must not outlive them.
const TokenList& ZorvaneOutput::tokens() const { return elements ? elements->tokens : noTokens(); }

ZorvaneOutput::Handle ZorvaneOutput::empty() {
    return Handle(_eKeptObject<ZorvaneOutput>([] { return new ZorvaneOutput(); }));
}

ZorvaneOutput::Handle ZorvaneOutput::fromTokens(const TokenList& tokens) {
    return Handle(new ZorvaneOutput(ZorvaneElements::Handle(new ZorvaneElements(tokens))));
}

// Keeps the given handle instead of making a new elements object as fromTokens does. The handle
// may be null; tokens() and writeFile both allow for that.
ZorvaneOutput::Handle ZorvaneOutput::fromElements(const ZorvaneElements::Handle& elements) {
    return Handle(new ZorvaneOutput(elements));
}

ZorvaneOutput::Handle ZorvaneOutput::prependTokens(const ZorvaneOutput& output, const TokenList& tokens) {
    return fromTokens(tokens.concat(output.tokens()));
}

ZorvaneOutput::Handle ZorvaneOutput::appendTokens(const ZorvaneOutput& output, const TokenList& tokens) {
    return fromTokens(output.tokens().concat(tokens));
}

ZorvaneOutput::Handle ZorvaneOutput::appendElements(const ZorvaneOutput& output, const ZorvaneElements& more) {
    return fromTokens(output.tokens().concat(more.tokens));
}

ZorvaneOutput::Handle ZorvaneOutput::concat(const ZorvaneOutput& first, const ZorvaneOutput& second) {
    return fromTokens(first.tokens().concat(second.tokens()));
}

bool ZorvaneOutput::isEmpty(const ZorvaneOutput& output) { return output.tokens().size() == 0; }

// Builds the heading as text rather than tokens, so the layout code never wraps or indents it.
// Each frame line is "//" and 95 stars, 97 characters before its newline, and an empty line
// follows the second frame.
_eSeq<wchar_t> ZorvaneOutput::banner(const _eSeq<wchar_t>& targetPath, const _eSeq<wchar_t>& xmiPath,
                                     Environment& environment) {
    _eSeq<wchar_t> frame = text(L"//");
    frame.appendSeq(text(L"*").repeat(95));
    frame.appendSeq(text(L"\n"));

    _eSeq<wchar_t> out = frame;
    out.appendSeq(text(L"//* File: '"));
    // The paths are shown as a message shows a name: a line end in one
    // would end the comment, and the rest of its line would be text.
    out.appendSeq(escapedName(targetPath));
    out.appendSeq(text(L"'\n//* Generated by Zorvane UML Importer version "));
    out.appendSeq(StringUtils::versionText(environment));
    out.appendSeq(text(L"\n//* XMI source filename was '"));
    out.appendSeq(escapedName(xmiPath));
    out.appendSeq(text(L"'.\n//* File generated at "));
    out.appendSeq(StringUtils::formatDateTime(*Time::now(environment)));
    out.appendSeq(text(L"\n"));
    out.appendSeq(frame);
    out.appendSeq(text(L"\n"));
    return out;
}

// Writes the output beside target, under its name with the prefix in front and the extension qz.
// On return errors holds only what this call found, and an empty set means success.
void ZorvaneOutput::writeFile(const ZorvaneOutput& output, const ImportOptions& options, const FileName& target,
                              const FileName& xmiSource, Environment& environment, XMLErrorSet& errors) {
    const _eSeq<wchar_t> bannerText = banner(target.fullPath(), xmiSource.fullPath(), environment);
    const _eSeq<wchar_t> baseName = options.fileNamePrefix.concat(target.getName());
    _eSeq<wchar_t> name = baseName;
    name.appendSeq(text(L"."));
    name.appendSeq(target.getExtension());
    errors = XMLErrorSet();
    // Without a base name the name would be "." (the folder itself) or
    // ".ext"; the file written must be the one named, in the target's
    // folder, under a name the file system can hold.
    const FileName outputName(target.getDirectory(), baseName.size() == 0 ? _eSeq<wchar_t>() : name, text(L"qz"),
                              environment);
    // The parts read back from outputName must equal the parts put in. A base name that FileName
    // would split in another way, or that moves the file to another folder, is therefore refused
    // before anything is written.
    if (!outputName.isValid() || outputName.getName() != baseName ||
        outputName.getDirectory() != target.getDirectory() || !native::componentsFit(stdWide(outputName.fullPath()))) {
        _eSeq<wchar_t> path = target.getDirectory().concat(name);
        // Only the extension is cut off, so the dot stays: a name ending in "P_Foo.txt" loses
        // three characters and becomes "P_Foo.qz". This path serves only to find the cause for the
        // message.
        path = path.take(path.size() - target.getExtension().size()).concat(text(L"qz"));
        // An empty cause means the path limits do not explain the refusal, so the error then
        // carries the file name alone.
        const _eSeq<wchar_t> cause = pathLimitCause(path);
        if (cause.size() != 0)
            addError(errors, XMLErrorType::fileName, {target.getName().concat(text(L".qz")), cause});
        else
            addError(errors, XMLErrorType::fileName, {target.getName().concat(text(L".qz"))});
        return;
    }
    const _eSeq<wchar_t> outputPath = outputName.fullPath();
    // A null handle is written as an empty body, so the file still gets its banner and end marker.
    const ZorvaneElements::Handle body = output.elements ? output.elements : ZorvaneElements::empty();

    // Every part is written even after an earlier one failed; the file only
    // takes the target's place when all of it is written.
    const ReplaceResult replaced = replaceFile(environment, outputPath, [&](const _eHndl<FileRef>& file) {
        // first keeps the earliest error while err is reused for each part. If the banner fails
        // and the closing line succeeds, the callback still returns the banner's error to
        // replaceFile.
        FileError::_eEnum first = FileError::success;
        FileError::_eEnum err = FileError::success;
        FileRef::writeString(environment, *file, bannerText, err);
        if (first == FileError::success) first = err;
        body->writeTo(environment, *file, options, err);
        if (first == FileError::success) first = err;
        FileRef::writeString(environment, *file, text(L"\n\n// End of file.\n"), err);
        if (first == FileError::success) first = err;
        return first;
    });
    // Each failure names its cause.
    switch (replaced.step) {
    case ReplaceStep::none:
        break;
    // There is no default case, so a step without a case here would add no error and the call
    // would look successful. A new ReplaceStep value needs its place in this switch.
    case ReplaceStep::refused:
    case ReplaceStep::open:
        addError(errors, XMLErrorType::fileOpen, {outputPath, text(L"write"), causeOf(replaced)});
        break;
    case ReplaceStep::close:
        addError(errors, XMLErrorType::fileClose, {outputPath, causeOf(replaced)});
        break;
    case ReplaceStep::write:
    case ReplaceStep::flush:
    case ReplaceStep::sync:
    case ReplaceStep::rename:
    case ReplaceStep::syncFolder:  // the new file is in place, but may not survive a crash
        addError(errors, XMLErrorType::fileWrite, {outputPath, causeOf(replaced)});
        break;
    }
}

}  // namespace qzuml

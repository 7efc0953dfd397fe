#include "umlimport/DocumentOutput.hpp"

#include "cpp/Except.hpp"
#include "cpp/btree/SharedStatic.hpp"
#include "umlimport/Dictionary.hpp"
#include "umlimport/ImportOptions.hpp"
#include "umlimport/XMLElements.hpp"
#include "os/OsLib.hpp"
#include "xml/XMLError.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

_eHndl<Location> noLocation() { return _eHndl<Location>(_eKeptObject<Location>([] { return new Location(); })); }

// C0 and C1 controls, DEL, and the line and paragraph separators: each
// ends a line for some reader of the generated text.  The marks and
// embeddings, overrides and isolates of bidirectional text count as
// controls too: they make a text show other than it reads.
bool isControlCharacter(wchar_t c) {
    return (c >= 0 && c < 0x20) || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || c == 0x061c ||
           c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that show as nothing: a name holding one shows as another.
bool isZeroWidth(wchar_t c) { return (c >= 0x200b && c <= 0x200d) || c == 0x2060; }

// A name that, joined to a folder, names an entry of that folder, and that
// a generated text can hold.
bool staysInFolder(const _eSeq<wchar_t>& name) {
    if (name.size() == 0) return false;
    if (name == text(L".") || name == text(L"..")) return false;
    for (int i = 0; i < name.size(); ++i)
        if (name.at(i) == L'/') return false;
    return !holdsControlCharacter(name);
}

}  // namespace

_eSeq<wchar_t> escapedName(const _eSeq<wchar_t>& name) {
    static const wchar_t hex[] = L"0123456789abcdef";
    _eSeq<wchar_t> shown;
    for (int i = 0; i < name.size(); ++i) {
        const wchar_t c = name.at(i);
        if (!isControlCharacter(c) && !isZeroWidth(c) && c != L'\\') {
            shown.append(c);
            continue;
        }
        shown.append(L'\\');
        if (c == L'\\') {
            shown.append(c);
        } else if (c == L'\n' || c == L'\r' || c == L'\t') {
            shown.append(c == L'\n' ? L'n' : c == L'\r' ? L'r' : L't');
        } else if (c > 0xff) {
            shown.append(L'u');
            for (int shift = 12; shift >= 0; shift -= 4) shown.append(hex[(c >> shift) & 15]);
        } else {
            shown.append(L'x');
            shown.append(hex[c >> 4]);
            shown.append(hex[c & 15]);
        }
    }
    return shown;
}

bool holdsControlCharacter(const _eSeq<wchar_t>& name) {
    for (int i = 0; i < name.size(); ++i)
        if (isControlCharacter(name.at(i))) return true;
    return false;
}

_eHndl<FileName> outputFileName(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& baseName,
                                Environment& environment) {
    return _eHndl<FileName>(new FileName(directory, baseName, text(L"qz"), environment));
}

_eHndl<FileName> safeOutputFileName(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& baseName,
                                    Environment& environment) {
    // Two dots in a row read as a step up to whoever looks at the name: no
    // file is made of such a name, although the path library takes it.
    if (!staysInFolder(baseName) || stdWide(baseName).find(L"..") != std::wstring::npos) return nullptr;
    const _eHndl<FileName> name = outputFileName(directory, baseName, environment);
    if (!name->isValid() || !native::componentsFit(stdWide(name->fullPath()))) return nullptr;
    // The folder itself, resolved as the name was: the file must lie in it.
    _eSeq<wchar_t> folder = directory;
    if (folder.size() == 0 || folder.at(folder.size() - 1) != L'/') folder.append(L'/');
    const _eHndl<FilePath> resolved = FilePath::combine(environment, folder, _eSeq<wchar_t>());
    if (!resolved || resolved->name.size() != 0 || resolved->directory != name->getDirectory()) return nullptr;
    return name;
}

_eHndl<XMLError> refusedNameError(const _eSeq<wchar_t>& baseName, const _eSeq<wchar_t>& cause) {
    _eSeq<_eSeq<wchar_t>> arguments = _eSeq<_eSeq<wchar_t>>::single(escapedName(baseName).concat(text(L".qz")));
    if (cause.size() != 0) arguments.append(cause);
    return _eHndl<XMLError>(new XMLError(noLocation(), XMLErrorType::fileName, arguments));
}

_eSeq<wchar_t> pathLimitCause(const _eSeq<wchar_t>& path) {
    const native::PathFit fit = native::pathFit(stdWide(path));
    std::wstring cause;
    if (fit.kind == native::PathFit::pathTooLong)
        cause = L": its path would be " + std::to_wstring(fit.bytes) + L" bytes long, more than the system's limit of " +
                std::to_wstring(fit.limit) + L" bytes";
    else if (fit.kind == native::PathFit::nameTooLong)
        cause = L": the name '" + stdWide(escapedName(runtimeString(fit.part))) + L"' in its path is " +
                std::to_wstring(fit.bytes) + L" bytes long, more than its folder's limit of " +
                std::to_wstring(fit.limit) + L" bytes";
    return runtimeString(cause);
}

_eHndl<XMLError> refusedOutputNameError(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& baseName) {
    // The limits are those of the path the file would have; a name that
    // cannot name a file in the folder at all has no such cause.
    _eSeq<wchar_t> path = directory;
    if (path.size() != 0 && path.at(path.size() - 1) != L'/') path.append(L'/');
    path = path.concat(baseName).concat(text(L".qz"));
    return refusedNameError(baseName, staysInFolder(baseName) ? pathLimitCause(path) : _eSeq<wchar_t>());
}

namespace {

// The notXMI error when the root is not "XMI", added to both sets.
bool checkRoot(XMLDocument& document, XMLErrorSet& errors) {
    const auto* root = dynamic_cast<const XMLElement*>(document.root.get());
    if (root && root->tagName == text(L"XMI")) return true;
    const _eHndl<XMLError> error(new XMLError(document.location, XMLErrorType::notXMI));
    errors.insert(error);
    document.addError(error);
    return false;
}

// Whether the refusal refuses its class: a class's own name (a name within
// a member leaves out the member only).
bool refusesClass(const NameRefusal& refusal) { return refusal.memberKind.size() == 0; }

// The text between apostrophes, escaped.
_eSeq<wchar_t> quoted(const _eSeq<wchar_t>& name) {
    return text(L"'").concat(escapedName(name)).concat(text(L"'"));
}

// Why the class's own name may not be written: ": the part ': ' of the
// class's name would change the generated text".
_eSeq<wchar_t> refusalCause(const NameRefusal& refusal) {
    if (refusal.part.size() == 0) return _eSeq<wchar_t>();
    return text(L": the part ").concat(quoted(refusal.part)).concat(text(L" of the class's name would change the generated text"));
}

// The fileName error of a class refused for its own name, in a file of its
// own: "Unable to create FileName instance for file 'x\nEvil.qz': the part
// '\n' of the class's name would change the generated text", the name
// escaped.
_eHndl<XMLError> refusalError(const NameRefusal& refusal) {
    return refusedNameError(refusal.name, refusalCause(refusal));
}

// The warning of a class left out of a common file, at the class: "The
// part ': ' of the name of class 'Figure 12: Class X' would change the
// generated text and the class is left out".
_eHndl<XMLError> classLeftOutWarning(const NameRefusal& refusal) {
    _eSeq<_eSeq<wchar_t>> arguments;
    arguments.append(text(L"The part ").concat(quoted(refusal.part)).concat(text(L" of the name of class ")).concat(
        quoted(refusal.name)));
    arguments.append(text(L"the class is left out"));
    return _eHndl<XMLError>(
        new XMLError(refusal.at ? refusal.at : noLocation(), XMLErrorType::typeNameRefused, arguments));
}

// The warning of a name written other than mapped, as it met another name
// of its scope: "Writing attribute 'end' of class 'C' as 'end_', the name
// of member 'end_', would change the generated text and it is written
// 'end__'".
_eHndl<XMLError> renameWarning(const NameRefusal& renamed) {
    _eSeq<wchar_t> what = text(L"Writing ").concat(renamed.place).concat(text(L" ")).concat(quoted(renamed.name));
    if (renamed.place != text(L"class")) what = what.concat(text(L" of class ")).concat(quoted(renamed.className));
    what = what.concat(text(L" as ")).concat(quoted(renamed.part)).concat(text(L", the name of "));
    what = what.concat(renamed.scopeKind).concat(text(L" ")).concat(quoted(renamed.met)).concat(text(L","));
    _eSeq<_eSeq<wchar_t>> arguments;
    arguments.append(what);
    arguments.append(text(L"it is written ").concat(quoted(renamed.writtenAs)));
    return _eHndl<XMLError>(
        new XMLError(renamed.at ? renamed.at : noLocation(), XMLErrorType::typeNameRefused, arguments));
}

// The warning of a type written as "?", at the type: "Type name 'a;b'
// would change the generated text and is written as '?'", the name
// escaped.
_eHndl<XMLError> typeWarning(const NameRefusal& warning) {
    if (warning.writtenAs.size() != 0) return renameWarning(warning);
    _eSeq<_eSeq<wchar_t>> arguments;
    arguments.append(text(L"Type name ").concat(quoted(warning.name)));
    arguments.append(text(L"is written as '?'"));
    return _eHndl<XMLError>(
        new XMLError(warning.at ? warning.at : noLocation(), XMLErrorType::typeNameRefused, arguments));
}

// The warning of a member left out of its class's text, at the element
// holding the name: "The name of attribute 'a;b' of class 'C' would change
// the generated text and the attribute is left out"; for a name within the
// member, "The name of parameter 'p,q' of operation 'op' of class 'C' ...
// and the operation is left out".  Names escaped.
_eHndl<XMLError> memberWarning(const NameRefusal& refusal) {
    const bool value = refusal.place == text(L"initial value");
    _eSeq<wchar_t> what = text(value ? L"The " : L"The name of ").concat(refusal.place).concat(text(L" "));
    what = what.concat(quoted(refusal.name)).concat(text(L" of "));
    if (refusal.place != refusal.memberKind)
        what = what.concat(refusal.memberKind).concat(text(L" ")).concat(quoted(refusal.memberName)).concat(text(L" of "));
    what = what.concat(text(L"class ")).concat(quoted(refusal.className));
    _eSeq<_eSeq<wchar_t>> arguments;
    arguments.append(what);
    arguments.append(text(L"the ").concat(refusal.memberKind).concat(text(L" is left out")));
    return _eHndl<XMLError>(
        new XMLError(refusal.at ? refusal.at : noLocation(), XMLErrorType::typeNameRefused, arguments));
}

// The text of the chosen classes reached from `from`, the refusals of the
// names it would have held (where it holds "?" instead), and the types it
// writes as "?" when asked.
ZorvaneOutput::Handle classesText(const XMLDocument& document, const XMLElement& from, const TagSet& classNames,
                                  NameRefusals& refusals, NameRefusals* typeWarnings = nullptr) {
    const _eHndl<Context> context(new Context(document.dictionary ? document.dictionary : XMLDictionary::empty()));
    context->refusals = &refusals;
    context->typeWarnings = typeWarnings;
    context->classScope = classNameScope(document);
    return from.outputClasses(classNames, *context);
}

// The refusals of classes (for their own names) as errors, added to both
// sets.
void addRefusals(XMLDocument& document, const NameRefusals& refusals, XMLErrorSet& errors) {
    for (const NameRefusal& refusal : refusals)
        if (refusesClass(refusal)) errors.insert(refusalError(refusal));
    document.addErrors(errors);
}

bool anyClassRefused(const NameRefusals& refusals) {
    for (const NameRefusal& refusal : refusals)
        if (refusesClass(refusal)) return true;
    return false;
}

// A class refused for its own name is left out of a common file (`combined`),
// with a warning; a file of its own is not written for it.  A written
// file's members and classes left out, its types written as "?" and its
// names written other than mapped are warned of.
XMLErrorSet write(XMLDocument& document, const XMLElement& from, const TagSet& classNames,
                  const FileName& outputName, const FileName& xmiName, Environment& environment, bool combined) {
    NameRefusals refusals;
    NameRefusals typeWarnings;
    const ZorvaneOutput::Handle output = classesText(document, from, classNames, refusals, &typeWarnings);
    XMLErrorSet errors;
    if (!combined && anyClassRefused(refusals)) {
        addRefusals(document, refusals, errors);
        return errors;
    }
    ZorvaneOutput::writeFile(*output, *ImportOptions::shared(), outputName, xmiName, environment, errors);
    if (errors.size() == 0) {
        for (const NameRefusal& refusal : refusals)
            errors.insert(refusesClass(refusal) ? classLeftOutWarning(refusal) : memberWarning(refusal));
        for (const NameRefusal& warning : typeWarnings) errors.insert(typeWarning(warning));
    }
    document.addErrors(errors);
    return errors;
}

// The element of the class of that name in the class list; _xNoChoice when
// the list does not hold it.
_eFrom<XMLElement> listedClass(const XMLDocument& document, const _eSeq<wchar_t>& className) {
    // The class list is ordered by name first: the first pair of the name.
    const ClassList& classes = document.getClassList();
    int lo = 0;
    int hi = classes.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (_eSeq<wchar_t>::compare(classes.at(mid).first, className) == 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == classes.size() || classes.at(lo).first != className) throw _xNoChoice(L"listedClass", __LINE__);
    return classes.at(lo).second;
}

}  // namespace

XMLErrorSet generateCombinedFile(XMLDocument& document, const FileName& outputName, const TagSet& classNames,
                                 const FileName& xmiName, Environment& environment) {
    XMLErrorSet errors;
    if (!checkRoot(document, errors)) return errors;
    // A class whose own name may not be written (a control character in it,
    // or a part that would change the text) is left out of the common file
    // as a member is left out of its class; the others are written.
    const XMLElement& root = static_cast<const XMLElement&>(*document.root);
    return write(document, root, classNames, outputName, xmiName, environment, true);
}

XMLErrorSet generateClassFile(XMLDocument& document, const _eSeq<wchar_t>& className,
                              const _eSeq<wchar_t>& directory, const FileName& xmiName, Environment& environment) {
    XMLErrorSet errors;
    if (!checkRoot(document, errors)) return errors;
    const _eFrom<XMLElement> element = listedClass(document, className);
    const _eHndl<FileName> outputName = safeOutputFileName(directory, className, environment);
    if (!outputName) {
        const _eHndl<XMLError> error = refusedOutputNameError(directory, className);
        errors.insert(error);
        document.addError(error);
        return errors;
    }
    return write(document, *element, TagSet::add(TagSet(), className), *outputName, xmiName, environment, false);
}

namespace {

// The refusals of the names the text of every class of that name would hold,
// as a common file holds them all.
NameRefusals namesRefusing(const XMLDocument& document, const _eSeq<wchar_t>& className) {
    NameRefusals refusals;
    classesText(document, static_cast<const XMLElement&>(*document.root), TagSet::add(TagSet(), className),
                refusals);
    return refusals;
}

}  // namespace

XMLErrorSet classRefusals(const XMLDocument& document, const _eSeq<wchar_t>& className) {
    (void)listedClass(document, className);
    XMLErrorSet errors;
    if (holdsControlCharacter(className)) {
        errors.insert(refusedNameError(className));
        return errors;
    }
    for (const NameRefusal& refusal : namesRefusing(document, className))
        if (refusesClass(refusal)) errors.insert(refusalError(refusal));
    return errors;
}

_eSeq<wchar_t> shownClassName(const XMLDocument& document, const _eSeq<wchar_t>& className) {
    (void)document;
    // A class is refused for its own name only, which says it all.
    return escapedName(className);
}

TagSet refusedClassNames(const XMLDocument& document) {
    const ClassList& classes = document.getClassList();
    TagSet names;
    for (int i = 0; i < classes.size(); ++i) names.insert(classes.at(i).first);
    // One text of every class, as a common file of them all: each refusal
    // names the class it was for.
    NameRefusals refusals;
    classesText(document, static_cast<const XMLElement&>(*document.root), names, refusals);
    TagSet refused;
    for (const NameRefusal& refusal : refusals)
        if (refusesClass(refusal)) refused.insert(refusal.className);
    return refused;
}

}  // namespace qzuml

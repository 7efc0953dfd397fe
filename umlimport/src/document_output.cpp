#include "umlimport/DocumentOutput.hpp"

#include "cpp/btree/SharedStatic.hpp"
#include "os/OsLib.hpp"
#include "xml/XMLError.hpp"

namespace qzuml {

using namespace qzrt;

namespace {

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

_eHndl<Location> noLocation() { return _eHndl<Location>(_eKeptObject<Location>([] { return new Location(); })); }

// A name that, joined to a folder, names an entry of that folder.
bool staysInFolder(const _eSeq<wchar_t>& name) {
    if (name.size() == 0) return false;
    if (name == text(L".") || name == text(L"..")) return false;
    for (int i = 0; i < name.size(); ++i)
        if (name.at(i) == L'/' || name.at(i) == L'\0') return false;
    return true;
}

}  // namespace

_eHndl<FileName> outputFileName(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& baseName,
                                Environment& environment) {
    return _eHndl<FileName>(new FileName(directory, baseName, text(L"qz"), environment));
}

_eHndl<FileName> safeOutputFileName(const _eSeq<wchar_t>& directory, const _eSeq<wchar_t>& baseName,
                                    Environment& environment) {
    if (!staysInFolder(baseName)) return nullptr;
    const _eHndl<FileName> name = outputFileName(directory, baseName, environment);
    if (!name->isValid()) return nullptr;
    // The folder itself, resolved as the name was: the file must lie in it.
    _eSeq<wchar_t> folder = directory;
    if (folder.size() == 0 || folder.at(folder.size() - 1) != L'/') folder.append(L'/');
    const _eHndl<FilePath> resolved = FilePath::combine(environment, folder, _eSeq<wchar_t>());
    if (!resolved || resolved->name.size() != 0 || resolved->directory != name->getDirectory()) return nullptr;
    return name;
}

_eHndl<XMLError> refusedNameError(const _eSeq<wchar_t>& baseName) {
    return _eHndl<XMLError>(new XMLError(noLocation(), XMLErrorType::fileName,
                                         _eSeq<_eSeq<wchar_t>>::single(baseName.concat(text(L".qz")))));
}

}  // namespace qzuml

// Out-of-date sources, extension replacement and the names of the
// verification output files.
#include "cpp/Except.hpp"
#include "model/JobOptions.hpp"
#include "model/ProjectData.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }

// The extension of the generated file that belongs to a source, by target
// language; empty when the language has none.
_eSeq<wchar_t> generatedExtension(const _eSeq<wchar_t>& language) {
    struct Row {
        const wchar_t* language;
        const wchar_t* extension;
    };
    static const Row rows[] = {{L"C++", L".cpp"},   {L"EmbeddedC++", L".cpp"}, {L"Ada95", L".adb"},
                               {L"SPARK", L".adb"}, {L"Java", L".java"},       {L"C#", L".cs"}};
    // Names are compared exactly, including case. These extensions include their dot, unlike those
    // of reportExtension, because they are joined directly to a base name.
    for (const Row& row : rows)
        if (language == text(row.language)) return text(row.extension);
    return _eSeq<wchar_t>();
}

// The file extension of a report style; empty for a style outside the table.
_eSeq<wchar_t> reportExtension(const _eSeq<wchar_t>& style) {
    // Without a dot, since getOutputFileName supplies it together with the suffix.
    if (style == text(L"text")) return text(L"txt");
    if (style == text(L"tex")) return text(L"tex");
    if (style == text(L"html")) return text(L"html");
    return _eSeq<wchar_t>();
}

}  // namespace

// An inactive option and an active one with an empty text both give an empty union, so callers
// need a single test for "not set".
_eUnion optionValueIfActive(const ProjectData& project, OptionId::_eEnum option) {
    if (!project.isOptionActive(option)) return _eUnion();
    const _eSeq<wchar_t> value = project.getGlobalOptionValue(option);
    return value.size() == 0 ? _eUnion() : boxText(value);
}

_eSeq<wchar_t> withTrailingSeparator(const _eSeq<wchar_t>& path) {
    // Leaves an existing separator alone, so that joining a file name never doubles it.
    if (path.size() > 0 && path.at(path.size() - 1) == L'/') return path;
    _eSeq<wchar_t> result = path;
    result.append(L'/');
    return result;
}

_eSeq<wchar_t> resolveJobFolder(const _eSeq<wchar_t>& value, const _eSeq<wchar_t>& projectDirectory,
                                Environment& environment) {
    // A value that starts at the root is used as it stands; any other is taken relative to the
    // project directory. Either way the result ends with a separator, ready for a base name.
    if (value.size() > 0 && value.at(0) == L'/') return withTrailingSeparator(value);
    return withTrailingSeparator(convertProjectPath(value, projectDirectory, true, environment));
}

// Selects the sources whose generated file is missing or does not match by date. The result is a
// restriction of the given set, and with all set the very same set is returned without asking the
// file system.
_eHndl<ProjectFileSet> ProjectData::outOfDateFiles(const _eHndl<ProjectFileSet>& files, bool exactDates, bool all,
                                                   const _eSeq<wchar_t>& projectDirectory,
                                                   Environment& environment) const {
    if (all) return files;
    const _eUnion targetPath = optionValueIfActive(*this, OptionId::SetTargetPath);
    const _eSeq<wchar_t> targetDir =
        targetPath ? resolveJobFolder(unboxText(targetPath.get()), projectDirectory, environment) : _eSeq<wchar_t>();
    const _eSeq<wchar_t> ext = generatedExtension(getGlobalOptionValue(OptionId::SetTargetLanguage));
    FileNameSet selected;
    const _eSeq<_eSeq<wchar_t>> names = files->names();
    for (int i = 0; i < names.size(); ++i) {
        const _eSeq<wchar_t> f = names.at(i);
        // Without a known extension there is no generated file to compare with, so every source is
        // selected.
        if (ext.size() == 0) {
            selected.insert(f);
            continue;
        }
        _eSeq<wchar_t> directory, base, extension;
        splitPath(f, directory, base, extension);
        // For a C++ target with the folder /p/out/, the source /p/src/a.c is compared with
        // /p/out/a.cpp. Without a target folder the generated file is looked for beside its
        // source.
        const _eSeq<wchar_t> generated = (targetPath ? targetDir : withTrailingSeparator(directory)).concat(base).concat(ext);
        FileError::_eEnum err = FileError::success;
        const _eHndl<FileStats> generatedStats = FileStats::ofPath(environment, generated, err);
        const _eHndl<FileStats> sourceStats = FileStats::ofPath(environment, f, err);
        // A file whose attributes cannot be read counts as out of date, the source included. This
        // test also guards the two handles used below.
        bool outOfDate = !generatedStats || !sourceStats;
        if (!outOfDate) {
            const Time* g = generatedStats->lastModified.get();
            const Time* s = sourceStats->lastModified.get();
            // Normally only a generated file older than its source is out of date, and equal times
            // are fine. With exactDates the times must be equal: a source from 9:00 with a
            // generated file from 10:00 is then selected too.
            outOfDate = exactDates ? !Time::equal(g, s) : Time::isBefore(g, s);
        }
        if (outOfDate) selected.insert(f);
    }
    return files->restrictTo(selected);
}

// The new extension is given with its dot, and an empty one leaves the name unchanged.
_eSeq<wchar_t> ProjectData::replaceExtension(const _eSeq<wchar_t>& name, const _eSeq<wchar_t>& ext) {
    if (ext.size() == 0) return name;
    const int dot = name.lastIndexOf(L'.');
    const int sep = name.lastIndexOf(L'/');
    // The last dot counts only behind the last separator. With ".x", "a/main.c" becomes
    // "a/main.x", while "a.b/main" has its dot in the folder and becomes "a.b/main.x". With
    // neither character both positions are equal and the extension is appended.
    if (sep < dot) return name.take(dot).concat(ext);
    return name.concat(ext);
}

// An empty union means that no such file is to be written, because the report style is unknown or
// the detail level does not ask for it.
_eUnion ProjectData::getOutputFileName(const _eSeq<wchar_t>& source, bool isProof,
                                       const _eSeq<wchar_t>& projectDirectory, Environment& environment) const {
    const _eSeq<wchar_t> extension =
        reportExtension(getGlobalOptionValue(isProof ? OptionId::SetProofStyle : OptionId::SetUnprovenStyle));
    if (extension.size() == 0) return _eUnion();
    const int level = getOptionInt(OptionId::SetValidationOpDetail);
    // Level 1 asks for the unproven file only, 2 for the proof file only and 3 for both; any other
    // level asks for neither.
    const bool wanted = isProof ? (level == 2 || level == 3) : (level == 1 || level == 3);
    if (!wanted) return _eUnion();
    _eSeq<wchar_t> directory, base, sourceExtension;
    splitPath(source, directory, base, sourceExtension);
    const OptionId::_eEnum folderOption =
        isProof ? OptionId::SetValidnProofMultiFileDir : OptionId::SetValidnUnprvMultiFileDir;
    _eSeq<wchar_t> result;
    if (isOptionActive(folderOption)) {
        result = convertProjectPath(getGlobalOptionValue(folderOption), projectDirectory, true, environment);
        result.append(L'/');
    } else {
        // The directory from splitPath already ends with its separator, or is empty for a bare
        // file name.
        result = directory;
    }
    // For /p/src/a.c with the html style and no active folder, the proof file is
    // /p/src/a_proof.html and the other /p/src/a_unproven.html.
    result.appendSeq(base);
    result.appendSeq(text(isProof ? L"_proof." : L"_unproven."));
    result.appendSeq(extension);
    return boxText(result);
}

bool ProjectData::outputFileExists(const _eSeq<wchar_t>& source, bool isProof, const _eSeq<wchar_t>& projectDirectory,
                                   Environment& environment) const {
    const _eUnion name = getOutputFileName(source, isProof, projectDirectory, environment);
    // The name is tested first, so when no output file is wanted the answer is false without a
    // look at the disk, even if an older one is still there.
    return name && FilePath::exists(environment, unboxText(name.get()));
}

}  // namespace qzrt

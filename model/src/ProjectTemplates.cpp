// New source files: a header comment naming the file, the author and the
// creation time, and optionally a body, in C for C-verifier projects and in
// Zorvane otherwise.
#include <cctype>
#include <string>

#include "model/ProjectData.hpp"
#include "os/SafeReplace.hpp"

namespace qzrt {

namespace {

// Converts the text and hands it to padCommentLine, so the padding rule is kept in one place.
std::wstring lineOf(const std::wstring& text, int width) {
    return stdWide(ProjectData::padCommentLine(runtimeString(text), width));
}

// An underscore is not accepted either, but newFileSkeleton replaces rejected characters with an
// underscore, so it survives.
bool isClassNameChar(wchar_t c) {
    if (c >= L'0' && c <= L'9') return true;
    // Letters by the C library's single-byte classification; anything beyond
    // it counts as no letter.
    return c >= 0 && c <= 255 && std::isalpha(static_cast<int>(c)) != 0;
}

}  // namespace

_eSeq<wchar_t> ProjectData::padCommentLine(const _eSeq<wchar_t>& text, int width) {
    std::wstring out = stdWide(text);
    // Pads but does not cut, so longer text comes back unchanged. The signed comparison also lets
    // a negative width mean no padding, and the subtraction runs only when it cannot wrap.
    if (static_cast<int>(out.size()) < width) out.append(static_cast<std::size_t>(width) - out.size(), L' ');
    return runtimeString(out);
}

_eSeq<wchar_t> ProjectData::newFileHeaderComment(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author,
                                                 bool isJqxProject, bool isEntryPoint, Environment& environment) {
    const _eHndl<Time> now = Time::now(environment);
    // If the clock gives no time, a default Time is used so that the header is still produced.
    return newFileHeaderComment(path, author, isJqxProject, isEntryPoint, now ? *now : Time());
}

_eSeq<wchar_t> ProjectData::newFileHeaderComment(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author,
                                                 bool isJqxProject, bool isEntryPoint, const Time& when) {
    // Only this copy, shown in the comment, gets forward slashes; the caller's path is not
    // altered.
    std::wstring shownPath = stdWide(path);
    for (wchar_t& c : shownPath)
        if (c == L'\\') c = L'/';
    const std::wstring whenText = stdWide(StringUtils::formatDateTime(when));
    const std::wstring who = stdWide(author);
    std::wstring out;
    if (isJqxProject) {
        const std::wstring rule = L"/*" + std::wstring(55, L'-') + L"*/\n";
        // The rule is 2 + 55 + 2 characters plus the line break, 60 in all. Taking off 3 gives 57,
        // and the closing two characters bring each line to 59, level with the rule. The File
        // label takes 12, so a path of up to 45 characters keeps the edge straight; a longer one
        // pushes it right.
        const int width = static_cast<int>(rule.size()) - 3;
        out = rule;
        out += lineOf(L"/* File:    " + shownPath, width) + L"*/\n";
        out += lineOf(L"/* Author:  " + who, width) + L"*/\n";
        out += lineOf(L"/* Created: " + whenText, width) + L"*/\n";
        if (isEntryPoint) out += lineOf(L"/* Note:    This is the program entry point.", width) + L"*/\n";
        out += rule;
        out += L"\n";
    } else {
        // Line comments need no closing mark, so the lines below are not padded.
        const std::wstring rule = L"//" + std::wstring(55, L'*') + L"\n";
        out = rule;
        out += L"//* File:    " + shownPath + L"\n";
        out += L"//* Author:  " + who + L"\n";
        out += L"//* Created: " + whenText + L"\n";
        if (isEntryPoint) out += L"//* Note:    This is the 'Zorvane' program entry point.\n";
        out += rule;
        out += L"\n";
    }
    return runtimeString(out);
}

_eSeq<wchar_t> ProjectData::newFileSkeleton(const _eSeq<wchar_t>& path, bool isJqxProject) {
    if (isJqxProject) {
        return runtimeString(
            L"#include \"jqx.h\"\n\n"
            L"/* Add your code here... */\n\n"
            L"/* End */\n");
    }
    const std::wstring full = stdWide(path);
    // The class name comes from the last path part, up to its first dot: src/my-list.v2.qz gives
    // my-list, which becomes my_list below.
    const std::size_t slash = full.rfind(L'/');
    const std::wstring fileName = slash == std::wstring::npos ? full : full.substr(slash + 1);
    std::wstring className = fileName.substr(0, fileName.find(L'.'));
    for (wchar_t& c : className)
        if (!isClassNameChar(c)) c = L'_';
    // A name must not start with a digit or be empty: 3d.qz gives _3d and .qz gives a lone
    // underscore. The empty test comes first so that className[0] is valid.
    if (className.empty() || (className[0] >= L'0' && className[0] <= L'9')) className.insert(0, 1, L'_');
    return runtimeString(
        L"class " + className + L" ^=\n" +
        L"abstract\n"
        L"\t// Add variable, invariant and private method declarations here...\n"
        L"interface\n"
        L"\t// Add public access function, selector and method declarations here...\n"
        L"\t// ...\n"
        L"\tbuild{}\n"
        L"\t\tpost ?;\n"
        L"end;\n\n"
        L"// End\n");
}

// Takes no path, so the text is the same for each entry-point file of a given language.
_eSeq<wchar_t> ProjectData::mainFileTemplate(bool isJqxProject) {
    if (isJqxProject) {
        return runtimeString(
            L"#include \"jqx.h\"\n"
            L"#include \"jqx_string.h\"\n\n"
            L"int main(int argc, char * array argv[])\n"
            L"pre(argc >= 0)\n"
            L"pre(argv.lim == argc + 1)\n"
            L"pre(forall x in argv :- isNullTerminated(x))\n"
            L"pre(strlen(argv[argc]) == 0)\n"
            L"{\n"
            L"\t/* Add your code here... */\n"
            L"\treturn 0;\n"
            L"}\n\n"
            L"/* End */\n");
    }
    return runtimeString(
        L"import \"?.qz\";\t\t// File containing main application class\n\n"
        L"schema main(context!: limited Environment, args: seq of string, ret!: out int)\n"
        L"\tpre #args > 0\n"
        L"\tpost\n"
        L"\t\t(\t// Construct an instance of your application class and start your application here...\n"
        L"\t\t\t// ...\n"
        L"\t\t\t?\n"
        L"\t\t),\n"
        L"\t\t// Set the exit code (this value is returned to the OS as the error-level from the Zorvane "
        L"application)...\n"
        L"\t\tret! = 0;\n\n"
        L"// End\n");
}

// Builds the complete text in memory before touching the disk, then writes the file and registers
// it with the project.
void ProjectData::createNewSourceFile(const _eSeq<wchar_t>& path, const _eSeq<wchar_t>& author, bool isJqxProject,
                                      bool withSkeleton, bool isEntryPoint, Environment& environment, bool& ok) {
    _eSeq<wchar_t> text = newFileHeaderComment(path, author, isJqxProject, isEntryPoint, environment);
    // The entry-point flag picks the main template over the class skeleton; without a skeleton it
    // only adds the note line to the header.
    if (withSkeleton) text.appendSeq(isEntryPoint ? mainFileTemplate(isJqxProject) : newFileSkeleton(path, isJqxProject));
    // The callback writes to the file replaceFile hands it, not to the path directly, and must
    // return the write error so that replaceFile learns of a failure.
    const ReplaceResult written = replaceFile(environment, path, [&](const _eHndl<FileRef>& file) {
        FileError::_eEnum err = FileError::success;
        FileRef::writeString(environment, *file, text, err);
        return err;
    });
    ok = written.ok();
    // Registered only after a successful write, so a failed one leaves no entry in the project for
    // this path.
    if (ok) addFile(path);
}

}  // namespace qzrt

/*
 * Builds the command for a job in two parallel forms: one text, quoted as for a command line, and
 * a vector with one unquoted argument per element. Compiler options are collected first, and the
 * result is then joined with the tool path, the task and a response file that lists the sources.
 * Every switch must be added to both forms, or the text shown and the arguments would describe
 * different commands. Failures come back as a message in the command's text.
 */
#include "model/JobCommand.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/GuiServices.hpp"
#include "model/JobFiles.hpp"
#include "model/ProjectData.hpp"
#include "model/ProjectUtilities.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

namespace {

_eSeq<wchar_t> text(const wchar_t* literal) { return _eSeq<wchar_t>::fromCString(literal); }
_eSeq<wchar_t> number(int value) { return _eSeq<wchar_t>::fromCString(std::to_wstring(value).c_str()); }

// The text with every double quote left out, or doubled.
_eSeq<wchar_t> withQuotes(const _eSeq<wchar_t>& value, int copies) {
    _eSeq<wchar_t> result;
    for (int i = 0; i < value.size(); ++i) {
        const wchar_t c = value.at(i);
        // With copies 0 a quote disappears, with 2 it is doubled; other characters are always
        // copied once.
        for (int k = 0; k < (c == L'"' ? copies : 1); ++k) result.append(c);
    }
    return result;
}

_eSeq<wchar_t> inQuotes(const _eSeq<wchar_t>& value) {
    _eSeq<wchar_t> result = _eSeq<wchar_t>::single(L'"');
    result.appendSeq(value);
    result.append(L'"');
    return result;
}

// One switch: " " + head + display value in the text, head + value in the vector.
void addSwitch(JobOptionArguments& out, const wchar_t* head, const _eSeq<wchar_t>& display,
               const _eSeq<wchar_t>& value) {
    // The display value may carry quotes that the vector must not have, since an argument there is
    // already one unit and quotes would become part of the value.
    out.text.append(L' ');
    out.text.appendSeq(text(head));
    out.text.appendSeq(display);
    out.arguments.append(text(head).concat(value));
}

// The second line of the message of a file list that was not written: the
// file and the reason.
_eSeq<wchar_t> fileListFailureLine(const FileListFailure& failure, const _eSeq<_eSeq<wchar_t>>& sourceNames,
                                   const _eSeq<wchar_t>& listName) {
    // An index within the source names blames that source; any other index blames the response
    // file itself.
    const bool aName = failure.name >= 0 && failure.name < sourceNames.size();
    _eSeq<wchar_t> line = text(aName ? L"Source file " : L"Response file ");
    // shownName keeps the message on one line even when the name holds a line feed, which is one
    // of the reasons reported here.
    line.appendSeq(inQuotes(shownName(aName ? sourceNames.at(failure.name) : listName)));
    line.appendSeq(text(L": "));
    switch (failure.reason) {
    case FileListFailure::lineFeed:
        line.appendSeq(text(L"its name holds a line feed, which would end its line in the file list"));
        break;
    case FileListFailure::nulCharacter:
        line.appendSeq(text(L"its name holds a NUL character"));
        break;
    case FileListFailure::notEncodable:
        line.appendSeq(text(L"its name cannot be written in the character encoding of the locale"));
        break;
    case FileListFailure::notRegularFile:
        line.appendSeq(text(L"not a regular file"));
        break;
    case FileListFailure::fileError:
    case FileListFailure::none:
        // A failure without an error number is reported as a general input/output error, because
        // the text for 0 would read like success.
        line.appendSeq(runtimeString(native::toWide(std::strerror(failure.error != 0 ? failure.error : EIO))));
        break;
    }
    return line;
}

// Empty lines are skipped, so blank lines in an option do not become empty switches.
void addLines(_eSeq<_eSeq<wchar_t>>& lines, const _eSeq<wchar_t>& textLines) {
    const _eSeq<_eSeq<wchar_t>> parts = textLines.split(L'\n');
    for (int i = 0; i < parts.size(); ++i)
        if (parts.at(i).size() > 0) lines.append(parts.at(i));
}

}  // namespace

JobOptionArguments targetCompilerArguments(const TargetCompiler& c, const ProjectData& project) {
    JobOptionArguments out;
    addSwitch(out, L"-ll=", c.language, c.language);
    addSwitch(out, L"-ld=", number(c.divisionMode), number(c.divisionMode));
    // The sign is part of the switch itself, so both value parameters are empty.
    addSwitch(out, c.charUnsigned ? L"-lcu" : L"-lcs", _eSeq<wchar_t>(), _eSeq<wchar_t>());
    addSwitch(out, c.wcharUnsigned ? L"-lwu" : L"-lws", _eSeq<wchar_t>(), _eSeq<wchar_t>());
    // Each head carries its own punctuation, so the order of the rows is the order in the switch.
    // The result starts like -ls(c=8,w=32 and is closed after the pointer size.
    const std::pair<const wchar_t*, int> sizes[] = {
        {L"-ls(c=", c.charBits}, {L",w=", c.wcharBits},      {L",s=", c.shortBits},       {L",i=", c.intBits},
        {L",l=", c.longBits},    {L",g=", c.longLongBits},   {L",f=", c.floatBits},       {L",d=", c.doubleBits},
        {L",x=", c.longDoubleBits}, {L",p=", c.pointerBits},
    };
    _eSeq<wchar_t> layout;
    for (const auto& s : sizes) layout.appendSeq(text(s.first).concat(number(s.second)));
    layout.append(L')');
    addSwitch(out, L"", layout, layout);

    // Quotes are removed from the folders first, because the text form puts its own pair around
    // the whole list. An empty list adds no switch.
    const _eSeq<wchar_t> sc = withQuotes(c.includeDirs, 0);
    if (sc.size() > 0) addSwitch(out, L"-sc=", inQuotes(sc), sc);
    _eSeq<wchar_t> sp = withQuotes(project.getGlobalOptionValue(OptionId::IncludeDirs), 0);
    // The option holds one folder per line while the switch wants semicolons: a and b on two lines
    // become a;b. Only the local copy is changed.
    for (int i = 0; i < sp.size(); ++i)
        if (sp.at(i) == L'\n') *sp.elementRef(i) = L';';
    if (sp.size() > 0) addSwitch(out, L"-sp=", inQuotes(sp), sp);
    if (c.passDefinitions) {
        // Definitions of the compiler come before those of the project. A definition S="x" appears
        // in the text as -sd="S=""x""" and in the vector as -sd=S="x".
        _eSeq<_eSeq<wchar_t>> lines;
        addLines(lines, c.definitions);
        addLines(lines, project.getGlobalOptionValue(OptionId::PreprocessorDefs));
        // The text doubles the quotes for a command-line splitter; the tool
        // receives each definition as written.
        for (int i = 0; i < lines.size(); ++i) addSwitch(out, L"-sd=", inQuotes(withQuotes(lines.at(i), 2)), lines.at(i));
    }
    return out;
}

// The task is passed in both forms, and the caller must make them agree. The source names go into
// a file, not onto the command line, so their number does not lengthen the command.
JobCommand responseFileCommand(const _eSeq<wchar_t>& toolPath, const JobOptionArguments& extra,
                               const _eSeq<wchar_t>& taskText, const _eSeq<_eSeq<wchar_t>>& taskArguments,
                               const _eSeq<_eSeq<wchar_t>>& sourceNames) {
    JobCommand command;
    _eSeq<wchar_t> name;
    MakeTempFileName(text(L"tvfiles_"), name);
    // Also the case when no GUI services are installed, since MakeTempFileName then gives an empty
    // name.
    if (name.size() == 0) {
        command.text = text(L"Failed to create unique name for temporary file");
        return command;
    }
    FileListFailure failure;
    // On failure the first line of the message names the temporary file, and the second gives the
    // file at fault and the reason.
    if (!writeFileList(name, sourceNames, &failure)) {
        command.text = text(L"Failed to create temporary file ").concat(inQuotes(name));
        command.text.append(L'\n');
        command.text.appendSeq(fileListFailureLine(failure, sourceNames, name));
        return command;
    }
    // Set only once the file list is written, so a caller must test ok before running the command;
    // otherwise the text is an error message. The list is left on disk for the tool to read.
    command.ok = true;
    command.text = toolPath.concat(extra.text);
    command.text.append(L' ');
    command.text.appendSeq(taskText);
    command.text.appendSeq(text(L" -@="));
    command.text.appendSeq(inQuotes(name));
    // The tool path is the first element, followed by options, task and file list in the same
    // order as in the text.
    command.arguments.append(toolPath);
    command.arguments.appendSeq(extra.arguments);
    command.arguments.appendSeq(taskArguments);
    command.arguments.append(text(L"-@=").concat(name));
    return command;
}

}  // namespace qzrt

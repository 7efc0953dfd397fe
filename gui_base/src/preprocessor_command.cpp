/*
 * Turns a compiler definition's command line template into one argument list per source file, and
 * checks beforehand that the preprocessed files would not replace files that are needed. The name
 * checks share ownOutputProblems: the expansion runs them itself, while CheckPreprocessedOutputs
 * adds the project's other files, the preprocessor program and a look at the disk. Separate parts
 * check macro definitions line by line and move existing files aside. Only SetAsideFiles keeps
 * state between calls: what SetAside renamed stays on its list until Discard removes it or
 * PutBackAll, which the destructor also runs, gives it its old name again.
 */
#include "gui_base/PreprocessorCommand.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_set>
#include <string>
#include <unordered_map>
#include <utility>

#include <wx/wxcrt.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/ProgramLookup.hpp"
#include "model/JobOptions.hpp"
#include "model/ProjectData.hpp"
#include "os/Native.hpp"

namespace {

using qzrt::_eSeq;
using qzrt::ProjectData;
using qzrt::unquoteArgument;

_eSeq<wchar_t> toSeq(const wxString& text)
{
    const std::wstring wide = text.ToStdWstring();
    return _eSeq<wchar_t>(static_cast<int>(wide.size()), wide.data());
}

wxString fromSeq(const _eSeq<wchar_t>& text)
{
    std::wstring wide;
    const int n = text.size();
    wide.reserve(n);
    for (int i = 0; i < n; ++i)
        wide.push_back(text.at(i));
    return wxString(wide);
}

// Collects arguments: literal text splits at blanks, values are glued whole.
class ArgumentBuilder {
public:
    // Runs of blanks make no empty arguments, since boundary() drops a word that has not started.
    // The last word stays open, so a value that follows is glued to it: "-I" and then the value
    // "my dir" give the single argument "-Imy dir".
    void literal(const wxString& text)
    {
        for (wxUniChar c : text) {
            if (c == ' ' || c == '\t' || c == '\n')
                boundary();
            else {
                m_current += c;
                m_started = true;
            }
        }
    }
    // An empty value does not start a word, so standing alone it adds no argument; word() differs
    // from it in just this.
    void value(const wxString& text)
    {
        if (text.empty())
            return;
        m_current += text;
        m_started = true;
    }
    // A word of its own that counts even when empty ("" written by the user).
    void word(const wxString& text)
    {
        m_current += text;
        m_started = true;
    }
    void boundary()
    {
        // m_started decides, not whether m_current is empty; otherwise an empty word given on
        // purpose would be lost.
        if (m_started)
            m_args.push_back(m_current);
        m_current.clear();
        m_started = false;
    }
    std::vector<wxString> finish()
    {
        // The last word has no blank after it, so it is closed here. The list is moved out, which
        // is why each command gets a builder of its own.
        boundary();
        return std::move(m_args);
    }

private:
    std::vector<wxString> m_args;
    wxString m_current;
    bool m_started = false;
};

// The separator decides how items become arguments. With intro "-I" and items a and b, the
// separator " -I" gives "-Ia" and "-Ib", ";" gives "-Ia;b", and an empty one gives "-Ia" and "b".
// The intro is written even when there are no items, so a caller that does not want it alone must
// test for that first.
void addGroup(ArgumentBuilder& builder, const wxString& intro, const std::vector<wxString>& items,
              const wxString& separator)
{
    builder.literal(intro);
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            if (separator.empty())
                builder.boundary();
            else
                builder.literal(separator);
        }
        builder.value(items[i]);
    }
}

// "src/a.c" gives "src", "/a.c" gives "/", and a name without a slash gives an empty text.
wxString folderOf(const wxString& name)
{
    const size_t slash = name.rfind('/');
    if (slash == wxString::npos)
        return wxString();
    if (slash == 0)
        return "/";
    return name.substr(0, slash);
}

}  // namespace

// Joins the arguments with blanks and quotes those whose bounds would otherwise be unclear: an
// empty one becomes "" and one with a blank is put in quotes. Inside the quotes, a quote or
// backslash gets a backslash before it.
wxString PreprocessorDisplayText(const std::vector<wxString>& argv)
{
    wxString text;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0)
            text += ' ';
        const wxString& arg = argv[i];
        const bool quote = arg.empty() || arg.find_first_of(" \t\"\\") != wxString::npos;
        if (!quote) {
            text += arg;
            continue;
        }
        text += '"';
        for (wxUniChar c : arg) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}

// Quotes are taken off before the extension is replaced, so that a closing quote is not taken as
// part of it. Names that are already plain are passed in as well.
wxString PreprocessedFileName(const CompilerDefinition& definition, const wxString& sourceFile)
{
    return fromSeq(ProjectData::replaceExtension(toSeq(Unquote(sourceFile)), toSeq(definition.PreprocessedExt)));
}

namespace {

// The problems of CheckPreprocessedFileNames for the sources without quotes
// and their preprocessed files.
void checkOwnOutputs(const CompilerDefinition& definition, const std::vector<wxString>& plain,
                     const std::vector<wxString>& outputs, std::vector<wxString>& problems)
{
    // Where a source is listed twice, emplace keeps the first index.
    std::unordered_map<std::wstring, std::size_t> sourceAt;
    for (std::size_t i = 0; i < plain.size(); ++i)
        sourceAt.emplace(plain[i].ToStdWstring(), i);
    // Each output name, with the first source that writes it.
    std::unordered_map<std::wstring, std::size_t> writtenBy;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const wxString& output = outputs[i];
        const std::wstring key = output.ToStdWstring();
        const auto source = sourceAt.find(key);
        // Tested before the lookup in sourceAt, because a source that is its own output is found
        // there too and the message would name the same file twice.
        if (output == plain[i]) {
            problems.push_back(wxString::Format(
                "The preprocessed file for %s would overwrite it; change the output file extension of compiler '%s'.",
                plain[i], definition.DisplayName));
        } else if (source != sourceAt.end()) {
            problems.push_back(wxString::Format(
                "The preprocessed file for %s would overwrite %s; change the output file extension of compiler '%s'.",
                plain[i], plain[source->second], definition.DisplayName));
        }
        const auto first = writtenBy.emplace(key, i);
        // A source listed twice writes the same output twice, which is no conflict. Different
        // sources are: when a.c and a.cpp both map to a.i, the second is reported against the
        // first.
        if (!first.second && plain[first.first->second] != plain[i])
            problems.push_back(wxString::Format("%s and %s would both be preprocessed into %s.",
                                                plain[first.first->second], plain[i], output));
    }
}

wxString joinLines(const std::vector<wxString>& lines)
{
    wxString text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

// The sources without quotes (`plain`), their outputs, and the problems of
// outputs that are the task's own sources or each other's.
std::vector<wxString> ownOutputProblems(const CompilerDefinition& definition, const std::vector<wxString>& sourceFiles,
                                        std::vector<wxString>& plain, std::vector<wxString>& outputs)
{
    // Both vectors must come in empty. From here on plain[i] and outputs[i] belong together, and
    // the checks rely on that shared index.
    for (const wxString& file : sourceFiles) {
        plain.push_back(Unquote(file));
        outputs.push_back(PreprocessedFileName(definition, plain.back()));
    }
    std::vector<wxString> problems;
    checkOwnOutputs(definition, plain, outputs, problems);
    return problems;
}

}  // namespace

// Compares names only and does not look at the disk. `error` is set in both cases and is empty on
// success; otherwise it holds one problem per line.
bool CheckPreprocessedFileNames(const CompilerDefinition& definition, const std::vector<wxString>& sourceFiles,
                                wxString& error)
{
    std::vector<wxString> plain, outputs;
    const std::vector<wxString> problems = ownOutputProblems(definition, sourceFiles, plain, outputs);
    error = joinLines(problems);
    return problems.empty();
}

// Fills `commands` with one command per source, in the order of `sourceFiles`. The list is emptied
// first and assigned only at the end, so a failed name check leaves it empty.
bool ExpandPreprocessorCommand(const CompilerDefinition& definition, const std::vector<wxString>& projectIncludeDirs,
                               const std::vector<wxString>& projectDefinitions,
                               const std::vector<wxString>& sourceFiles, const wxString& extraOptions,
                               std::vector<PreprocessorCommand>& commands, wxString& error)
{
    commands.clear();
    if (!CheckPreprocessedFileNames(definition, sourceFiles, error))
        return false;

    std::vector<wxString> includes;
    // The project's folders come before the compiler's, and this order is kept in the command.
    // Entries that are empty once unquoted are dropped, as they would leave an intro with no
    // folder.
    for (const auto* list : {&projectIncludeDirs, &definition.IncludeDirs})
        for (const wxString& folder : *list) {
            const wxString plain = Unquote(folder);
            if (!plain.empty())
                includes.push_back(plain);
        }

    std::vector<wxString> defines{"__JQX__"};
    SplitString(defines, definition.Definitions, '\n');
    for (const wxString& item : projectDefinitions)
        if (!item.empty())
            defines.push_back(item);

    std::vector<wxString> extraWords;
    {
        // Line breaks become blanks, so options typed on several lines split like those on one.
        // This is done once, as the words are the same for each source.
        wxString text = extraOptions;
        text.Replace("\n", " ");
        const _eSeq<wchar_t> seq = toSeq(text);
        // Splitting comes before unquoting, because the quotes are what can hold a blank inside a
        // word.
        const _eSeq<_eSeq<wchar_t>> words = ProjectData::splitArguments(&seq);
        for (int i = 0; i < words.size(); ++i)
            extraWords.push_back(fromSeq(unquoteArgument(words.at(i))));
    }

    std::vector<PreprocessorCommand> result;
    for (const wxString& file : sourceFiles) {
        const wxString plain = Unquote(file);
        const wxString output = PreprocessedFileName(definition, plain);

        ArgumentBuilder builder;
        const wxString& tpl = definition.CommandLine;
        for (size_t i = 0; i < tpl.length(); ++i) {
            const wxUniChar c = tpl[i];
            // Template text goes in one character at a time, so a blank in it ends an argument. A
            // "$" at the very end has no letter after it and stands for itself.
            if (c != '$' || i + 1 == tpl.length()) {
                builder.literal(wxString(c));
                continue;
            }
            switch (static_cast<wchar_t>(tpl[i + 1].GetValue())) {
            case 'i':
                // Without folders the intro is left out as well; a lone "-I" would take the next
                // argument as its folder.
                if (!includes.empty())
                    addGroup(builder, definition.IncludeIntro, includes, definition.IncludeSep);
                break;
            case 'd':
                addGroup(builder, definition.DefineIntro, defines, definition.DefineSep);
                break;
            case 'f':
                // As a value the name is not split, so a source with a blank in its name stays one
                // argument.
                builder.value(plain);
                break;
            case 'o':
                builder.value(output);
                break;
            case 'x':
                // Boundaries are set only between the words, so the first and last join the
                // template text beside them: "-W$x" with the words a and b gives "-Wa" and "b".
                // word() keeps a word that is empty after unquoting.
                for (size_t w = 0; w < extraWords.size(); ++w) {
                    if (w > 0)
                        builder.boundary();
                    builder.word(extraWords[w]);
                }
                break;
            case '$':
                builder.literal("$");
                break;
            default:
                // `continue` goes on with the loop and skips the step below, so "$q" comes out as
                // "$q" and the character after an unknown "$" is still handled in the normal way.
                builder.literal("$");
                continue;  // the next character is read as itself
            }
            // Steps over the letter after "$"; the loop's own step moves past it to the next
            // character.
            ++i;
        }

        PreprocessorCommand command;
        // The program is added whole and not through the builder, so blanks in its path do not
        // split it.
        command.argv.push_back(definition.ExecutableFile);
        for (wxString& arg : builder.finish())
            command.argv.push_back(std::move(arg));
        command.displayText = PreprocessorDisplayText(command.argv);
        // Empty when the source is named without a folder.
        command.folder = folderOf(plain);
        command.source = plain;
        result.push_back(std::move(command));
    }
    commands = std::move(result);
    return true;
}

// ---- what a job may write ----------------------------------------------------

const std::vector<wxString>& ProjectFileExtensions()
{
    // The kinds of the project tree's choosers (C and C++ sources and
    // headers, the verifier's sources) and the project file.
    static const std::vector<wxString> kinds{".c", ".cpp", ".cxx", ".h", ".hpp", ".hxx", ".qz", ".qzp"};
    return kinds;
}

// Only the argument is lowered, so new entries in the list must be in lower case and begin with
// the dot. ".CPP" matches, "cpp" does not.
bool IsProjectFileExtension(const wxString& extension)
{
    const wxString lower = extension.Lower();
    for (const wxString& kind : ProjectFileExtensions())
        if (lower == kind)
            return true;
    return false;
}

// Returns an empty text when the extension can be used. ".i" passes, "i" and "." fail on their
// form, and ".H" fails as one of the project's own.
wxString PreprocessedExtensionProblem(const CompilerDefinition& definition)
{
    const wxString& extension = definition.PreprocessedExt;
    // The length is tested first, so the first character is not read from an empty text.
    if (extension.length() < 2 || extension[0] != '.' || extension.Contains("/"))
        return wxString::Format("The preprocessor output file extension \"%s\" of compiler '%s' is not valid: it "
                                "must start with \".\" and may not contain \"/\".",
                                extension, definition.DisplayName);
    if (IsProjectFileExtension(extension))
        return wxString::Format("The preprocessor output file extension \"%s\" of compiler '%s' is that of the "
                                "project's own files: the preprocessed files would replace them.",
                                extension, definition.DisplayName);
    return wxString();
}

namespace {

bool bytesOf(const wxString& text, std::string& bytes)
{
    return qzrt::native::toMultibyte(text.ToStdWstring(), bytes);
}

// Device and inode number together name one file, whatever path leads to it; neither is enough
// alone. The ordering lets the pair be a map key.
struct Identity {
    dev_t device;
    ino_t inode;
    bool operator<(const Identity& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// stat follows symbolic links, so a link has the identity of the file it points to. A path that
// does not exist gives false, and then only its name can be compared.
bool identityOf(const wxString& path, Identity& identity)
{
    std::string bytes;
    struct stat st;
    if (path.empty() || !bytesOf(path, bytes) || ::stat(bytes.c_str(), &st) != 0)
        return false;
    identity = {st.st_dev, st.st_ino};
    return true;
}

// A file to keep, by name and (where it exists) by identity.
struct KeptFile {
    // The path as compared with the outputs, without the words that `what` may add around it.
    wxString name;
    wxString what;  // how a message names it
};

}  // namespace

// Looks for outputs that would land on a file to keep, first by name and then by identity on disk,
// so the answer holds only for the state of the disk at the time of the call. An unusable
// extension ends the check at once; the other problems are gathered so that the user sees them
// together.
bool CheckPreprocessedOutputs(const CompilerDefinition& definition, const std::vector<wxString>& sourceFiles,
                              const ProjectFilesToKeep& keep, wxString& error)
{
    error = PreprocessedExtensionProblem(definition);
    if (!error.empty())
        return false;
    std::vector<wxString> plain, outputs;
    std::vector<wxString> problems = ownOutputProblems(definition, sourceFiles, plain, outputs);

    std::vector<KeptFile> kept;
    for (const wxString& file : keep.files)
        kept.push_back({Unquote(file), Unquote(file)});
    if (!keep.projectFile.empty())
        kept.push_back({keep.projectFile, "the project file " + keep.projectFile});
    if (!definition.ExecutableFile.empty()) {
        std::string name, path, reason;
        // The preprocessor is looked up along the given search path, so that the file that would
        // be run is the one compared. When it is not found, the name from the definition is used
        // as it stands.
        if (bytesOf(definition.ExecutableFile, name) && bytesOf(keep.searchPath, path)) {
            const std::string found = qzgui::FindProgram(name, path, reason);
            const wxString program = found.empty() ? definition.ExecutableFile
                                                   : wxString(qzrt::native::toWide(found));
            kept.push_back({program, program + ", the preprocessor of compiler '" + definition.DisplayName + "'"});
        }
    }
    std::unordered_map<std::wstring, std::size_t> byName;
    std::map<Identity, std::size_t> byIdentity;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // emplace keeps the first entry for a name or an identity, so a file listed twice is
        // described as it was added first: the project's files, then the project file, then the
        // preprocessor.
        byName.emplace(kept[i].name.ToStdWstring(), i);
        Identity identity;
        if (identityOf(kept[i].name, identity))
            byIdentity.emplace(identity, i);
    }

    std::unordered_set<std::wstring> sources;
    for (const wxString& source : plain)
        sources.insert(source.ToStdWstring());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const wxString& source = plain[i];
        const wxString& output = outputs[i];
        const std::wstring key = output.ToStdWstring();
        // A source of the job that is its own or another's output is named
        // by checkOwnOutputs already.
        if (sources.count(key) != 0)
            continue;
        // Names come first because this also works for kept files that do not exist at the moment.
        // A match ends the work on this output, or the identity check could report it again.
        const auto named = byName.find(key);
        if (named != byName.end()) {
            problems.push_back(wxString::Format("The preprocessed file for %s would overwrite %s; change the output "
                                                "file extension of compiler '%s'.",
                                                source, kept[named->second].what, definition.DisplayName));
            continue;
        }
        Identity identity;
        // An output that does not exist yet cannot be another file under a second name.
        if (!identityOf(output, identity))
            continue;
        const auto same = byIdentity.find(identity);
        if (same == byIdentity.end())
            continue;
        const KeptFile& other = kept[same->second];
        // This is the case where the output is a link to its own source, such as a.i pointing to
        // a.c, with a.c among the files to keep.
        if (other.name == source)
            problems.push_back(wxString::Format("The preprocessed file for %s, %s, is that file itself under another "
                                                "name; change the output file extension of compiler '%s'.",
                                                source, output, definition.DisplayName));
        else
            problems.push_back(wxString::Format("The preprocessed file for %s, %s, is the same file as %s; change the "
                                                "output file extension of compiler '%s'.",
                                                source, output, other.what, definition.DisplayName));
    }
    error = joinLines(problems);
    return problems.empty();
}

// ---- definitions ---------------------------------------------------------------

namespace {

bool startsIdentifier(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    // "$" as the C preprocessors take it; letters beyond ASCII as they take
    // them in UTF-8 sources.
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '_' || code == '$'
           || (code > 0x7f && wxIsalpha(c));
}

// Digits count only after the first character: "X2" is an identifier, "2X" is not.
bool continuesIdentifier(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return startsIdentifier(c) || (code >= '0' && code <= '9') || (code > 0x7f && wxIsalnum(c));
}

// Skips an identifier at `at`; false when none starts there.
bool skipIdentifier(const wxString& line, size_t& at)
{
    if (at >= line.length() || !startsIdentifier(line[at]))
        return false;
    while (at < line.length() && continuesIdentifier(line[at]))
        ++at;
    return true;
}

void skipBlanks(const wxString& line, size_t& at)
{
    while (at < line.length() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
}

// `at` may stand at the end of the line, where the comparison finds no dots, but it must not be
// past it. The skip functions here keep to that.
bool skipEllipsis(const wxString& line, size_t& at)
{
    if (line.compare(at, 3, "...") != 0)
        return false;
    at += 3;
    return true;
}

// A macro's parameter list from its "(" to its ")".
bool skipParameters(const wxString& line, size_t& at)
{
    // Accepts "()", "(a, b)", "(...)", "(a, ...)" and "(args...)". Refuses "(a,)", because a name
    // or dots must follow a comma, and "(a b)", because only a comma or ")" may follow a name. The
    // caller has checked that `at` is on the "(".
    ++at;  // "("
    skipBlanks(line, at);
    if (at < line.length() && line[at] == ')') {
        ++at;
        return true;
    }
    for (;;) {
        // Dots end the list: both places that find them leave the loop for the test of ")", so
        // "(..., a)" is refused.
        if (skipEllipsis(line, at)) {
            skipBlanks(line, at);
            break;
        }
        if (!skipIdentifier(line, at))
            return false;
        skipBlanks(line, at);
        if (skipEllipsis(line, at)) {
            skipBlanks(line, at);
            break;
        }
        if (at < line.length() && line[at] == ',') {
            ++at;
            skipBlanks(line, at);
            continue;
        }
        break;
    }
    if (at >= line.length() || line[at] != ')')
        return false;
    ++at;
    return true;
}

}  // namespace

// Accepts "NAME", "NAME=value" and "F(x)=x"; what follows "=" is not looked at. Blanks before the
// name, before "(" or before "=" make the line bad, and so does an empty line.
bool IsDefinition(const wxString& line)
{
    size_t at = 0;
    if (!skipIdentifier(line, at))
        return false;
    if (at < line.length() && line[at] == '(' && !skipParameters(line, at))
        return false;
    return at == line.length() || line[at] == '=';
}

std::vector<DefinitionProblem> FindBadDefinitions(const wxString& text)
{
    std::vector<DefinitionProblem> problems;
    std::size_t number = 0;
    std::size_t start = 0;
    // With "<=" the piece after a final line break counts as a line too: "A\n" has the line "A"
    // and an empty one. Setting `start` to one past the end then stops the loop.
    while (start <= text.length()) {
        std::size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        const wxString line = text.substr(start, end - start);
        ++number;
        // Empty lines are no problem but are still counted, so `number` is the line's place in the
        // text, starting from 1.
        if (!line.empty() && !IsDefinition(line))
            problems.push_back({number, line});
        start = end + 1;
    }
    return problems;
}

// Makes characters visible that a message would hide, such as the carriage return of a pasted
// line. A tab becomes \t and the character with code 1 becomes \x01.
wxString QuotedLine(const wxString& line)
{
    wxString quoted = "\"";
    for (wxUniChar c : line) {
        const wxUint32 code = c.GetValue();
        if (c == '"' || c == '\\')
            quoted << '\\' << c;
        else if (code == '\r')
            quoted << "\\r";
        else if (code == '\t')
            quoted << "\\t";
        else if (code < 0x20 || code == 0x7f)
            quoted << wxString::Format("\\x%02X", static_cast<unsigned>(code));
        else
            quoted << c;
    }
    return quoted + "\"";
}

// ---- files set aside -----------------------------------------------------------

namespace {

// Stands between a file's name and the tail: "a.i" is kept as "a.i.qzgui-kept-" and the tail.
const char kKeptInfix[] = ".qzgui-kept-";

std::string randomTail()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[10];
    if (::getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
        // No randomness at hand: the time and the process still differ
        // between tries, and a name taken is simply tried again.
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL
                                 ^ static_cast<unsigned long long>(::getpid()) << 20 ^ now.tv_sec;
        for (unsigned char& byte : raw) {
            byte = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
        }
    }
    std::string tail;
    // sizeof counts the closing null, hence the - 1: the remainder runs from 0 to 35, and a byte
    // of 40 gives index 4, the letter "e".
    for (unsigned char byte : raw)
        tail += kLetters[byte % (sizeof kLetters - 1)];
    return tail;
}

wxString systemReason(int error) { return wxString(qzrt::native::toWide(std::strerror(error))); }

// Gives `from` the name `to`, never replacing a file there: EEXIST when one
// is there.  Where the file system has no such rename, a second name made
// exclusively and the first removed (a cut in between leaves both names).
int renameKeeping(const std::string& from, const std::string& to)
{
    // With RENAME_NOREPLACE the kernel tests the target and renames in one step, so no file can
    // appear at `to` in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only the codes that can mean that such a rename is not supported lead to the second way. The
    // others, EEXIST among them, are the answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // link() fails with EEXIST when the name is taken, so callers get the same code either way. On
    // Linux it gives a symbolic link itself the second name, not its target.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    // The file must not stay under both names after a failure, so the new one is taken away again.
    // errno is saved first because that call may change it.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace

SetAsideFiles::SetAsideFiles() : m_tails(randomTail) {}

// SetAside calls `tails` once per attempt, so it should give a different text each time; with the
// same one, a taken name would stay taken for all attempts.
SetAsideFiles::SetAsideFiles(NameTails tails) : m_tails(std::move(tails)) {}

SetAsideFiles::~SetAsideFiles() noexcept
{
    // The destructor is noexcept, so an exception leaving it would end the program. The notes of
    // PutBackAll are dropped here; a caller who wants to show them must call it before.
    try {
        PutBackAll();
    } catch (...) {
        // What cannot be put back stays under its other name.
    }
}

// Tells whether the kept name still leads to the file that was set aside. Discard and putBack ask
// this first, so that they do not remove or rename a file someone else put there.
bool SetAsideFiles::stillKept(const Entry& entry)
{
    struct stat now;
    if (::lstat(entry.keptBytes.c_str(), &now) != 0)
        return false;
    // While the descriptor is open the system cannot give the inode number to a new file, so equal
    // device and inode are enough.
    if (entry.handle >= 0) {
        struct stat held;
        return ::fstat(entry.handle, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
    }
    // Without a descriptor the number may have passed to a new file: its
    // times and size tell it apart.
    return now.st_dev == entry.seen.st_dev && now.st_ino == entry.seen.st_ino && now.st_size == entry.seen.st_size
           && now.st_mtim.tv_sec == entry.seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == entry.seen.st_mtim.tv_nsec
           && now.st_ctim.tv_sec == entry.seen.st_ctim.tv_sec && now.st_ctim.tv_nsec == entry.seen.st_ctim.tv_nsec;
}

// Setting -1 makes a second call harmless and sends stillKept to its comparison by status.
void SetAsideFiles::release(Entry& entry)
{
    if (entry.handle >= 0)
        ::close(entry.handle);
    entry.handle = -1;
}

// Returns true also when there is nothing at `path`; KeptName then gives an empty text. `reason`
// is set only when the result is false. The path is stored as given, and Discard and KeptName find
// it only by the same text.
bool SetAsideFiles::SetAside(const wxString& path, wxString& reason)
{
    Entry entry;
    entry.path = path;
    if (!bytesOf(path, entry.pathBytes)) {
        reason = "the name cannot be written in the locale's encoding";
        return false;
    }
    // The file (or link) itself, held before it is renamed.
    entry.handle = ::open(entry.pathBytes.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry.handle < 0 && errno == ENOENT)
        return true;
    // O_PATH needs no read permission on the file itself. Where opening still fails, for instance
    // with no descriptor left, the status of the name is taken instead and the entry goes on
    // without a handle.
    const bool seen = entry.handle >= 0 ? ::fstat(entry.handle, &entry.seen) == 0
                                        : ::lstat(entry.pathBytes.c_str(), &entry.seen) == 0;
    if (!seen) {
        // Saved before release(), whose close() may change errno.
        const int error = errno;
        release(entry);
        if (error == ENOENT)
            return true;
        reason = systemReason(error);
        return false;
    }
    // Neither look follows links, so a symbolic link to a folder is not refused here; the link
    // itself is set aside.
    if (S_ISDIR(entry.seen.st_mode)) {
        release(entry);
        reason = "it is a folder";
        return false;
    }
    const std::size_t slash = entry.pathBytes.rfind('/');
    // The slash stays with the folder: "out/a.i" gives "out/" and "a.i", and "a.i" gives an empty
    // folder. The kept file stays in the same folder, so the rename does not cross file systems.
    const std::string folder = slash == std::string::npos ? std::string() : entry.pathBytes.substr(0, slash + 1);
    const std::string base = entry.pathBytes.substr(folder.size());
    // Starting with EEXIST lets the loop begin; it goes on only while the chosen name is taken.
    // After 100 taken names that error is what the caller gets.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string tail = m_tails();
        entry.keptBytes = folder + base + kKeptInfix + tail;
        error = renameKeeping(entry.pathBytes, entry.keptBytes);
        // The default tail and the infix add 22 bytes: a name of 240 bytes would grow to 262, over
        // the 255 that many file systems allow. If the shorter name is taken, EEXIST leads to
        // another attempt.
        if (error == ENAMETOOLONG) {
            // A name near the system's limit: the tail alone.
            entry.keptBytes = folder + kKeptInfix + tail;
            error = renameKeeping(entry.pathBytes, entry.keptBytes);
        }
    }
    if (error != 0) {
        release(entry);
        reason = systemReason(error);
        return false;
    }
    entry.kept = wxString(qzrt::native::toWide(entry.keptBytes));
    // A file put at the name between the look and the rename was renamed
    // instead: that one is kept, and judged by its status.
    struct stat now;
    // The descriptor still holds the file seen first, not the one that was renamed, so it is
    // closed and the new status takes its place.
    if (::lstat(entry.keptBytes.c_str(), &now) == 0 && (now.st_dev != entry.seen.st_dev || now.st_ino != entry.seen.st_ino)) {
        release(entry);
        entry.seen = now;
    } else if (entry.handle < 0) {
        entry.seen = now;  // the rename changed its status time
    }
    // From here the stored entry owns the descriptor, so the local one must not be released.
    m_entries.push_back(std::move(entry));
    return true;
}

// Removes the kept file for good and returns an empty text when that worked or nothing is kept for
// `path`. The entry leaves the list even when the removal fails, so PutBackAll will not bring that
// file back later.
wxString SetAsideFiles::Discard(const wxString& path)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->path != path)
            continue;
        // Copied because erase() destroys the element. The descriptor is released only at the end,
        // as stillKept needs it.
        Entry entry = *it;
        m_entries.erase(it);
        wxString note;
        if (!stillKept(entry))
            note = wxString::Format("%s is not removed: it is no longer the file that was at %s.", entry.kept,
                                    entry.path);
        else if (::unlink(entry.keptBytes.c_str()) != 0 && errno != ENOENT)
            note = wxString::Format("The file that was at %s is still kept as %s: %s.", entry.path, entry.kept,
                                    systemReason(errno));
        release(entry);
        return note;
    }
    return wxString();
}

// Returns an empty text on success, else a note for the user. A file written at the old name in
// the meantime is not replaced; the older one then stays under its kept name. The caller releases
// the entry.
wxString SetAsideFiles::putBack(Entry& entry)
{
    if (!stillKept(entry))
        return wxString::Format("The file that was at %s cannot be put back: %s is no longer that file.",
                                entry.path, entry.kept);
    const int error = renameKeeping(entry.keptBytes, entry.pathBytes);
    if (error == 0)
        return wxString();
    if (error == EEXIST)
        return wxString::Format("The file that was at %s is kept as %s: %s was written meanwhile.", entry.path,
                                entry.kept, entry.path);
    return wxString::Format("The file that was at %s is kept as %s: it cannot be put back (%s).", entry.path,
                            entry.kept, systemReason(error));
}

std::vector<wxString> SetAsideFiles::PutBackAll()
{
    std::vector<wxString> notes;
    std::vector<Entry> entries;
    // The list is emptied before anything is renamed, so a later call, such as the destructor's,
    // does not try the same entries again. Entries that could not be put back are forgotten too;
    // their notes tell where the files are.
    entries.swap(m_entries);
    for (Entry& entry : entries) {
        const wxString note = putBack(entry);
        release(entry);
        if (!note.empty())
            notes.push_back(note);
    }
    return notes;
}

wxString SetAsideFiles::KeptName(const wxString& path) const
{
    for (const Entry& entry : m_entries)
        if (entry.path == path)
            return entry.kept;
    return wxString();
}

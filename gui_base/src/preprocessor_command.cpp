#include "gui_base/PreprocessorCommand.hpp"

#include <string>
#include <unordered_map>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/GuiUtils.hpp"
#include "model/JobOptions.hpp"
#include "model/ProjectData.hpp"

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
        if (m_started)
            m_args.push_back(m_current);
        m_current.clear();
        m_started = false;
    }
    std::vector<wxString> finish()
    {
        boundary();
        return std::move(m_args);
    }

private:
    std::vector<wxString> m_args;
    wxString m_current;
    bool m_started = false;
};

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

wxString PreprocessedFileName(const CompilerDefinition& definition, const wxString& sourceFile)
{
    return fromSeq(ProjectData::replaceExtension(toSeq(Unquote(sourceFile)), toSeq(definition.PreprocessedExt)));
}

bool CheckPreprocessedFileNames(const CompilerDefinition& definition, const std::vector<wxString>& sourceFiles,
                                wxString& error)
{
    error.clear();
    std::vector<wxString> plain;
    std::unordered_map<std::wstring, std::size_t> sourceAt;
    for (const wxString& file : sourceFiles) {
        plain.push_back(Unquote(file));
        sourceAt.emplace(plain.back().ToStdWstring(), plain.size() - 1);
    }
    // Each output name, with the first source that writes it.
    std::unordered_map<std::wstring, std::size_t> writtenBy;
    std::vector<wxString> problems;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const wxString output = PreprocessedFileName(definition, plain[i]);
        const std::wstring key = output.ToStdWstring();
        const auto source = sourceAt.find(key);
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
        if (!first.second && plain[first.first->second] != plain[i])
            problems.push_back(wxString::Format("%s and %s would both be preprocessed into %s.",
                                                plain[first.first->second], plain[i], output));
    }
    for (std::size_t i = 0; i < problems.size(); ++i)
        error += (i == 0 ? "" : "\n") + problems[i];
    return problems.empty();
}

bool ExpandPreprocessorCommand(const CompilerDefinition& definition, const std::vector<wxString>& projectIncludeDirs,
                               const std::vector<wxString>& projectDefinitions,
                               const std::vector<wxString>& sourceFiles, const wxString& extraOptions,
                               std::vector<PreprocessorCommand>& commands, wxString& error)
{
    commands.clear();
    if (!CheckPreprocessedFileNames(definition, sourceFiles, error))
        return false;

    std::vector<wxString> includes;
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
        wxString text = extraOptions;
        text.Replace("\n", " ");
        const _eSeq<wchar_t> seq = toSeq(text);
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
            if (c != '$' || i + 1 == tpl.length()) {
                builder.literal(wxString(c));
                continue;
            }
            switch (static_cast<wchar_t>(tpl[i + 1].GetValue())) {
            case 'i':
                if (!includes.empty())
                    addGroup(builder, definition.IncludeIntro, includes, definition.IncludeSep);
                break;
            case 'd':
                addGroup(builder, definition.DefineIntro, defines, definition.DefineSep);
                break;
            case 'f':
                builder.value(plain);
                break;
            case 'o':
                builder.value(output);
                break;
            case 'x':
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
                builder.literal("$");
                continue;  // the next character is read as itself
            }
            ++i;
        }

        PreprocessorCommand command;
        command.argv.push_back(definition.ExecutableFile);
        for (wxString& arg : builder.finish())
            command.argv.push_back(std::move(arg));
        command.displayText = PreprocessorDisplayText(command.argv);
        command.folder = folderOf(plain);
        result.push_back(std::move(command));
    }
    commands = std::move(result);
    return true;
}

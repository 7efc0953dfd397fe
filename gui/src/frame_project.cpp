// The main window's services to the editor and the dialogs: the project's
// files and settings, file permissions and the job's temporary files.
#include <chrono>

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "cpp/StdText.hpp"
#include "editor/Edit.hpp"
#include "gui/DialogSeams.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/FilesControl.hpp"
#include "gui/ProcessRunner.hpp"
#include "gui/QzGuiFrame.hpp"
#include "gui_base/CommandIds.hpp"
#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiAssert.hpp"
#include "gui_base/GuiUtils.hpp"
#include "gui_base/UiSeams.hpp"
#include "model/ProjectUtilities.hpp"
#include "model/SupportCode.hpp"

using qzrt::runtimeString;
using qzrt::stdWide;

std::vector<wxString> QzGuiFrame::GetProjectFileNames() const
{
    std::vector<wxString> names;
    if (!m_projectManager.isProjectOpen())
        return names;
    const qzrt::_eSeq<qzrt::_eSeq<wchar_t>> files = m_projectManager.getProjectFileNames();
    names.reserve(files.size());
    for (int i = 0; i < files.size(); ++i)
        names.emplace_back(stdWide(files.at(i)));
    return names;
}

std::vector<wxString> QzGuiFrame::GetHeaderSearchDirs() const
{
    std::vector<wxString> dirs;
    if (!m_projectManager.isProjectOpen() || !m_projectManager.isJqxProject())
        return dirs;
    // Empty pieces are kept: the caller skips them.
    wxArrayString pieces = wxSplit(wxString(stdWide(m_projectManager.getIncludeDirs())), '\n', '\0');
    dirs.assign(pieces.begin(), pieces.end());
    dirs.insert(dirs.end(), m_compilerDefinition.IncludeDirs.begin(),
                m_compilerDefinition.IncludeDirs.end());
    return dirs;
}

int QzGuiFrame::GetSourceTabWidth() const
{
    return m_projectManager.getOptionInt(qzrt::OptionId::SetSrcTabWidth);
}

bool QzGuiFrame::SetFileWritable(const wxString& path, bool makeReadOnly)
{
    if (!m_environment)
        return false;
    const qzrt::_eSeq<wchar_t> file = runtimeString(path.ToStdWstring());
    qzrt::FileError::_eEnum err = qzrt::FileError::success;
    qzrt::_eHndl<qzrt::FileStats> stats = qzrt::FileStats::ofPath(*m_environment, file, err);
    if (!stats || err != qzrt::FileError::success)
        return false;
    qzrt::FileAttributes attributes;
    if (!makeReadOnly)
        attributes = qzrt::attributesWith(attributes, qzrt::FileAttribute::write);
    qzrt::FilePath::setPermissions(*m_environment, file, attributes, err);
    return err == qzrt::FileError::success;
}

bool QzGuiFrame::EditorHasAnnotation(const wxString& path, int line) const
{
    return m_editorNotebook != nullptr && m_editorNotebook->HasAnnotationAt(path, line);
}

wxString QzGuiFrame::CreateTempFileName(const wxString& prefix)
{
    wxString name;
    {
        wxLogNull quiet;
        name = wxFileName::CreateTempFileName(prefix);
    }
    if (!name.empty())
        m_tempFiles.push_back(name);
    return name;
}

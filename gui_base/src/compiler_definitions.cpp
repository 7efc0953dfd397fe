/*
 * Keeps compiler definitions in the shared settings, one numbered group per definition, and reads
 * them back. Two tables of member pointers drive both reading and writing of the plain fields,
 * while the name, the include list, the definitions text and the external preprocessor flag are
 * converted by hand in both directions. The number in a definition's index ties it to its group,
 * so it must be set before the definition is written or deleted. Loading collects the group
 * numbers first and then reads each group; allocation picks a number and stores the definition in
 * one write unit.
 */
#include "gui_base/CompilerDefinitions.hpp"

#include <climits>

#include <wx/config.h>

#include "gui_base/ConfigUtils.hpp"
#include "gui_base/GuiUtils.hpp"

namespace {

const wxString kCompilersGroup = "/Compilers/";
const wxString kNextIndexKey = "/Compilers/NextIndex";

wxString groupPath(int index) { return wxString::Format("/Compilers/%d/", index); }

// The long fields in stored order, with their names.
struct LongField {
    const char* name;
    long CompilerDefinition::*field;
};
// Each name is the key in the settings file, so renaming one leaves values already stored under
// the old key unread.
const LongField kLongFields[] = {
    {"Language", &CompilerDefinition::Language},
    {"DivisionMode", &CompilerDefinition::DivisionMode},
    {"CharBits", &CompilerDefinition::CharBits},
    {"WcharBits", &CompilerDefinition::WcharBits},
    {"ShortBits", &CompilerDefinition::ShortBits},
    {"IntBits", &CompilerDefinition::IntBits},
    {"LongBits", &CompilerDefinition::LongBits},
    {"LongLongBits", &CompilerDefinition::LongLongBits},
    {"FloatBits", &CompilerDefinition::FloatBits},
    {"DoubleBits", &CompilerDefinition::DoubleBits},
    {"LongDoubleBits", &CompilerDefinition::LongDoubleBits},
    {"PointerBits", &CompilerDefinition::PointerBits},
    {"CharIsUnsigned", &CompilerDefinition::CharIsUnsigned},
    {"WcharIsUnsigned", &CompilerDefinition::WcharIsUnsigned},
};

struct TextField {
    const char* name;
    wxString CompilerDefinition::*field;
};
const TextField kTextFields[] = {
    {"ExecutableFile", &CompilerDefinition::ExecutableFile},
    {"CommandLine", &CompilerDefinition::CommandLine},
    {"DefineIntro", &CompilerDefinition::DefineIntro},
    {"DefineSep", &CompilerDefinition::DefineSep},
    {"IncludeIntro", &CompilerDefinition::IncludeIntro},
    {"IncludeSep", &CompilerDefinition::IncludeSep},
    {"PreprocessedExt", &CompilerDefinition::PreprocessedExt},
    {"ExtraPath", &CompilerDefinition::ExtraPath},
};

// The highest numbered group, -1 when there is none.
int highestGroup(wxConfigBase* config)
{
    int highest = -1;
    if (!config->HasGroup(kCompilersGroup))
        return highest;
    // Enumeration works on the current path, which is state shared by all users of the config
    // object, so it is put back afterwards.
    const wxString oldPath = config->GetPath();
    config->SetPath(kCompilersGroup);
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstGroup(name, cookie); more; more = config->GetNextGroup(name, cookie)) {
        int index = 0;
        if (ParseCompilerGroupName(name, index) && index > highest)
            highest = index;
    }
    config->SetPath(oldPath);
    return highest;
}

}  // namespace

long CompilerDefinition::GetLanguage() const
{
    // The cast turns a negative value into a huge one, so one comparison covers both ends: 3 stays
    // 3, while 4 and -1 both give 0. The field itself keeps what was stored.
    return static_cast<unsigned long>(Language) <= 3 ? Language : 0;
}

long CompilerDefinition::GetDivisionMode() const
{
    return static_cast<unsigned long>(DivisionMode) <= 1 ? DivisionMode : 0;
}

bool ParseCompilerGroupName(const wxString& name, int& index)
{
    // Ten digits are enough for INT_MAX (2147483647) and cannot overflow the long long below.
    if (name.empty() || name.length() > 10)
        return false;
    // "07" would parse as 7, but groupPath(7) names the group "7", which is a different one.
    if (name.length() > 1 && name[0] == '0')
        return false;
    long long value = 0;
    for (wxUniChar c : name) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c.GetValue() - '0');
    }
    // 2147483648 has ten digits and passes the loop, so it is refused here; index is left
    // unchanged on every failure.
    if (value > INT_MAX)
        return false;
    index = static_cast<int>(value);
    return true;
}

bool ReadCompilerDefinition(int index, CompilerDefinition& definition, wxConfigBase* config)
{
    definition.index = index;
    if (!config)
        return false;
    // The fields are read by their names within the group: one change of
    // path for the definition instead of two per field.
    const wxString oldPath = config->GetPath();
    config->SetPath(groupPath(index));
    wxString displayName;
    // DisplayName marks a group as present: without it the other fields stay as the caller passed
    // them.
    const bool found = config->Read("DisplayName", &displayName);
    if (found) {
        // Defaults come from a new object, so a missing key resets its field instead of keeping
        // the caller's old value.
        const CompilerDefinition fresh;
        definition.DisplayName = displayName;
        for (const LongField& f : kLongFields)
            config->Read(f.name, &(definition.*f.field), fresh.*f.field);
        long external = 0;
        config->Read("ExternalPreprocessor", &external, 0L);
        definition.ExternalPreprocessor = external != 0;
        definition.IncludeDirs.clear();
        SplitString(definition.IncludeDirs, config->Read("IncludeDirs", wxString()), ';');
        wxString definitions = config->Read("Definitions", wxString());
        // Stored as "A=1;B=2", held in memory with one definition per line.
        definitions.Replace(";", "\n");
        definition.Definitions = definitions;
        for (const TextField& f : kTextFields)
            definition.*f.field = config->Read(f.name, fresh.*f.field);
    }
    config->SetPath(oldPath);
    return found;
}

std::vector<CompilerDefinition> LoadCompilerDefinitions()
{
    std::vector<CompilerDefinition> result;
    wxConfigBase* config = GetConfig();
    // Every definition from one version of the file, checked once.
    SettingsReadSnapshot snapshot(config);
    if (!config || !config->HasGroup(kCompilersGroup))
        return result;
    const wxString oldPath = config->GetPath();
    config->SetPath(kCompilersGroup);
    // Numbers are gathered before any definition is read, because ReadCompilerDefinition changes
    // the path that the enumeration runs on.
    std::vector<int> numbers;
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstGroup(name, cookie); more; more = config->GetNextGroup(name, cookie)) {
        int index = 0;
        if (ParseCompilerGroupName(name, index))
            numbers.push_back(index);
    }
    config->SetPath(oldPath);
    for (int index : numbers) {
        CompilerDefinition definition;
        ReadCompilerDefinition(index, definition, config);
        result.push_back(definition);
    }
    return result;
}

bool CompilerDefinition::WriteCompilerDefinition() const
{
    wxConfigBase* config = GetConfig();
    if (!config || index < 0)
        return false;
    SettingsWriteBatch batch(config);
    const wxString group = groupPath(index);
    bool ok = config->Write(group + "DisplayName", DisplayName);
    // Write stands before "&& ok" so that the remaining fields are still attempted after one
    // fails.
    for (const LongField& f : kLongFields)
        ok = config->Write(group + f.name, this->*f.field) && ok;
    ok = config->Write(group + "IncludeDirs", JoinStrings(IncludeDirs, ";", false)) && ok;
    wxString definitions = Definitions;
    definitions.Replace("\n", ";");
    ok = config->Write(group + "Definitions", definitions) && ok;
    ok = config->Write(group + "ExternalPreprocessor", ExternalPreprocessor ? 1L : 0L) && ok;
    for (const TextField& f : kTextFields)
        ok = config->Write(group + f.name, this->*f.field) && ok;
    return batch.Commit() && ok;
}

bool CompilerDefinition::DeleteCompilerDefinition() const
{
    wxConfigBase* config = GetConfig();
    if (!config || index < 0)
        return false;
    SettingsWriteBatch batch(config);
    config->DeleteGroup(groupPath(index));
    // The result is that of the commit alone, so a group that was not there does not by itself
    // count as a failure.
    return batch.Commit();
}

bool AllocCompilerIndex(CompilerDefinition& definition)
{
    wxConfigBase* config = GetConfig();
    if (!config)
        return false;
    // Reading NextIndex and the groups, and storing both, is one unit: no
    // other instance can hand out the same number in between.
    SettingsWriteBatch batch(config);
    long next = 1;
    // A missing key reads as empty text, which ToLong rejects, so counting starts at 1; so does a
    // negative or too large number.
    if (!config->Read(kNextIndexKey, wxString()).ToLong(&next) || next < 0 || next > INT_MAX)
        next = 1;
    const int highest = highestGroup(config);
    long index = next;
    // With NextIndex 3 and highest group 7, the new index is 8 and NextIndex becomes 9. A counter
    // already past the groups wins, so the number of a deleted last group is not handed out again.
    if (highest >= index)
        index = static_cast<long>(highest) + 1;
    // The largest index given is INT_MAX - 1, which keeps the stored counter within the range
    // accepted above.
    if (index >= INT_MAX)
        return false;
    definition.index = static_cast<int>(index);
    if (!config->Write(kNextIndexKey, index + 1))
        return false;
    // The batch inside this call is nested in the one above, so with the shared store the file is
    // written only by the Commit that follows.
    const bool written = definition.WriteCompilerDefinition();
    return batch.Commit() && written;
}

// The per-user C/C++ compiler definitions, one numbered group each under
// "/Compilers/" of the settings store.  A C project selects its compiler by
// that number.  GUI thread only; every function takes the installed settings
// object (GetConfig) afresh unless one is passed.
#pragma once

#include <vector>

#include <wx/string.h>

class wxConfigBase;

struct CompilerDefinition {
    int index = -1;  // the group "/Compilers/<index>/"; -1 until stored
    wxString DisplayName = "NewCompilerName";
    long Language = 0;      // 0 C '90, 1 C '99, 2 C++ '98, 3 C++ '11
    long DivisionMode = 0;  // 0 rounds towards 0, 1 rounds down
    long CharBits = 8;
    long WcharBits = 16;
    long ShortBits = 16;
    long IntBits = 32;
    long LongBits = 32;
    long LongLongBits = 64;
    long FloatBits = 32;
    long DoubleBits = 64;
    long LongDoubleBits = 64;
    long PointerBits = 32;
    long CharIsUnsigned = 0;
    long WcharIsUnsigned = 0;
    std::vector<wxString> IncludeDirs;
    wxString Definitions;  // one macro per line
    bool ExternalPreprocessor = false;
    wxString ExecutableFile;
    wxString CommandLine = "-p $i $d $o $f";
    wxString IncludeIntro = "-i";
    wxString IncludeSep = ";";
    wxString DefineIntro = "-d";
    wxString DefineSep = ";";
    wxString PreprocessedExt = ".i";
    wxString ExtraPath;

    // Stored numbers out of range read as 0.
    long GetLanguage() const;
    long GetDivisionMode() const;
    bool IsCharUnsigned() const { return CharIsUnsigned == 1; }
    bool IsWcharUnsigned() const { return WcharIsUnsigned == 1; }

    // All entries into the group of `index`, then a flush; false when there
    // is no settings object, the index is negative or the flush failed.
    bool WriteCompilerDefinition() const;
    // Removes the group of `index` and flushes.
    bool DeleteCompilerDefinition() const;
};

// The number of a definition group: the canonical decimal text of an int
// that is not negative ("0", "12"; not "007", "-1", "+3" or out of range).
bool ParseCompilerGroupName(const wxString& name, int& index);

// One definition for every numbered group of "/Compilers/", in the settings
// library's order of the group names.  The current path is left unchanged.
std::vector<CompilerDefinition> LoadCompilerDefinitions();

// Fills the definition from the group of `index` (index set first); false,
// with the other fields untouched, when the group has no DisplayName.
bool ReadCompilerDefinition(int index, CompilerDefinition& definition, wxConfigBase* config);

// Gives the definition a number above NextIndex-1 and above every existing
// group, moves NextIndex past it and stores the definition.  False (index
// left -1 on the definition only when nothing was stored) on failure.
bool AllocCompilerIndex(CompilerDefinition& definition);

// The records through which the verification and code-generation settings
// pages edit groups of options: the prover output-file settings and the
// run-time-check settings.  Each turns its values into single-configuration
// option items.
#pragma once

#include "model/OptionItem.hpp"

namespace qzrt {

// One set of prover output-file settings, for proof files or for
// unproven-information files.
struct ProverOpFileOptsTracker {
    ProverOpFileOptsTracker() = default;
    ProverOpFileOptsTracker(bool proofFiles, const _eSeq<wchar_t>& directory, bool directoryActive, int style,
                            int detail)
        : outputDir(directory),
          bOutputDirActive(directoryActive),
          reportStyle(style),
          detailLevel(detail),
          bProofFiles(proofFiles) {}

    // A copy with the member changed.
    ProverOpFileOptsTracker setReportStyle(int style) const;
    ProverOpFileOptsTracker setDetailLevel(int detail) const;
    // "html", "tex" or "text" by reportStyle.
    _eSeq<wchar_t> styleText() const { return reportStyleText(reportStyle); }

    friend bool operator==(const ProverOpFileOptsTracker& a, const ProverOpFileOptsTracker& b) {
        return a.outputDir == b.outputDir && a.bOutputDirActive == b.bOutputDirActive &&
               a.reportStyle == b.reportStyle && a.detailLevel == b.detailLevel && a.bProofFiles == b.bProofFiles;
    }
    friend bool operator!=(const ProverOpFileOptsTracker& a, const ProverOpFileOptsTracker& b) { return !(a == b); }

    _eSeq<wchar_t> outputDir;
    bool bOutputDirActive = false;
    int reportStyle = 0;
    int detailLevel = 0;
    bool bProofFiles = false;
};

using ProverOutputSpec = ProverOpFileOptsTracker;

// Run-time-check option to its level (an int) or its on/off flag (a bool).
using RuntimeCheckValueMap = _eMap<OptionId::_eEnum, _eUnion>;

struct RuntimeChecksTracker {
    RuntimeCheckValueMap checkValues;
};

void initProverOutputSpec(ProverOpFileOptsTracker& tracker, bool bProofFiles, const _eSeq<wchar_t>& outputDir,
                          bool bOutputDirActive, int reportStyle, int detailLevel);
// The directory, style and detail options of the tracker's kind of file, as
// single-configuration Prover items.
OptionMap trackProverOpFileOpts(const ProverOpFileOptsTracker& tracker);

void emptyOptionMap(RuntimeChecksTracker& tracker);
void assignOptionValues(RuntimeChecksTracker& tracker, const RuntimeCheckValueMap& values);
// The setters replace the value under a present key; the getters read it.
// A key that is absent or holds no value of the kind raises _xNoChoice.
void setRuntimeCheckLevel(RuntimeChecksTracker& tracker, OptionId::_eEnum option, int level);
void setRuntimeCheckFlag(RuntimeChecksTracker& tracker, OptionId::_eEnum option, bool flag);
int runtimeCheckLevel(const RuntimeChecksTracker& tracker, OptionId::_eEnum option);
bool runtimeCheckFlag(const RuntimeChecksTracker& tracker, OptionId::_eEnum option);
// The three ready-made selections of the nine run-time checks, built once and
// shared: a holder changes its copy only through the setters above, which
// unshare the map first, so a preset never changes.  "Some" holds the
// defaults of a new project.
RuntimeCheckValueMap runtimeChecksPresetNone();
RuntimeCheckValueMap runtimeChecksPresetSome();
RuntimeCheckValueMap runtimeChecksPresetAll();
// Adds from the "Some" selection every run-time check the map lacks (older
// projects store fewer of them).
void completeRuntimeChecks(RuntimeChecksTracker& tracker);

// One single-configuration Build item per key: the level's decimal text, or
// "1"/"0" for a flag.
OptionMap trackRuntimeChecks(const RuntimeChecksTracker& tracker);

}  // namespace qzrt

// The runtime checks dialog: the nine checks built into generated code, set
// one by one.  It edits its opener's map in place on OK only.  GUI thread
// only.
#pragma once

#include <wx/dialog.h>

#include "model/SettingsTrackers.hpp"

class SettingsRtcDlgClass : public wxDialog {
public:
    enum {
        ID_PRECON = 10100,
        ID_CONSTRAIN_TYPE,
        ID_PST_ASSERT,
        ID_RECURSION_VARIANT,
        ID_POSTCON,
        ID_ALL_GUARD_FALSE,
        ID_EMB_ASSERT,
        ID_LOOP_NONE,
        ID_LOOP_VARIANT,
        ID_LOOP_INVARIANT,
        ID_LOOP_ALL,
        ID_CLASS_NONE,
        ID_CLASS_DESCENDANTS,
        ID_CLASS_CONSTRUCTOR_EXIT,
        ID_CLASS_ALL_METHODS,
    };

    explicit SettingsRtcDlgClass(wxWindow* parent);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    void OnOK(wxCommandEvent& event);

    // The opener's map; set before ShowModal.  It holds all nine checks.
    qzrt::RuntimeChecksTracker* m_checkValues = nullptr;

    bool m_preconChks = false;
    bool m_constrainTypeChks = false;
    bool m_pstAssertChks = false;
    bool m_recursionVariantChks = false;
    bool m_postconChks = false;
    bool m_allGuardFalseChks = false;
    bool m_embAssertChks = false;
    int m_loopInvarChks = 0;
    int m_classInvarChks = 0;
};

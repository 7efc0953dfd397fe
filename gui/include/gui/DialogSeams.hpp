// The project dialogs the main window shows for the Settings and
// Configurations commands.
#pragma once

#include "dialogs/ConfigsDlg.hpp"
#include "dialogs/SettingsDlg.hpp"

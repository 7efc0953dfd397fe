// The rows of the option switch table and of the default option table, as
// generated from the option listing (option_tables.cpp).
#pragma once

#include "model/OptionItem.hpp"

namespace qzrt {
namespace optiontables {

struct SwitchRow {
    OptionId::_eEnum option;
    const wchar_t* switchText;  // null: the option has no switch
    ControlId::_eEnum form;
};

enum class DefaultValue { none, literal, named, byProjectKind };
enum class DefaultActive { yes, no, whenNotEmpty };

using NamedTextFn = _eSeq<wchar_t> (*)();

struct DefaultRow {
    OptionId::_eEnum option;
    OptionType::_eEnum type;
    DefaultValue source;
    const wchar_t* literal;   // DefaultValue::literal
    NamedTextFn named;        // named; for byProjectKind the C-verifier project's text
    NamedTextFn otherKind;    // byProjectKind: the text of any other project
    DefaultActive active;
};

constexpr int switchRowCount = 62;
constexpr int defaultRowCount = 52;

extern const SwitchRow switchRows[switchRowCount];
extern const DefaultRow defaultRows[defaultRowCount];

}  // namespace optiontables
}  // namespace qzrt

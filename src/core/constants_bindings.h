#pragma once
// The "Constants" values bound to the fields of a constants record, each half
// in alphabetical order of the value names (the order of loading, saving and,
// for the workstation half, of the configuration push).

#include "core/constants.h"
#include "core/setting_binding.h"

namespace settingstore {
std::vector<Binding> constantServerBindings(clsConstRecord& record);       // the 20 srv... values
std::vector<Binding> constantWorkstationBindings(clsConstRecord& record);  // the 21 cnx/gen/wksn values
}  // namespace settingstore

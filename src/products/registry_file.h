// What the registry-file functions keep beyond the public interface.
#pragma once

#include "dadoz.h"
#include "products/registry_entry.h"

namespace dadoz {

// The mode source the handle gives every entry read from its file: 2 for a
// client registry; otherwise 1 when a shared home is configured, else 0.
ModeSource registry_mode_source(const ekdx_registry *handle) noexcept;

}  // namespace dadoz

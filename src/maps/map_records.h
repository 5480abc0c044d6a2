// The records of an installation map: groups (tag "group"), components
// ("component") and system components ("system component"); how a group's
// components are searched and changed; the platform code that says how much
// of a system component a map file holds.
//
// Ownership: a group owns its two directory strings, its volume map, its
// component list and the components in it; its name atom belongs to the
// map's name space. A component owns its strings, its size and its system
// component; a system component owns its numbers and strings. Booleans are
// the special values 0 (false) and 1 (true) and are not released.
//
// The create operations take over everything they are given: on success the
// new record holds it, on failure (null, memory ran out) it has been
// released.
#pragma once

#include <cstdint>

#include "maps/volume_map.h"
#include "runtime/bilist.h"
#include "runtime/namespace.h"
#include "runtime/number.h"
#include "runtime/string_value.h"

namespace dadoz {

// --- Platform codes -------------------------------------------------------

inline constexpr std::int32_t kPlatformCodeNt = 912;
inline constexpr std::int32_t kPlatformCodeWin95 = 615;
inline constexpr std::int32_t kPlatformCodeWindows = 176;
inline constexpr std::int32_t kPlatformCodeTwoStrings = 21;
inline constexpr std::int32_t kPlatformCodeOther = 6;

// The code of the running system: "nt" 912, "win95" 615, "windows" 176,
// anything else (also no name) 6.
std::int32_t default_platform_code() noexcept;

// The code of a platform name, compared without regard to ASCII case, as
// default_platform_code maps it.
std::int32_t platform_code_for_name(const char *name) noexcept;

// True for the codes whose system components hold all six values (912, 615,
// 176), the layout the writer always writes.
bool platform_code_is_full(std::int32_t code) noexcept;

// --- Records ----------------------------------------------------------------

struct SystemComponent {
  Number *start_disk;
  Number *total_disks;
  Number *icon;
  String *program_group;
  String *item;
  String *command;
};

struct Component {
  String *subgroup;
  String *source;
  String *destination;
  Number *size;  // null: absent
  Value instantiate;
  Value append;
  Value compress;
  SystemComponent *system;
};

// A cell of value type Group.
struct Group {
  String *name;  // atom of the map's name space
  String *first_dir;
  String *second_dir;
  VolumeMap *volumes;
  BiList *components;  // of Component *; the cursor is what the searches move
};

// Registers the release and the name of groups and volume maps with the
// value runtime, so a map's name space releases its groups. Idempotent.
void map_records_register() noexcept;

SystemComponent *system_component_create(Context *context, Number *start_disk, Number *total_disks,
                                         Number *icon, String *program_group, String *item,
                                         String *command) noexcept;

// Source and destination are normalised in place (path_normalise).
Component *component_create(Context *context, String *subgroup, String *source, String *destination,
                            Number *size, Value instantiate, Value append, Value compress,
                            SystemComponent *system) noexcept;

// A group with an empty volume map and an empty component list. The name
// atom is not taken over (it belongs to the name space); the two directory
// strings are.
Group *group_create(Context *context, String *name, String *first_dir, String *second_dir) noexcept;

void system_component_release(Context *context, SystemComponent *system) noexcept;
void component_release(Context *context, Component *component) noexcept;
void group_release(Context *context, Group *group) noexcept;
// Adapters for the lists and the value runtime.
void component_release_value(Context *context, Value component) noexcept;
void group_release_value(Context *context, Value group) noexcept;

// --- Searching and changing a group ----------------------------------------

// Adds the component's size under its destination (expanded against `ns`
// with the limit 1024) to the group's volume map and appends the component at
// the end of the group. 0; or 5 when memory runs out (or the group is full),
// with the group unchanged and the component still the caller's.
std::int32_t group_append_component(Context *context, Namespace *ns, Group *group,
                                    Component *component) noexcept;

// Inserts the component right after the one the last search returned (at the
// end when that was the last; at the start after a search that found none).
// The volume map is not changed. 0; or 5 as above.
std::int32_t group_insert_component(Context *context, Group *group, Component *component) noexcept;

// The n-th component (from 1; 0 is taken as 1) whose subgroup equals `subgroup`
// without regard to ASCII case, or null. The cursor stays right after it.
Component *group_find_component(Context *context, Group *group, const char *subgroup,
                                std::uint16_t n) noexcept;

// In one pass: the number of components whose subgroup equals `subgroup`;
// when there are any, the cursor is left right after the last of them, so
// group_insert_component places a new one after them. When there are none
// the cursor is reset to the start.
std::uint32_t group_find_last_component(Context *context, Group *group,
                                        const char *subgroup) noexcept;

// The number of components whose subgroup equals `subgroup`.
std::uint32_t group_count_components(Context *context, const Group *group,
                                     const char *subgroup) noexcept;

// Unlinks and releases the component the last search returned; the cursor
// moves to the one after it. The volume map is not changed.
void group_remove_component(Context *context, Group *group) noexcept;

// --- Written layout ---------------------------------------------------------

inline constexpr int kMapColumns = 14;

// The fourteen headings, "#Name" to "Command".
extern const char *const kMapHeadings[kMapColumns];

// The lengths of the fourteen headings.
void map_header_widths(std::uint16_t widths[kMapColumns]) noexcept;

// Per column the largest printed width over the group's components (column 0
// the length of the group's name). Widths saturate at 65535.
void group_column_widths(Context *context, const Group *group,
                         std::uint16_t widths[kMapColumns]) noexcept;

}  // namespace dadoz

#include "maps/map_records.h"

#include <cstring>

#include "platform/paths.h"
#include "platform/system.h"
#include "runtime/context.h"
#include "runtime/text.h"
#include "runtime/value_ops.h"
#include "syntax/expand.h"

namespace dadoz {

// --- Platform codes -------------------------------------------------------

std::int32_t platform_code_for_name(const char *name) noexcept {
  if (name == nullptr) return kPlatformCodeOther;
  if (text_equal_nocase(name, "nt")) return kPlatformCodeNt;
  if (text_equal_nocase(name, "win95")) return kPlatformCodeWin95;
  if (text_equal_nocase(name, "windows")) return kPlatformCodeWindows;
  return kPlatformCodeOther;
}

std::int32_t default_platform_code() noexcept {
  return platform_code_for_name(platform_name());
}

bool platform_code_is_full(std::int32_t code) noexcept {
  return code == kPlatformCodeNt || code == kPlatformCodeWin95 || code == kPlatformCodeWindows;
}

// --- Records ----------------------------------------------------------------

namespace {

const char *group_name_value(Context *context, Value group) {
  return string_text(context, static_cast<Group *>(group)->name);
}

}  // namespace

void map_records_register() noexcept {
  value_ops_register(ValueType::Group, group_release_value, group_name_value);
  value_ops_register(ValueType::VolumeMap, volume_map_release_value, nullptr);
}

SystemComponent *system_component_create(Context *context, Number *start_disk, Number *total_disks,
                                         Number *icon, String *program_group, String *item,
                                         String *command) noexcept {
  auto *system = static_cast<SystemComponent *>(
      cell_alloc(context, sizeof(SystemComponent), "system component"));
  if (system == nullptr) {
    number_release(context, start_disk);
    number_release(context, total_disks);
    number_release(context, icon);
    string_release(context, program_group);
    string_release(context, item);
    string_release(context, command);
    return nullptr;
  }
  *system = SystemComponent{start_disk, total_disks, icon, program_group, item, command};
  return system;
}

Component *component_create(Context *context, String *subgroup, String *source, String *destination,
                            Number *size, Value instantiate, Value append, Value compress,
                            SystemComponent *system) noexcept {
  auto *component = static_cast<Component *>(cell_alloc(context, sizeof(Component), "component"));
  if (component == nullptr) {
    string_release(context, subgroup);
    string_release(context, source);
    string_release(context, destination);
    number_release(context, size);
    system_component_release(context, system);
    return nullptr;
  }
  if (source != nullptr) path_normalise(source->text);
  if (destination != nullptr) path_normalise(destination->text);
  *component =
      Component{subgroup, source, destination, size, instantiate, append, compress, system};
  return component;
}

Group *group_create(Context *context, String *name, String *first_dir,
                    String *second_dir) noexcept {
  auto *group = static_cast<Group *>(cell_alloc(context, sizeof(Group), "group"));
  VolumeMap *volumes = volume_map_create(context);
  BiList *components = bilist_create(context);
  if (group == nullptr || volumes == nullptr || components == nullptr) {
    cell_release(context, group);
    volume_map_release(context, volumes);
    bilist_release(context, components, nullptr);
    string_release(context, first_dir);
    string_release(context, second_dir);
    return nullptr;
  }
  *group = Group{name, first_dir, second_dir, volumes, components};
  give_type(context, ValueType::Group, group, false);
  return group;
}

void system_component_release(Context *context, SystemComponent *system) noexcept {
  if (system == nullptr) return;
  number_release(context, system->start_disk);
  number_release(context, system->total_disks);
  number_release(context, system->icon);
  string_release(context, system->program_group);
  string_release(context, system->item);
  string_release(context, system->command);
  cell_release(context, system);
}

void component_release(Context *context, Component *component) noexcept {
  if (component == nullptr) return;
  string_release(context, component->subgroup);
  string_release(context, component->source);
  string_release(context, component->destination);
  number_release(context, component->size);
  system_component_release(context, component->system);
  cell_release(context, component);
}

void component_release_value(Context *context, Value component) noexcept {
  component_release(context, static_cast<Component *>(component));
}

void group_release(Context *context, Group *group) noexcept {
  if (group == nullptr) return;
  string_release(context, group->first_dir);
  string_release(context, group->second_dir);
  volume_map_release(context, group->volumes);
  bilist_release(context, group->components, component_release_value);
  cell_release(context, group);
}

void group_release_value(Context *context, Value group) noexcept {
  group_release(context, static_cast<Group *>(group));
}

// --- Searching and changing a group ----------------------------------------

namespace {

bool subgroup_is(Context *context, const Component *component, const char *subgroup) {
  return text_equal_nocase(string_text(context, component->subgroup), subgroup);
}

}  // namespace

std::int32_t group_append_component(Context *context, Namespace *ns, Group *group,
                                    Component *component) noexcept {
  if (group == nullptr || component == nullptr) return 5;
  BiList *list = group->components;
  BiNode *cursor = list->cursor;
  BiNode *node = bilist_append(context, list, component);
  if (node == nullptr) return 5;
  // The volume is taken from the destination with its references expanded,
  // cut to the expansion's limit.
  constexpr std::uint16_t kLimit = 1024;
  char expanded[kLimit + 2];
  std::size_t length = 0;
  // A "%" at the end (3) or a text beyond the limit (4) still gives the
  // volume of what was expanded; running out of memory while a name was
  // interned (5) leaves the text cut before that name, whose volume is not
  // the destination's.
  const std::int32_t expanded_status = expand_references(
      context, ns, string_text(context, component->destination), expanded, kLimit, &length);
  if (expanded_status == 5 ||
      volume_map_add(context, expanded, length, component->size, group->volumes) != 0) {
    // Take the node out again, leaving the cursor where it was.
    list->cursor = node;
    bilist_remove(context, list, nullptr);
    list->cursor = cursor;
    return 5;
  }
  return 0;
}

std::int32_t group_insert_component(Context *context, Group *group, Component *component) noexcept {
  if (group == nullptr || component == nullptr) return 5;
  return bilist_insert(context, group->components, component) == nullptr ? 5 : 0;
}

Component *group_find_component(Context *context, Group *group, const char *subgroup,
                                std::uint16_t n) noexcept {
  if (group == nullptr) return nullptr;
  if (n == 0) n = 1;
  bilist_rewind(context, group->components);
  std::uint16_t seen = 0;
  while (Value value = bilist_next(context, group->components)) {
    auto *component = static_cast<Component *>(value);
    if (subgroup_is(context, component, subgroup) && ++seen == n) return component;
  }
  return nullptr;
}

std::uint32_t group_find_last_component(Context *context, Group *group,
                                        const char *subgroup) noexcept {
  if (group == nullptr) return 0;
  BiList *list = group->components;
  std::uint32_t count = 0;
  BiNode *last = nullptr;
  for (BiNode *node = list->first; node != nullptr; node = node->next) {
    if (subgroup_is(context, static_cast<Component *>(node->value), subgroup)) {
      ++count;
      last = node;
    }
  }
  list->cursor = last == nullptr ? list->first : last->next;
  return count;
}

std::uint32_t group_count_components(Context *context, const Group *group,
                                     const char *subgroup) noexcept {
  if (group == nullptr) return 0;
  std::uint32_t count = 0;
  for (const BiNode *node = group->components->first; node != nullptr; node = node->next) {
    if (subgroup_is(context, static_cast<const Component *>(node->value), subgroup)) ++count;
  }
  return count;
}

void group_remove_component(Context *context, Group *group) noexcept {
  if (group == nullptr) return;
  bilist_back(context, group->components);
  bilist_remove(context, group->components, component_release_value);
}

// --- Written layout ---------------------------------------------------------

const char *const kMapHeadings[kMapColumns] = {
    "#Name",     "Subgroup",  "Source",     "Destination", "Size",  "Instantiate?", "Append?",
    "Compress?", "StartDisk", "TotalDisks", "Icon",        "Group", "Item",         "Command"};

void map_header_widths(std::uint16_t widths[kMapColumns]) noexcept {
  for (int i = 0; i < kMapColumns; ++i) {
    widths[i] = static_cast<std::uint16_t>(std::strlen(kMapHeadings[i]));
  }
}

namespace {

std::uint16_t clamp_width(std::uint32_t width) {
  return width > UINT16_MAX ? UINT16_MAX : static_cast<std::uint16_t>(width);
}

std::uint32_t quoted_width(Context *context, const String *string) {
  return string == nullptr ? 0 : std::strlen(string_text(context, string)) + 2;
}

std::uint32_t number_width(const Number *number) {
  return number_text_length(number);
}

std::uint32_t boolean_width(Value value) {
  return value != nullptr ? 4 : 5;
}

}  // namespace

void group_column_widths(Context *context, const Group *group,
                         std::uint16_t widths[kMapColumns]) noexcept {
  for (int i = 0; i < kMapColumns; ++i) widths[i] = 0;
  if (group == nullptr) return;
  widths[0] = clamp_width(std::strlen(string_text(context, group->name)));
  for (const BiNode *node = group->components->first; node != nullptr; node = node->next) {
    const auto *c = static_cast<const Component *>(node->value);
    const SystemComponent *s = c->system;
    const std::uint32_t values[kMapColumns] = {0,
                                               quoted_width(context, c->subgroup),
                                               quoted_width(context, c->source),
                                               quoted_width(context, c->destination),
                                               number_width(c->size),
                                               boolean_width(c->instantiate),
                                               boolean_width(c->append),
                                               boolean_width(c->compress),
                                               number_width(s->start_disk),
                                               number_width(s->total_disks),
                                               number_width(s->icon),
                                               quoted_width(context, s->program_group),
                                               quoted_width(context, s->item),
                                               quoted_width(context, s->command)};
    for (int i = 1; i < kMapColumns; ++i) {
      if (clamp_width(values[i]) > widths[i]) widths[i] = clamp_width(values[i]);
    }
  }
}

}  // namespace dadoz

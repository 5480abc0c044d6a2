#include "maps/map_reader.h"

#include "maps/group_index.h"
#include "runtime/namespace.h"
#include "runtime/text.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace dadoz {
namespace {

// Takes one token for a field. Gives true when it fits; otherwise sets
// *status (no memory for a token without kind, else not fit), releases the
// token and gives false.
bool take(Context *context, TokenStream *stream, bool (*fits)(Context *, Value), Value *out,
          std::int32_t *status) {
  Value token = token_next(context, stream);
  if (token_is_none(context, token)) {
    *status = kMapReadNoMemory;
    return false;
  }
  if (!fits(context, token)) {
    *status = kMapReadNotFit;
    token_release(context, token);
    return false;
  }
  *out = unbox(token);
  return true;
}

bool is_compress(Context *context, Value token) {
  if (token_is_boolean(context, token)) return true;
  return token_is_name(context, token) &&
         text_equal_nocase(string_text(context, static_cast<String *>(unbox(token))), "never");
}

}  // namespace

SystemComponent *system_component_read(Context *context, TokenStream *stream,
                                       std::int32_t platform_code, std::int32_t *status) {
  *status = kMapReadOk;
  Value start = nullptr, total = nullptr, icon = nullptr;
  Value group = nullptr, item = nullptr, command = nullptr;
  Value spare1 = nullptr, spare2 = nullptr;
  const bool full = platform_code_is_full(platform_code);
  bool ok = take(context, stream, token_is_number, &start, status) &&
            take(context, stream, token_is_number, &total, status);
  if (ok && full) {
    ok = take(context, stream, token_is_number, &icon, status) &&
         take(context, stream, token_is_string, &group, status) &&
         take(context, stream, token_is_string, &item, status) &&
         take(context, stream, token_is_string, &command, status);
  } else if (ok && platform_code == kPlatformCodeTwoStrings) {
    ok = take(context, stream, token_is_string, &spare1, status) &&
         take(context, stream, token_is_string, &spare2, status);
    string_release(context, static_cast<String *>(spare1));
    string_release(context, static_cast<String *>(spare2));
  }
  if (ok && !full) {
    icon = number_new(context, 0);
    group = string_new(context, "");
    item = string_new(context, "");
    command = string_new(context, "");
    if (icon == nullptr || group == nullptr || item == nullptr || command == nullptr) {
      *status = kMapReadNoMemory;
      ok = false;
    }
  }
  if (!ok) {
    number_release(context, static_cast<Number *>(start));
    number_release(context, static_cast<Number *>(total));
    number_release(context, static_cast<Number *>(icon));
    string_release(context, static_cast<String *>(group));
    string_release(context, static_cast<String *>(item));
    string_release(context, static_cast<String *>(command));
    return nullptr;
  }
  SystemComponent *system =
      system_component_create(context, static_cast<Number *>(start), static_cast<Number *>(total),
                              static_cast<Number *>(icon), static_cast<String *>(group),
                              static_cast<String *>(item), static_cast<String *>(command));
  if (system == nullptr) *status = kMapReadNoMemory;
  return system;
}

Component *component_read(Context *context, TokenStream *stream, std::int32_t platform_code,
                          std::int32_t *status) {
  *status = kMapReadOk;
  Value first = token_next(context, stream);
  if (token_is_none(context, first)) {
    *status = kMapReadNoMemory;
    return nullptr;
  }
  if (!token_is_string(context, first)) {
    token_push_back(context, stream);
    return nullptr;
  }
  Value subgroup = unbox(first);
  Value source = nullptr, destination = nullptr, size = nullptr;
  Value instantiate = nullptr, append = nullptr, compress = nullptr;
  bool ok = take(context, stream, token_is_string, &source, status) &&
            take(context, stream, token_is_string, &destination, status) &&
            take(context, stream, token_is_number, &size, status) &&
            take(context, stream, token_is_boolean, &instantiate, status) &&
            take(context, stream, token_is_boolean, &append, status) &&
            take(context, stream, is_compress, &compress, status);
  SystemComponent *system = nullptr;
  if (ok) {
    // The name never reads as false.
    if (!is_special(compress)) compress = nullptr;
    system = system_component_read(context, stream, platform_code, status);
    ok = system != nullptr;
  }
  if (!ok) {
    string_release(context, static_cast<String *>(subgroup));
    string_release(context, static_cast<String *>(source));
    string_release(context, static_cast<String *>(destination));
    number_release(context, static_cast<Number *>(size));
    return nullptr;
  }
  Component *component =
      component_create(context, static_cast<String *>(subgroup), static_cast<String *>(source),
                       static_cast<String *>(destination), static_cast<Number *>(size), instantiate,
                       append, compress, system);
  if (component == nullptr) *status = kMapReadNoMemory;
  return component;
}

std::int32_t map_read(Context *context, TokenStream *stream, Namespace *names,
                      const String *first_dir, const String *second_dir, BiList **groups,
                      std::int32_t platform_code, GroupIndex *index) {
  *groups = nullptr;
  if (platform_code == 0) platform_code = default_platform_code();
  map_records_register();
  BiList *list = bilist_create(context);
  if (list == nullptr) return kMapReadNoMemory;
  std::int32_t status = kMapReadOk;
  bool never_interned = false;
  for (;;) {
    Value token = token_next(context, stream);
    if (token_is_none(context, token)) {
      status = kMapReadNoMemory;
      break;
    }
    if (token_is_end(context, token)) break;
    if (!token_is_name(context, token)) {
      token_release(context, token);
      status = kMapReadNotFit;
      break;
    }
    auto *name = static_cast<String *>(unbox(token));
    Group *group = group_create(context, name, string_copy(context, first_dir),
                                string_copy(context, second_dir));
    if (group == nullptr || group->first_dir == nullptr || group->second_dir == nullptr) {
      group_release(context, group);
      status = kMapReadNoMemory;
      break;
    }
    // The atom never is made before any component is read, so a later
    // name spelled so in any case (a compress value, a group) takes its
    // text.
    if (!never_interned) {
      never_interned = namespace_intern(context, names, string_new(context, "never")) != nullptr;
      if (!never_interned) {
        group_release(context, group);
        status = kMapReadNoMemory;
        break;
      }
    }
    for (;;) {
      Component *component = component_read(context, stream, platform_code, &status);
      if (component == nullptr) break;
      if (group_append_component(context, names, group, component) != 0) {
        component_release(context, component);
        status = kMapReadNoMemory;
        break;
      }
    }
    if (status != kMapReadOk) {
      group_release(context, group);
      break;
    }
    if (!namespace_bind(context, names, name, group)) {
      group_release(context, group);
      status = kMapReadNoMemory;
      break;
    }
    // From here on the name space owns the group.
    if (bilist_append(context, list, group) == nullptr ||
        (index != nullptr && !index->add(string_text(context, name), name->hash, group))) {
      status = kMapReadNoMemory;
      break;
    }
  }
  if (status != kMapReadOk) {
    bilist_release(context, list, nullptr);
    return status;
  }
  *groups = list;
  return kMapReadOk;
}

}  // namespace dadoz

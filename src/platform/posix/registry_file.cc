// The registry on POSIX: a registry export file named by DADOZ_REGISTRY.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/posix/file_watch.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace dadoz {

struct RegKey {
  std::shared_ptr<const RegistryTree> tree;  // keeps the parse the key belongs to
  // Points into `tree`, so an open key goes on reading the parse it was opened on, even after the
  // file is read again.
  const RegistryKeyData *data;
};

namespace {

// The tree is null only before the first load and after registry_cache_clear.
struct KeptRegistry {
  std::string path;
  FileWatch watch;
  std::shared_ptr<const RegistryTree> tree;
};

KeptRegistry &kept() {
  static KeptRegistry registry;
  return registry;
}

// The current registry, or a status when its file cannot be read.
RegStatus load(std::shared_ptr<const RegistryTree> &out) {
  const char *named = std::getenv("DADOZ_REGISTRY");
  std::string path = named == nullptr ? std::string() : std::string(named);
  KeptRegistry &k = kept();
  // The null test matters when no file is named: the kept path is then empty too and compares
  // equal, yet there is no tree. A new path also gets a new watch, so it is not judged by the old
  // file's state.
  if (k.path != path || !k.tree) {
    k.path = path;
    k.watch = FileWatch{};
    k.tree = std::make_shared<const RegistryTree>(RegistryTree::parse(""));
  }
  if (path.empty()) {
    out = k.tree;
    return reg_ok;
  }
  std::string text;
  int error = 0;
  // The watch is renewed only once the new parse is in place (see the
  // profile reader).
  FileWatch watch = k.watch;
  switch (file_refresh(path, watch, text, error)) {
    case FileCheck::same:
      break;
    case FileCheck::changed:
      k.tree = std::make_shared<const RegistryTree>(RegistryTree::parse(text));
      break;
    case FileCheck::missing:
      // A missing file counts as an empty registry and goes on to reg_ok; an unreadable one is an
      // error.
      k.tree = std::make_shared<const RegistryTree>(RegistryTree::parse(""));
      break;
    case FileCheck::unreadable:
      k.tree = std::make_shared<const RegistryTree>(RegistryTree::parse(""));
      // Stored here because this case returns before the common assignment below.
      k.watch = watch;
      return error == EACCES || error == EPERM ? reg_access_denied : reg_failure;
  }
  k.watch = watch;
  out = k.tree;
  return reg_ok;
}

}  // namespace

// On success the caller owns the key and gives it back with registry_close; otherwise *out is
// null.
RegStatus registry_open(const char *subkey, RegKey **out) noexcept {
  if (out == nullptr) return reg_failure;
  *out = nullptr;
  try {
    std::shared_ptr<const RegistryTree> tree;
    if (RegStatus status = load(tree); status != reg_ok) return status;
    auto it = tree->keys.find(RegistryTree::key_path(subkey == nullptr ? "" : subkey));
    if (it == tree->keys.end()) return reg_not_found;
    *out = new RegKey{tree, &it->second};
    return reg_ok;
  } catch (const std::bad_alloc &) {
    return reg_failure;
  }
}

// `size` holds the buffer's room on entry and the value's size on return. For a 4-byte value, room
// for 2 gives reg_more_data, sets 4 and copies nothing; a null `data` just asks for the size.
RegStatus registry_query(RegKey *key, const char *name, std::uint32_t *type, void *data,
                         std::uint32_t *size) noexcept {
  if (key == nullptr || size == nullptr) return reg_failure;
  try {
    std::string folded = name == nullptr ? std::string() : std::string(name);
    // The map is searched with ASCII letters in lower case, so "Path" is looked up as "path".
    for (char &c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto it = key->data->values.find(folded);
    if (it == key->data->values.end()) return reg_not_found;
    const RegistryValue &value = it->second;
    if (type != nullptr) *type = value.type;
    const std::uint32_t need = static_cast<std::uint32_t>(value.data.size());
    if (data == nullptr) {
      *size = need;
      return reg_ok;
    }
    if (*size < need) {
      *size = need;
      return reg_more_data;
    }
    std::memcpy(data, value.data.data(), need);
    *size = need;
    return reg_ok;
  } catch (const std::bad_alloc &) {
    return reg_failure;
  }
}

// Keys still open hold their own share of the tree and stay usable.
void registry_cache_clear() noexcept {
  kept() = KeptRegistry{};
}

void registry_close(RegKey *key) noexcept {
  delete key;
}

}  // namespace dadoz

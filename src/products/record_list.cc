#include "products/record_list.h"

#include <cstring>

#include "runtime/alloc.h"
#include "runtime/chain.h"
#include "runtime/text.h"

namespace dadoz {

// The nodes of one name, and the hash chain the name sits in.
struct RecordNameGroup {
  RecordNameGroup *chain;
  std::uint32_t hash;
  RecordNode *first;
  RecordNode *last;
};

namespace {

constexpr std::size_t kInitialBuckets = 16;

const char *or_empty(const char *name) noexcept {
  return name == nullptr ? "" : name;
}

}  // namespace

RecordList::~RecordList() {
  RecordNode *node = first_;
  while (node != nullptr) {
    RecordNode *next = node->next;
    mem_free(node->name);
    mem_free(node);
    node = next;
  }
  for (std::size_t i = 0; i < bucket_count_; ++i) {
    RecordNameGroup *group = buckets_[i];
    while (group != nullptr) {
      RecordNameGroup *next = group->chain;
      mem_free(group);
      group = next;
    }
  }
  mem_free(buckets_);
}

RecordNameGroup *RecordList::find_group(const char *name, std::uint32_t hash) const noexcept {
  if (bucket_count_ == 0) return nullptr;
  for (RecordNameGroup *group = buckets_[hash & (bucket_count_ - 1)]; group != nullptr;
       group = group->chain) {
    if (group->hash == hash && text_equal_nocase(group->first->name, name)) return group;
  }
  return nullptr;
}

RecordNode *RecordList::find_first(const char *name) const noexcept {
  name = or_empty(name);
  RecordNameGroup *group = find_group(name, text_fold_hash(name));
  return group == nullptr ? nullptr : group->first;
}

RecordNode *RecordList::find_last(const char *name) const noexcept {
  name = or_empty(name);
  RecordNameGroup *group = find_group(name, text_fold_hash(name));
  return group == nullptr ? nullptr : group->last;
}

bool RecordList::grow() noexcept {
  const std::size_t new_count = bucket_count_ == 0 ? kInitialBuckets : bucket_count_ * 2;
  auto **fresh = static_cast<RecordNameGroup **>(mem_calloc(new_count * sizeof(RecordNameGroup *)));
  if (fresh == nullptr) return false;
  for (std::size_t i = 0; i < bucket_count_; ++i) {
    RecordNameGroup *group = buckets_[i];
    while (group != nullptr) {
      RecordNameGroup *next = group->chain;
      RecordNameGroup **slot = &fresh[group->hash & (new_count - 1)];
      group->chain = *slot;
      *slot = group;
      group = next;
    }
  }
  mem_free(buckets_);
  buckets_ = fresh;
  bucket_count_ = new_count;
  return true;
}

RecordNode *RecordList::append(const char *name, void *item) noexcept {
  if (full()) return nullptr;
  name = or_empty(name);
  // The table keeps at most one name per bucket on average. When it cannot
  // grow, a table that exists keeps serving (only longer chains); an empty
  // one cannot.
  if (group_count_ >= bucket_count_ && !grow() && bucket_count_ == 0) return nullptr;

  const std::size_t length = std::strlen(name);
  auto *node = static_cast<RecordNode *>(mem_calloc(sizeof(RecordNode)));
  char *copy = static_cast<char *>(mem_alloc(length + 1));
  if (node == nullptr || copy == nullptr) {
    mem_free(node);
    mem_free(copy);
    return nullptr;
  }
  std::memcpy(copy, name, length + 1);

  const std::uint32_t hash = text_fold_hash(name);
  RecordNameGroup *group = find_group(name, hash);
  if (group == nullptr) {
    group = static_cast<RecordNameGroup *>(mem_calloc(sizeof(RecordNameGroup)));
    if (group == nullptr) {
      mem_free(node);
      mem_free(copy);
      return nullptr;
    }
    group->hash = hash;
    RecordNameGroup **slot = &buckets_[hash & (bucket_count_ - 1)];
    group->chain = *slot;
    *slot = group;
    ++group_count_;
  }

  node->name = copy;
  node->item = item;
  node->group = group;
  node->same_prev = group->last;
  if (group->last != nullptr) group->last->same_next = node;
  group->last = node;
  if (group->first == nullptr) group->first = node;

  chain_append(first_, last_, node);
  ++count_;
  return node;
}

void *RecordList::remove(RecordNode *node) noexcept {
  if (node == nullptr) return nullptr;
  RecordNameGroup *group = node->group;
  if (node->same_prev != nullptr)
    node->same_prev->same_next = node->same_next;
  else
    group->first = node->same_next;
  if (node->same_next != nullptr)
    node->same_next->same_prev = node->same_prev;
  else
    group->last = node->same_prev;
  if (group->first == nullptr) {
    RecordNameGroup **slot = &buckets_[group->hash & (bucket_count_ - 1)];
    while (*slot != group) slot = &(*slot)->chain;
    *slot = group->chain;
    mem_free(group);
    --group_count_;
  }

  chain_unlink(first_, last_, node);
  --count_;

  void *item = node->item;
  mem_free(node->name);
  mem_free(node);
  return item;
}

}  // namespace dadoz

#pragma once
// A map that enumerates in first-insertion order; writing an existing key replaces
// its value in place.
#include <unordered_map>
#include <utility>
#include <vector>

#include "omr/json/Failure.h"

namespace omr {

template <typename K, typename V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;

  // Inserts or replaces; returns the stored value.
  V& Set(const K& key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      items_[it->second].second = std::move(value);
      return items_[it->second].second;
    }
    index_.emplace(key, items_.size());
    items_.emplace_back(key, std::move(value));
    return items_.back().second;
  }
  // The value under key, inserted default-constructed when absent.
  V& operator[](const K& key) {
    auto it = index_.find(key);
    if (it != index_.end()) return items_[it->second].second;
    return Set(key, V{});
  }
  const V* Find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  V* Find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  // Checked lookup: a missing key is a key-not-found failure.
  const V& Get(const K& key) const {
    const V* v = Find(key);
    if (!v) Fail(FailureKind::KeyNotFound, "The given key was not present in the dictionary.");
    return *v;
  }
  bool Contains(const K& key) const { return index_.count(key) != 0; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    index_.clear();
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<value_type> items_;
  std::unordered_map<K, size_t> index_;
};

}  // namespace omr

#pragma once

// Names of layers and blocks: they compare without regard to ASCII case, and are looked up by
// the text read, without a copy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace facetor {

inline char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211u;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
  }
};

struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    }
    return true;
  }
};

/// A name's number in the table that holds it.
using NameMap = std::unordered_map<std::string, std::int32_t, NameHash, NameEqual>;

/// The number of `name` in `ids`; an unknown name takes the next number, and `entries` a
/// default entry for it.
template <class Entry>
std::int32_t findOrAdd(NameMap& ids, std::vector<Entry>& entries, std::string_view name) {
  auto found = ids.find(name);
  if (found != ids.end()) return found->second;
  const auto id = static_cast<std::int32_t>(entries.size());
  ids.emplace(std::string(name), id);
  entries.emplace_back();
  return id;
}

}  // namespace facetor

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

// Asks the processor to fetch the line that holds address, without waiting for it.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The same for the line after too, which a short record starting at address may reach. A
// prefetch never faults, wherever it points.
inline void PrefetchTwoLines(const void* address) {
  Prefetch(address);
  Prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(address) + 63));
}

// The distinct instruction texts, numbered in the order first seen. Open addressing over
// one flat table: a listing of random code has hundreds of thousands of rows, and a table
// of linked nodes spent more time on them than the rest of the check outside nasm. Most of
// what is left is waiting for memory, so a slot leads straight to a copy of its text, kept
// with the text's number and size in one packed store, and callers ask for a row's lines a
// few rows before they insert it.
class TextIndex {
 public:
  static uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

  void Reserve(size_t texts) {
    size_t capacity = 16;
    while (capacity < texts * 2) capacity *= 2;
    m_slots.assign(capacity, 0);
    m_shift = ShiftFor(capacity);
    m_entries.reserve(texts);
    m_store.reserve(texts * 4);
  }

  // The text's number, and whether it is new. hash is Hash(text); any function of the text
  // will do, only slower for the texts it gives the same value.
  std::pair<uint32_t, bool> Insert(std::string_view text, uint64_t hash) {
    if ((m_entries.size() + 1) * 2 > m_slots.size()) Grow();
    const uint64_t tag = Tag(hash);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = Home(tag);; at = (at + 1) & mask) {
      const uint64_t slot = m_slots[at];
      if (slot == 0) {
        m_slots[at] = tag | Store(text);
        return {static_cast<uint32_t>(m_entries.size() - 1), true};
      }
      if ((slot & kTagMask) != tag) continue;
      const uint64_t* entry = Entry(slot);
      if ((entry[0] >> 32) == text.size() &&
          std::memcmp(entry + 1, text.data(), text.size()) == 0) {
        return {static_cast<uint32_t>(entry[0]), false};
      }
    }
  }

  // The two steps of fetching what Insert(hash) will read, the second a little while after
  // the first, once the slot has come. They only fetch; any order and any hash is safe.
  void PrefetchSlot(uint64_t hash) const {
    if (!m_slots.empty()) Prefetch(&m_slots[Home(Tag(hash))]);
  }
  void PrefetchText(uint64_t hash) const {
    if (m_slots.empty()) return;
    const uint64_t tag = Tag(hash);
    const uint64_t slot = m_slots[Home(tag)];
    if ((slot & kTagMask) != tag || slot == 0) return;
    // An entry of a usual instruction's size spans two lines at most.
    PrefetchTwoLines(Entry(slot));
  }

  size_t Size() const { return m_entries.size(); }
  // Valid until the next Insert.
  std::string_view Text(uint32_t index) const {
    const uint64_t* entry = m_store.data() + m_entries[index];
    return {reinterpret_cast<const char*>(entry + 1), static_cast<size_t>(entry[0] >> 32)};
  }

 private:
  // A slot holds the high half of its text's hash beside where the text's entry starts in
  // m_store + 1, so that a probe rarely has to look at another text. The slot's place comes
  // from the same high half, so that growing moves slots without hashing their texts again.
  static constexpr uint64_t kTagMask = ~uint64_t{0xFFFFFFFF};
  static uint64_t Tag(uint64_t hash) { return hash & kTagMask; }
  static int ShiftFor(size_t capacity) {
    int shift = 64;
    while (capacity > 1) {
      capacity >>= 1;
      --shift;
    }
    return shift;
  }
  size_t Home(uint64_t tag) const { return static_cast<size_t>(tag >> m_shift); }
  const uint64_t* Entry(uint64_t slot) const {
    return m_store.data() + (static_cast<uint32_t>(slot) - 1);
  }

  // Copies the text into a new entry, numbered next; the low half of its slot.
  uint64_t Store(std::string_view text) {
    const size_t start = m_store.size();
    m_store.push_back(uint64_t{text.size()} << 32 | m_entries.size());
    m_store.resize(start + 1 + (text.size() + 7) / 8);
    std::memcpy(m_store.data() + start + 1, text.data(), text.size());
    m_entries.push_back(static_cast<uint32_t>(start));
    return start + 1;
  }

  void Grow() {
    std::vector<uint64_t> slots(std::max<size_t>(16, m_slots.size() * 2), 0);
    m_shift = ShiftFor(slots.size());
    const size_t mask = slots.size() - 1;
    for (uint64_t slot : m_slots) {
      if (slot == 0) continue;
      size_t at = Home(slot & kTagMask);
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = slot;
    }
    m_slots = std::move(slots);
  }

  std::vector<uint64_t> m_slots;  // 0: free
  int m_shift = 63;               // the tag's bits below the slot's place
  // Each text's entry: its size in the high half of a word and its number in the low half,
  // then its bytes over as many words as they need. Entries are found by 32-bit word
  // positions, so the store holds up to 32 GiB of text, far more than any listing.
  std::vector<uint64_t> m_store;
  std::vector<uint32_t> m_entries;  // by number: where the text's entry starts in m_store
};

}  // namespace quillon

/*
 * Writes a tree of Values as a compact byte stream and reads it back. An item starts with a byte
 * whose top three bits give its major type and whose low five give a small argument or the width
 * of a longer one; bytes from 0xE0 up are codes of their own. Add and Get walk the tree
 * recursively and move the shared position index forward. Both sides keep a ring of recent short
 * strings, so a repeat is sent as a distance, and they must enter strings by the same rule and in
 * the same order. Decoded containers and longer ASCII strings live in an Arena.
 */
#include "foundation/formats/BOR.h"

#include "engine/core/BlockPool.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

static_assert(std::endian::native == std::endian::little,
              "BOR reads and writes little-endian numbers in place");

// Dates count from 1 January 1980 UTC: 315,532,800 seconds are 3652 days after the Unix epoch, ten
// years with two leap days.
constexpr int64_t kEpoch1980Ticks =
    DateTime::UnixEpochTicks + 315'532'800LL * DateTime::TicksPerSecond;

template <class T>
inline T LoadLE(const uint8_t* p) noexcept {
  // A copy instead of a pointer cast, because items start at any byte and p need not be aligned
  // for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Elements of T read from bytes of any alignment: lets a vector be built straight
// from the input, without first zeroing it.
template <class T>
struct Unaligned {
  using iterator_category = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;
  const uint8_t* p;
  T operator*() const noexcept {
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof v);
    return v;
  }
  Unaligned& operator++() noexcept {
    p += sizeof(T);
    return *this;
  }
  Unaligned operator++(int) noexcept {
    Unaligned o = *this;
    p += sizeof(T);
    return o;
  }
  friend difference_type operator-(Unaligned a, Unaligned b) noexcept {
    return (a.p - b.p) / static_cast<difference_type>(sizeof(T));
  }
  // Iteration ends on an exact pointer match, so the two ends must lie a whole number of elements
  // apart; the callers get this by computing the end as count times the element size.
  friend bool operator==(Unaligned a, Unaligned b) noexcept { return a.p == b.p; }
};

// All these codes have the top three bits set, so none can be mistaken for a head of the major
// types 0 to 6.
constexpr uint8_t kNull = 0xF8, kFalse = 0xF9, kTrue = 0xFA, kFloat = 0xFE, kDouble = 0xFF;
constexpr uint8_t kDate = 0xE3, kVec2 = 0xE4, kVec3 = 0xE5, kVec4 = 0xE6, kColor = 0xE7;
constexpr uint8_t kBoolArr = 0xE8, kByteArr = 0xE9, kIntArr = 0xEA, kFloatArr = 0xEB;
constexpr uint8_t kVec2Arr = 0xEC, kVec3Arr = 0xED, kVec4Arr = 0xEE, kColorArr = 0xEF;

// Tells which strings enter the ring, by UTF-16 units and not bytes. AddString and Get both ask
// it; if they disagreed on one string, every later distance would point at the wrong entry.
inline bool RingLength(size_t units) { return units >= 2 && units <= 63; }

// Equal bytes, without a library call for the short strings that fill the ring.
inline bool SameText(std::string_view a, std::string_view b) noexcept {
  const size_t n = a.size();
  if (n != b.size()) return false;
  // Two 8-byte loads, one from each end, cover the whole text and may overlap: for 11 bytes they
  // compare bytes 0 to 7 and 3 to 10.
  if (n >= 8 && n <= 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
}

}  // namespace

// ===========================================================================
// Encoding

std::vector<uint8_t> BOR::Encode(const Value& o) {
  BOR bor;
  return bor.EncodeValue(o);
}

std::vector<uint8_t> BOR::EncodeValue(const Value& o) {
  data.Grow(kInitialSize);
  // The first byte is a fixed 0x00 that DecodeValue skips, so items start at index 1.
  data[0] = 0x00;
  index = 1;
  stringRefIndex = 0;
  Add(o, 0);
  return std::vector<uint8_t>(data.p, data.p + index);
}

void BOR::Output::Grow(size_t n) {
  if (n <= cap) return;
  // When realloc fails the old block is still valid and p still points to it, so p is replaced
  // only after the check.
  void* q = std::realloc(p, n);
  if (!q) throw std::bad_alloc();
  p = static_cast<uint8_t*>(q);
  cap = n;
}

void BOR::IncreaseDataSize(size_t requiredBytes) {
  // Doubling keeps the number of reallocations low; the second term covers a single item larger
  // than that.
  data.Grow(std::max(data.size() * 2, index + requiredBytes));
}

// Writes an argument too big for the five low bits. The values 28 to 31 there announce 1, 2, 4 or
// 8 bytes, lowest first: 300 under major bits 0x40 becomes 0x5D 0x2C 0x01.
void BOR::AddLongHead(uint8_t majorBits, uint64_t r) {
  Ensure(9);
  if (r <= 0xFF) {
    AddByte(majorBits | 28);
    AddByte(static_cast<uint8_t>(r));
  } else if (r <= 0xFFFF) {
    AddByte(majorBits | 29);
    AddByte(static_cast<uint8_t>(r));
    AddByte(static_cast<uint8_t>(r >> 8));
  } else if (r <= 0xFFFFFFFFull) {
    AddByte(majorBits | 30);
    for (int i = 0; i < 4; ++i) AddByte(static_cast<uint8_t>(r >> (8 * i)));
  } else {
    AddByte(majorBits | 31);
    for (int i = 0; i < 8; ++i) AddByte(static_cast<uint8_t>(r >> (8 * i)));
  }
}

void BOR::AddInt(int32_t v) {
  // Negative numbers are stored as their complement, which is never negative: -1 gives 0, -300
  // gives 299, and the smallest int gives 2147483647 without overflow.
  if (v >= 0) AddHead(0x00, static_cast<uint64_t>(v));
  else AddHead(0x20, static_cast<uint32_t>(~v));
}

void BOR::AddValue(float v) {
  // Does no space check of its own; callers reserve the four bytes with Ensure first.
  std::memcpy(&data[index], &v, 4);
  index += 4;
}

void BOR::AddFloat(float v) {
  Ensure(5);
  AddByte(kFloat);
  AddValue(v);
}

void BOR::AddDouble(double v) {
  Ensure(9);
  AddByte(kDouble);
  std::memcpy(&data[index], &v, 8);
  index += 8;
}

void BOR::AddDateTime(const DateTime& d) {
  int64_t diff = d.ToUniversalTime().ticks - kEpoch1980Ticks;
  // Only whole seconds are stored, so the fraction is lost in a round trip.
  int64_t secs = diff / DateTime::TicksPerSecond;  // toward zero
  uint32_t w = static_cast<uint32_t>(secs);
  Ensure(5);
  AddByte(kDate);
  std::memcpy(&data[index], &w, 4);
  index += 4;
}

void BOR::AddArrayCount(size_t count) {
  // Checked before a count byte is written, as the longest form leaves only 22 bits for the count.
  if (count > kMaxArrayCount)
    throw BorError("typed array of " + std::to_string(count) + " elements is too long", index);
  Ensure(3);
  // The top bits of the first byte tell the width: one byte below 0x80, two from 0x80, three from
  // 0xC0. Unlike in heads the high byte comes first, so 300 is written as 0x81 0x2C.
  if (count < 0x80) {
    AddByte(static_cast<uint8_t>(count));
  } else if (count < 0x4000) {
    AddByte(static_cast<uint8_t>(0x80 | (count >> 8)));
    AddByte(static_cast<uint8_t>(count));
  } else {
    AddByte(static_cast<uint8_t>(0xC0 | (count >> 16)));
    AddByte(static_cast<uint8_t>(count >> 8));
    AddByte(static_cast<uint8_t>(count));
  }
}

// Looks s up by hash with linear probing and returns its entry number, or -1. A string is entered
// only after this search missed it, so at most one entry within reach can match.
int64_t BOR::FindEntry(std::string_view s, uint32_t hash) const {
  if (ringIndex.empty()) return -1;
  size_t i = hash & (kIndexSlots - 1);
  // Slots store the entry number plus one, so 0 means free and ends the probe. Up to 510 slots
  // fill between rebuilds (255 kept and 255 added), so kIndexSlots must be a power of two above
  // that or the loop may not end.
  while (ringIndex[i].entry != 0) {
    const IndexSlot& slot = ringIndex[i];
    if (slot.hash == hash) {
      uint32_t e = slot.entry - 1;
      uint32_t distance = entered - e;
      // The distance is tested first: an older entry's place in ringViews may already hold another
      // string.
      if (distance >= 1 && distance <= 255 && SameText(ringViews[e & 255], s)) return e;
    }
    i = (i + 1) & (kIndexSlots - 1);
  }
  return -1;
}

void BOR::IndexInsert(uint32_t hash, uint32_t entry) {
  size_t i = hash & (kIndexSlots - 1);
  while (ringIndex[i].entry != 0) i = (i + 1) & (kIndexSlots - 1);
  ringIndex[i] = {hash, entry + 1};
}

void BOR::EnterString(std::string_view s, uint32_t hash) {
  if (ringIndex.empty()) ringIndex.assign(kIndexSlots, IndexSlot{0, 0});
  const uint32_t e = entered++;
  // Only a view is kept, so the text must outlive the encoding; it belongs to the value being
  // written or to repaired.
  ringViews[e & 255] = s;
  ringHashes[e & 255] = hash;
  stringRefIndex = (stringRefIndex + 1) & 255;
  if (++sinceRebuild == 256) {
    // Drop entries that fell out of reach: keep the newest 255.
    sinceRebuild = 0;
    // Single entries can't be removed, as a gap would cut the probe chains running through it; the
    // table is cleared and refilled instead.
    std::fill(ringIndex.begin(), ringIndex.end(), IndexSlot{0, 0});
    for (uint32_t k = entered - 255; k != entered; ++k) IndexInsert(ringHashes[k & 255], k);
  } else {
    IndexInsert(hash, e);
  }
}

// Writes a string as a back-reference if the ring has it, otherwise as a head followed by its
// bytes, and then enters it if its length qualifies.
void BOR::AddString(std::string_view s) {
  bool ascii = Utf16::IsAscii(s);
  if (!ascii && !Utf16::IsCanonical(s)) {
    // The ring may keep a view of the repaired text, so it is stored in a member, whose elements
    // must stay in place as more are added.
    repaired.push_back(Utf16::Sanitize(s));
    s = repaired.back();
    ascii = Utf16::IsAscii(s);
  }
  const size_t units = ascii ? s.size() : Utf16::Length(s);
  const bool ring = RingLength(units);
  uint32_t hash = 0;
  if (ring) {
    // The most recent entry equal to s, if it lies within distance 255.
    hash = static_cast<uint32_t>(Value::HashString(s));
    int64_t e = FindEntry(s, hash);
    if (e >= 0) {
      // The distance counts back from the next free entry, so 1 means the string entered last. A
      // repeat is not entered again, and the decoder doesn't enter it either.
      AddHead(0x80, entered - static_cast<uint32_t>(e));
      return;
    }
  }
  // Five bytes hold the longest head used here, a type byte and a 4-byte length.
  Ensure(5 + s.size());
  if (ascii) {
    AddHead(0x40, units);
  } else {
    // The head's size class is fixed by 4 bytes per unit; it then holds the byte count.
    const size_t n = s.size();
    // Six units take at most 24 bytes, which fits the limit of 27 for a length inside the head.
    // Seven could take 28, so even seven units of 2 bytes each use the next class and are written
    // as 0x7C 14.
    if (units <= 6) {
      AddByte(static_cast<uint8_t>(0x60 | n));
    } else if (units <= 63) {
      AddByte(0x7C);
      AddByte(static_cast<uint8_t>(n));
    } else if (units <= 16383) {
      AddByte(0x7D);
      AddByte(static_cast<uint8_t>(n));
      AddByte(static_cast<uint8_t>(n >> 8));
    } else {
      AddByte(0x7E);
      for (int i = 0; i < 4; ++i) AddByte(static_cast<uint8_t>(n >> (8 * i)));
    }
  }
  if (!s.empty()) std::memcpy(&data[index], s.data(), s.size());
  index += s.size();
  if (ring) EnterString(s, hash);
}

void BOR::Prefetch(const Value& v) noexcept {
  if (!v.HasShared()) return;
  // Every shared payload starts with the pointer to its object.
  const void* object;
  std::memcpy(&object, &v.u_, sizeof object);
  // Only a hint to the processor; it has no effect on the output.
  __builtin_prefetch(object);
}

// Guards the recursion before a container is written. The list open holds the containers between
// the root and this one, so the caller must pop its own when done; a container shared by two
// siblings is therefore no cycle and is simply written twice.
void BOR::EnterContainer(const Value& o, int depth) {
  if (depth >= kMaxDepth)
    throw BorError("containers nested deeper than " + std::to_string(kMaxDepth), index);
  const void* id = o.Identity();
  if (std::find(open.begin(), open.end(), id) != open.end())
    throw BorError("a container contains itself", index);
  open.push_back(id);
}

// Writes one value and recurses into containers. Kinds without a form of their own leave the
// switch and are written as null, so the item count promised by the enclosing head still holds.
void BOR::Add(const Value& o, int depth) {
  switch (o.kind()) {
    case ValueKind::String:
      AddString(o.AsStringUnchecked());
      return;
    case ValueKind::Int:
      AddInt(o.AsInt());
      return;
    case ValueKind::Bool:
      Ensure(1);
      AddByte(o.AsBool() ? kTrue : kFalse);
      return;
    case ValueKind::Float:
      AddFloat(o.AsFloat());
      return;
    case ValueKind::Map: {
      EnterContainer(o, depth);
      const ValueMap& m = *o.AsMap();
      // The head holds the number of pairs, not of items; each key is followed directly by its
      // value.
      AddHead(0xC0, m.size());
      for (auto it = m.begin(); it != m.end(); ++it) {
        // The tree is walked depth first: the next sibling is fetched while this one's
        // subtree is written.
        if (it + 1 != m.end()) Prefetch(it[1].second);
        if (it->first.IsString()) AddString(it->first.AsStringUnchecked());
        else Add(it->first, depth + 1);
        Add(it->second, depth + 1);
      }
      open.pop_back();
      return;
    }
    case ValueKind::List: {
      EnterContainer(o, depth);
      const ValueList& l = *o.AsList();
      AddHead(0xA0, l.size());
      for (size_t i = 0; i < l.size(); ++i) {
        if (i + 1 < l.size()) Prefetch(l[i + 1]);
        Add(l[i], depth + 1);
      }
      open.pop_back();
      return;
    }
    case ValueKind::Vector2:
    case ValueKind::Vector3:
    case ValueKind::Vector4: {
      int n = o.kind() == ValueKind::Vector2 ? 2 : o.kind() == ValueKind::Vector3 ? 3 : 4;
      Ensure(1 + 4 * n);
      // The codes of the three vector sizes are consecutive, so n picks the right one: 3 gives
      // 0xE5.
      AddByte(static_cast<uint8_t>(kVec2 + (n - 2)));
      for (int i = 0; i < n; ++i) AddValue(o.Floats()[i]);
      return;
    }
    case ValueKind::Color32: {
      Engine::Color32 c = o.AsColor32();
      Ensure(5);
      AddByte(kColor);
      AddByte(c.r);
      AddByte(c.g);
      AddByte(c.b);
      AddByte(c.a);
      return;
    }
    case ValueKind::Double:
      AddDouble(o.AsDouble());
      return;
    case ValueKind::DateTime:
      AddDateTime(o.AsDateTime());
      return;
    case ValueKind::BoolArray: {
      const auto& a = *o.AsBoolArray();
      // Four bytes cover the code and the longest count; the rest is one bit per element, rounded
      // up to whole bytes.
      Ensure(4 + (a.size() + 7) / 8);
      AddByte(kBoolArr);
      AddArrayCount(a.size());
      // Eight flags go into a byte, the first in the highest bit, and unused low bits stay 0:
      // true, false, true gives 0xA0.
      for (size_t i = 0; i < a.size(); i += 8) {
        uint8_t b = 0;
        for (size_t j = 0; j < 8 && i + j < a.size(); ++j)
          if (a[i + j]) b |= static_cast<uint8_t>(0x80 >> j);
        AddByte(b);
      }
      return;
    }
    case ValueKind::Bytes: {
      const auto& a = *o.AsBytes();
      Ensure(4 + a.size());
      AddByte(kByteArr);
      AddArrayCount(a.size());
      if (!a.empty()) std::memcpy(&data[index], a.data(), a.size());
      index += a.size();
      return;
    }
    case ValueKind::IntArray: {
      const auto& a = *o.AsIntArray();
      Ensure(4);
      AddByte(kIntArr);
      AddArrayCount(a.size());
      // Must come before out is taken, since growing can move the buffer and out would then point
      // into freed memory.
      Ensure(5 * a.size());
      // AddInt's heads, written in one pass: an int needs at most 5 bytes.
      uint8_t* out = data.p + index;
      for (int32_t v : a) {
        const uint8_t major = v >= 0 ? 0x00 : 0x20;
        const uint32_t r = v >= 0 ? static_cast<uint32_t>(v) : ~static_cast<uint32_t>(v);
        if (r <= 27) {
          *out++ = static_cast<uint8_t>(major | r);
        } else if (r <= 0xFF) {
          out[0] = major | 28;
          out[1] = static_cast<uint8_t>(r);
          out += 2;
        } else if (r <= 0xFFFF) {
          out[0] = major | 29;
          out[1] = static_cast<uint8_t>(r);
          out[2] = static_cast<uint8_t>(r >> 8);
          out += 3;
        } else {
          out[0] = major | 30;
          std::memcpy(out + 1, &r, 4);
          out += 5;
        }
      }
      // The loop wrote through out alone, so index has to catch up before the next item.
      index = static_cast<size_t>(out - data.p);
      return;
    }
    case ValueKind::FloatArray: {
      const auto& a = *o.AsFloatArray();
      Ensure(4 + 4 * a.size());
      AddByte(kFloatArr);
      AddArrayCount(a.size());
      if (!a.empty()) std::memcpy(&data[index], a.data(), 4 * a.size());
      index += 4 * a.size();
      return;
    }
    case ValueKind::Vector2Array:
    case ValueKind::Vector3Array:
    case ValueKind::Vector4Array: {
      size_t count, n;
      const void* src;
      uint8_t code;
      if (o.kind() == ValueKind::Vector2Array) {
        const auto& a = *o.AsVector2Array();
        // The size check rules out padding, so the whole array can be copied as one run of floats.
        static_assert(sizeof(Engine::Vector2) == 8);
        count = a.size(); n = 2; src = a.data(); code = kVec2Arr;
      } else if (o.kind() == ValueKind::Vector3Array) {
        const auto& a = *o.AsVector3Array();
        static_assert(sizeof(Engine::Vector3) == 12);
        count = a.size(); n = 3; src = a.data(); code = kVec3Arr;
      } else {
        const auto& a = *o.AsVector4Array();
        static_assert(sizeof(Engine::Vector4) == 16);
        count = a.size(); n = 4; src = a.data(); code = kVec4Arr;
      }
      Ensure(4 + 4 * n * count);
      AddByte(code);
      AddArrayCount(count);
      if (count) std::memcpy(&data[index], src, 4 * n * count);
      index += 4 * n * count;
      return;
    }
    case ValueKind::Color32Array: {
      const auto& a = *o.AsColor32Array();
      static_assert(sizeof(Engine::Color32) == 4);
      Ensure(4 + 4 * a.size());
      AddByte(kColorArr);
      AddArrayCount(a.size());
      if (!a.empty()) std::memcpy(&data[index], a.data(), 4 * a.size());
      index += 4 * a.size();
      return;
    }
    case ValueKind::Array: {
      // Only string arrays have a form: a list of their strings.
      const ValueArray& a = *o.AsArray();
      if (a.elementType.kind == ValueKind::String && a.rank() == 1) {
        EnterContainer(o, depth);
        AddHead(0xA0, a.items.size());
        for (const Value& v : a.items) {
          // An element that is not a string becomes a null item, which keeps the list's length.
          if (v.IsString()) AddString(v.AsStringUnchecked());
          else Add(Value(), depth + 1);
        }
        open.pop_back();
        return;
      }
      break;
    }
    default:
      break;
  }
  // Reached by every kind that broke out of the switch.
  Ensure(1);
  AddByte(kNull);
}

// The shared objects of one decoded message (control block and container, not the
// elements) come from one arena, whose memory goes back when the last of them is gone.
// Only the decoding thread allocates; blocks are released wherever the values end up.
// While decoding, the count holds a large bias for the decoder and allocations are
// only tallied (no atomic operation per block); Seal() trades the bias for the tally.
class BOR::Arena final : public ValueArena {
 public:
  void* TakeBlock(size_t bytes, size_t align) override { return Allocate(bytes, align); }
  void GiveBackBlock() noexcept override { Free(); }
  // Hands out the next aligned piece of the current chunk and tallies it; each call must be
  // matched by one Free. With cur_ at 0x1003 and an alignment of 8, the block starts at 0x1008.
  void* Allocate(size_t n, size_t align) {
    ++allocated_;
    auto p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t{align} - 1);
    if (!cur_ || p + n > reinterpret_cast<uintptr_t>(end_)) {
      // The extra align bytes leave room for rounding up, so the second try fits. What was left of
      // the old chunk stays unused.
      NewChunk(n + align);
      p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t{align} - 1);
    }
    cur_ = reinterpret_cast<char*>(p + n);
    return reinterpret_cast<void*>(p);
  }
  // Only lowers the count; the bytes are not handed out again before the whole arena goes.
  void Free() noexcept { Drop(1); }
  // The decoder is done: from now on the count is the number of live blocks.
  void Seal() noexcept {
    // The tally is added before the bias is taken off, or the count could reach zero while blocks
    // are alive. With 5 blocks allocated and 2 already freed, 3 remain; with none alive, the Drop
    // deletes the arena at once.
    refs_.fetch_add(allocated_, std::memory_order_relaxed);
    Drop(kDecoder);
  }

 private:
  // Far above any possible number of blocks, so frees during decoding can't bring the count to
  // zero.
  static constexpr size_t kDecoder = size_t{1} << 62;
  static constexpr size_t kMaxChunk = (size_t{64} << 10) - 64;
  static constexpr size_t kPoolChunks = 256;  // 16 MiB
  // Private, because an arena may only be destroyed by its own Drop.
  ~Arena() {
    for (const Chunk& c : chunks_) {
      if (c.pooled) ChunkPool::Instance().Put(c.at);
      else ::operator delete(c.at);
    }
  }
  // Full-size chunks of freed arenas, kept for the next messages: a decode then takes no big
  // block from the allocator, which would first merge every small block freed since (all of
  // a released tree). They are made from the engine's slab memory, which the kernel may back
  // with huge pages (a large tree then costs a few TLB entries, not thousands), and never
  // given back; past kPoolChunks of them, chunks come from the allocator and go back to it.
  class ChunkPool {
   public:
    static ChunkPool& Instance() {
      static ChunkPool* pool = new ChunkPool;  // never destroyed: arenas may go at exit
      return *pool;
    }
    // A pooled chunk, or null when all kPoolChunks are in use.
    void* Take() {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returned chunks are reused before new ones are made. Raising made_ under the lock claims
        // a place, so the slab memory itself can be taken after the lock is released.
        if (count_ > 0) return chunks_[--count_];
        if (made_ == kPoolChunks) return nullptr;
        ++made_;
      }
      return Engine::detail::TakeSlabMemory(kMaxChunk, alignof(std::max_align_t));
    }
    // Every chunk that Take gave out has its place here.
    void Put(void* chunk) {
      std::lock_guard<std::mutex> lock(mutex_);
      chunks_[count_++] = chunk;
    }

   private:
    std::mutex mutex_;
    size_t count_ = 0;
    size_t made_ = 0;
    std::array<void*, kPoolChunks> chunks_{};
  };
  void Drop(size_t n) noexcept {
    // fetch_sub returns the count before the subtraction, so equality with n means nothing is
    // left. The acquire and release order makes the other threads' last use of their blocks happen
    // before the delete.
    if (refs_.fetch_sub(n, std::memory_order_acq_rel) == n) delete this;
  }
  void NewChunk(size_t atLeast) {
    // Small messages stay small. Chunks stay under the allocator's mapping threshold
    // (128 KiB) so that a freed arena's memory is reused, not unmapped and faulted in again.
    next_ = std::min<size_t>(next_ * 2, kMaxChunk);
    // Since next_ is doubled before use, chunks grow from 4096 bytes to 65472. A larger request
    // gets a chunk of its own size, which never comes from the pool.
    const size_t size = std::max(next_, atLeast);
    // Room is made before the chunk is taken, so push_back can't throw and lose it.
    chunks_.reserve(chunks_.size() + 1);
    void* pooled = size == kMaxChunk ? ChunkPool::Instance().Take() : nullptr;
    cur_ = static_cast<char*>(pooled ? pooled : ::operator new(size));
    chunks_.push_back(Chunk{cur_, pooled != nullptr});
    end_ = cur_ + size;
  }
  std::atomic<size_t> refs_{kDecoder};
  size_t allocated_ = 0;
  struct Chunk {
    void* at;
    bool pooled;  // from ChunkPool, and back to it
  };
  std::vector<Chunk> chunks_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t next_ = 2048;
};

namespace {

// Lets allocate_shared place its blocks in the arena. The converting constructor is needed because
// the library rebinds the allocator to its own control block type.
template <class T>
struct ArenaAllocator {
  using value_type = T;
  BOR::Arena* arena;
  explicit ArenaAllocator(BOR::Arena* a) noexcept : arena(a) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& o) noexcept : arena(o.arena) {}
  T* allocate(size_t n) { return static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, size_t) noexcept { arena->Free(); }
  template <class U>
  bool operator==(const ArenaAllocator<U>& o) const noexcept { return arena == o.arena; }
};

}  // namespace

template <class T, class... A>
std::shared_ptr<T> BOR::Make(A&&... args) {
  // Puts object and control block into a single arena block, which counts as one for Free.
  return std::allocate_shared<T>(ArenaAllocator<T>(arena), std::forward<A>(args)...);
}

// ===========================================================================
// Decoding

// Short strings live in the Value itself; longer ones go to the arena.
Value BOR::MakeString(std::string_view s) {
  if (s.size() < 16) return Value(s);
  const auto n = static_cast<uint32_t>(s.size());  // below the 4 GiB the head can say
  // The block holds the 4-byte length, then the characters without a terminator. The overwrite
  // form skips zeroing bytes that are filled right away.
  std::shared_ptr<char[]> block =
      std::allocate_shared_for_overwrite<char[]>(ArenaAllocator<char>(arena), sizeof n + n);
  std::memcpy(block.get(), &n, sizeof n);
  std::memcpy(block.get() + sizeof n, s.data(), n);
  return Value::StringBlock(std::move(block));
}

Value BOR::Decode(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0) return Value();
  BOR bor;
  bor.arena = new Arena;
  // Seals the arena on return and also when decoding throws. Being declared after bor it runs
  // first; strings still held in bor's ring count as live blocks then and are released when bor
  // goes.
  struct Seal {
    Arena* a;
    ~Seal() { a->Seal(); }
  } seal{bor.arena};
  return bor.DecodeValue(bytes, size);
}

Value BOR::DecodeValue(const uint8_t* bytes, size_t size) {
  in = bytes;
  inSize = size;
  index = 1;  // byte 0 is not examined
  stringRefIndex = 0;
  // Reads a single item; bytes after it are not looked at.
  return Get(0);
}

void BOR::Fail(const char* what) const { throw BorError(std::string("BOR: ") + what, index); }

void BOR::Need(size_t bytes) const {
  // Compares with what is left instead of adding to index, so a huge size from the input can't
  // overflow the sum.
  if (bytes > inSize - std::min(index, inSize)) Fail("input ends inside an item");
}

// Stores a string in the slot that comes next, replacing the one entered 256 strings earlier.
void BOR::Enter(const Value& s) {
  stringRef[static_cast<size_t>(stringRefIndex)] = s;
  stringRefIndex = (stringRefIndex + 1) & 255;
}

uint32_t BOR::GetArgument(uint8_t n) {
  // Up to 27 the argument is the value itself; 28 to 31 select 1, 2, 4 or 8 bytes that follow,
  // lowest first. Only the low 32 bits are kept.
  if (n <= 27) return n;
  size_t len = n == 28 ? 1 : n == 29 ? 2 : n == 30 ? 4 : 8;
  Need(len);
  uint64_t v = 0;
  for (size_t i = 0; i < len; ++i) v |= static_cast<uint64_t>(in[index + i]) << (8 * i);
  index += len;
  return static_cast<uint32_t>(v);
}

DateTime BOR::GetDateTime() {
  Need(4);
  uint32_t secs = LoadLE<uint32_t>(in + index);
  index += 4;
  DateTime utc(kEpoch1980Ticks + static_cast<int64_t>(secs) * DateTime::TicksPerSecond,
               DateTimeKind::Utc);
  return utc.ToLocalTime();
}

float BOR::GetFloat() {
  Need(4);
  float f = LoadLE<float>(in + index);
  index += 4;
  return f;
}

Engine::Color32 BOR::GetColor32() {
  Need(4);
  Engine::Color32 c(in[index], in[index + 1], in[index + 2], in[index + 3]);
  index += 4;
  return c;
}

uint32_t BOR::GetArrayCount() {
  Need(1);
  uint8_t b = in[index];
  if (b < 0x80) {
    index += 1;
    return b;
  }
  if (b < 0xC0) {
    Need(2);
    uint32_t c = (static_cast<uint32_t>(b & 0x3F) << 8) | in[index + 1];
    index += 2;
    return c;
  }
  Need(3);
  // Masking off the two marker bits leaves the upper bits of the count: 0xC1 0x00 0x02 gives
  // 65538.
  uint32_t c = (static_cast<uint32_t>(b & 0x3F) << 16) |
               (static_cast<uint32_t>(in[index + 1]) << 8) | in[index + 2];
  index += 3;
  return c;
}

Value BOR::GetBoolArray() {
  uint32_t count = GetArrayCount();
  size_t bytes = (static_cast<size_t>(count) + 7) / 8;
  // The input must hold all the bits before the array is allocated, so a large count in a short
  // input fails instead of taking memory.
  Need(bytes);
  auto a = Make<std::vector<bool>>(count);
  for (uint32_t i = 0; i < count; ++i) (*a)[i] = (in[index + i / 8] & (0x80 >> (i % 8))) != 0;
  index += bytes;
  return Value(std::move(a));
}

Value BOR::GetByteArray() {
  uint32_t count = GetArrayCount();
  Need(count);
  auto a = Make<std::vector<uint8_t>>(in + index, in + index + count);
  index += count;
  return Value(std::move(a));
}

Value BOR::GetIntArray() {
  uint32_t count = GetArrayCount();
  Need(count);  // every element takes at least its item byte
  auto a = Make<std::vector<int32_t>>(count);
  int32_t* out = a->data();
  uint32_t i = 0;
  // While even the widest elements (9 bytes) fit, no element can run past the end.
  const size_t safe = std::min<size_t>(count, (inSize - index) / 9);
  for (; i < safe; ++i) {
    const uint8_t b = in[index++];
    const uint8_t n = b & 31;
    uint32_t v;
    if (n <= 27) {
      v = n;
    } else {
      const size_t len = n == 28 ? 1 : n == 29 ? 2 : n == 30 ? 4 : 8;
      // Always loads 8 bytes and masks off those of later items. The full width skips the mask
      // because shifting a 64-bit number by 64 is undefined.
      uint64_t w = LoadLE<uint64_t>(in + index);
      if (len < 8) w &= (uint64_t{1} << (8 * len)) - 1;
      v = static_cast<uint32_t>(w);
      index += len;
    }
    out[i] = (b >> 5) == 0 ? static_cast<int32_t>(v) : static_cast<int32_t>(~v);
  }
  // The elements near the end of the input are read with a check each.
  for (; i < count; ++i) {
    Need(1);
    uint8_t b = in[index++];
    uint32_t v = GetArgument(b & 31);
    out[i] = (b >> 5) == 0 ? static_cast<int32_t>(v) : static_cast<int32_t>(~v);
  }
  return Value(std::move(a));
}

Value BOR::GetFloatArray() {
  uint32_t count = GetArrayCount();
  Need(static_cast<size_t>(count) * 4);
  auto a = Make<std::vector<float>>(Unaligned<float>{in + index},
                                                Unaligned<float>{in + index + static_cast<size_t>(count) * 4});
  index += static_cast<size_t>(count) * 4;
  return Value(std::move(a));
}

template <class T, int N>
Value BOR::GetFloatTuples() {
  static_assert(sizeof(T) == 4 * N);
  uint32_t count = GetArrayCount();
  // Widened to size_t before multiplying, so the product doesn't wrap at 32 bits.
  const size_t bytes = static_cast<size_t>(count) * 4 * N;
  Need(bytes);
  auto a = Make<std::vector<T>>(Unaligned<T>{in + index}, Unaligned<T>{in + index + bytes});
  index += bytes;
  return Value(std::move(a));
}

Value BOR::GetColor32Array() {
  uint32_t count = GetArrayCount();
  Need(static_cast<size_t>(count) * 4);
  auto a = Make<std::vector<Engine::Color32>>(
      Unaligned<Engine::Color32>{in + index}, Unaligned<Engine::Color32>{in + index + static_cast<size_t>(count) * 4});
  index += static_cast<size_t>(count) * 4;
  return Value(std::move(a));
}

// Reads the item at index and leaves index just behind it; containers call it again for their
// elements.
Value BOR::Get(int depth) {
  Need(1);
  const uint8_t b = in[index++];
  if (b >= 0xE0) {
    switch (b) {
      case kDate: return Value(GetDateTime());
      case kVec2: {
        Need(8);
        Engine::Vector2 v(LoadLE<float>(in + index), LoadLE<float>(in + index + 4));
        index += 8;
        return Value(v);
      }
      case kVec3: {
        Need(12);
        Engine::Vector3 v(LoadLE<float>(in + index), LoadLE<float>(in + index + 4),
                          LoadLE<float>(in + index + 8));
        index += 12;
        return Value(v);
      }
      case kVec4: {
        Need(16);
        Engine::Vector4 v(LoadLE<float>(in + index), LoadLE<float>(in + index + 4),
                          LoadLE<float>(in + index + 8), LoadLE<float>(in + index + 12));
        index += 16;
        return Value(v);
      }
      case kColor: return Value(GetColor32());
      case kBoolArr: return GetBoolArray();
      case kByteArr: return GetByteArray();
      case kIntArr: return GetIntArray();
      case kFloatArr: return GetFloatArray();
      case kVec2Arr: return GetFloatTuples<Engine::Vector2, 2>();
      case kVec3Arr: return GetFloatTuples<Engine::Vector3, 3>();
      case kVec4Arr: return GetFloatTuples<Engine::Vector4, 4>();
      case kColorArr: return GetColor32Array();
      case kFalse: return Value(false);
      case kTrue: return Value(true);
      case kFloat: return Value(GetFloat());
      case kDouble: {
        Need(8);
        double d = LoadLE<double>(in + index);
        index += 8;
        return Value(d);
      }
      default: return Value();  // 0xF8 and the codes without a meaning
    }
  }
  // Kept so that an error found after the argument was read can be reported at the item's first
  // byte.
  const size_t head = index - 1;
  const uint8_t major = b >> 5;
  const uint32_t n = GetArgument(b & 31);
  // The signed view makes lengths and counts of 2^31 or more negative, and the cases below reject
  // those.
  const auto count = static_cast<int32_t>(n);
  switch (major) {
    case 0: return Value(static_cast<int32_t>(n));
    case 1: return Value(static_cast<int32_t>(~n));
    case 2:
    case 3: {
      if (count < 0) Fail("negative string length");
      Need(n);
      const char* p = reinterpret_cast<const char*>(in + index);
      index += n;
      Value s;
      size_t units;
      if (major == 2) {
        std::string_view raw(p, n);
        if (Utf16::IsAscii(raw)) {
          s = MakeString(raw);
        } else {
          std::string t(raw);
          // Major type 2 is meant for ASCII, so other bytes become question marks one for one, and
          // the unit count stays n.
          for (char& c : t)
            if (static_cast<unsigned char>(c) > 0x7F) c = '?';
          s = Value(std::move(t));
        }
        units = n;
      } else {
        std::string_view raw(p, n);
        if (Utf16::IsAscii(raw)) {
          s = MakeString(raw);
          units = n;
        } else {
          s = Value(Utf16::Sanitize(raw));
          // Counted on the sanitized text, since the encoder also repairs a string before it
          // measures it.
          units = Utf16::Length(s.AsString());
        }
      }
      // Must follow the encoder's rule exactly; back-references return below without being
      // entered.
      if (RingLength(units)) Enter(s);
      return s;
    }
    case 4: {
      if (n < 1 || n > 256) {
        index = head;
        Fail("back-reference distance out of range");
      }
      // Distance 1 is the newest entry, and the mask wraps around the ring: with stringRefIndex at
      // 3, distance 5 gives slot 254.
      return stringRef[static_cast<size_t>((stringRefIndex - static_cast<int32_t>(n)) & 255)];
    }
    case 5: {
      if (count < 0) Fail("negative list count");
      // An item takes at least one byte, so this bounds the reserve below by the size of the
      // input.
      Need(n);
      if (depth >= kMaxDepth) Fail("containers nested too deeply");
      auto list = Make<ValueList>();
      list->reserve(n);
      for (uint32_t i = 0; i < n; ++i) list->push_back(Get(depth + 1));
      return Value(std::move(list));
    }
    case 6: {
      if (count < 0) Fail("negative map count");
      // Every pair needs at least two bytes, one for the key and one for the value.
      Need(static_cast<size_t>(n) * 2);
      if (depth >= kMaxDepth) Fail("containers nested too deeply");
      auto map = Make<ValueMap>(n, static_cast<ValueArena*>(arena));
      for (uint32_t i = 0; i < n; ++i) {
        const size_t keyAt = index;
        Value key = Get(depth + 1);
        if (key.IsNull()) {
          // Moves back so that the error names the position of the key.
          index = keyAt;
          Fail("map key is null");
        }
        // Read in a separate statement after the key, because both may enter strings and the ring
        // depends on stream order; as two arguments of one call their order would not be fixed.
        Value value = Get(depth + 1);
        map->SetMoved(std::move(key), std::move(value));
      }
      return Value(std::move(map));
    }
  }
  return Value();
}

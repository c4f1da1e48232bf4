// What every fuzz target shares: one stand-in host for the process (the
// plugin stays loaded, so libFuzzer's coverage counters inside it stay
// mapped), the check after every input, and a reader of the input's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "standin.h"

namespace fuzz {

// Loaded by LLVMFuzzerInitialize, before any input; the kind of host comes from PNGZUX_FUZZ_HOST
// ("desktop", "console" or "web"; desktop when unset).
standin::Host& Host();

// After every input: exceptions the plugin raised are taken (raising them is
// allowed), then Finish() must be empty: no reference leaked or released
// twice, no released string read, no write past a picture or memory block.
// Prints the problems and aborts otherwise. Every PNGZUX_FUZZ_LEAK_EVERY
// inputs (64; 1 checks each) it also looks for leaked memory; a leak aborts
// after the inputs since the last look are written to PNGZUX_FUZZ_SUSPECTS
// (a directory, "." by default) as suspect-N, for a replay one by one.
void Check(const uint8_t* data, size_t size);

// Aborts with a message: an invariant of the plugin does not hold.
[[noreturn]] void Fail(const std::string& what);

// A file this process may write and read: the path for FolderItem calls.
const std::string& ScratchPath();
bool WriteScratch(const std::string& bytes);

// The input's bytes, taken from the front; 0 once they run out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ == size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool Bool() { return Byte() & 1; }
  uint16_t U16() { return uint16_t(Byte() << 8 | Byte()); }
  uint32_t U32() { return uint32_t(U16()) << 16 | U16(); }
  template <typename T, size_t N>
  T Pick(const T (&table)[N]) {
    return table[Byte() % N];
  }
  std::string Take(size_t n) {
    size_t k = n < size_ - at_ ? n : size_ - at_;
    std::string out(reinterpret_cast<const char*>(data_ + at_), k);
    at_ += k;
    return out;
  }
  std::string Rest() { return Take(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Calls a method if the object's class has it on this host (console hosts
// lack the desktop-only ones); fallback otherwise. The arguments must fit the
// handle's signature, as in the stand-in's own calls.
template <typename R, typename Signature, typename... A>
R CallIf(REALobject object, const pngzux::Method<Signature>& method, R fallback, A... args) {
  static_assert(standin::CallFits<Signature, R, REALobject, A...>, "arguments do not fit");
  if (!Host().FindMethod(object, method)) return fallback;
  return Host().Call<R>(object, method, args...);
}
template <typename Signature, typename... A>
void CallVoid(REALobject object, const pngzux::Method<Signature>& method, A... args) {
  static_assert(standin::CallFits<Signature, void, REALobject, A...>, "arguments do not fit");
  if (Host().FindMethod(object, method)) Host().Call<void>(object, method, args...);
}

// Gamma values worth trying: defaults, ordinary, extreme and not a number.
extern const double kGammas[12];

}  // namespace fuzz

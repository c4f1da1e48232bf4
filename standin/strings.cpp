// Host strings: building, encodings, conversion, string-data records, LenB.
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace standin {
namespace detail {

namespace {

// Mac OS Roman bytes 0x80-0xFF as Unicode.
const uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Packs the code point six bits at a time behind a lead byte that tells the length: U+00E9 becomes
// C3 (C0 | 3) and A9 (80 | 29).
void AppendUTF8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code points of UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<uint32_t> DecodeUTF8(const unsigned char* p, size_t n) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < n;) {
    unsigned char b = p[i];
    // Continuation bytes the lead byte calls for; -1 for a byte that cannot lead, such as a stray
    // continuation byte.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text is caught here, before the loop below would read
    // past p + n.
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= n)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask leaves the lead byte's payload: 1F, 0F or 07 for one, two or three continuation
    // bytes.
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    out.push_back(ok ? c : 0xFFFD);
    // A malformed sequence gives up its first byte only, so what follows is decoded afresh: C3 41
    // yields U+FFFD and then "A".
    i += ok ? extra + 1 : 1;
  }
  return out;
}

// The encodings ConvertBytes accepts, as source or as target.
bool Known(RBEncoding e) {
  return e == kEncodingMacRoman || e == kEncodingASCII || e == kEncodingUTF8 || e == kEncodingNone;
}

std::string Hex(RBEncoding e) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "0x%X", e);
  return buffer;
}

// ---- Entry points

REALstring BuildString(const void* bytes, RBInteger count) {
  if (!gState) return nullptr;
  State& s = *gState;
  // Null bytes are fine with a count of 0, which builds an empty string.
  if (count < 0 || (!bytes && count > 0)) {
    s.Problem("REALBuildString: " + std::string(count < 0 ? "negative count" : "null bytes"));
    return nullptr;
  }
  if (!s.Allocate()) return nullptr;
  // The string starts without an encoding, so ConvertBytes copies its bytes unchanged until
  // REALSetStringEncoding labels them.
  StringObject* string = s.MakeString(bytes, count, kEncodingNone);
  return string ? static_cast<REALstring>(string->address) : nullptr;
}

// Relabels the string without touching its bytes. The encoding is kept twice, in the object, which
// the functions here read, and in the record behind the REALstring, so both must change together.
void SetStringEncoding(REALstring string, RBEncoding encoding) {
  if (!gState) return;
  if (auto* s = gState->LiveAs<StringObject>(string, Kind::String, "REALSetStringEncoding")) {
    s->encoding = encoding;
    s->record()->encoding = encoding;
  }
}

// kEncodingNone is the answer both for a string without an encoding and for one that is not live.
RBEncoding GetStringEncoding(REALstring string) {
  if (!gState) return kEncodingNone;
  auto* s = gState->LiveAs<StringObject>(string, Kind::String, "REALGetStringEncoding");
  return s ? s->encoding : kEncodingNone;
}

// The result is a new string even when the encoding stays the same, with one reference for the
// caller; the source is unchanged.
REALstring ConvertString(REALstring string, RBEncoding encoding) {
  if (!gState) return nullptr;
  State& s = *gState;
  auto* source = s.LiveAs<StringObject>(string, Kind::String, "REALConvertString");
  std::string converted;
  if (!source || !s.ConvertBytes(source, encoding, &converted, "REALConvertString")) return nullptr;
  StringObject* result = s.MakeString(converted.data(), static_cast<RBInteger>(converted.size()), encoding);
  return result ? static_cast<REALstring>(result->address) : nullptr;
}

// Hands out the string's own buffer, not a copy, so the pointer is good only while the string
// lives.
const char* StringGetCString(REALstring string) {
  if (!gState) return nullptr;
  auto* s = gState->LiveAs<StringObject>(string, Kind::String, "StringGetCString");
  return s ? s->bytes : nullptr;
}

// Fills the record with a converted copy that does not depend on the string's lifetime. The copy
// stays in stringData until PluginDisposeStringData frees it.
bool GetStringData(REALstring string, RBEncoding encoding, REALstringData* record) {
  if (!gState) return false;
  State& s = *gState;
  if (!record) {
    s.Problem("PluginGetStringData: null record");
    return false;
  }
  auto* source = s.LiveAs<StringObject>(string, Kind::String, "PluginGetStringData");
  std::string converted;
  if (!source || !s.ConvertBytes(source, encoding, &converted, "PluginGetStringData")) return false;
  // The extra byte holds the closing NUL, which length does not count, and keeps the request above
  // zero for an empty string.
  char* data = static_cast<char*>(malloc(converted.size() + 1));
  if (!data) return false;
  memcpy(data, converted.data(), converted.size());
  data[converted.size()] = 0;
  // The tag ties the caller's record to its entry in stringData; disposing looks it up by this
  // number.
  RBWord tag = s.nextStringDataTag++;
  s.stringData[tag] = {data, static_cast<RBInteger>(converted.size()), tag};
  record->data = data;
  record->length = static_cast<RBInteger>(converted.size());
  record->encoding = encoding;
  record->reserved3 = tag;
  record->reserved4 = 0;
  return true;
}

void DisposeStringData(REALstringData* record) {
  if (!gState) return;
  State& s = *gState;
  if (!record) {
    s.Problem("PluginDisposeStringData: null record");
    return;
  }
  auto it = s.stringData.find(record->reserved3);
  // Tag and pointer must both match. A copy of a record already disposed still carries its tag,
  // but the entry is gone, so nothing is freed twice.
  if (it == s.stringData.end() || it->second.data != record->data) {
    s.Problem("PluginDisposeStringData: not a live string-data record (disposed twice?)");
    return;
  }
  free(it->second.data);
  s.stringData.erase(it);
  // With the tag cleared, disposing the same record again ends in the problem above.
  record->reserved3 = 0;
}

}  // namespace

// Length in bytes, not characters; 0 also for a string that is not live.
RBInteger LenB(REALstring string) {
  if (!gState) return 0;
  auto* s = gState->LiveAs<StringObject>(string, Kind::String, "LenB");
  return s ? s->length : 0;
}

// Writes source's bytes in the target encoding to out. On false the problem has been reported and
// out is untouched.
bool State::ConvertBytes(const StringObject* source, RBEncoding target, std::string* out, const char* who) {
  if (!Known(target) || !Known(source->encoding)) {
    // Names the target if that is the unknown one, otherwise the source's encoding.
    Problem(std::string(who) + ": encoding " + Hex(Known(target) ? source->encoding : target) +
            " is not one this host converts");
    return false;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(source->bytes);
  size_t n = static_cast<size_t>(source->length);
  RBEncoding from = source->encoding;
  // Raw bytes stay raw, and ASCII or UTF-8 pass into UTF-8 as they are.
  if (from == target || from == kEncodingNone || target == kEncodingNone ||
      (target == kEncodingUTF8 && from == kEncodingASCII)) {
    // Copied by length, so NUL bytes inside the string survive.
    out->assign(source->bytes, n);
    return true;
  }
  std::vector<uint32_t> code;
  if (from == kEncodingUTF8) {
    code = DecodeUTF8(p, n);
  } else {
    // Each byte is one code point here. Mac Roman's upper half goes through the table, 8E giving
    // U+00E9, while an ASCII string's bytes from 80 up keep their value.
    for (size_t i = 0; i < n; ++i)
      code.push_back(p[i] < 0x80 || from == kEncodingASCII ? p[i] : kMacRoman[p[i] - 0x80]);
  }
  out->clear();
  for (uint32_t c : code) {
    if (target == kEncodingUTF8) {
      AppendUTF8(*out, c);
    } else if (c < 0x80) {
      *out += static_cast<char>(c);
    } else {
      // Stands for whatever the target lacks: everything from U+0080 up in ASCII, and in Mac Roman
      // what the table does not hold. U+00E9 is found at k = 14 and becomes 8E.
      char mapped = '?';
      if (target == kEncodingMacRoman)
        for (int k = 0; k < 128; ++k)
          if (kMacRoman[k] == c) mapped = static_cast<char>(0x80 + k);
      *out += mapped;
    }
  }
  return true;
}

// The functions above take no lock themselves; Gated wraps each one so that it runs under the
// host's lock.
void AddStringEntries(EntryTable& table) {
  table["REALBuildString"] = Gated<&BuildString>();
  table["REALSetStringEncoding"] = Gated<&SetStringEncoding>();
  table["REALGetStringEncoding"] = Gated<&GetStringEncoding>();
  table["REALConvertString"] = Gated<&ConvertString>();
  table["StringGetCString"] = Gated<&StringGetCString>();
  table["PluginGetStringData"] = Gated<&GetStringData>();
  table["PluginDisposeStringData"] = Gated<&DisposeStringData>();
}

}  // namespace detail

using namespace detail;

// Called directly rather than through the entry table, so it takes the gate itself. Unlike
// REALBuildString it sets the encoding at once and does not ask Allocate first.
REALstring Host::NewString(const std::string& bytes, RBEncoding encoding) {
  const HostGate gate(state_->gate);
  StringObject* string = state_->MakeString(bytes.data(), static_cast<RBInteger>(bytes.size()), encoding);
  return string ? static_cast<REALstring>(string->address) : nullptr;
}

// The copy is made while the gate is held, so it stays valid after the string dies. A string that
// is not live gives an empty one.
std::string Host::Bytes(REALstring string) const {
  const HostGate gate(state_->gate);
  auto* s = state_->LiveAs<StringObject>(string, Kind::String, "Bytes");
  return s ? std::string(s->bytes, static_cast<size_t>(s->length)) : std::string();
}

RBEncoding Host::Encoding(REALstring string) const {
  const HostGate gate(state_->gate);
  auto* s = state_->LiveAs<StringObject>(string, Kind::String, "Encoding");
  return s ? s->encoding : kEncodingNone;
}

}  // namespace standin

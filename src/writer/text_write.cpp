// Text chunks: tEXt or zTXt for Latin-1 text, iTXt for everything else.
#include <png.h>

#include <cstring>
#include <string>

#include "host/messages.h"
#include "host/services.h"
#include "host/text_encodings.h"
#include "png/protected_call.h"
#include "writer/writer.h"

namespace {

constexpr size_t kMaxKeywordBytes = 79;

// The PNG standard's rule for keywords: 1 to 79 printable Latin-1
// characters (32 to 126, 161 to 255), no leading, trailing or consecutive
// spaces. Null when the keyword is fine.
const char* KeywordProblem(const std::string& keyword) {
  if (keyword.empty()) return msg::kKeywordEmpty;
  if (keyword.size() > kMaxKeywordBytes) return msg::kKeywordTooLong;
  if (keyword.front() == ' ' || keyword.back() == ' ') return msg::kKeywordSpaces;
  for (size_t i = 0; i < keyword.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(keyword[i]);
    if (c < 32 || (c >= 127 && c <= 160)) return msg::kKeywordCharacter;
    if (c == ' ' && keyword[i + 1] == ' ') return msg::kKeywordDoubleSpace;
  }
  return nullptr;
}

// Everything the protected part needs, held by AddText's frame.
struct TextChunk {
  const char* problem;  // refused: the Error text
  const char* key;
  const char* text;
  size_t length;
  int compression;
};

bool SetText(PNGWriter& w, const TextChunk* chunk) {
  return Protected(w, [&r = w, chunk] {
    png_structp png = Png(r);
    if (chunk->problem) png_error(png, chunk->problem);
    if (Ended(r)) png_error(png, msg::kImageEnded);
    png_text text;
    memset(&text, 0, sizeof text);
    text.compression = chunk->compression;
    text.key = const_cast<png_charp>(chunk->key);
    text.text = const_cast<png_charp>(chunk->text);
    if (chunk->compression >= PNG_ITXT_COMPRESSION_NONE) {
      text.itxt_length = chunk->length;
    } else {
      text.text_length = chunk->length;
    }
    png_set_text(png, Info(r), &text, 1);
    return true;
  });
}

}  // namespace

bool AddText(PNGWriter& w, REALstring key, REALstring value, bool compress) {
  if (!Callable(w)) return false;
  rbText keyText(key);
  rbText valueText(value);
  const char* keyUTF8 = keyText.GetUTF8();
  const char* valueUTF8 = valueText.GetUTF8();
  const size_t valueLength = static_cast<size_t>(valueText.Length());
  try {
    std::string keyword, latin1;
    TextChunk chunk{nullptr, nullptr, nullptr, 0, 0};
    if (!UTF8ToLatin1(keyUTF8, static_cast<size_t>(keyText.Length()), &keyword)) {
      chunk.problem = msg::kKeywordNotLatin1;
    } else {
      chunk.problem = KeywordProblem(keyword);
    }
    // libpng writes text up to its first NUL: the rest would be lost.
    if (!chunk.problem && memchr(valueUTF8, 0, valueLength)) chunk.problem = msg::kTextWithNul;
    // iTXt holds UTF-8 only; a reader could not tell what such bytes mean.
    if (!chunk.problem && !IsValidUTF8(valueUTF8, valueLength)) chunk.problem = msg::kTextNotUTF8;
    chunk.key = keyword.c_str();
    if (UTF8ToLatin1(valueUTF8, valueLength, &latin1)) {
      chunk.text = latin1.c_str();
      chunk.length = latin1.size();
      chunk.compression = compress ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    } else {
      chunk.text = valueUTF8;
      chunk.length = valueLength;
      chunk.compression = compress ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE;
    }
    return SetText(w, &chunk);
  } catch (...) {  // out of memory for the copies: nothing thrown may reach the host
    RaiseOutOfMemory(msg::kNoMemory);
    return false;
  }
}

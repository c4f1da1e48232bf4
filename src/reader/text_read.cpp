// The text chunks as read, in file order: tEXt and zTXt in Latin-1
// (handed out as UTF-8), iTXt in UTF-8.
#include <png.h>

#include <cstring>

#include "host/text_encodings.h"
#include "png/protected_call.h"
#include "reader/reader.h"

namespace {

// The text chunks libpng holds, in file order; 0 when none.
int Texts(PNGReader& r, png_textp* texts) {
  *texts = nullptr;
  if (!HasInfo(r)) return 0;
  int count = 0;
  png_get_text(Png(r), Info(r), texts, &count);
  return *texts ? count : 0;
}

const png_text* TextAt(PNGReader& r, RBInteger index) {
  png_textp texts;
  int count = Texts(r, &texts);
  if (index < 0 || index >= count) return nullptr;
  return &texts[index];
}

bool IsInternational(const png_text& text) { return text.compression >= PNG_ITXT_COMPRESSION_NONE; }

}  // namespace

RBInteger TextCount(PNGReader& r) {
  png_textp texts;
  return Texts(r, &texts);
}

REALstring TextKey(PNGReader& r, RBInteger index) {
  const png_text* text = TextAt(r, index);
  if (!text || !text->key) return nullptr;
  return BuildLatin1String(text->key, strlen(text->key));
}

REALstring TextValue(PNGReader& r, RBInteger index) {
  const png_text* text = TextAt(r, index);
  if (!text || !text->text) return nullptr;
  if (IsInternational(*text)) return BuildUTF8String(text->text, text->itxt_length);
  return BuildLatin1String(text->text, text->text_length);
}

REALstring TextLanguage(PNGReader& r, RBInteger index) {
  const png_text* text = TextAt(r, index);
  if (!text || !IsInternational(*text) || !text->lang) return nullptr;
  return BuildUTF8String(text->lang, strlen(text->lang));
}

// What PNGReaderZUX reports beyond the pixels: resolution, gamma, text,
// EXIF, time and background; the user limits; the progress events.
#pragma once

#include <png.h>

#include "pngzux/abi.h"
#include "reader/reader.h"

// ---- Metadata (metadata_read.cpp). Valid after ApplyOptions; the text
// chunks after the image data join in once every row has been read.
bool ReadResolution(PNGReader& r, RBInteger* horizontal, RBInteger* vertical, RBInteger* unit);
double FileGamma(PNGReader& r);  // 0 when the file declares none
RBInteger TextCount(PNGReader& r);
// Keyword, text and language tag of text chunk index, in file order; null
// past the end. Latin-1 arrives as UTF-8.
REALstring TextKey(PNGReader& r, RBInteger index);
REALstring TextValue(PNGReader& r, RBInteger index);
REALstring TextLanguage(PNGReader& r, RBInteger index);
REALstring ReadExif(PNGReader& r);  // the eXIf bytes, or null
REALstring ReadTime(PNGReader& r);  // "YYYY-MM-DDThh:mm:ssZ", or null
bool ReadBackground(PNGReader& r, RBColor* color);

// The pHYs resolution in whole dots per inch (the host's Picture holds
// Integers), when the unit is the metre.
struct PictureResolution {
  bool known;
  RBInteger horizontal, vertical;
};
PictureResolution ResolutionInDPI(PNGReader& r);
void SetPictureResolution(REALpicture picture, const PictureResolution& resolution);

// ---- User limits (reader_limits.cpp): libpng's own, read and set in its
// read state; libpng's defaults until set. Negative values are ignored.
RBInteger GetMaxWidth(PNGReader& r);
RBInteger GetMaxHeight(PNGReader& r);
RBInteger GetMaxChunkBytes(PNGReader& r);
void SetMaxWidth(PNGReader& r, RBInteger value);
void SetMaxHeight(PNGReader& r, RBInteger value);
void SetMaxChunkBytes(PNGReader& r, RBInteger value);
// The metadata budget of the whole file (metadata_budget.h); 64 MiB until set.
RBInteger GetMaxMetadataBytes(PNGReader& r);
void SetMaxMetadataBytes(PNGReader& r, RBInteger value);
// A PNGReaderZUX's libpng warnings and errors pass these first: a
// reported chunk longer than MaxChunkBytes turns libpng's warning into the
// error that ends the call (NoteLimitWarning does not return then); a text
// or profile cut at the metadata budget's limit gets the budget's text;
// libpng's "Invalid IHDR data" after a size warning becomes the warning's
// text, so the Error event names the limit.
void WatchLimits(PNGReader& r);
void NoteLimitWarning(PNGReader& r, png_struct* png, const char* message);
const char* LimitErrorText(PNGReader& r, const char* message);

// ---- Progress (progress_read.cpp)
void InstallReadProgress(PNGReader& r, REALprogressHandler handler);

// The PNGWriter record and its core operations over libpng's write state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/abi.h"

// Bytes libpng has written to an in-memory destination.
typedef std::vector<unsigned char> PNGMemoryData;

struct PNGWriter {
  // Standard properties: the host reads and writes these five in place.
  RBInteger Height;
  RBInteger Width;
  RBInteger bpc;
  RBInteger Type;
  RBInteger Rowbytes;

  bool PaletteSet;
  int32_t PaletteCount;
  RBColor Palette[256];
  bool AlphasSet;
  int32_t AlphaCount;
  uint8_t Alphas[256];

  void* PngWrite;       // png_structp
  void* PngInfo;        // png_infop
  void* JumpBuffer;     // jmp_buf, heap, zero-filled
  FILE* FileStream;
  PNGMemoryData* MemoryData;
  int32_t RowCount;
  uint8_t** Rows;
  REALeventHandler ErrorHandler;
  REALeventHandler WarningHandler;
  REALobject Owner;          // not counted
  REALarrayMemoryBlock RowSource;  // counted
};

// Record operations (the record zeroed first, as a new record is).
bool CreateWriteStruct(PNGWriter& w);  // jump buffer, write and info states
bool SetHeader(PNGWriter& w, signed char interlace, RBInteger filter, RBInteger compression);
bool OpenWriteDestination(PNGWriter& w, REALfolderItem file);
bool WriteInfo(PNGWriter& w);
bool WriteRows(PNGWriter& w);
bool WriteEnd(PNGWriter& w);
void WriteRow(PNGWriter& w, const void* row, RBInteger available);
void Close(PNGWriter& w);
void ReleaseRows(PNGWriter& w);
// The in-memory PNG as a host string (null when empty); the buffer is dropped.
REALstring TakeMemoryData(PNGWriter& w);

// Colour and metadata.
void FillPalette(PNGWriter& w, REALarrayColor colors);
bool SetAlphaData(PNGWriter& w, REALarrayInteger alphas, REALarrayColor colors);
bool SetPalette(PNGWriter& w);
bool SetAlphas(PNGWriter& w);
bool SetGamma(PNGWriter& w, double gamma);
bool SetsRGB(PNGWriter& w, RBInteger intent);
bool SetICCProfile(PNGWriter& w, REALstring name, RBInteger compressionType, REALstring profile);
bool SetResolution(PNGWriter& w, RBInteger horizontal, RBInteger vertical, RBInteger unit);

// Pictures into rows.
bool LoadRGBPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask);
bool LoadGrayPictureToRowPointers(PNGWriter& w, REALpicture picture, REALpicture mask);
bool LoadPalettePictureToRowPointers(PNGWriter& w, REALpicture picture);

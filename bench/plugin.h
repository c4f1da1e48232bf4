// The plugin side of every comparison: the built plugin loaded into the
// stand-in host with dlopen, its methods found by declaration once, as a
// host finds them, and then called directly.
#pragma once

#include <string>
#include <vector>

#include "codecs.h"
#include "pngzux/declarations.h"
#include "standin.h"

namespace bench {

class Plugin {
 public:
  // The plugin built with the benchmarks, or another build of it (to
  // compare versions on the same data).
  explicit Plugin(standin::HostKind kind = standin::HostKind::Desktop, const std::string& path = "");
  explicit Plugin(const standin::HostOptions& options, const std::string& path = "");
  standin::Host& host() { return host_; }

  // PNGStringToPNGPictureZUX(data, 0.0, false): a PNGPictureZUX, or null.
  REALobject LoadPicture(REALstring data);
  // PNGStringToPictureZUX(data, 0.0, false): one picture with its mask, or null.
  REALpicture LoadPictureWithMask(REALstring data);
  // A new PNGReaderZUX: OpenData, ApplyOptions(-1), then ReadRow(mem) for
  // every row of every pass into the block of that image row.
  bool ReadRows(REALstring data, const std::vector<REALmemoryBlock>& rows);
  // OpenSpecialData on a new reader.
  bool OpenSpecialData(REALstring data);

  // PictureToPNGStringZUX, with the mask (or none) and interlacing given;
  // gamma 0 and libpng's filter choice.
  REALstring PictureToString(REALpicture picture, REALpicture mask, bool interlace);
  // PNGWriterZUX into memory: Set...Picture, SetHeader(interlace, -1, -1),
  // SetGamma(0), WriteInfo, WriteRows, WriteEnd, Finish. `kind` is the
  // PNG colour type; a palette comes as an array of colours.
  REALstring WriterToString(int kind, REALpicture picture, REALpicture mask, REALarray palette,
                            bool interlace);

  // Pixels of a loaded PNGPictureZUX as RGBA (alpha from the mask), for the
  // checks that both sides decoded the same image.
  std::vector<uint8_t> PicturePixels(REALobject loaded);
  // A host picture holding the pixels (3 bytes each); a mask of the alpha.
  REALpicture NewPicture(uint32_t width, uint32_t height, const uint8_t* rgb);
  REALpicture NewMask(uint32_t width, uint32_t height, const uint8_t* alpha);

  // Problems the host saw (leaks, bad calls), cleared.
  std::vector<std::string> Finish() { return host_.Finish(); }

 private:
  // The entry behind a handle, typed by it: each member below must have
  // exactly the handle's signature.
  template <typename Signature>
  Signature* Method(REALobject object, const pngzux::Method<Signature>& method);
  template <typename Signature>
  Signature* Global(const pngzux::GlobalMethod<Signature>& method);

  standin::Host host_;
  REALobject (*loadPicture_)(REALstring, float, bool) = nullptr;
  REALpicture (*loadPictureWithMask_)(REALstring, float, bool) = nullptr;
  REALstring (*pictureToString4_)(REALpicture, float, bool, RBInteger) = nullptr;
  REALstring (*pictureToString5_)(REALpicture, REALpicture, float, bool, RBInteger) = nullptr;

  bool (*openData_)(REALobject, REALstring) = nullptr;
  bool (*openSpecialData_)(REALobject, REALstring) = nullptr;
  bool (*applyOptions_)(REALobject, double, double) = nullptr;
  bool (*readRow_)(REALobject, REALmemoryBlock) = nullptr;

  bool (*openWriteDestination_)(REALobject, REALfolderItem) = nullptr;
  bool (*setRGBPicture_)(REALobject, REALpicture, REALpicture) = nullptr;
  bool (*setGrayPicture_)(REALobject, REALpicture, REALpicture) = nullptr;
  bool (*setPalettePicture_)(REALobject, REALpicture) = nullptr;
  bool (*setPaletteData_)(REALobject, REALarray) = nullptr;
  bool (*setPalette_)(REALobject) = nullptr;
  bool (*setHeader_)(REALobject, bool, RBInteger, RBInteger) = nullptr;
  bool (*setGamma_)(REALobject, double) = nullptr;
  bool (*writeInfo_)(REALobject) = nullptr;
  bool (*writeRows_)(REALobject) = nullptr;
  bool (*writeEnd_)(REALobject) = nullptr;
  REALstring (*finish_)(REALobject) = nullptr;
};

}  // namespace bench

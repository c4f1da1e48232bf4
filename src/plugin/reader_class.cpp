// PNGReaderZUX as the host sees it: its table and its bindings. The
// operations are the reader's (src/reader); the ones here keep SourceFile
// and SourceData, which are host properties of the object.
#include "plugin/reader_class.h"

#include "host/entry_points.h"
#include "plugin/bind.h"
#include "plugin/events.h"
#include "plugin/registry.h"
#include "reader/cgbi.h"
#include "reader/chunks_read.h"

namespace binding {

// Gives the whole instance data, including the two sources, to operations that take a
// PNGReaderInstance. It works only once the host has written the offset into gPNGReaderClass.
template <>
struct Instance<PNGReaderInstance> {
  static PNGReaderInstance& Of(REALobject self) {
    return *InstanceData<PNGReaderInstance>(self, gPNGReaderClass);
  }
};
// The reader is a member of the instance data, so operations on a PNGReader and those on a
// PNGReaderInstance reach the same state of one object.
template <>
struct Instance<PNGReader> {
  static PNGReader& Of(REALobject self) { return Instance<PNGReaderInstance>::Of(self).Reader; }
};

}  // namespace binding

// The reader's core, for the entries that keep the sources.
inline PNGCore* CoreOf(PNGReaderInstance& instance) { return &instance.Reader.Core; }

namespace {

namespace d = pngzux::reader;
using binding::Bind;
using registry::MethodEntry;
using registry::StandardProperty;

// Writable, as the host's slots end up in these entries or, on version 9, in the copies they link
// to. Handler searches this table and not the record's pointer, which on version 9 leads to
// entries of the older type.
REALevent gEvents[] = {
    registry::EventEntry(pngzux::kErrorEvent),
    registry::EventEntry(pngzux::kWarningEvent),
    registry::EventEntry(pngzux::kProgressEvent),
};

// Asked each time an event is raised: a program adds and removes handlers
// at any moment.
void* Handler(REALobject self, CoreEvent event) { return CoreHandlerOf(self, gEvents, event); }

// Init gets the object and Handler, so that the reader can look up this object's event handlers
// later. The three steps after it depend on a reader that Init has set up, and are left out when
// it reports failure.
void Construct(REALobject self) {
  PNGReader& r = binding::Instance<PNGReader>::Of(self);
  if (Init(r, self, Handler)) {
    KeepReportedChunks(r);
    WatchLimits(r);
    WatchProgress(r.Core, true);
  }
}

// Setting both fields to null lets KeepSources and Destruct call this in turn without releasing a
// reference twice.
void ReleaseSources(PNGReaderInstance& instance) {
  REALUnlockString(instance.SourceData);
  instance.SourceData = nullptr;
  REALUnlockObject(instance.SourceFile);
  instance.SourceFile = nullptr;
}

// The reader is finished first, while the file or string it was opened from is still held; only
// then are the sources let go.
void Destruct(REALobject self) {
  PNGReaderInstance& instance = binding::Instance<PNGReaderInstance>::Of(self);
  Finish(instance.Reader);
  ReleaseSources(instance);
}

// The sources given last stand in SourceFile and SourceData, whether they
// open or not.
void KeepSources(PNGReaderInstance& instance, REALfolderItem file, REALstring data) {
  ReleaseSources(instance);
  // The object takes references of its own, which ReleaseSources gives back later. A null source
  // is not locked and just leaves its property nil.
  if (file) REALLockObject(file);
  instance.SourceFile = file;
  if (data) REALLockString(data);
  instance.SourceData = data;
}

// Passing null for the data also clears a string kept from an earlier open, so the properties show
// this call's source alone.
bool OpenFile(PNGReaderInstance& instance, REALfolderItem file) {
  KeepSources(instance, file, nullptr);
  return OpenReadFile(instance.Reader, file);
}

// The counterpart of OpenFile: the string is kept and an earlier file is dropped. OpenSpecialData
// comes through here as well.
bool OpenData(PNGReaderInstance& instance, REALstring data) {
  KeepSources(instance, nullptr, data);
  return OpenReadString(instance.Reader, data);
}

// Both sources are kept when both are given; which one is read is left to OpenRead, so the
// properties do not tell.
bool Open(PNGReaderInstance& instance, REALfolderItem file, REALstring data) {
  KeepSources(instance, file, data);
  return OpenRead(instance.Reader, file, data);
}

// CgBI data converted to a standard PNG, then opened as data.
bool OpenSpecialData(PNGReaderInstance& instance, REALstring data) {
  PNGReader& r = instance.Reader;
  // The reader's own limits: an image it would refuse is not converted.
  const CgbiLimits limits{static_cast<uint32_t>(GetMaxWidth(r)), static_cast<uint32_t>(GetMaxHeight(r))};
  // The result is a new string that this function holds a reference to and must release.
  REALstring converted = ConvertCgBI(data, limits);
  // A failed conversion leaves the reader as it was.
  if (!converted) return false;
  // CgBI pixels are BGRA; set once the output exists, also when opening fails.
  r.SwapRB = true;
  // Going through OpenData makes SourceData the converted PNG, not the string the caller passed
  // in.
  bool opened = OpenData(instance, converted);
  // Drops only this function's reference. KeepSources has taken another for SourceData, so the
  // string outlives this call, whether opening worked or not.
  REALUnlockString(converted);
  return opened;
}

// The sources lie beside the reader in the instance data, so their offsets are used as they are.
// Offsets within PNGReader go through ReaderField in the table below.
constexpr size_t kSourceData = offsetof(PNGReaderInstance, SourceData);
constexpr size_t kSourceFile = offsetof(PNGReaderInstance, SourceFile);
constexpr RBWord kRuntimeConsole = kFlagRuntimeOnly | kFlagConsole;
// For the two properties that hold pictures, Mask and Pict; whether they are offered to console
// programs depends on the host's version, see FoldConsoleFlags.
constexpr RBWord kRuntimeConsoleDeferred = kFlagRuntimeOnly | kFlagConsoleDeferred;

// Three kinds of entry stand here. Most are plain fields that the host finds by offset.
// AllowDamaged goes through an accessor that is given the field's offset as its parameter. The
// four limits go through getter and setter functions and have no offset, so their parameter is 0.
// A new field of PNGReader needs ReaderField around its offset; a field of PNGReaderInstance does
// not.
REALproperty gProperties[] = {
    StandardProperty(d::kWidth, ReaderField(offsetof(PNGReader, Width)), kRuntimeConsole),
    StandardProperty(d::kHeight, ReaderField(offsetof(PNGReader, Height)), kRuntimeConsole),
    StandardProperty(d::kInterlaceType, ReaderField(offsetof(PNGReader, InterlaceType)), kRuntimeConsole),
    StandardProperty(d::kColorType, ReaderField(offsetof(PNGReader, ColorType)), kRuntimeConsole),
    StandardProperty(d::kBitDepth, ReaderField(offsetof(PNGReader, BitDepth)), kRuntimeConsole),
    StandardProperty(d::kInterlacing, ReaderField(offsetof(PNGReader, Interlacing)), kRuntimeConsole),
    StandardProperty(d::kMask, ReaderField(offsetof(PNGReader, Mask)), kRuntimeConsoleDeferred),
    StandardProperty(d::kPict, ReaderField(offsetof(PNGReader, Pict)), kRuntimeConsoleDeferred),
    StandardProperty(d::kSwapRB, ReaderField(offsetof(PNGReader, SwapRB)), kRuntimeConsole),
    StandardProperty(d::kSourceData, kSourceData, kRuntimeConsole),
    StandardProperty(d::kSourceFile, kSourceFile, kRuntimeConsole),
    registry::AccessedProperty(d::kAllowDamaged, binding::Field<&PNGReader::AllowDamaged>{},
                               static_cast<RBInteger>(ReaderField(offsetof(PNGReader, AllowDamaged))),
                               kRuntimeConsole),
    StandardProperty(d::kKeep16Bit, ReaderField(offsetof(PNGReader, Keep16Bit)), kRuntimeConsole),
    registry::AccessedProperty(d::kMaxWidth, binding::Getter<&GetMaxWidth>{}, binding::Setter<&SetMaxWidth>{},
                               0, kRuntimeConsole),
    registry::AccessedProperty(d::kMaxHeight, binding::Getter<&GetMaxHeight>{},
                               binding::Setter<&SetMaxHeight>{}, 0, kRuntimeConsole),
    registry::AccessedProperty(d::kMaxChunkBytes, binding::Getter<&GetMaxChunkBytes>{},
                               binding::Setter<&SetMaxChunkBytes>{}, 0, kRuntimeConsole),
    registry::AccessedProperty(d::kMaxMetadataBytes, binding::Getter<&GetMaxMetadataBytes>{},
                               binding::Setter<&SetMaxMetadataBytes>{}, 0, kRuntimeConsole),
    StandardProperty(d::kThreads, ReaderField(offsetof(PNGReader, Threads)), kRuntimeConsole),
};

// The four open methods are bound to the functions above, so that SourceFile and SourceData follow
// each open; binding one straight to the reader's operation would leave old sources standing.
// CombinePictureWithMask, ReadPicture and ReadFrame carry the deferred console flag, the other
// entries the plain one. The flags are rewritten in place by FixConsoleFlags, so the table cannot
// be const.
REALmethodDefinition gMethods[] = {
    MethodEntry(d::kOpenSpecialData, Bind<&OpenSpecialData>{}, kFlagConsole),
    MethodEntry(d::kCombine, Bind<&CombinePictureWithMask>{}, kFlagConsoleDeferred),
    MethodEntry(d::kApplyOptions, Bind<&ApplyOptions>{}, kFlagConsole),
    MethodEntry(d::kOpenFile, Bind<&OpenFile>{}, kFlagConsole),
    MethodEntry(d::kOpenData, Bind<&OpenData>{}, kFlagConsole),
    MethodEntry(d::kOpen, Bind<&Open>{}, kFlagConsole),
    MethodEntry(d::kReadPicture, Bind<&ReadPicture>{}, kFlagConsoleDeferred),
    MethodEntry(d::kRowBytes, Bind<&GetRowBytes>{}, kFlagConsole),
    MethodEntry(d::kReadRowNew, Bind<&ReadNewRow>{}, kFlagConsole),
    MethodEntry(d::kReadRow, Bind<&ReadRow>{}, kFlagConsole),
    MethodEntry(d::kReadRowMaskOnly, Bind<&ReadRowMaskOnly>{}, kFlagConsole),
    MethodEntry(d::kReadRowAlphaOnly, Bind<&ReadRowAlphaOnly>{}, kFlagConsole),
    MethodEntry(d::kReadICCProfile, Bind<&ReadICCProfile>{}, kFlagConsole),
    MethodEntry(d::kReadsRGBTag, Bind<&ReadsRGBTag>{}, kFlagConsole),
    MethodEntry(d::kReadResolution, Bind<&ReadResolution>{}, kFlagConsole),
    MethodEntry(d::kFileGamma, Bind<&FileGamma>{}, kFlagConsole),
    MethodEntry(d::kTextCount, Bind<&TextCount>{}, kFlagConsole),
    MethodEntry(d::kTextKey, Bind<&TextKey>{}, kFlagConsole),
    MethodEntry(d::kTextValue, Bind<&TextValue>{}, kFlagConsole),
    MethodEntry(d::kTextLanguage, Bind<&TextLanguage>{}, kFlagConsole),
    MethodEntry(d::kReadExif, Bind<&ReadExif>{}, kFlagConsole),
    MethodEntry(d::kReadTime, Bind<&ReadTime>{}, kFlagConsole),
    MethodEntry(d::kReadBackground, Bind<&ReadBackground>{}, kFlagConsole),
    MethodEntry(d::kFrameCount, Bind<&FrameCount>{}, kFlagConsole),
    MethodEntry(d::kPlayCount, Bind<&PlayCount>{}, kFlagConsole),
    MethodEntry(d::kDefaultImageIsFrame, Bind<&DefaultImageIsFrame>{}, kFlagConsole),
    MethodEntry(d::kReadFrame, Bind<&ReadFrame>{}, kFlagConsoleDeferred),
    MethodEntry(d::kNextFrame, Bind<&NextFrame>{}, kFlagConsole),
    MethodEntry(d::kReadFrameControl, Bind<&ReadFrameControl>{}, kFlagConsole),
    MethodEntry(d::kFrameDelay, Bind<&GetFrameDelay>{}, kFlagConsole),
    MethodEntry(d::kReadCICP, Bind<&ReadCICP>{}, kFlagConsole),
    MethodEntry(d::kReadMasteringDisplay, Bind<&ReadMasteringDisplay>{}, kFlagConsole),
    MethodEntry(d::kReadContentLightLevel, Bind<&ReadContentLightLevel>{}, kFlagConsole),
};

// These come from the shared frame declarations, not from the reader's own namespace like the
// properties and methods.
REALconstant gConstants[] = {
    registry::ConstantEntry(pngzux::frame::kDisposeNone),
    registry::ConstantEntry(pngzux::frame::kDisposeBackground),
    registry::ConstantEntry(pngzux::frame::kDisposePrevious),
    registry::ConstantEntry(pngzux::frame::kBlendSource),
    registry::ConstantEntry(pngzux::frame::kBlendOver),
};

// A shared method belongs to the class and not to an object, so GetPNGVersion is entered without
// Bind.
REALmethodDefinition gSharedMethods[] = {
    registry::SharedMethodEntry(d::kPNGLibVersion, GetPNGVersion, kFlagConsole),
};

}  // namespace

// The size covers the whole PNGReaderInstance, sources included, and RegisterClass rounds it up
// before the host sees it. Construct and Destruct belong together: what Init sets up, Finish ends.
// The record must stay in place and writable, since the instance offset that every bound operation
// depends on is read from it.
REALclassDefinition gPNGReaderClass = registry::ClassRecord({
    d::kClass,
    static_cast<RBInteger>(sizeof(PNGReaderInstance)),
    Construct,
    Destruct,
    kFlagConsole,
    registry::Of(gProperties),
    registry::Of(gMethods),
    registry::Of(gEvents),
    registry::Of(gConstants),
    registry::Of(gSharedMethods),
});

// PNGWriterZUX as the host sees it: its table and its bindings. The
// operations are the writer's (src/writer); the record is the instance data.
#include <cstddef>

#include "host/messages.h"
#include "plugin/bind.h"
#include "plugin/events.h"
#include "plugin/registry.h"
#include "writer/writer.h"

namespace binding {

// Construct and Destruct reach the record through this specialization, which has to be declared
// before anything that would instantiate the template for PNGWriter.
template <>
struct Instance<PNGWriter> {
  // The result is dereferenced without a null test, so self must be an object of this class. The
  // class record is passed along because it is where the host writes the instance offset.
  static PNGWriter& Of(REALobject self) { return *InstanceData<PNGWriter>(self, gPNGWriterClass); }
};

}  // namespace binding

namespace {

namespace d = pngzux::writer;
using binding::Bind;
using binding::NotNil;
using binding::Pick;
using registry::MethodEntry;
using registry::StandardProperty;

// This one array is both declared to the host through the class record and searched by Handler, so
// a new event is added in one place.
REALevent gEvents[] = {
    registry::EventEntry(pngzux::kErrorEvent),
    registry::EventEntry(pngzux::kWarningEvent),
    registry::EventEntry(pngzux::kProgressEvent),
};

// Asked each time an event is raised: a program adds and removes handlers
// at any moment.
void* Handler(REALobject self, CoreEvent event) { return CoreHandlerOf(self, gEvents, event); }

// A writer whose states could not be made stays an object; every operation
// that needs libpng then returns false.
void Construct(REALobject self) {
  // Handler is passed as a function, not as a looked-up result, so that the core can ask again at
  // each event. Progress is set up only after Init succeeds; on failure nothing is raised here.
  PNGWriter& w = binding::Instance<PNGWriter>::Of(self);
  if (Init(w, self, Handler)) WatchProgress(w.Core, false);
}

// This also runs for a writer whose Init failed, so Close has to accept a record without libpng's
// states.
void Destruct(REALobject self) { Close(binding::Instance<PNGWriter>::Of(self)); }

constexpr RBWord kRuntimeConsole = kFlagRuntimeOnly | kFlagConsole;

// The instance data is the PNGWriter itself, so each field's offset is used as it is, with nothing
// added as the reader needs for its two leading source properties. The host writes these fields
// directly and no writer code runs on assignment, so an operation finds whatever was stored last.
REALproperty gPNGWriterProperties[] = {
    StandardProperty(d::kWidth, offsetof(PNGWriter, Width), kRuntimeConsole),
    StandardProperty(d::kHeight, offsetof(PNGWriter, Height), kRuntimeConsole),
    StandardProperty(d::kBpc, offsetof(PNGWriter, bpc), kRuntimeConsole),
    StandardProperty(d::kType, offsetof(PNGWriter, Type), kRuntimeConsole),
    StandardProperty(d::kRowbytes, offsetof(PNGWriter, Rowbytes), kRuntimeConsole),
    StandardProperty(d::kThreads, offsetof(PNGWriter, Threads), kRuntimeConsole),
    StandardProperty(d::kBitDepth, offsetof(PNGWriter, BitDepth), kRuntimeConsole),
};

// The number in NotNil counts the arguments after the writer: WriteRow takes (PNGWriter&,
// REALmemoryBlock), and index 0 is the memory block. The checks are listed in the order they are
// made, so SetAlphaData with both arguments nil reports the colours, its argument 1. Pick names
// the exact signature wanted, as the address of an overloaded function needs. Handle and operation
// names may differ: kFinish is served by TakeMemoryData, while kWriteEnd has an entry of its own.
REALmethodDefinition gPNGWriterMethods[] = {
    MethodEntry(d::kSetResolution, Bind<&SetResolution>{}, kFlagConsole),
    MethodEntry(d::kSetsRGB, Bind<&SetsRGB>{}, kFlagConsole),
    MethodEntry(d::kSetICCProfile, Bind<&SetICCProfile>{}, kFlagConsole),
    MethodEntry(d::kSetGamma, Bind<&SetGamma>{}, kFlagConsole),
    MethodEntry(d::kOpenWriteDestination, Bind<&OpenWriteDestination>{}, kFlagConsole),
    MethodEntry(d::kWriteRow,
                Bind<Pick<void(PNGWriter&, REALmemoryBlock)>(&WriteRow), NotNil<0, msg::kMemoryBlockNil>>{},
                kFlagConsole),
    MethodEntry(d::kFinish, Bind<&TakeMemoryData>{}, kFlagConsole),
    MethodEntry(d::kCloseDestination, Bind<&CloseDestination>{}, kFlagConsole),
    MethodEntry(d::kWriteInfo, Bind<&WriteInfo>{}, kFlagConsole),
    MethodEntry(d::kWriteRows, Bind<&WriteRows>{}, kFlagConsole),
    MethodEntry(d::kWriteEnd, Bind<&WriteEnd>{}, kFlagConsole),
    MethodEntry(d::kSetPalette, Bind<&SetPalette>{}, kFlagConsole),
    MethodEntry(d::kSetAlphas, Bind<&SetAlphas>{}, kFlagConsole),
    MethodEntry(d::kSetHeader, Bind<&SetHeader>{}, kFlagConsole),
    MethodEntry(d::kSetPaletteData, Bind<&SetPaletteData, NotNil<0, msg::kColorsNil>>{}, kFlagConsole),
    // The colours are asked for first.
    MethodEntry(d::kSetAlphaData,
                Bind<&SetAlphaData, NotNil<1, msg::kColorsNil>, NotNil<0, msg::kAlphasNil>>{}, kFlagConsole),
    MethodEntry(d::kSetRGBPicture, Bind<&LoadRGBPictureToRowPointers, NotNil<0, msg::kPictureNil>>{},
                kFlagConsoleDeferred),
    MethodEntry(d::kSetGrayPicture, Bind<&LoadGrayPictureToRowPointers, NotNil<0, msg::kPictureNil>>{},
                kFlagConsoleDeferred),
    MethodEntry(d::kSetRows, Bind<&LoadRows, NotNil<0, msg::kRowsNil>>{}, kFlagConsoleDeferred),
    MethodEntry(d::kSetPalettePicture, Bind<&LoadPalettePictureToRowPointers, NotNil<0, msg::kPictureNil>>{},
                kFlagConsoleDeferred),
    MethodEntry(d::kAddText, Bind<&AddText>{}, kFlagConsole),
    MethodEntry(d::kSetExif, Bind<&SetExif>{}, kFlagConsole),
    MethodEntry(d::kSetTime, Bind<&SetTime>{}, kFlagConsole),
    MethodEntry(d::kSetTimeNow, Bind<&SetTimeNow>{}, kFlagConsole),
    MethodEntry(d::kSetBackground, Bind<&SetBackground>{}, kFlagConsole),
    MethodEntry(d::kSetAnimation, Bind<&SetAnimation>{}, kFlagConsole),
    MethodEntry(d::kWriteFrame, Bind<&WriteFrame>{}, kFlagConsole),
    MethodEntry(d::kSetCICP, Bind<&SetCICP>{}, kFlagConsole),
    MethodEntry(d::kSetMasteringDisplay, Bind<&SetMasteringDisplay>{}, kFlagConsole),
    MethodEntry(d::kSetContentLightLevel, Bind<&SetContentLightLevel>{}, kFlagConsole),
};

// An entry copies just the handle's declaration and zeroes the rest, so a constant is changed at
// its handle, not here.
REALconstant gPNGWriterConstants[] = {
    registry::ConstantEntry(d::constant::kResolutionUnknown),
    registry::ConstantEntry(d::constant::kResolutionMeter),
    registry::ConstantEntry(d::constant::kResolutionDPI),
    registry::ConstantEntry(d::constant::kTypeGray),
    registry::ConstantEntry(d::constant::kTypePalette),
    registry::ConstantEntry(d::constant::kTypeRGB),
    registry::ConstantEntry(d::constant::kTypeRGBA),
    registry::ConstantEntry(d::constant::kTypeGrayA),
    registry::ConstantEntry(pngzux::frame::kDisposeNone),
    registry::ConstantEntry(pngzux::frame::kDisposeBackground),
    registry::ConstantEntry(pngzux::frame::kDisposePrevious),
    registry::ConstantEntry(pngzux::frame::kBlendSource),
    registry::ConstantEntry(pngzux::frame::kBlendOver),
};

// GetPNGVersion takes no object, so it is entered directly, without Bind, and serves the reader's
// table as well.
REALmethodDefinition gPNGWriterSharedMethods[] = {
    registry::SharedMethodEntry(d::kPNGLibVersion, GetPNGVersion, kFlagConsole),
};

}  // namespace

// This has external linkage because registry.h declares it and Instance above uses it. It is not
// const: REALPluginMain sets the version and rounds up the data size. The size given must be that
// of the type Instance returns, or the host would reserve too little or too much room for the
// record.
REALclassDefinition gPNGWriterClass = registry::ClassRecord({
    d::kClass,
    static_cast<RBInteger>(sizeof(PNGWriter)),
    Construct,
    Destruct,
    kFlagConsole,
    registry::Of(gPNGWriterProperties),
    registry::Of(gPNGWriterMethods),
    registry::Of(gEvents),
    registry::Of(gPNGWriterConstants),
    registry::Of(gPNGWriterSharedMethods),
});

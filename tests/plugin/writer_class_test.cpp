// The declaration of PNGWriterZUX as the host reads it, and a new writer.
#include <png.h>

#include <cstddef>
#include <cstring>

#include "pngzux/declarations.h"
#include "writer/writer.h"
#include "writer_fixture.h"

namespace writertest {
namespace {

// The writer class as the host recorded it is compared with the declaration constants and with the
// layout of the PNGWriter record. Lists are compared index by index, so the order of registration
// counts as much as the content, and each size is asserted before its list is indexed. A second
// fixture repeats the flag check on an older host by overriding HostOptions. The remaining tests
// use the class: a new writer's properties, the shared version method, and writing and failing
// without event handlers.
TEST_F(WriterTest, ClassDeclaration) {
  const standin::ClassInfo* cls = host().FindClass(kClass);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->flags, RBWord(0x4));
  // The record's size is rounded up to a multiple of 16: 200 bytes would give 215 / 16 = 13, and
  // so 208.
  EXPECT_EQ(cls->dataSize, RBInteger((sizeof(PNGWriter) + 15) / 16 * 16));
  EXPECT_NE(cls->constructor, nullptr);
  EXPECT_NE(cls->destructor, nullptr);

  struct Property {
    const char* name;
    size_t offset;
  };
  // The table follows the order of declaration, not the order of the fields: Width is declared
  // first, while Height comes first in the record.
  const Property properties[] = {
      {"Width", offsetof(PNGWriter, Width)},       {"Height", offsetof(PNGWriter, Height)},
      {"bpc", offsetof(PNGWriter, bpc)},           {"Type", offsetof(PNGWriter, Type)},
      {"Rowbytes", offsetof(PNGWriter, Rowbytes)}, {"Threads", offsetof(PNGWriter, Threads)},
      {"BitDepth", offsetof(PNGWriter, BitDepth)}};
  ASSERT_EQ(cls->properties.size(), std::size(properties));
  for (size_t i = 0; i < std::size(properties); i++) {
    const standin::PropertyInfo& p = cls->properties[i];
    EXPECT_EQ(p.name, properties[i].name);
    EXPECT_EQ(p.type, "Integer");
    EXPECT_EQ(p.flags, RBWord(0x6)) << p.name;
    // With standard access the property has no accessor functions of the plugin's own; param
    // carries the field's offset instead. Moving a field in PNGWriter therefore changes what is
    // registered.
    EXPECT_EQ(p.getter, kStandardAccess) << p.name;
    EXPECT_EQ(p.setter, kStandardAccess) << p.name;
    EXPECT_EQ(p.param, RBInteger(properties[i].offset)) << p.name;
  }
  // The five fields are the record's first, in the order Height, Width,
  // bpc, Type, Rowbytes, one host Integer each.
  EXPECT_EQ(offsetof(PNGWriter, Height), 0u);
  // Rowbytes is the fifth field, so an offset of exactly four Integers leaves no room for padding
  // or a field in between. Threads and BitDepth have no fixed place here.
  EXPECT_EQ(offsetof(PNGWriter, Rowbytes), 4 * sizeof(RBInteger));

  // The old-host test below relies on these positions: entries 16 to 19 are kSetRGBPicture,
  // kSetGrayPicture, kSetRows and kSetPalettePicture. A method inserted before them shifts that
  // range.
  const char* methods[] = {kSetResolution,
                           kSetsRGB,
                           kSetICCProfile,
                           kSetGamma,
                           kOpenWriteDestination,
                           kWriteRow,
                           kFinish,
                           kCloseDestination,
                           kWriteInfo,
                           kWriteRows,
                           kWriteEnd,
                           kSetPalette,
                           kSetAlphas,
                           kSetHeader,
                           kSetPaletteData,
                           kSetAlphaData,
                           kSetRGBPicture,
                           kSetGrayPicture,
                           kSetRows,
                           kSetPalettePicture,
                           kAddText,
                           kSetExif,
                           kSetTime,
                           kSetTimeNow,
                           kSetBackground,
                           kSetAnimation,
                           kWriteFrame,
                           kSetCICP,
                           kSetMasteringDisplay,
                           kSetContentLightLevel};
  ASSERT_EQ(cls->methods.size(), std::size(methods));
  for (size_t i = 0; i < std::size(methods); i++) {
    EXPECT_EQ(cls->methods[i].declaration, methods[i]);
    EXPECT_NE(cls->methods[i].function, nullptr) << methods[i];
    EXPECT_EQ(cls->methods[i].setter, nullptr) << methods[i];
    // The four picture and row loaders carry the deferred console flag,
    // which a host of this version folds into 0x4.
    EXPECT_EQ(cls->methods[i].flags, RBWord(0x4)) << methods[i];
  }

  ASSERT_EQ(cls->events.size(), 3u);
  EXPECT_EQ(cls->events[0].declaration, pngzux::kErrorEvent.declaration);
  EXPECT_EQ(cls->events[1].declaration, pngzux::kWarningEvent.declaration);
  EXPECT_EQ(cls->events[2].declaration, pngzux::kProgressEvent.declaration);

  // The type and resolution constants belong to the writer's namespace, while the dispose and
  // blend ones come from pngzux::frame.
  const char* constants[] = {pngzux::writer::constant::kResolutionUnknown,
                             pngzux::writer::constant::kResolutionMeter,
                             pngzux::writer::constant::kResolutionDPI,
                             pngzux::writer::constant::kTypeGray,
                             pngzux::writer::constant::kTypePalette,
                             pngzux::writer::constant::kTypeRGB,
                             pngzux::writer::constant::kTypeRGBA,
                             pngzux::writer::constant::kTypeGrayA,
                             pngzux::frame::kDisposeNone,
                             pngzux::frame::kDisposeBackground,
                             pngzux::frame::kDisposePrevious,
                             pngzux::frame::kBlendSource,
                             pngzux::frame::kBlendOver};
  ASSERT_EQ(cls->constants.size(), std::size(constants));
  for (size_t i = 0; i < std::size(constants); i++) {
    EXPECT_EQ(cls->constants[i].declaration, constants[i]);
    EXPECT_EQ(cls->constants[i].flags, RBWord(0));
  }

  ASSERT_EQ(cls->sharedMethods.size(), 1u);
  EXPECT_EQ(cls->sharedMethods[0].declaration, kPNGLibVersion.declaration);
  EXPECT_EQ(cls->sharedMethods[0].flags, RBWord(0x4));
  EXPECT_TRUE(cls->sharedProperties.empty());
}

// On a host older than 2010.029 the deferred flag is dropped instead.
class OldHostWriterTest : public WriterTest {
  // The host's version is chosen through this override, as the fixture's host already has the
  // class when the test body starts.
  standin::HostOptions HostOptions() override {
    standin::HostOptions options;
    options.version = 2010.0;
    return options;
  }
};

TEST_F(OldHostWriterTest, DeferredConsoleFlagsAreDropped) {
  const standin::ClassInfo* cls = host().FindClass(kClass);
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->methods.size(), 30u);
  for (size_t i = 0; i < 30; i++) {
    // Entries 16 to 19 are the picture and row loaders. They end with flags 0 here, where the
    // newer host gave them 0x4; all the others keep 0x4.
    const bool deferred = i >= 16 && i < 20;
    EXPECT_EQ(cls->methods[i].flags, RBWord(deferred ? 0 : 0x4)) << cls->methods[i].declaration;
  }
}

TEST_F(WriterTest, NewWriterReadsZeroInEveryProperty) {
  // Zero is a starting state that later calls rely on: a writer whose Width was never set is
  // refused by SetHeader, as the last test shows.
  REALobject w = NewWriter();
  for (const char* name : {"Width", "Height", "bpc", "Type", "Rowbytes", "Threads", "BitDepth"}) {
    EXPECT_EQ(host().GetInteger(w, name), 0) << name;
  }
  // The properties are the host's to write; the writer reads them as they stand.
  host().SetInteger(w, "Width", 77);
  EXPECT_EQ(host().GetInteger(w, "Width"), 77);
}

TEST_F(WriterTest, PNGLibVersionIsTheLinkedLibpngBanner) {
  // A shared method is called on the class, so no writer is made.
  REALstring version = Keep(host().CallShared<REALstring>(kClass, kPNGLibVersion));
  ASSERT_NE(version, nullptr);
  std::string text = host().Bytes(version);
  EXPECT_EQ(host().Encoding(version), kEncodingASCII);
  // " libpng version 1.6.39 - November 20, 2022" and a line feed.
  std::string banner = png_get_header_version(nullptr);
  // Only the banner's first line is expected, line feed included. If the banner had no line feed,
  // npos + 1 would wrap to 0 and the expected text would be empty, so the test would fail.
  EXPECT_EQ(text, banner.substr(0, banner.find('\n') + 1));
  // The prefix with its leading and trailing space is 16 characters long, which is why the version
  // number is looked for at 16.
  EXPECT_EQ(text.compare(0, 16, " libpng version "), 0) << text;
  EXPECT_EQ(text.compare(16, strlen(png_get_libpng_ver(nullptr)), png_get_libpng_ver(nullptr)), 0) << text;
  // The first line feed is also the last character, so the text is exactly one line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// Objects whose host gives no event handlers still write.
using WriterClassEvents = BothAttachments<WriterTest>;

TEST_P(WriterClassEvents, WriterWithoutHandlersWrites) {
  REALobject w = NewWriter(false);
  // The decoded rows are compared with the pattern, so success is judged by the pixels and not
  // just by the return values.
  Image image = Pattern(2, 3, 2);
  pngtest::DecodedPng png = pngtest::DecodePng(WriteImage(w, image));
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.rows, image.rows);
  // And fail silently: libpng's refusal of a zero width raises nothing.
  REALobject quiet = NewWriter(false);
  // A new writer's Width is 0, so SetHeader fails with nothing else prepared. The false return is
  // then the caller's only sign of failure.
  EXPECT_FALSE(SetHeader(quiet));
  EXPECT_TRUE(host().Events(quiet).empty());
}

// TEST_P bodies run only through an instantiation, so this line is what makes the tests above run.
INSTANTIATE_BOTH_ATTACHMENTS(WriterClassEvents);

}  // namespace
}  // namespace writertest

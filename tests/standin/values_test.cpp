// Strings, encodings, string data, arrays, memory blocks, folder items and
// fault injection.
#include <cstring>

#include "standin_test.h"

using standin::Host;
using standin::HostOptions;

namespace {

const REALstringRecord* Record(REALstring s) { return reinterpret_cast<const REALstringRecord*>(s); }

TEST(Strings, RecordsFollowTheRealState) {
  Host host;
  auto build = Entry<REALBuildStringProc>("REALBuildString");
  auto setEncoding = Entry<REALSetStringEncodingProc>("REALSetStringEncoding");
  auto lock = Entry<REALLockStringProc>("REALLockString");
  auto unlock = Entry<REALLockStringProc>("REALUnlockString");
  // The count is explicit, so the NUL in the middle is part of the string and the length is 4, not
  // 2.
  REALstring s = build("ab\0c", 4);
  const REALstringRecord* record = Record(s);
  EXPECT_EQ(record->refCount, 1u);
  EXPECT_EQ(record->length, 4);
  EXPECT_EQ(record->encoding, kEncodingNone);
  const char* bytes = Entry<StringGetCStringProc>("StringGetCString")(s);
  // The record points one byte before the text, so direct readers have to add 1.
  EXPECT_EQ(record->bytesMinusOne + 1, bytes);
  EXPECT_EQ(memcmp(bytes, "ab\0c", 5), 0);  // and a NUL after the last byte
  // Changes the label on this same string, which the record pointer taken earlier must show at
  // once.
  setEncoding(s, kEncodingASCII);
  EXPECT_EQ(record->encoding, kEncodingASCII);
  EXPECT_EQ(Entry<REALGetStringEncodingProc>("REALGetStringEncoding")(s), kEncodingASCII);
  lock(s);
  EXPECT_EQ(record->refCount, 2u);
  auto lenB = reinterpret_cast<LenBProc>(
      Entry<REALLoadGlobalMethodProc>("REALLoadGlobalMethod")(nullptr, kLenBDeclaration));
  ASSERT_NE(lenB, nullptr);
  // Counts bytes, the embedded NUL included.
  EXPECT_EQ(lenB(s), 4);
  // Locking added a reference to the one from building, so the count goes from 2 to 1 and then to
  // 0, where the string dies. The record pointer must not be read after this.
  unlock(s);
  unlock(s);
  EXPECT_FALSE(host.IsAlive(s));
  // Null without a count gives a real string, not a null handle. The result is not kept, so it is
  // the one leak Finish has to report below.
  EXPECT_EQ(build(nullptr, 0) != nullptr, true);  // the empty string
  EXPECT_EQ(build(nullptr, -1), nullptr);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "negative count"));
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "leaked: string \"\""));
}

TEST(Strings, ConversionToUTF8) {
  Host host;
  auto convert = Entry<REALConvertStringProc>("REALConvertString");
  struct Case {
    std::string bytes;
    RBEncoding from;
    std::string utf8;
  } cases[] = {
      {"caf\x8E", kEncodingMacRoman, "caf\xC3\xA9"},
      {"\xF0\xDB\xCA\xFF", kEncodingMacRoman, "\xEF\xA3\xBF\xE2\x82\xAC\xC2\xA0\xCB\x87"},
      {"plain", kEncodingASCII, "plain"},
      {"\xC3\xA9", kEncodingUTF8, "\xC3\xA9"},
      {"\x8E\xFF", kEncodingNone, "\x8E\xFF"},  // raw bytes stay as they are
  };
  auto getData = Entry<PluginGetStringDataProc>("PluginGetStringData");
  auto dispose = Entry<PluginDisposeStringDataProc>("PluginDisposeStringData");
  for (const Case& c : cases) {
    REALstring source = host.NewString(c.bytes, c.from);
    REALstring converted = convert(source, kEncodingUTF8);
    EXPECT_EQ(host.Bytes(converted), c.utf8);
    // Holds for the row without an encoding too: its bytes stay the same but the result is
    // labelled UTF-8.
    EXPECT_EQ(host.Encoding(converted), kEncodingUTF8);
    // A count of 1 even where the bytes did not change shows a string of its own, so source and
    // result are both released below.
    EXPECT_EQ(host.RefCount(converted), 1);
    REALstringData data{};
    ASSERT_TRUE(getData(source, kEncodingUTF8, &data));
    // Built from the length, not up to a NUL; the next check asks for a NUL behind the data as
    // well.
    EXPECT_EQ(std::string(static_cast<const char*>(data.data), data.length), c.utf8);
    EXPECT_EQ(static_cast<const char*>(data.data)[data.length], 0);
    EXPECT_EQ(data.encoding, kEncodingUTF8);
    dispose(&data);
    host.Release(source);
    host.Release(converted);
  }
  // The opposite direction: five bytes of UTF-8 become four in Mac Roman.
  REALstring back = host.NewString("caf\xC3\xA9", kEncodingUTF8);
  REALstring roman = convert(back, kEncodingMacRoman);
  EXPECT_EQ(host.Bytes(roman), "caf\x8E");
  host.Release(back);
  host.Release(roman);
  EXPECT_TRUE(host.Finish().empty());
}

TEST(Strings, StringDataMustBeDisposedOnce) {
  Host host;
  auto getData = Entry<PluginGetStringDataProc>("PluginGetStringData");
  auto dispose = Entry<PluginDisposeStringDataProc>("PluginDisposeStringData");
  // Adopted so that the string itself cannot count as a leak, leaving the string data as the only
  // thing to report.
  REALstring s = host.Adopt(host.NewString("abc"));
  REALstringData once{}, never{};
  getData(s, kEncodingUTF8, &once);
  dispose(&once);
  // Disposing does not make the structure fit for a second call: the repeat is a problem.
  dispose(&once);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "disposed twice"));
  getData(s, kEncodingUTF8, &never);
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "string data never disposed: \"abc\""));
}

// ---- Arrays, on hosts before 2016.0 (element storage in word 7) and after.

class Arrays : public ::testing::TestWithParam<double> {};

TEST_P(Arrays, StorageAndGetters) {
  HostOptions options;
  options.version = GetParam();
  Host host(options);
  // Before 2016.0 the record gives the address of the elements; from then on that field is null
  // and reading has to go through the getters.
  bool direct = GetParam() < 2016.0;
  REALarray colors = host.NewColorArray({0xFF0000, 0x00FF00});
  REALarray integers = host.NewIntegerArray({-1, 1, 300});
  REALmemoryBlock block = host.NewMemoryBlock(4);
  REALarray objects = host.NewObjectArray({block, nullptr});
  // One reference is the test's and one the array's. The null element needs none.
  EXPECT_EQ(host.RefCount(block), 2);

  // Reads the field afresh at each call, so no address is kept across the shrinking further down.
  auto storage = [](REALarray a) { return reinterpret_cast<const REALarrayRecord*>(a)->elements; };
  if (direct) {
    ASSERT_NE(storage(colors), nullptr);
    EXPECT_EQ(static_cast<const RBColor*>(storage(colors))[1], 0x00FF00u);
    EXPECT_EQ(static_cast<const RBInteger*>(storage(integers))[2], 300);
    EXPECT_EQ(static_cast<REALobject const*>(storage(objects))[0], block);
  } else {
    EXPECT_EQ(storage(colors), nullptr);
    EXPECT_EQ(storage(integers), nullptr);
    EXPECT_EQ(storage(objects), nullptr);
  }

  auto ubound = Entry<RuntimeUBoundProc>("RuntimeUBound");
  // The upper bound is the last index, not the count: two colours give 1.
  EXPECT_EQ(ubound(colors), 1);
  EXPECT_EQ(ubound(integers), 2);
  auto colorProc = Entry<ArrayGetProcProc>("PluginColorArrayGetProc");
  auto integerProc = Entry<ArrayGetProcProc>("PluginIntegerArrayGetProc");
  auto objectProc = Entry<ArrayGetProcProc>("PluginObjectArrayGetProc");
  // Only 32-bit builds get the shared provider.
  auto anyProc = reinterpret_cast<ArrayGetProcProc>(Host::Resolver()("RuntimeArrayDirectGetGetProc"));
  // Looked up without Entry, whose own null check would fail on builds where this name is rightly
  // absent.
  EXPECT_EQ(anyProc != nullptr, sizeof(void*) == 4);
  // Two steps: the provider hands out a getter for the given array, and the getter is then called
  // with the array and an index.
  auto color = reinterpret_cast<ColorArrayGetter>(colorProc(colors));
  auto integer = reinterpret_cast<IntegerArrayGetter>(integerProc(integers));
  auto object = reinterpret_cast<ObjectArrayGetter>(objectProc(objects));
  ASSERT_TRUE(color && integer && object);
  if (anyProc) {
    EXPECT_EQ(reinterpret_cast<void*>(integer), anyProc(integers));
  }
  EXPECT_EQ(color(colors, 0), 0xFF0000u);
  EXPECT_EQ(integer(integers, 0), -1);
  REALobject element = object(objects, 0);
  EXPECT_EQ(element, block);
  // The test's, the array's and the one just returned. The caller has to release the element, or
  // the block would outlive the array.
  EXPECT_EQ(host.RefCount(block), 3);  // a new reference for the caller
  host.Release(element);
  EXPECT_EQ(object(objects, 1), nullptr);
  EXPECT_TRUE(host.Problems().empty());

  // Wrong element type, past the end: a problem and a neutral answer.
  EXPECT_EQ(colorProc(integers), nullptr);
  EXPECT_EQ(integer(integers, 3), 0);
  EXPECT_EQ(color(colors, -1), 0u);
  // One each for the integer array given to the colour provider, index 3 where the last is 2, and
  // index -1.
  EXPECT_EQ(host.TakeProblems().size(), 3u);

  // The array loses its last element after the next read.
  host.ShrinkAfterReads(integers, 1);
  // This read still sees all three elements. The array then shrinks, the bound drops from 2 to 1,
  // and the same index gives 0 and a problem, as happens to a caller that trusts a bound it read
  // earlier.
  EXPECT_EQ(integer(integers, 2), 300);
  EXPECT_EQ(ubound(integers), 1);
  EXPECT_EQ(integer(integers, 2), 0);
  EXPECT_EQ(host.TakeProblems().size(), 1u);
  if (direct) {
    EXPECT_EQ(static_cast<const RBInteger*>(storage(integers))[1], 1);
  }

  host.Release(colors);
  host.Release(integers);
  host.Release(objects);
  // Releasing the object array gave back its reference to the block.
  EXPECT_EQ(host.RefCount(block), 1);
  host.Release(block);
  EXPECT_TRUE(host.Finish().empty());
}

// One version on each side of the 2016.0 boundary.
INSTANTIATE_TEST_SUITE_P(HostVersions, Arrays, ::testing::Values(2015.03, 2016.0));

// ---- Memory blocks and files

TEST(MemoryBlocks, ZeroFilledSizedAndGuarded) {
  Host host;
  auto make = Entry<newMemoryBlockProc>("newMemoryBlock");
  auto bytes = Entry<memoryBlockGetPtrProc>("memoryBlockGetPtr");
  auto size = Entry<memoryBlockGetSizeProc>("memoryBlockGetSize");
  REALmemoryBlock empty = make(0);
  ASSERT_NE(empty, nullptr);
  // Size 0 gives a live block whose address is null, so a null address does not mean that making
  // the block failed.
  EXPECT_EQ(bytes(empty), nullptr);
  EXPECT_EQ(size(empty), 0);
  REALmemoryBlock block = make(10);
  auto* p = static_cast<uint8_t*>(bytes(block));
  EXPECT_EQ(size(block), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  p[10] = 1;  // one byte past the end
  host.Release(block);
  EXPECT_TRUE(Mentions(host.TakeProblems(), "written past the end of memory block of 10 bytes"));
  REALmemoryBlock left = make(3);
  // Index 18 is the sixteenth byte behind a block of 3, so an overrun is noticed at some distance
  // too and not just at the first byte.
  static_cast<uint8_t*>(bytes(left))[3 + 15] = 9;
  // Adopting removes the leaks from the report but not the check for overruns, so one problem
  // remains.
  host.Adopt(empty);
  host.Adopt(left);
  std::vector<std::string> problems = host.Finish();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Mentions(problems, "written past the end of memory block of 3 bytes"));
}

TEST(FolderItems, NativePathIsANewString) {
  Host host;
  REALfolderItem file = host.NewFolderItem("/tmp/some dir/x.png");
  REALstring path = nullptr;
  ASSERT_TRUE(Entry<REALGetPropValueStringProc>("REALGetPropValueString")(file, "NativePath", &path));
  EXPECT_EQ(host.Bytes(path), "/tmp/some dir/x.png");
  EXPECT_EQ(host.Encoding(path), kEncodingUTF8);
  // The caller owns the string it gets and has to release it.
  EXPECT_EQ(host.RefCount(path), 1);
  auto fsRef = Entry<bool (*)(REALfolderItem, void*, void*)>("REALFSRefFromFolderItem");
  char reference[80], name[512];
  // Fails although the item is valid and both buffers are given, so the native path is the way to
  // the file here.
  EXPECT_FALSE(fsRef(file, reference, name));
  host.Release(path);
  REALfolderItem relative = host.NewFolderItem("x.png");
  REALstring full = nullptr;
  Entry<REALGetPropValueStringProc>("REALGetPropValueString")(relative, "NativePath", &full);
  // A relative name comes back as a full path.
  EXPECT_EQ(host.Bytes(full).front(), '/');
  host.Release(full);
  host.Release(relative);
  host.Release(file);
  EXPECT_TRUE(host.Finish().empty());
}

// ---- Fault injection counts the four allocating entry points together.

TEST(Faults, TheNthAllocationFails) {
  Host host;
  auto picture = Entry<newPictureProc>("newPicture");
  auto block = Entry<newMemoryBlockProc>("newMemoryBlock");
  auto build = Entry<REALBuildStringProc>("REALBuildString");
  auto instance = Entry<PluginNewInstanceProc>("PluginNewInstance");
  for (int failing = 1; failing <= 4; ++failing) {
    host.FailAllocationAt(failing);
    // A braced list is evaluated from left to right, so picture, block, string and instance are
    // allocations 1 to 4. With failing at 3, only made[2] is null.
    void* made[4] = {picture(2, 2, 32), block(8), build("x", 1), instance("RuntimeException")};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(made[i] == nullptr, i + 1 == failing) << failing << " " << i;
      if (made[i]) host.Adopt(made[i]);
    }
    // The failed attempt counts as well, and the count starts again with each FailAllocationAt, or
    // the second round would end at 8.
    EXPECT_EQ(host.AllocationCount(), 4);
  }
  // Zero lets each allocation through and also restarts the count, so the single picture below
  // makes it 1.
  host.FailAllocationAt(0);
  host.Adopt(picture(1, 1, 32));
  EXPECT_EQ(host.AllocationCount(), 1);
  EXPECT_TRUE(host.Finish().empty());
}

}  // namespace

// ConvertCgBI on host strings: the result is a new raw-bytes string with one
// reference for the caller; the input is only read; nothing leaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgbi_fixture.h"
#include "host/entry_points.h"
#include "reader/cgbi.h"
#include "reader/reader.h"
#include "standin.h"

namespace {

class CgBIString : public ::testing::Test {
 protected:
  void SetUp() override { gResolver = standin::Host::Resolver(); }
  void TearDown() override {
    for (const std::string& problem : host_.Finish()) ADD_FAILURE() << "host: " << problem;
    gResolver = nullptr;
  }
  standin::Host host_;
};

TEST_F(CgBIString, GivesTheConvertedBytesAsANewRawString) {
  cgbi::Fixture f = cgbi::Make();
  REALstring data = host_.NewString(f.png, kEncodingNone);
  REALstring png = ConvertCgBI(data);
  ASSERT_NE(png, nullptr);
  std::vector<unsigned char> expected;
  ASSERT_TRUE(ConvertCgBIData(reinterpret_cast<const unsigned char*>(f.png.data()), f.png.size(), &expected));
  EXPECT_EQ(host_.Bytes(png), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(host_.Encoding(png), kEncodingNone);
  EXPECT_EQ(host_.RefCount(png), 1);
  EXPECT_EQ(host_.RefCount(data), 1) << "the input is only read";
  EXPECT_EQ(host_.Bytes(data), f.png);
  host_.Release(png);
  host_.Release(data);
}

TEST_F(CgBIString, NilAndRefusedDataGiveNil) {
  EXPECT_EQ(ConvertCgBI(nullptr), nullptr);
  REALstring text = host_.NewString("not a PNG", kEncodingUTF8);
  EXPECT_EQ(ConvertCgBI(text), nullptr);
  host_.Release(text);
}

TEST_F(CgBIString, AFailedHostStringGivesNil) {
  cgbi::Fixture f = cgbi::Make();
  REALstring data = host_.NewString(f.png, kEncodingNone);
  // The input string is made before the failure is armed, so the first allocation to fail is one
  // that ConvertCgBI asks for.
  host_.FailAllocationAt(1);
  EXPECT_EQ(ConvertCgBI(data), nullptr);
  host_.FailAllocationAt(0);
  host_.Release(data);
}

}  // namespace

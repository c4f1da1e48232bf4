// Host exceptions raised by class name, the guard that keeps C++ exceptions
// from crossing into the host, and tagged host strings.
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "host/exception_guard.h"
#include "host_fixture.h"

namespace {

class ExceptionTest : public HostUnitTest {
 protected:
  void SetUp() override { StartHost(2019.1); }

  // The one exception raised since the last look.
  standin::RaisedException TakeOne() {
    std::vector<standin::RaisedException> raised = host().TakeExceptions();
    EXPECT_EQ(raised.size(), 1u);
    // The expectation above does not stop the test, and front() on an empty vector is undefined,
    // so an empty exception is returned instead.
    return raised.empty() ? standin::RaisedException{} : raised.front();
  }
};

}  // namespace

// The wording depends on the sign alone, not on the range: for 0 in an empty array the value
// counts as too big, and the upper end is printed as count - 1 = -1. The INT64_MIN case has to be
// printed without negating it, which would overflow.
TEST_F(ExceptionTest, OutOfBoundsWordedByTheSignOfTheValue) {
  struct Case {
    int64_t value, count;
    const char* text;
  } cases[] = {
      {12, 10, "Parameter index  is too big. Range is 0 to 9, but value is 12."},
      {-1, 10, "Parameter index  is too small. Range is 0 to 9, but value is -1."},
      {0, 0, "Parameter index  is too big. Range is 0 to -1, but value is 0."},
      {INT64_MIN, INT64_MAX,
       "Parameter index  is too small. Range is 0 to 9223372036854775806, but value is "
       "-9223372036854775808."},
  };
  for (const Case& c : cases) {
    RaiseOutOfBoundsException(c.value, c.count);
    standin::RaisedException raised = TakeOne();
    EXPECT_EQ(raised.className, "OutOfBoundsException");
    EXPECT_TRUE(raised.hasMessage);
    EXPECT_EQ(raised.message, c.text);
    EXPECT_EQ(raised.messageEncoding, kEncodingASCII);
    EXPECT_EQ(raised.errorNumber, 0);
  }
}

TEST_F(ExceptionTest, MessageIsAnASCIIStringAndErrorNumberZero) {
  RaiseException("NilObjectException", "memoryblock is nil");
  standin::RaisedException raised = TakeOne();
  EXPECT_EQ(raised.className, "NilObjectException");
  EXPECT_EQ(raised.message, "memoryblock is nil");
  EXPECT_EQ(raised.messageEncoding, kEncodingASCII);
  EXPECT_EQ(raised.errorNumber, 0);
}

TEST_F(ExceptionTest, NullOrEmptyMessageLeavesMessageNull) {
  // The cast gives both entries the type const char*; a list of nullptr and "" has no common type
  // to deduce.
  for (const char* message : {static_cast<const char*>(nullptr), ""}) {
    RaiseException("OutOfMemoryException", message);
    standin::RaisedException raised = TakeOne();
    EXPECT_EQ(raised.className, "OutOfMemoryException");
    EXPECT_FALSE(raised.hasMessage);
    EXPECT_EQ(raised.errorNumber, 0);
  }
}

TEST_F(ExceptionTest, UnknownClassFallsBackToRuntimeException) {
  host().RefuseClass("IllegalCastException");
  RaiseException("IllegalCastException", "bad cast");
  standin::RaisedException raised = TakeOne();
  // Only the class changes in the fallback; the message is carried over to the new exception.
  EXPECT_EQ(raised.className, "RuntimeException");
  EXPECT_EQ(raised.message, "bad cast");
}

TEST_F(ExceptionTest, NothingRaisedWhenNoClassCanBeMade) {
  host().RefuseClass("OutOfBoundsException");
  host().RefuseClass("RuntimeException");
  RaiseException("OutOfBoundsException", "lost");
  // When the fallback class is refused too, the call simply returns, so callers cannot rely on an
  // exception being pending afterwards.
  EXPECT_TRUE(host().TakeExceptions().empty());
  // The message string was built and must still have gone back (Finish).
}

TEST_F(ExceptionTest, FailedAllocationsStillRaise) {
  // 1: the message string, 2: the exception object.
  host().FailAllocationAt(1);
  // Losing the message string must not lose the exception: the class is still the one asked for,
  // only without a text.
  RaiseException("NilObjectException", "no message then");
  standin::RaisedException raised = TakeOne();
  EXPECT_EQ(raised.className, "NilObjectException");
  EXPECT_FALSE(raised.hasMessage);

  // The count starts afresh here. The string is allocation 1 and succeeds, the NilObjectException
  // object is 2 and fails, and the RuntimeException made in its place is a later one and succeeds.
  host().FailAllocationAt(2);
  RaiseException("NilObjectException", "picture is nil");
  raised = TakeOne();
  EXPECT_EQ(raised.className, "RuntimeException");
  EXPECT_EQ(raised.message, "picture is nil");
  // Allocations count from 1, so 0 switches the failure off again.
  host().FailAllocationAt(0);
}

TEST_F(ExceptionTest, GuardTurnsEachKindIntoItsHostException) {
  // It does not derive from std::exception, so it has no what() and can only be caught by a
  // catch-all, which supplies a fixed text.
  struct Unnamed {};
  struct Case {
    void (*thrower)();
    const char* className;
    const char* message;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "OutOfMemoryException", "Failed to allocate memory."},
      {[] { throw std::range_error("range"); }, "OutOfBoundsException", "range"},
      {[] { throw std::out_of_range("index"); }, "OutOfBoundsException", "index"},
      {[] { throw std::overflow_error("over"); }, "OutOfBoundsException", "over"},
      {[] { throw std::underflow_error("under"); }, "OutOfBoundsException", "under"},
      {[] { throw std::logic_error("logic"); }, "RuntimeException", "logic"},
      {[] { throw std::runtime_error("runtime"); }, "RuntimeException", "runtime"},
      {[] { throw Unnamed(); }, "RuntimeException", "Sorry, but there was an unnamed C++ Exception."},
  };
  // The guard's handlers must go from derived to base: range_error, overflow_error and
  // underflow_error are runtime_errors and out_of_range is a logic_error, so a base handler placed
  // first would turn them into RuntimeException.
  for (const Case& c : cases) {
    EXPECT_FALSE(RunGuarded(c.thrower));
    standin::RaisedException raised = TakeOne();
    EXPECT_EQ(raised.className, c.className);
    EXPECT_EQ(raised.message, c.message);
  }

  EXPECT_FALSE(RunGuarded([] { throw std::bad_cast(); }));
  standin::RaisedException raised = TakeOne();
  EXPECT_EQ(raised.className, "IllegalCastException");
  // The text of bad_cast differs between standard libraries, so it is taken from a fresh one and
  // not written out.
  EXPECT_EQ(raised.message, std::bad_cast().what());

  EXPECT_TRUE(RunGuarded([] {}));
  EXPECT_TRUE(host().TakeExceptions().empty());
}

TEST_F(ExceptionTest, UnicodeStringTaggedASCIIWhenAllBytesAreSevenBit) {
  struct Case {
    const char* bytes;
    RBEncoding given, tagged;
  } cases[] = {
      {"abc", kEncodingNone, kEncodingASCII},     {"ab\xE9", kEncodingNone, kEncodingNone},
      {"abc", kEncodingMacRoman, kEncodingASCII}, {"ab\x8E", kEncodingMacRoman, kEncodingMacRoman},
      {"abc", kEncodingASCII, kEncodingASCII},    {"abc", kEncodingUTF8, kEncodingUTF8},
  };
  // A byte above 0x7F keeps the encoding given, as "ab\xE9" does. UTF-8 is kept even for plain
  // "abc", so only the other encodings are narrowed to ASCII.
  for (const Case& c : cases) {
    REALstring s = REALBuildUnicodeString(c.bytes, 3, c.given);
    ASSERT_NE(s, nullptr) << c.bytes;
    EXPECT_EQ(host().Encoding(s), c.tagged) << c.bytes;
    EXPECT_EQ(host().Bytes(s), c.bytes);
    // The caller gets the only reference and has to release it.
    EXPECT_EQ(host().RefCount(s), 1);
    host().Release(s);
  }
}

TEST_F(ExceptionTest, UnicodeStringRefusesUnusableArguments) {
  const char bytes[] = "abc";
  // A length of 0 gives null and not an empty host string, so callers must be ready for null even
  // without an error.
  EXPECT_EQ(REALBuildUnicodeString(bytes, 0, kEncodingASCII), nullptr);
  EXPECT_EQ(REALBuildUnicodeString(bytes, -1, kEncodingASCII), nullptr);
  EXPECT_EQ(REALBuildUnicodeString(nullptr, 3, kEncodingASCII), nullptr);
  // Too long for a host string; the bytes are never read.
  EXPECT_EQ(REALBuildUnicodeString(bytes, int64_t{0x80000000}, kEncodingASCII), nullptr);
  host().FailAllocationAt(1);
  // The arguments are valid here, so null also stands for a failed allocation and the caller
  // cannot tell the two apart.
  EXPECT_EQ(REALBuildUnicodeString(bytes, 3, kEncodingASCII), nullptr);
  host().FailAllocationAt(0);
}

/*
 * Builds host exceptions and raises them. The specific raisers all end in RaiseException, which
 * makes the object, fills in its message and number, and raises it. RaiseCurrentException
 * translates the C++ exception being handled into one of these calls.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "host/entry_points.h"
#include "host/exception_guard.h"
#include "host/messages.h"
#include "host/services.h"

void RaiseException(const char* className, const char* message) {
  REALstring text =
      message ? REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)), kEncodingASCII)
              : nullptr;
  REALobject exception = className ? PluginNewInstance(className) : nullptr;
  // An unknown or null class name falls back to the general class. If that fails too, nothing is
  // raised and only the text is released.
  if (!exception) exception = PluginNewInstance(msg::kRuntimeException);
  if (exception) {
    REALSetPropValueString(exception, "Message", text);
    REALSetPropValueInteger(exception, "ErrorNumber", 0);
    RuntimeRaiseException(exception);
    // Drops the reference that came with the new instance, after the raise has used it.
    REALUnlockObject(exception);
  }
  REALUnlockString(text);
}

void RaiseOutOfBoundsException(int64_t value, int64_t count) {
  constexpr size_t kSize = 205;
  char* text = static_cast<char*>(calloc(kSize, 1));
  if (!text) {
    RaiseException(msg::kOutOfBoundsException, msg::kOutOfBounds);
    return;
  }
  const char* format = value < 0 ? msg::kIndexTooSmall : msg::kIndexTooBig;
  // Subtracting from the smallest value would overflow. Normally a count of 5 gives last index 4,
  // and an empty array gives -1.
  const int64_t last = count > std::numeric_limits<int64_t>::min() ? count - 1 : count;
  snprintf(text, kSize, format, "index", "", "", 0LL, static_cast<long long>(last),
           static_cast<long long>(value));
  RaiseException(msg::kOutOfBoundsException, text);
  free(text);
}

void RaiseOutOfMemory(const char* message) { RaiseException(msg::kOutOfMemoryException, message); }

void RaiseNilObject(const char* message) { RaiseException(msg::kNilObjectException, message); }

void RaiseCurrentException() {
  // Raising builds a host string, which may throw again: that one is dropped.
  // Per thread: another thread's exception is its own to raise.
  static thread_local int raising = 0;
  // Tested before the rethrow, so a nested call on this thread returns without raising a second
  // exception.
  if (raising > 0) return;
  struct Depth {
    Depth() { ++raising; }
    ~Depth() { --raising; }
  } depth;
  try {
    // Rethrows only to sort by type; outside a catch block this would terminate the process.
    throw;
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(msg::kNoMemory);
  } catch (const std::range_error& e) {
    RaiseException(msg::kOutOfBoundsException, e.what());
  } catch (const std::out_of_range& e) {
    RaiseException(msg::kOutOfBoundsException, e.what());
  } catch (const std::overflow_error& e) {
    RaiseException(msg::kOutOfBoundsException, e.what());
  } catch (const std::underflow_error& e) {
    RaiseException(msg::kOutOfBoundsException, e.what());
  } catch (const std::bad_cast& e) {
    RaiseException(msg::kIllegalCastException, e.what());
  } catch (const std::exception& e) {
    // Must follow the handlers above, whose types all derive from std::exception. A
    // std::length_error, for example, lands here.
    RaiseException(msg::kRuntimeException, e.what());
  } catch (...) {
    RaiseException(msg::kRuntimeException, msg::kUnnamedException);
  }
}

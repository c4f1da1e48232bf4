#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "host/entry_points.h"
#include "host/exception_guard.h"
#include "host/services.h"

void RaiseException(const char* className, const char* message) {
  REALstring text = message ? REALBuildUnicodeString(message, static_cast<int64_t>(strlen(message)),
                                                     kEncodingASCII)
                            : nullptr;
  REALobject exception = className ? PluginNewInstance(className) : nullptr;
  if (!exception) exception = PluginNewInstance("RuntimeException");
  if (exception) {
    REALSetPropValueString(exception, "Message", text);
    REALSetPropValueInteger(exception, "ErrorNumber", 0);
    RuntimeRaiseException(exception);
    REALUnlockObject(exception);
  }
  REALUnlockString(text);
}

void RaiseOutOfBoundsException(int64_t value, int64_t count) {
  constexpr size_t kSize = 205;
  char* text = static_cast<char*>(calloc(kSize, 1));
  if (!text) {
    RaiseException("OutOfBoundsException", "Out of Bounds");
    return;
  }
  const char* format =
      value < 0 ? "Parameter %s %s%s is too small. Range is %lld to %lld, but value is %lld."
                : "Parameter %s %s%s is too big. Range is %lld to %lld, but value is %lld.";
  const int64_t last = count > std::numeric_limits<int64_t>::min() ? count - 1 : count;
  snprintf(text, kSize, format, "index", "", "", 0LL, static_cast<long long>(last),
           static_cast<long long>(value));
  RaiseException("OutOfBoundsException", text);
  free(text);
}

void RaiseCurrentException() {
  // Raising builds a host string, which may throw again: that one is dropped.
  static int raising = 0;
  if (raising > 0) return;
  struct Depth {
    Depth() { ++raising; }
    ~Depth() { --raising; }
  } depth;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    RaiseException("OutOfMemoryException", "Failed to allocate memory.");
  } catch (const std::range_error& e) {
    RaiseException("OutOfBoundsException", e.what());
  } catch (const std::out_of_range& e) {
    RaiseException("OutOfBoundsException", e.what());
  } catch (const std::overflow_error& e) {
    RaiseException("OutOfBoundsException", e.what());
  } catch (const std::underflow_error& e) {
    RaiseException("OutOfBoundsException", e.what());
  } catch (const std::bad_cast& e) {
    RaiseException("IllegalCastException", e.what());
  } catch (const std::exception& e) {
    RaiseException("RuntimeException", e.what());
  } catch (...) {
    RaiseException("RuntimeException", "Sorry, but there was an unnamed C++ Exception.");
  }
}

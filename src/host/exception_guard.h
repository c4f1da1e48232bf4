// Keeps C++ exceptions from crossing into the host: what a guarded body
// throws becomes a host exception.
#pragma once

// Inside a catch block: raises the host exception that matches the exception
// being handled (bad_alloc "OutOfMemoryException", range errors
// "OutOfBoundsException", bad_cast "IllegalCastException", any other
// "RuntimeException"). An exception thrown while that exception is being
// raised is swallowed.
void RaiseCurrentException();

// Runs body; false when it threw (and the host exception was raised).
template <typename Body>
bool RunGuarded(Body&& body) {
  try {
    body();
    return true;
  } catch (...) {
    RaiseCurrentException();
    return false;
  }
}

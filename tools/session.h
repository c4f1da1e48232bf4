// The tool's host: one stand-in host per run, the plugin loaded into it, and
// the bookkeeping that turns events and exceptions into pngzux's messages.
#pragma once

#include <string>
#include <utility>

#include "args.h"
#include "standin.h"

class Session {
 public:
  explicit Session(const standin::HostOptions& options) : host_(options) {}
  standin::Host& host() { return host_; }

  void Load();  // Failure when the plugin does not load

  // Takes what the last call raised. Warning events go to stderr; an Error
  // event, a host exception or ok false make it a Failure whose text is the
  // event's or the exception's, else failText. With damagedOk, an Error
  // event after a successful call is only reported.
  void Check(REALobject object, bool ok, const std::string& what, const std::string& failText = "",
             bool damagedOk = false);

  // Calls through the handles of pngzux/declarations.h; a declaration the
  // plugin did not register is a Failure, not a crash.
  template <typename R = standin::FromHandle, typename Handle, typename... A>
  auto Call(REALobject object, const Handle& method, A... args) {
    if (!host_.FindMethod(object, method.declaration)) Missing(method.declaration);
    return host_.Call<R>(object, method, args...);
  }
  template <typename R = standin::FromHandle, typename Handle, typename... A>
  auto CallShared(const char* className, const Handle& method, A... args) {
    if (!host_.FindSharedMethod(className, method.declaration)) Missing(method.declaration);
    return host_.CallShared<R>(className, method, args...);
  }
  template <typename R = standin::FromHandle, typename Handle, typename... A>
  auto CallExtension(REALfolderItem file, const Handle& method, A... args) {
    if (!host_.FindExtensionMethod(method.declaration)) Missing(method.declaration);
    return host_.CallExtension<R>(file, method, args...);
  }
  REALobject NewObject(const char* className);

  // Ends the run: the host drops what it holds and reports what went wrong.
  // Returns the exit status (0, or 1 after printing the problems).
  int Finish();

 private:
  [[noreturn]] void Missing(const std::string& declaration);
  standin::Host host_;
};

// One host reference held by the tool, released when it goes out of scope
// (also while a Failure unwinds), so every run ends with nothing leaked.
template <typename T>
class Held {
 public:
  Held(Session& session, T ref) : session_(&session), ref_(ref) {}
  Held(Held&& other) noexcept : session_(other.session_), ref_(std::exchange(other.ref_, nullptr)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held& operator=(Held&&) = delete;
  ~Held() {
    if (ref_) session_->host().Release(ref_);
  }
  T get() const { return ref_; }
  operator T() const { return ref_; }

 private:
  Session* session_;
  T ref_;
};

// The tool writes regular files only: a path that exists as anything else
// (a device, a pipe, a folder) is refused before any work, so that no run
// writes, truncates or removes it. Output goes to a temporary file that
// takes the path's place once complete (the plugin's saves do the same), so
// a failed run leaves an existing file as it was and removes nothing else.
void RequireRegularOutput(const std::string& path);

// WriteEnd and CloseDestination of a PNGWriterZUX writing to a file.
void FinishWriting(Session& session, REALobject writer);

void Warn(const std::string& text);

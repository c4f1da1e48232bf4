/*
 * Runs plugin calls against the host and turns their outcome into warnings or a thrown Failure. A
 * call is followed by Check, which drains the events and exceptions it left behind, so that the
 * next call starts with none. Finish comes last and gives the exit status.
 */
#include "session.h"

#include <sys/stat.h>

#include <cstdio>

#include "pngzux/declarations.h"

void Warn(const std::string& text) { std::fprintf(stderr, "pngzux: warning: %s\n", text.c_str()); }

void Session::Load() {
  if (host_.Load()) return;
  std::string text = "the plugin did not load";
  for (const std::string& problem : host_.Problems()) text += "\n  " + problem;
  throw Failure(text);
}

REALobject Session::NewObject(const char* className) {
  if (!host_.FindClass(className)) throw Failure(std::string("the plugin has no class ") + className);
  REALobject object = host_.NewObject(className);
  if (!object) throw Failure(std::string("the host could not make a ") + className);
  return object;
}

// Host exceptions outrank Error events, and those outrank a plain false result. All events are
// read first, so warnings are printed even when a Failure follows.
void Session::Check(REALobject object, bool ok, const std::string& what, const std::string& failText,
                    bool damagedOk) {
  std::string error;
  if (object) {
    for (const standin::EventRecord& event : host_.Events(object)) {
      std::string text = event.hasMessage ? event.message : "(no message)";
      if (event.event == "Error")
        error += (error.empty() ? "" : "; ") + text;
      else
        Warn(what + ": " + text);
    }
    // Cleared before anything can throw, so these events are not reported again by a later Check
    // on the same object.
    host_.ClearEvents(object);
  }
  std::string raised;
  for (const standin::RaisedException& exception : host_.TakeExceptions())
    raised += (raised.empty() ? "" : "; ") + exception.className +
              (exception.hasMessage ? ": " + exception.message : "");
  if (!raised.empty()) throw Failure(what + ": " + raised);
  if (!error.empty()) {
    // With damagedOk, an Error event beside ok true becomes a warning; beside ok false it still
    // throws.
    if (!(damagedOk && ok)) throw Failure(what + ": " + error);
    Warn(what + ": the image is damaged: " + error);
  }
  if (!ok) throw Failure(what + ": " + (failText.empty() ? "failed" : failText));
}

void Session::Missing(const std::string& declaration) {
  throw Failure("the plugin does not offer \"" + declaration + "\" on this host");
}

int Session::Finish() {
  std::vector<std::string> problems = host_.Finish();
  for (const std::string& problem : problems) std::fprintf(stderr, "pngzux: host: %s\n", problem.c_str());
  return problems.empty() ? 0 : 1;
}

void RequireRegularOutput(const std::string& path) {
  struct stat info;
  // A path that stat cannot find passes, since a new file may be created there.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw Failure(path + " is not a regular file; pngzux writes only regular files");
}

// Each step is checked before the next, so a failed WriteEnd throws and CloseDestination is not
// called from here.
void FinishWriting(Session& session, REALobject writer) {
  bool ok = session.Call<bool>(writer, pngzux::writer::kWriteEnd);
  session.Check(writer, ok, "WriteEnd");
  session.Call<void>(writer, pngzux::writer::kCloseDestination);
  session.Check(writer, true, "CloseDestination");
}

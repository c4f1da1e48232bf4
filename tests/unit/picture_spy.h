// A thin layer over the stand-in host's resolver for what the host itself
// does not report: the kinds of lock asked for, how often
// "unlockPictureDescription" is called for a picture, and pictures from
// "newPicture" that refuse bitmap-context locks.
// The plugin keeps entry points once found, so the spy only sees calls in a
// fresh process (RunInFreshProcess) where it was installed before any
// lookup.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "host/entry_points.h"
#include "pngzux/abi.h"
#include "standin.h"

namespace picture_spy {

struct State {
  standin::Host* host = nullptr;
  unlockPictureDescriptionProc unlock = nullptr;
  newPictureProc makePicture = nullptr;
  REALLockPictureDescriptionProc lock = nullptr;
  std::vector<uint32_t> lockKinds;  // every kind asked for, in order
  // Called after each successful lock: lets a test hand the plugin a
  // description the host would not give.
  void (*tamper)(REALpictureDescription*) = nullptr;
  std::map<REALpicture, int> unlocks;
  int newPictures = 0;
  bool refuseNewPictureLocks = false;
};

inline State& Spy() {
  static State state;
  return state;
}

inline void Unlock(REALpicture picture) {
  ++Spy().unlocks[picture];
  Spy().unlock(picture);
}

inline bool Lock(REALpicture picture, REALpictureDescription* description, uint32_t kind) {
  Spy().lockKinds.push_back(kind);
  bool locked = Spy().lock(picture, description, kind);
  if (locked && Spy().tamper) Spy().tamper(description);
  return locked;
}

inline REALpicture NewPicture(RBInteger width, RBInteger height, RBInteger depth) {
  REALpicture picture = Spy().makePicture(width, height, depth);
  ++Spy().newPictures;
  if (picture && Spy().refuseNewPictureLocks) Spy().host->RefuseLock(picture);
  return picture;
}

inline void* Resolve(const char* name) {
  void* found = standin::Host::Resolver()(name);
  if (!found || !name) return found;
  if (std::strcmp(name, "unlockPictureDescription") == 0) {
    Spy().unlock = reinterpret_cast<unlockPictureDescriptionProc>(found);
    return reinterpret_cast<void*>(&Unlock);
  }
  if (std::strcmp(name, "REALLockPictureDescription") == 0) {
    Spy().lock = reinterpret_cast<REALLockPictureDescriptionProc>(found);
    return reinterpret_cast<void*>(&Lock);
  }
  if (std::strcmp(name, "newPicture") == 0) {
    Spy().makePicture = reinterpret_cast<newPictureProc>(found);
    return reinterpret_cast<void*>(&NewPicture);
  }
  return found;
}

// Answers the plugin's lookups from now on.
inline void Install(standin::Host& host) {
  Spy().host = &host;
  gResolver = &Resolve;
}

inline int Unlocks(REALpicture picture) {
  auto it = Spy().unlocks.find(picture);
  return it == Spy().unlocks.end() ? 0 : it->second;
}

}  // namespace picture_spy

// Where a plugin object's instance data lives, and which host slot one of
// its events has.
#pragma once

#include "plugin/registry.h"
#include "pngzux/abi.h"

// At the object's address plus the byte offset the host wrote into word 4
// of the class record.
template <typename T>
inline T* InstanceData(REALobject object, const REALclassDefinition& cls) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + cls.hostSlot);
}

// The slot "GetEventInstance" takes. On hosts of class-definition version 9
// the entry's slot word links to its copy in the older table, which is the
// one the host filled in.
inline RBWord EventHostSlot(const REALevent& entry) {
  if (CurrentREALControlVersion == 9) {
    const REALevent9* copy = reinterpret_cast<const REALevent9*>(entry.hostSlot);
    return copy ? copy->hostSlot : 0;
  }
  return entry.hostSlot;
}

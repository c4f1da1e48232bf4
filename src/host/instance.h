// Where a plugin object's instance data lives: at the object's address plus
// the byte offset the host wrote into word 4 of the class record.
#pragma once

#include "host/abi.h"

template <typename T>
inline T* InstanceData(REALobject object, const REALclassDefinition& cls) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + cls.hostSlot);
}

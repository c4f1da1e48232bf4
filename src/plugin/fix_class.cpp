/*
 * Translates a class record and its tables entry by entry into the older structures. FixClass
 * allocates all the new tables first, checks one shared failure flag, and only then copies the
 * words and entries, so a failed run has nothing to undo in the given record. The tables come from
 * permanent storage, while the record around them is a short-lived heap block that PrepareForHost
 * copies over the original. Events are the one table linked both ways: the copy gets the
 * declaration, and the original entry gets the address of the copy.
 */
#include "plugin/fix_class.h"

#include <cstdlib>
#include <cstring>

#include "plugin/permanent.h"
#include "plugin/registry.h"

namespace {

// One zero-filled slot per entry; null for an empty table (and on failure,
// which *failed tells apart).
template <typename T>
T* NewTable(const void* source, RBInteger count, bool* failed) {
  if (!source || count <= 0) return nullptr;
  T* table = static_cast<T*>(PermanentAlloc(static_cast<size_t>(count), sizeof(T)));
  // Set here but never cleared, so FixClass can pass one flag to all its calls and test it once
  // after the last.
  if (!table) *failed = true;
  return table;
}

// A null target skips the loop, so callers pass empty tables without a check. Fields go one by one
// because the two entry types are separate structures.
void CopyProperties(REALproperty9* to, const REALproperty* from, RBInteger count) {
  for (RBInteger i = 0; to && i < count; ++i) {
    to[i].group = from[i].group;
    to[i].name = from[i].name;
    to[i].type = from[i].type;
    to[i].flags = from[i].flags;
    to[i].getter = from[i].getter;
    to[i].setter = from[i].setter;
    to[i].param = from[i].param;
    to[i].reserved7 = from[i].reserved7;
    to[i].reserved8 = from[i].reserved8;
    to[i].reserved9 = from[i].reserved9;
  }
}

// Takes over four fields; reserved4 and reserved5 of the current entry are not carried into the
// older one.
void CopyMethods(REALmethodDefinition9* to, const REALmethodDefinition* from, RBInteger count) {
  for (RBInteger i = 0; to && i < count; ++i) {
    to[i].function = from[i].function;
    to[i].setterFunction = from[i].setterFunction;
    to[i].declaration = from[i].declaration;
    to[i].flags = from[i].flags;
  }
}

void CopyConstants(REALconstant9* to, const REALconstant* from, RBInteger count) {
  for (RBInteger i = 0; to && i < count; ++i) {
    to[i].declaration = from[i].declaration;
    to[i].reserved1 = from[i].reserved1;
    to[i].flags = from[i].flags;
  }
}

}  // namespace

REALproperty9* FixProperties(const REALproperty* table, RBInteger count) {
  bool failed = false;
  REALproperty9* copy = NewTable<REALproperty9>(table, count, &failed);
  CopyProperties(copy, table, count);
  return copy;
}

REALclassDefinition9* FixClass(REALclassDefinition& record) {
  bool failed = false;
  auto* older = static_cast<REALclassDefinition9*>(calloc(1, sizeof(REALclassDefinition9)));
  if (!older) return nullptr;
  // Every table first, so that a failure leaves the given record untouched
  // (what was taken from the permanent storage then stays unused).
  older->properties = NewTable<REALproperty9>(record.properties, record.propertyCount, &failed);
  older->methods = NewTable<REALmethodDefinition9>(record.methods, record.methodCount, &failed);
  older->events = NewTable<REALevent9>(record.events, record.eventCount, &failed);
  older->constants = NewTable<REALconstant9>(record.constants, record.constantCount, &failed);
  older->sharedProperties =
      NewTable<REALproperty9>(record.sharedProperties, record.sharedPropertyCount, &failed);
  older->sharedMethods =
      NewTable<REALmethodDefinition9>(record.sharedMethods, record.sharedMethodCount, &failed);
  if (failed) {
    free(older);
    return nullptr;
  }

  // Taken from the chosen host version and not from the record, so ChooseControlVersion must have
  // run before this.
  older->version = static_cast<RBWord>(CurrentREALControlVersion);
  older->name = record.name;
  older->reserved2 = record.reserved2;
  older->dataSize = record.dataSize;
  older->hostSlot = record.hostSlot;
  older->constructor = record.constructor;
  older->destructor = record.destructor;
  older->propertyCount = record.propertyCount;
  CopyProperties(older->properties, record.properties, record.propertyCount);
  older->methodCount = record.methodCount;
  CopyMethods(older->methods, record.methods, record.methodCount);
  older->eventCount = record.eventCount;
  // The slot is copied before the original word is overwritten with the link; the other way round,
  // the copy would hold its own address. EventHostSlot follows this link later, starting from the
  // class file's own event table, which stays in use after the record points to the copies.
  for (RBInteger i = 0; older->events && i < record.eventCount; ++i) {
    older->events[i].declaration = record.events[i].declaration;
    older->events[i].hostSlot = record.events[i].hostSlot;
    record.events[i].hostSlot = reinterpret_cast<RBWord>(&older->events[i]);
  }
  older->reserved13 = record.reserved13;
  older->reserved14 = record.reserved14;
  older->reserved15 = record.reserved15;
  // These two words are not taken from the record; the host gets 0 in them.
  older->reserved16 = 0;
  older->reserved17 = 0;
  older->constantCount = record.constantCount;
  CopyConstants(older->constants, record.constants, record.constantCount);
  older->flags = record.flags;
  older->sharedPropertyCount = record.sharedPropertyCount;
  CopyProperties(older->sharedProperties, record.sharedProperties, record.sharedPropertyCount);
  older->sharedMethodCount = record.sharedMethodCount;
  CopyMethods(older->sharedMethods, record.sharedMethods, record.sharedMethodCount);
  return older;
}

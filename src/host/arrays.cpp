/*
 * Reads single elements of host arrays along two routes. Where the host's records are readable,
 * the element comes straight from the array record's storage; elsewhere the host's provider is
 * asked for a getter suited to the array, and that getter is called. The provider's address is
 * kept in a static slot in each reader, but the getter is requested anew for every read. The typed
 * readers pass the index on unchecked, so bounds are the caller's duty except in
 * REALGetArrayValue.
 */
#include "host/entry_points.h"
#include "host/host_version.h"
#include "host/services.h"

namespace {

// Element storage of an array record on 32-bit hosts before 2016.0, or null.
template <typename T>
const T* DirectElements(REALarray array) {
  // Tested before the cast, because REALarrayRecord describes the array only on these hosts.
  if (!HostRecordsReadable()) return nullptr;
  return static_cast<const T*>(reinterpret_cast<const REALarrayRecord*>(array)->elements);
}

// The getter the host's provider hands out for this array, or null.
template <typename Getter>
Getter FindGetter(EntrySlot& provider, REALarray array) {
  auto get = reinterpret_cast<ArrayGetProcProc>(LookupEntry(provider));
  return get ? reinterpret_cast<Getter>(get(array)) : nullptr;
}

}  // namespace

bool REALGetArrayValueColor(REALarrayColor array, RBInteger index, RBColor* color) {
  static EntrySlot provider{"PluginColorArrayGetProc", Only32Bit("RuntimeArrayDirectGetGetProc"), nullptr};
  if (!array || !color) return false;
  if (const RBColor* elements = DirectElements<RBColor>(array)) {
    *color = elements[index];
    return true;
  }
  auto getter = FindGetter<ColorArrayGetter>(provider, array);
  if (!getter) return false;
  *color = getter(array, index);
  return true;
}

RBInteger REALGetArrayValueInteger(REALarrayInteger array, RBInteger index) {
  static EntrySlot provider{"PluginIntegerArrayGetProc", Only32Bit("RuntimeArrayDirectGetGetProc"), nullptr};
  if (!array) return 0;
  if (const RBInteger* elements = DirectElements<RBInteger>(array)) return elements[index];
  auto getter = FindGetter<IntegerArrayGetter>(provider, array);
  return getter ? getter(array, index) : 0;
}

REALobject REALGetArrayValueObject(REALarray array, RBInteger index) {
  static EntrySlot provider{"PluginObjectArrayGetProc", Only32Bit("RuntimeArrayDirectGetGetProc"), nullptr};
  if (!array) return nullptr;
  // Direct storage gives a borrowed reference, so this route has to add one itself.
  if (const REALobject* elements = DirectElements<REALobject>(array)) {
    REALobject element = elements[index];
    REALLockObject(element);  // the caller releases it, as with the getter's
    return element;
  }
  auto getter = FindGetter<ObjectArrayGetter>(provider, array);
  return getter ? getter(array, index) : nullptr;
}

void REALGetArrayValue(REALarrayColor array, int32_t index, RBColor* color) {
  if (!array) return;
  const RBInteger upper = RuntimeUBound(array);
  if (index < 0 || index > upper) {
    // Takes a count, not a last index: with upper 4, index 5 is reported against 5 elements.
    RaiseOutOfBoundsException(index, static_cast<int64_t>(upper) + 1);
    return;
  }
  RBColor element;
  if (color && REALGetArrayValueColor(array, index, &element)) *color = element;
}

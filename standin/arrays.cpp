// Host arrays of Color, Integer and object references, their getters, and
// the element storage that hosts before 2016.0 expose in word 7.
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace standin {
namespace detail {

// Gives the plugin arrays of Color, Integer and object elements, with bounds, element type and
// handle liveness checked on each access. The elements sit in a vector chosen by the array's type;
// hosts before 2016.0 also show them as a raw copy through the record. A plugin first asks for a
// getter, then calls it with an index: the getter checks through Element, copies the value, and
// lets Read count the access. Read can drop the last element, so an array can shrink between two
// reads. Code that changes a vector has to call SyncArray afterwards, or the raw copy goes stale.
RBInteger ArrayObject::Count() const {
  switch (type) {
    case ElementType::Color: return static_cast<RBInteger>(colors.size());
    case ElementType::Integer: return static_cast<RBInteger>(integers.size());
    case ElementType::Object: return static_cast<RBInteger>(objects.size());
  }
  return 0;
}

// Leaves an empty array of the given type with a zeroed record; the caller fills the matching
// vector and then calls SyncArray. Null when the record cannot be allocated.
ArrayObject* State::MakeArray(ElementType type) {
  void* block = calloc(1, sizeof(REALarrayRecord));
  if (!block) return nullptr;
  auto* array = Issue(std::make_unique<ArrayObject>(), Kind::Array, block, sizeof(REALarrayRecord));
  array->type = type;
  return array;
}

// Rebuilds the raw copy from scratch, so a pointer read from the record earlier is dead after this
// call. Two arrays on a 2015 host, one of 3 colors and one empty, end with a block of 3 *
// sizeof(RBColor) bytes and a null pointer.
void State::SyncArray(ArrayObject* array) {
  free(array->storage);
  array->storage = nullptr;
  size_t count = static_cast<size_t>(array->Count());
  if (host->Options().version < 2016.0 && count > 0) {
    const void* from = array->type == ElementType::Color ? static_cast<const void*>(array->colors.data())
                       : array->type == ElementType::Integer
                           ? static_cast<const void*>(array->integers.data())
                           : static_cast<const void*>(array->objects.data());
    size_t size = array->type == ElementType::Color     ? sizeof(RBColor)
                  : array->type == ElementType::Integer ? sizeof(RBInteger)
                                                        : sizeof(REALobject);
    array->storage = malloc(count * size);
    // A failed malloc leaves storage null, and the record then shows null elements while Count
    // still gives the real number.
    if (array->storage) memcpy(array->storage, from, count * size);
  }
  static_cast<REALarrayRecord*>(array->address)->elements = array->storage;
}

namespace {

const char* TypeName(ElementType type) {
  return type == ElementType::Color ? "Color" : type == ElementType::Integer ? "Integer" : "object";
}

// The array when index names one of its elements of that type.
ArrayObject* Element(REALarray handle, RBInteger index, ElementType type, const char* who) {
  State& s = *gState;
  auto* array = s.LiveAs<ArrayObject>(handle, Kind::Array, who);
  if (!array) return nullptr;
  // Has to come before the index check: Count goes by the array's own type, so index 0 of a filled
  // Integer array would pass and then be looked up in the empty colors vector.
  if (array->type != type) {
    s.Problem(std::string(who) + ": " + TypeName(type) + " getter used on " + s.Describe(array));
    return nullptr;
  }
  if (index < 0 || index >= array->Count()) {
    s.Problem(std::string(who) + ": index " + std::to_string(index) + " outside " + s.Describe(array));
    return nullptr;
  }
  return array;
}

// Counts one read, and shrinks the array when its time has come.
void Read(ArrayObject* array) {
  // A negative count means no shrink is armed. With 2 armed, the first read leaves 1 and returns,
  // and the second reaches 0 and goes on to shrink.
  if (array->shrinkAfter < 0 || --array->shrinkAfter > 0) return;
  // Disarmed before the shrink, so one arming removes one element at most.
  array->shrinkAfter = -1;
  State& s = *gState;
  if (array->Count() == 0) return;
  switch (array->type) {
    case ElementType::Color: array->colors.pop_back(); break;
    case ElementType::Integer: array->integers.pop_back(); break;
    case ElementType::Object: {
      REALobject last = array->objects.back();
      array->objects.pop_back();
      if (last) {
        // holds has one entry per non-null element, so an object listed twice is held twice. Just
        // one entry goes here, and the other element keeps its reference.
        auto& holds = array->holds;
        for (auto it = holds.begin(); it != holds.end(); ++it)
          if (*it == last) {
            holds.erase(it);
            break;
          }
        s.ReleaseAny(last, "array shrink");
      }
      break;
    }
  }
  s.SyncArray(array);
}

// The value is copied out before Read, which may remove that very element. A refused read gives 0,
// which an element can also hold, so the result alone does not show a failure.
RBColor ColorGet(REALarray handle, RBInteger index) {
  if (!gState) return 0;
  ArrayObject* array = Element(handle, index, ElementType::Color, "Color array getter");
  if (!array) return 0;
  RBColor value = array->colors[static_cast<size_t>(index)];
  Read(array);
  return value;
}

RBInteger IntegerGet(REALarray handle, RBInteger index) {
  if (!gState) return 0;
  ArrayObject* array = Element(handle, index, ElementType::Integer, "Integer array getter");
  if (!array) return 0;
  RBInteger value = array->integers[static_cast<size_t>(index)];
  Read(array);
  return value;
}

// The caller's reference is taken before Read: if this read shrinks the array and value was its
// last element, the array's own reference is released there and could have been the last one.
REALobject ObjectGet(REALarray handle, RBInteger index) {
  if (!gState) return nullptr;
  ArrayObject* array = Element(handle, index, ElementType::Object, "object array getter");
  if (!array) return nullptr;
  REALobject value = array->objects[static_cast<size_t>(index)];
  if (value) gState->Retain(gState->Find(value));  // a new reference for the caller
  Read(array);
  return value;
}

// The static_cast makes the compiler check each function against its published getter type before
// void* erases the signature.
void* Getter(ElementType type) {
  switch (type) {
    case ElementType::Color: return reinterpret_cast<void*>(static_cast<ColorArrayGetter>(&ColorGet));
    case ElementType::Integer: return reinterpret_cast<void*>(static_cast<IntegerArrayGetter>(&IntegerGet));
    case ElementType::Object: return reinterpret_cast<void*>(static_cast<ObjectArrayGetter>(&ObjectGet));
  }
  return nullptr;
}

void* GetProc(REALarray handle, ElementType type, const char* who) {
  if (!gState) return nullptr;
  State& s = *gState;
  auto* array = s.LiveAs<ArrayObject>(handle, Kind::Array, who);
  if (!array) return nullptr;
  if (array->type != type) {
    s.Problem(std::string(who) + ": asked for " + TypeName(type) + " elements of " + s.Describe(array));
    return nullptr;
  }
  return Getter(type);
}

void* ColorGetProc(REALarray array) { return GetProc(array, ElementType::Color, "PluginColorArrayGetProc"); }
void* IntegerGetProc(REALarray array) {
  return GetProc(array, ElementType::Integer, "PluginIntegerArrayGetProc");
}
void* ObjectGetProc(REALarray array) {
  return GetProc(array, ElementType::Object, "PluginObjectArrayGetProc");
}

// The caller names no element type here, so the getter follows the array's own type and no
// mismatch can arise, unlike in GetProc.
void* DirectGetGetProc(REALarray handle) {
  if (!gState) return nullptr;
  auto* array = gState->LiveAs<ArrayObject>(handle, Kind::Array, "RuntimeArrayDirectGetGetProc");
  return array ? Getter(array->type) : nullptr;
}

// The highest index, not the count: 3 elements give 2. An empty array gives -1, as does a handle
// that is refused.
RBInteger UBound(REALarray handle) {
  if (!gState) return -1;
  auto* array = gState->LiveAs<ArrayObject>(handle, Kind::Array, "RuntimeUBound");
  return array ? array->Count() - 1 : -1;
}

}  // namespace

void AddArrayEntries(EntryTable& table) {
  table["RuntimeUBound"] = Gated<&UBound>();
  table["PluginColorArrayGetProc"] = Gated<&ColorGetProc>();
  table["PluginIntegerArrayGetProc"] = Gated<&IntegerGetProc>();
  table["PluginObjectArrayGetProc"] = Gated<&ObjectGetProc>();
  table["RuntimeArrayDirectGetGetProc"] = Gated<&DirectGetGetProc>();
}

}  // namespace detail

using namespace detail;

REALarray Host::NewColorArray(const std::vector<RBColor>& values) {
  const HostGate gate(state_->gate);
  ArrayObject* array = state_->MakeArray(ElementType::Color);
  if (!array) return nullptr;
  array->colors = values;
  state_->SyncArray(array);
  return static_cast<REALarray>(array->address);
}

REALarray Host::NewIntegerArray(const std::vector<RBInteger>& values) {
  const HostGate gate(state_->gate);
  ArrayObject* array = state_->MakeArray(ElementType::Integer);
  if (!array) return nullptr;
  array->integers = values;
  state_->SyncArray(array);
  return static_cast<REALarray>(array->address);
}

REALarray Host::NewObjectArray(const std::vector<REALobject>& values) {
  const HostGate gate(state_->gate);
  // The whole list is checked before anything is made, so a refusal leaves no array behind and no
  // object with an extra reference.
  for (REALobject value : values)
    if (value && !state_->LiveObject(value, "NewObjectArray")) return nullptr;
  ArrayObject* array = state_->MakeArray(ElementType::Object);
  if (!array) return nullptr;
  // Null elements keep their place but are not held: for a, a, null the array has 3 objects and 2
  // holds, and a is retained twice.
  for (REALobject value : values) {
    if (value) {
      state_->Retain(state_->Find(value));
      array->holds.push_back(value);
    }
    array->objects.push_back(value);
  }
  state_->SyncArray(array);
  return static_cast<REALarray>(array->address);
}

void Host::ShrinkAfterReads(REALarray handle, int n) {
  const HostGate gate(state_->gate);
  auto* array = state_->LiveAs<ArrayObject>(handle, Kind::Array, "ShrinkAfterReads");
  if (!array) return;
  array->shrinkAfter = n > 0 ? n : 1;
  // Zero or less means shrink now: the count was set to 1, so this one Read brings it to 0 and
  // removes the last element.
  if (n <= 0) Read(array);
}

}  // namespace standin

// The properties of the plugin's objects as a host program reads and sets
// them: standard properties in the instance data at their offsets, the rest
// through the plugin's accessors.
#include <cstring>

#include "state.h"

namespace standin {

using namespace detail;

namespace {

// Ignores case, so a property declared as "integer" passes for "Integer".
bool SameType(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// Finds the declaration by name in the object's class and checks its type before a caller touches
// any data. A null type stands for an object reference and accepts whatever is not one of the
// scalar names below. The result points into the class's own table, so callers must not free it.
const PropertyInfo* Host::Property(REALobject object, const std::string& name, const char* who,
                                   const char* type) {
  // The accessors hold this gate when they call here and take it again, so it has to allow nesting
  // on one thread.
  const HostGate gate(state_->gate);
  State& s = *state_;
  auto* handle = s.LiveAs<PluginObject>(object, Kind::PluginObject, who);
  if (!handle) return nullptr;
  const ClassInfo& cls = s.classes[handle->classIndex];
  const PropertyInfo* found = nullptr;
  // The loop runs on after a match, so of two properties whose names differ only in case the later
  // one wins.
  for (const PropertyInfo& property : cls.properties)
    if (strcasecmp(property.name.c_str(), name.c_str()) == 0) found = &property;
  if (!found) {
    Problem(std::string(who) + ": " + cls.name + " has no property " + name);
    return nullptr;
  }
  bool scalar = false;
  for (const char* value : {"Integer", "Boolean", "String", "Single", "Double", "Color"})
    if (SameType(found->type, value)) scalar = true;
  // There is no conversion between types: asking for "Integer" on a "Single" property is refused,
  // and so is a null type on a "String" one.
  bool matches = type ? SameType(found->type, type) : !scalar;
  if (!matches) {
    Problem(std::string(who) + ": " + cls.name + "." + name + " is of type " + found->type);
    return nullptr;
  }
  return found;
}

// Turns a standard property's param into an address in the instance data. Call it only after
// Property has accepted the same object under the same gate, since the handle is used here without
// a check.
void* Host::Field(REALobject object, const PropertyInfo& property, size_t size, const char* who) {
  const HostGate gate(state_->gate);
  auto* handle = static_cast<PluginObject*>(state_->Find(object));
  const ClassInfo& cls = state_->classes[handle->classIndex];
  // The whole value must fit: with a dataSize of 16 and 8 bytes to read, param 8 ends at 16 and
  // passes, 12 ends at 20 and is refused. The sign is tested first because -8 cast to size_t plus
  // 8 would wrap to 0 and pass.
  if (property.param < 0 ||
      static_cast<size_t>(property.param) + size > static_cast<size_t>(cls.dataSize > 0 ? cls.dataSize : 0)) {
    Problem(std::string(who) + ": field of " + cls.name + "." + property.name +
            " lies outside the instance data");
    return nullptr;
  }
  return static_cast<char*>(handle->address) + kInstanceOffset + property.param;
}

// A failure gives 0, which a caller can tell from a stored 0 only by the problem reported.
RBInteger Host::GetInteger(REALobject object, const std::string& name) {
  const HostGate gate(state_->gate);
  const PropertyInfo* p = Property(object, name, "GetInteger", "Integer");
  if (!p) return 0;
  if (p->getter == kStandardAccess) {
    void* field = Field(object, *p, sizeof(RBInteger), "GetInteger");
    RBInteger value = 0;
    // Copied rather than read through a pointer, as nothing here checks that the offset is aligned
    // for an RBInteger.
    if (field) memcpy(&value, field, sizeof value);
    return value;
  }
  if (!p->getter) {
    Problem("GetInteger: " + name + " has no getter");
    return 0;
  }
  // For a plugin's own accessor param is no offset but a value handed back to it, so one function
  // can serve several properties.
  return reinterpret_cast<RBInteger (*)(REALobject, RBInteger)>(p->getter)(object, p->param);
}

void Host::SetInteger(REALobject object, const std::string& name, RBInteger value) {
  const HostGate gate(state_->gate);
  const PropertyInfo* p = Property(object, name, "SetInteger", "Integer");
  if (!p) return;
  if (p->setter == kStandardAccess) {
    if (void* field = Field(object, *p, sizeof(RBInteger), "SetInteger")) memcpy(field, &value, sizeof value);
  } else if (!p->setter) {
    Problem("SetInteger: " + name + " is read-only");
  } else {
    reinterpret_cast<void (*)(REALobject, RBInteger, RBInteger)>(p->setter)(object, p->param, value);
  }
}

bool Host::GetBoolean(REALobject object, const std::string& name) {
  const HostGate gate(state_->gate);
  const PropertyInfo* p = Property(object, name, "GetBoolean", "Boolean");
  if (!p) return false;
  if (p->getter == kStandardAccess) {
    void* field = Field(object, *p, sizeof(bool), "GetBoolean");
    // Read as a byte, so that any nonzero value, 2 for instance, counts as true.
    return field && *static_cast<uint8_t*>(field) != 0;
  }
  if (!p->getter) {
    Problem("GetBoolean: " + name + " has no getter");
    return false;
  }
  return reinterpret_cast<bool (*)(REALobject, RBInteger)>(p->getter)(object, p->param);
}

void Host::SetBoolean(REALobject object, const std::string& name, bool value) {
  const HostGate gate(state_->gate);
  const PropertyInfo* p = Property(object, name, "SetBoolean", "Boolean");
  if (!p) return;
  if (p->setter == kStandardAccess) {
    if (void* field = Field(object, *p, sizeof(bool), "SetBoolean"))
      *static_cast<uint8_t*>(field) = value ? 1 : 0;
  } else if (!p->setter) {
    Problem("SetBoolean: " + name + " is read-only");
  } else {
    reinterpret_cast<void (*)(REALobject, RBInteger, bool)>(p->setter)(object, p->param, value);
  }
}

// With standard access the stored pointer is returned without a reference being added, so it is
// only borrowed from the field.
void* Host::GetReference(REALobject object, const std::string& name, const char* who, const char* type) {
  const HostGate gate(state_->gate);
  const PropertyInfo* p = Property(object, name, who, type);
  if (!p) return nullptr;
  if (p->getter == kStandardAccess) {
    void* field = Field(object, *p, sizeof(void*), who);
    void* value = nullptr;
    if (field) memcpy(&value, field, sizeof value);
    return value;
  }
  if (!p->getter) {
    Problem(std::string(who) + ": " + name + " has no getter");
    return nullptr;
  }
  // A getter hands its result to the host, which keeps it until Finish.
  void* value = reinterpret_cast<void* (*)(REALobject, RBInteger)>(p->getter)(object, p->param);
  // Each call adds an entry, even for an object returned before, because each result brings its
  // own reference.
  if (value) adopted_.push_back(value);
  return value;
}

// A null value clears the property. Any other must pass the liveness check first, and one that
// fails it leaves the property as it was.
void Host::SetReference(REALobject object, const std::string& name, void* value, bool string, const char* who,
                        const char* type) {
  const HostGate gate(state_->gate);
  State& s = *state_;
  const PropertyInfo* p = Property(object, name, who, type);
  if (!p) return;
  Handle* incoming = nullptr;
  if (value) {
    incoming = string ? s.Live(value, Kind::String, who) : s.LiveObject(value, who);
    if (!incoming) return;
  }
  if (p->setter == kStandardAccess) {
    void* field = Field(object, *p, sizeof(void*), who);
    if (!field) return;
    void* old = nullptr;
    memcpy(&old, field, sizeof old);
    // Like a host assigning the property: keep the new value, drop the old.
    if (incoming) s.Retain(incoming);
    memcpy(field, &value, sizeof value);
    // Released last because old may be the value just assigned: a count of 1 goes to 2 and back to
    // 1, where releasing first would have reached 0.
    if (old) s.ReleaseAny(old, who);
  } else if (!p->setter) {
    Problem(std::string(who) + ": " + name + " is read-only");
  } else {
    // No reference is added or dropped on this path; keeping the value is up to the plugin's
    // setter.
    reinterpret_cast<void (*)(REALobject, RBInteger, void*)>(p->setter)(object, p->param, value);
  }
}

REALobject Host::GetObject(REALobject object, const std::string& name) {
  const HostGate gate(state_->gate);
  return static_cast<REALobject>(GetReference(object, name, "GetObject", nullptr));
}
REALstring Host::GetString(REALobject object, const std::string& name) {
  const HostGate gate(state_->gate);
  return static_cast<REALstring>(GetReference(object, name, "GetString", "String"));
}
void Host::SetObject(REALobject object, const std::string& name, REALobject value) {
  const HostGate gate(state_->gate);
  // The false has the value checked as an object instead of a string, and the null type refuses
  // scalar properties.
  SetReference(object, name, value, false, "SetObject", nullptr);
}
void Host::SetString(REALobject object, const std::string& name, REALstring value) {
  const HostGate gate(state_->gate);
  SetReference(object, name, value, true, "SetString", "String");
}

}  // namespace standin

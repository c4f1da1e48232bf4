// A plugin of the smallest kind, for the host's loading tests: one class
// with a constructor, a destructor and one method.
#include "pngzux/abi.h"

namespace {

struct Data {
  RBInteger answer;
};

REALResolver gHost = nullptr;

void Construct(REALobject object);

RBInteger Answer(REALobject object);

REALmethodDefinition gMethods[] = {
    {reinterpret_cast<void*>(&Answer), nullptr, "Answer as Integer", 0, 0, 0},
};

REALclassDefinition gClass{};

// The host stores the byte offset of the instance data in gClass.hostSlot when the class is
// registered, so this and Answer find the data only after REALPluginMain has run.
void Construct(REALobject object) {
  reinterpret_cast<Data*>(reinterpret_cast<char*>(object) + gClass.hostSlot)->answer = 42;
}

RBInteger Answer(REALobject object) {
  return reinterpret_cast<Data*>(reinterpret_cast<char*>(object) + gClass.hostSlot)->answer;
}

}  // namespace

extern "C" PNGZUX_PLUGIN_EXPORT void REALPluginMain(REALResolver resolver) {
  gHost = resolver;
  gClass.version = 13;
  gClass.name = "FakeZUX";
  gClass.dataSize = sizeof(Data);
  gClass.constructor = &Construct;
  gClass.methods = gMethods;
  gClass.methodCount = 1;
  if (auto version = reinterpret_cast<RegisterPluginVersionProc>(gHost("RegisterPluginVersion"))) version(13);
  if (auto add = reinterpret_cast<PluginRegisterClassProc>(gHost("PluginRegisterClass"))) add(&gClass);
}

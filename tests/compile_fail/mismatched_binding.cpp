// Must not compile: a binding whose operation's parameters are not its
// handle's (the Compression argument as a short, where the host passes an
// Integer: pointer-sized, which no fixed type is on every target).
#include "plugin/bind.h"

struct Record {};

namespace binding {
template <>
struct Instance<Record> {
  static Record& Of(REALobject self) { return *reinterpret_cast<Record*>(self); }
};
}  // namespace binding

bool SetHeaderWrong(Record&, bool interlace, RBInteger filter, short compression);

REALmethodDefinition gEntry =
    registry::MethodEntry(pngzux::writer::kSetHeader, binding::Bind<&SetHeaderWrong>{}, kFlagConsole);

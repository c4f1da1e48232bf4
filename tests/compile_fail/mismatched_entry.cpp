// Must not compile: an entry function whose type is not its handle's
// signature (the Compression argument as a double).
#include "plugin/table.h"

bool rbSetHeaderWrong(REALobject self, bool interlace, RBInteger filter, double compression);

REALmethodDefinition gEntry =
    registry::MethodEntry(pngzux::writer::kSetHeader, rbSetHeaderWrong, kFlagConsole);

// The process-wide host facts, set by REALPluginMain and read everywhere.
#include "host/services.h"

double rbversion_rbversion = 0.0;
int32_t CurrentREALControlVersion = 13;
const char* gpartname = nullptr;

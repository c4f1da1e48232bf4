// The host's version, set by REALPluginMain and read everywhere.
#include "host/services.h"

double rbversion_rbversion = 0.0;

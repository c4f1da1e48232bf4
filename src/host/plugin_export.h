// How the one entry point of the library is made visible to the host: a DLL
// export on Windows (default cdecl convention at both widths), default
// visibility elsewhere (the rest is hidden).
#pragma once

#if defined(_WIN32)
#define PNGZUX_PLUGIN_EXPORT __declspec(dllexport)
#else
#define PNGZUX_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

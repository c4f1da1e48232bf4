// The rule of each system for the files the plugin opens: a host names a
// file by its native path, which is taken only when it is this system's
// absolute path (a relative one would depend on the host's working folder).
#pragma once

// The path as this system opens it, as UTF-8 allocated with malloc (the
// caller frees it), or null when it is not absolute here:
// - Linux and other POSIX systems: '/' first, the bytes as they are (the
//   file system tells a composed name from a decomposed one);
// - macOS: '/' first, put into Unicode form D with the host process's
//   CoreFoundation, since its file systems store names decomposed;
// - Windows: a drive ("C:\" or "C:/") or a UNC share ("\\server\").
char* AbsoluteFilePath(const char* native);

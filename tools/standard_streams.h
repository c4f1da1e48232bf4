// The tool's output is the same bytes on every platform: no line-end
// translation on Windows.
#pragma once

void UseBytesOnStandardStreams();

// The tool's entry: each platform's main hands RunTool its arguments as
// UTF-8.
#pragma once

int RunTool(int argc, char** argv);

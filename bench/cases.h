// The benchmark cases, shared by the timing run (Google Benchmark) and the
// instruction-count run (callgrind): each is one call of one side on the
// same data, named "<operation>/<image>/<side>".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plugin.h"

namespace bench {

struct Case {
  std::string name;
  std::function<bool()> run;  // false when the call failed
};

struct Data;  // images, host pictures and buffers, made once

// Makes the data at size x size, checks that every side produces what the
// plugin produces (throws otherwise) and returns the cases.
std::vector<Case> MakeCases(Plugin& plugin, uint32_t size, Data** data);
void FreeData(Plugin& plugin, Data* data);
// The sizes of the inputs and of what each encoder wrote, as Markdown.
std::string SizeTable(const Data* data);

// The ratio tables, from a value per case name (median time or
// instruction count), as Markdown.
std::string RatioTables(const std::vector<std::pair<std::string, double>>& values, const char* unit,
                        uint32_t size);

}  // namespace bench

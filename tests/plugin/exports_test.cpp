// The built plugin exports REALPluginMain and nothing else: everything else
// is hidden, so two plugins in one host process cannot bind to each other.
// Read from the dynamic symbol table of the library file itself.
#include <gtest/gtest.h>

#if defined(__ELF__)
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Defined, non-local dynamic symbols by name, with their ELF symbol type.
// Every offset read is checked against the file's size.
bool ReadExports(const std::string& path, std::map<std::string, int>& exports, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fits = [&](uint64_t offset, uint64_t size) {
    return offset <= file.size() && size <= file.size() - offset;
  };
  if (!fits(0, sizeof(ElfW(Ehdr)))) return error = "too short for an ELF header", false;
  ElfW(Ehdr) header;
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return error = "not an ELF file", false;
  // The test runs in the same build as the plugin, so the classes agree.
  if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32))
    return error = "ELF class differs from the test's", false;
  if (header.e_shentsize != sizeof(ElfW(Shdr)) ||
      !fits(header.e_shoff, uint64_t(header.e_shnum) * sizeof(ElfW(Shdr))))
    return error = "section headers out of the file", false;
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(ElfW(Shdr)));

  bool found = false;
  for (const ElfW(Shdr) & section : sections) {
    if (section.sh_type != SHT_DYNSYM) continue;
    found = true;
    if (section.sh_link >= sections.size() || section.sh_entsize != sizeof(ElfW(Sym)) ||
        !fits(section.sh_offset, section.sh_size))
      return error = "bad dynamic symbol table", false;
    const ElfW(Shdr)& strings = sections[section.sh_link];
    if (!fits(strings.sh_offset, strings.sh_size)) return error = "bad dynamic string table", false;
    for (uint64_t i = 0; i < section.sh_size / sizeof(ElfW(Sym)); ++i) {
      ElfW(Sym) symbol;
      std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof symbol, sizeof symbol);
      if (symbol.st_shndx == SHN_UNDEF || ELF32_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
      if (symbol.st_name >= strings.sh_size) return error = "symbol name out of the table", false;
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      size_t room = strings.sh_size - symbol.st_name;
      exports[std::string(name, strnlen(name, room))] = ELF32_ST_TYPE(symbol.st_info);
    }
  }
  if (!found) return error = "no dynamic symbol table", false;
  return true;
}

TEST(Exports, OnlyREALPluginMain) {
  std::map<std::string, int> exports;
  std::string error;
  ASSERT_TRUE(ReadExports(PNGZUX_PLUGIN_PATH, exports, error)) << PNGZUX_PLUGIN_PATH << ": " << error;
  std::string names;
  for (const auto& entry : exports) names += " " + entry.first;
  ASSERT_EQ(exports.size(), 1u) << "exported:" << names;
  ASSERT_EQ(exports.count("REALPluginMain"), 1u) << "exported:" << names;
  EXPECT_EQ(exports["REALPluginMain"], STT_FUNC);
}

}  // namespace
#else
TEST(Exports, OnlyREALPluginMain) {
  GTEST_SKIP() << "not an ELF library: scripts/check-library.sh reads its export table";
}
#endif

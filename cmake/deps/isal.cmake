# ISA-L's inflate, CRC-32 and Adler-32, where its assembly builds: x86-64 on
# Linux and Windows (nasm) and arm64 on Linux (GNU as). Other targets leave
# it out and decode with zlib (isal_target stays empty). The sources are
# upstream's lists for the igzip and crc parts (igzip/Makefile.am,
# crc/Makefile.am, crc/aarch64/Makefile.am); the linker takes what is used.
set(isal_target "")
if(NOT ISAL_DIR)
  return()
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SYSTEM_NAME MATCHES "^(Linux|Windows)$")
  set(isal_arch x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(isal_arch aarch64)
else()
  return()
endif()
set(isal_target isal)

# igzip/igzip_inflate.c too, from its copy (below).
set(isal_c igzip/igzip.c igzip/hufftables_c.c igzip/igzip_base.c igzip/igzip_icf_base.c
    igzip/adler32_base.c igzip/flatten_ll.c igzip/encode_df.c igzip/igzip_icf_body.c
    igzip/huff_codes.c crc/crc_base.c crc/crc64_base.c)
# Assembly is copied into the build tree with every global symbol made
# hidden, as -fvisibility=hidden does for the C.
set(isal_copy "${CMAKE_CURRENT_BINARY_DIR}/isal")
set(isal_asm "")

if(isal_arch STREQUAL x86_64)
  enable_language(ASM_NASM)
  # Every global of the assembly becomes hidden on ELF (PE exports nothing
  # unasked): a "global" without a type gets ":hidden", and reg_sizes.asm's
  # mk_global, which declares the rest, gets "hidden" for its visibility.
  foreach(dir igzip crc include)
    file(GLOB files "${ISAL_DIR}/${dir}/*.asm")
    foreach(path ${files})
      get_filename_component(name "${path}" NAME)
      file(READ "${path}" text)
      if(NOT WIN32)
        # Twice: a match takes the line end that the next line starts with.
        foreach(pass 1 2)
          string(REGEX REPLACE "(\n[ \t]*global[ \t]+[^:;\n]*[^:;\n \t])[ \t]*\n" "\\1:hidden\n" text "${text}")
        endforeach()
        string(REPLACE "global %1:%2 %3" "global %1:%2 hidden" text "${text}")
      endif()
      file(WRITE "${isal_copy}/${dir}/${name}" "${text}")
    endforeach()
  endforeach()
  foreach(file IN ITEMS igzip/igzip_body igzip/igzip_finish igzip/igzip_icf_body_h1_gr_bt
          igzip/igzip_icf_finish igzip/rfc1951_lookup igzip/adler32_sse igzip/adler32_avx2_4
          igzip/igzip_multibinary igzip/igzip_update_histogram_01 igzip/igzip_update_histogram_04
          igzip/igzip_decode_block_stateless_01 igzip/igzip_decode_block_stateless_04
          igzip/igzip_inflate_multibinary igzip/encode_df_04 igzip/encode_df_06 igzip/proc_heap
          igzip/igzip_deflate_hash igzip/igzip_gen_icf_map_lh1_06 igzip/igzip_gen_icf_map_lh1_04
          igzip/igzip_set_long_icf_fg_04 igzip/igzip_set_long_icf_fg_06
          crc/crc16_t10dif_01 crc/crc16_t10dif_by4 crc/crc16_t10dif_02 crc/crc16_t10dif_by16_10
          crc/crc16_t10dif_copy_by4 crc/crc16_t10dif_copy_by4_02 crc/crc32_ieee_01 crc/crc32_ieee_02
          crc/crc32_ieee_by4 crc/crc32_ieee_by16_10 crc/crc32_iscsi_01 crc/crc32_iscsi_00
          crc/crc32_iscsi_by16_10 crc/crc_multibinary crc/crc64_multibinary crc/crc64_ecma_refl_by8
          crc/crc64_ecma_refl_by16_10 crc/crc64_ecma_norm_by8 crc/crc64_ecma_norm_by16_10
          crc/crc64_iso_refl_by8 crc/crc64_iso_refl_by16_10 crc/crc64_iso_norm_by8
          crc/crc64_iso_norm_by16_10 crc/crc64_jones_refl_by8 crc/crc64_jones_refl_by16_10
          crc/crc64_jones_norm_by8 crc/crc64_jones_norm_by16_10 crc/crc32_gzip_refl_by8
          crc/crc32_gzip_refl_by8_02 crc/crc32_gzip_refl_by16_10)
    list(APPEND isal_asm "${isal_copy}/${file}.asm")
  endforeach()
  # nasm's include paths end with a slash.
  set(isal_nasm_flags -I${isal_copy}/include/ -I${isal_copy}/igzip/ -I${isal_copy}/crc/
      -DAS_FEATURE_LEVEL=10 -DHAVE_AS_KNOWS_AVX512)
  set_source_files_properties(${isal_asm} PROPERTIES COMPILE_OPTIONS "${isal_nasm_flags}")
  set(isal_defs AS_FEATURE_LEVEL=10 HAVE_AS_KNOWS_AVX512)
else()
  # A cross toolchain names its target for C; the assembler needs the same.
  if(CMAKE_C_COMPILER_TARGET AND NOT CMAKE_ASM_COMPILER_TARGET)
    set(CMAKE_ASM_COMPILER_TARGET "${CMAKE_C_COMPILER_TARGET}")
  endif()
  enable_language(ASM)
  if(CMAKE_ASM_COMPILER_ID MATCHES "Clang")
    # The assembly is written for GNU as, which clang's own assembler
    # refuses in places: binutils' assembler for the target does it.
    set(isal_asm_options -fno-integrated-as)
  endif()
  list(APPEND isal_c igzip/proc_heap_base.c igzip/aarch64/igzip_multibinary_aarch64_dispatcher.c
       crc/aarch64/crc_aarch64_dispatcher.c)
  foreach(dir igzip/aarch64 crc/aarch64)
    file(GLOB files "${ISAL_DIR}/${dir}/*.S" "${ISAL_DIR}/${dir}/*.h")
    foreach(path ${files})
      get_filename_component(name "${path}" NAME)
      file(READ "${path}" text)
      string(REGEX REPLACE "\\.global([ \t]+)([^ \t\r\n;]+)" ".global\\1\\2 ; .hidden \\2" text "${text}")
      file(WRITE "${isal_copy}/${dir}/${name}" "${text}")
    endforeach()
  endforeach()
  file(READ "${ISAL_DIR}/include/aarch64_multibinary.h" text)
  string(REGEX REPLACE "\\.global([ \t]+)([^ \t\r\n;]+)" ".global\\1\\2 ; .hidden \\2" text "${text}")
  file(WRITE "${isal_copy}/include/aarch64_multibinary.h" "${text}")
  foreach(file IN ITEMS igzip/aarch64/igzip_inflate_multibinary_arm64 igzip/aarch64/igzip_multibinary_arm64
          igzip/aarch64/igzip_isal_adler32_neon igzip/aarch64/igzip_deflate_body_aarch64
          igzip/aarch64/igzip_deflate_finish_aarch64 igzip/aarch64/isal_deflate_icf_body_hash_hist
          igzip/aarch64/isal_deflate_icf_finish_hash_hist igzip/aarch64/igzip_set_long_icf_fg
          igzip/aarch64/encode_df igzip/aarch64/isal_update_histogram igzip/aarch64/gen_icf_map
          igzip/aarch64/igzip_deflate_hash_aarch64 igzip/aarch64/igzip_decode_huffman_code_block_aarch64
          crc/aarch64/crc_multibinary_arm crc/aarch64/crc16_t10dif_pmull crc/aarch64/crc16_t10dif_copy_pmull
          crc/aarch64/crc32_ieee_norm_pmull crc/aarch64/crc64_ecma_refl_pmull crc/aarch64/crc64_ecma_norm_pmull
          crc/aarch64/crc64_iso_refl_pmull crc/aarch64/crc64_iso_norm_pmull crc/aarch64/crc64_jones_refl_pmull
          crc/aarch64/crc64_jones_norm_pmull crc/aarch64/crc32_iscsi_refl_pmull crc/aarch64/crc32_gzip_refl_pmull
          crc/aarch64/crc32_iscsi_3crc_fold crc/aarch64/crc32_gzip_refl_3crc_fold
          crc/aarch64/crc32_iscsi_crc_ext crc/aarch64/crc32_gzip_refl_crc_ext crc/aarch64/crc32_mix_default
          crc/aarch64/crc32c_mix_default crc/aarch64/crc32_mix_neoverse_n1 crc/aarch64/crc32c_mix_neoverse_n1)
    list(APPEND isal_asm "${isal_copy}/${file}.S")
  endforeach()
  # The shared headers keep their C parts from the assembler this way.
  set(isal_defs $<$<COMPILE_LANGUAGE:ASM>:__ASSEMBLY__>)
endif()

list(TRANSFORM isal_c PREPEND "${ISAL_DIR}/")
# The inflate with zlib's check of incomplete codes (isal_complete_codes.c).
file(READ "${ISAL_DIR}/igzip/igzip_inflate.c" text)
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/isal_complete_codes.c" check)
set(header_anchor "static int inline setup_dynamic_header(struct inflate_state *state)\n")
set(codes_anchor "\tif (set_codes(&lit_and_dist_huff[LIT_LEN], DIST_LEN, dist_count))\n")
string(FIND "${text}" "${header_anchor}" header_at)
string(FIND "${text}" "${codes_anchor}" codes_at)
if(header_at LESS 0 OR codes_at LESS 0)
  message(FATAL_ERROR "ISA-L's igzip_inflate.c has changed: isal_complete_codes.c needs a new place")
endif()
string(REPLACE "${header_anchor}" "${check}${header_anchor}" text "${text}")
string(REPLACE "${codes_anchor}"
       "\tif (pngzux_refused_code(code_count, 1) || pngzux_refused_code(lit_count, 0)\n\t    || pngzux_refused_code(dist_count, 0))\n\t\treturn ISAL_INVALID_BLOCK;\n\n${codes_anchor}"
       text "${text}")
file(WRITE "${isal_copy}/igzip/igzip_inflate.c" "${text}")
list(APPEND isal_c "${isal_copy}/igzip/igzip_inflate.c")
add_library(isal STATIC ${isal_c} ${isal_asm})
target_include_directories(isal PRIVATE
  # The assembly sees its copies only: their headers are the hidden ones.
  "$<$<COMPILE_LANGUAGE:ASM>:${isal_copy}/include;${isal_copy}/igzip/aarch64;${isal_copy}/crc/aarch64>"
  "$<$<COMPILE_LANGUAGE:C,ASM>:${ISAL_DIR}/include;${ISAL_DIR}/igzip;${ISAL_DIR}/crc>")
target_compile_definitions(isal PRIVATE ${isal_defs})
target_compile_options(isal PRIVATE $<$<COMPILE_LANGUAGE:ASM>:${isal_asm_options}>)
install(FILES "${ISAL_DIR}/include/igzip_lib.h" "${ISAL_DIR}/include/crc.h"
        DESTINATION include/isal)

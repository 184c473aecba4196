# tavrin_add_asset_table(<target> DIR <dir>)
#
# Compresses every file below <dir> with Brotli at build time and links the result into <target> as
# its embedded asset table (tavrin::context::embeddedAssetTable()). The compressed bytes go in through
# `.incbin`, so no source file carries the data; the generator checks that every entry decompresses
# to the original bytes and fails the build otherwise. The table is regenerated whenever a file or
# directory below <dir> changes. One table per executable.
include_guard(GLOBAL)

function(tavrin_add_asset_table target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DIR" "")
  if(NOT ARG_DIR)
    message(FATAL_ERROR "tavrin_add_asset_table(${target}): DIR is required")
  endif()
  get_filename_component(dir "${ARG_DIR}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_assets")
  add_custom_command(
    OUTPUT ${out}.bin ${out}.cpp
    COMMAND $<TARGET_FILE:tavrin-asset-gen> --dir "${dir}" --out "${out}" --depfile "${out}.d"
    DEPENDS tavrin-asset-gen
    DEPFILE ${out}.d
    COMMENT "Embedding the web build ${dir} as the asset table of ${target}"
    VERBATIM)
  # The source names the blob by absolute path (.incbin); rebuild it when the blob changes.
  set_source_files_properties(${out}.cpp PROPERTIES OBJECT_DEPENDS ${out}.bin)
  target_sources(${target} PRIVATE ${out}.cpp)
  target_link_libraries(${target} PRIVATE tavrin_context)
endfunction()

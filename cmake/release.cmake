# Makes the release archive from a 32-bit and a 64-bit build tree:
#   cmake -DX86_BUILD=build -DX64_BUILD=build-x64 -DOUT_DIR=dist -P cmake/release.cmake
# The archive, OUT_DIR/Skylatch-<version>.zip, holds one folder,
# Skylatch-<version>/, so that it unpacks into a folder of its own wherever
# it is opened; the folder holds both DLLs, the user guide with its
# pictures, the licence and SHA256SUMS (sha256sum -c format, paths relative
# to the folder) for the rest.
cmake_minimum_required(VERSION 3.20)

foreach(var X86_BUILD X64_BUILD OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "release: ${var} is not set")
  endif()
  get_filename_component(${var} "${${var}}" ABSOLUTE)
endforeach()

# The version is the project's, as the top-level CMakeLists.txt declares it.
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(STRINGS "${source_dir}/CMakeLists.txt" project_line REGEX "^project\\(Skylatch VERSION ")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${project_line}")
set(version "${CMAKE_MATCH_1}")
if(version STREQUAL "")
  message(FATAL_ERROR "release: no version in ${source_dir}/CMakeLists.txt")
endif()

set(top "Skylatch-${version}")
set(stage "${OUT_DIR}/${top}")
file(REMOVE_RECURSE "${stage}")
function(install_component tree component)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${tree}" --component ${component} --prefix "${stage}"
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "release: installing ${component} from ${tree} failed")
  endif()
endfunction()
install_component("${X86_BUILD}" plugin)
install_component("${X64_BUILD}" plugin)
install_component("${X86_BUILD}" docs)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 "${stage}/${file}" hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE "${stage}/SHA256SUMS" "${sums}")

set(archive "${OUT_DIR}/${top}.zip")
file(REMOVE "${archive}")
# Every entry under the one folder: the paths are given from OUT_DIR.
set(entries "${top}/SHA256SUMS")
foreach(file IN LISTS files)
  list(APPEND entries "${top}/${file}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${archive}" --format=zip ${entries}
                WORKING_DIRECTORY "${OUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "release: writing ${archive} failed")
endif()
file(REMOVE_RECURSE "${stage}")
message(STATUS "${archive}")

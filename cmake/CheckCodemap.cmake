# The codemap of the README names every folder of a library of ours, and every folder it names
# exists. Run as
#   cmake -DMANIFEST=<layers.cmake> -DREADME=<README.md> -P CheckCodemap.cmake
# A row of the codemap begins with the folder: | `installer/state/` | ...
cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}" OR NOT README OR NOT EXISTS "${README}")
  message(FATAL_ERROR "CheckCodemap: -DMANIFEST=<layers.cmake> -DREADME=<README.md> needed")
endif()
include("${MANIFEST}")
file(STRINGS "${README}" rows REGEX "^\\| `[^`]+/` \\|")

set(listed)
foreach(row ${rows})
  string(REGEX REPLACE "^\\| `([^`]+)/` \\|.*" "\\1" folder "${row}")
  list(APPEND listed "${folder}")
endforeach()

set(violations 0)
foreach(t ${CORVANTA_LIBRARIES})
  file(RELATIVE_PATH folder "${CORVANTA_SOURCE_ROOT}" "${CORVANTA_LAYER_${t}_FOLDER}")
  if(NOT folder IN_LIST listed)
    message("README.md: the codemap has no row for ${folder}/, the folder of ${t}")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()
foreach(folder ${listed})
  if(NOT IS_DIRECTORY "${CORVANTA_SOURCE_ROOT}/${folder}")
    message("README.md: the codemap names ${folder}/, which does not exist")
    math(EXPR violations "${violations} + 1")
  endif()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "CheckCodemap: ${violations} folder(s) missing from the codemap or named without existing")
endif()
list(LENGTH listed count)
message("CheckCodemap: ${count} folders, every library's among them")

# Makes the player's zip with cpack, as a release is made, and checks what a
# player unpacks: exactly the five files, each the one the build made; the
# plug-ins and skyloom-check.exe without debug information, with the
# release's version and needing no DLL but the system's (and the plug-ins
# the script hook's); the plug-ins without exports.
#   cmake -DBUILD_DIR=… -DWORK_DIR=… -DOBJDUMP=… -DSTRINGS=… -DVERSION=… -DPLUGIN=… -DDIAG_PLUGIN=… -DCHECKER=…
#         -DDIST_DIR=… -P player_zip.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/unpacked")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" -B "${WORK_DIR}" WORKING_DIRECTORY "${BUILD_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB zips "${WORK_DIR}/*.zip")
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one zip, found: ${zips}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${zips}" OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${zips}")
endif()
message("${zips}:\n${listing}")
string(REPLACE "\n" ";" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
  if(entry AND NOT entry MATCHES "/$")
    list(APPEND files "${entry}")
  endif()
endforeach()
list(SORT files)
set(expected README.txt Skyloom.asi Skyloom.xml diagnostic/Skyloom-diag.asi skyloom-check.exe)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the zip holds ${files}, not ${expected}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${zips}" WORKING_DIRECTORY "${WORK_DIR}/unpacked")
foreach(pair "Skyloom.asi=${PLUGIN}" "diagnostic/Skyloom-diag.asi=${DIAG_PLUGIN}" "skyloom-check.exe=${CHECKER}"
        "Skyloom.xml=${DIST_DIR}/Skyloom.xml" "README.txt=${DIST_DIR}/README.txt")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 packed)
  list(GET pair 1 source)
  file(SHA256 "${WORK_DIR}/unpacked/${packed}" packedHash)
  file(SHA256 "${source}" sourceHash)
  if(NOT packedHash STREQUAL sourceHash)
    message(FATAL_ERROR "${packed} in the zip is not ${source}")
  endif()
endforeach()

# What Windows itself provides; anything else would have to ship beside.
set(system_dlls KERNEL32.dll msvcrt.dll WININET.dll USER32.dll ADVAPI32.dll)
foreach(plugin Skyloom.asi diagnostic/Skyloom-diag.asi skyloom-check.exe)
  set(path "${WORK_DIR}/unpacked/${plugin}")
  execute_process(COMMAND "${OBJDUMP}" -p "${path}" OUTPUT_VARIABLE headers)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    if(NOT dll IN_LIST system_dlls AND NOT (dll STREQUAL "ScriptHookV.dll" AND plugin MATCHES "\\.asi$"))
      message(FATAL_ERROR "${plugin} needs ${dll}, which is not a system DLL")
    endif()
  endforeach()
  execute_process(COMMAND "${OBJDUMP}" -h "${path}" OUTPUT_VARIABLE sections RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR sections MATCHES "\\.debug_")
    message(FATAL_ERROR "${plugin} holds debug information (or cannot be read):\n${sections}")
  endif()
  # A plug-in exports nothing: the script hook needs no name of it, and the
  # game process gets none of the libraries linked into it.
  set(count 0)
  if(headers MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)")
    set(count "${CMAKE_MATCH_1}")
  endif()
  if(NOT count MATCHES "^0+$")
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*" some "${headers}")
    message(FATAL_ERROR "${plugin} exports 0x${count} symbols, among them:\n${some}")
  endif()
  # The version resource's texts are UTF-16, one a line from strings -el.
  # Looked for as whole lines in the text: as a CMake list, a stray bracket
  # among the other UTF-16-looking bytes would keep lines together.
  execute_process(COMMAND "${STRINGS}" -el "${path}" OUTPUT_VARIABLE texts)
  foreach(wanted "ProductName" "Skyloom" "FileDescription" "ProductVersion" "FileVersion" "${VERSION}")
    string(FIND "\n${texts}" "\n${wanted}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${plugin} has no \"${wanted}\" in its version resource")
    endif()
  endforeach()
  file(SIZE "${path}" size)
  message("${plugin}: ${size} bytes, version ${VERSION}")
endforeach()
message("the player's zip holds the five files")

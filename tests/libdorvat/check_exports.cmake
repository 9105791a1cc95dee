# The shared library exports exactly the functions listed in its version script, each under the
# version node that lists it, and carries a versioned soname.
# Run with -DLIB=... -DMAP=... -DNM=... -DREADELF=...
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --defined-only ${LIB} OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${nm_out}")
set(exported)
foreach(line ${lines})
    # Version nodes themselves are absolute symbols ("A DORVAT_5").
    if(line MATCHES " A [A-Z0-9_.]+$")
        continue()
    endif()
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    list(APPEND exported ${name})
endforeach()

# Every node of the script: NAME { global: functions; [local: *;] } [PARENT];
file(READ ${MAP} map)
string(REGEX REPLACE "/\\*[^*]*\\*/" "" map "${map}")
string(REPLACE ";" " " map "${map}") # a ';' would split the nodes below into list items
string(REGEX MATCHALL "[A-Z0-9_.]+[ \t\n]*{[^}]*}" nodes "${map}")
set(wanted)
foreach(node ${nodes})
    string(REGEX MATCH "^[A-Z0-9_.]+" version "${node}")
    string(REGEX MATCH "global:([^}]*)" globals "${node}")
    string(REGEX REPLACE "local:.*" "" globals "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${globals}")
    foreach(name ${names})
        list(APPEND wanted "${name}@@${version}")
    endforeach()
endforeach()

list(SORT exported)
list(SORT wanted)
if(NOT exported STREQUAL wanted)
    message(FATAL_ERROR "exported symbols differ from the interface:\n exported: ${exported}\n wanted: ${wanted}")
endif()
list(LENGTH exported n)

execute_process(COMMAND ${READELF} -d ${LIB} OUTPUT_VARIABLE dyn)
if(NOT dyn MATCHES "Library soname: \\[libdorvat\\.so\\.5\\]")
    message(FATAL_ERROR "missing soname libdorvat.so.5")
endif()
message(STATUS "${n} functions exported, soname libdorvat.so.5")

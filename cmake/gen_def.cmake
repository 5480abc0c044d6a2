# cmake -DHEADER=... -DOUT=... -P gen_def.cmake: writes the module-definition
# file of the DLL from the public header, so the DLL exports exactly the
# declared functions, undecorated.
include(${CMAKE_CURRENT_LIST_DIR}/exported_names.cmake)
dadoz_exported_names("${HEADER}" names)
set(def "LIBRARY DADOZ\nEXPORTS\n")
foreach(n IN LISTS names)
  string(APPEND def "  ${n}\n")
endforeach()
file(WRITE "${OUT}.tmp" "${def}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")

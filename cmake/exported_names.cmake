# Reads the names of the exported functions from the public header:
# every declaration "DADOZ_API <type> DADOZ_CALL ekdx...(".
function(dadoz_exported_names header out_var)
  file(READ "${header}" text)
  string(REGEX MATCHALL "DADOZ_CALL[ \t\r\n]+ekdx[a-z0-9_]*[ \t\r\n]*\\(" decls "${text}")
  set(names "")
  foreach(d IN LISTS decls)
    string(REGEX REPLACE "DADOZ_CALL[ \t\r\n]+(ekdx[a-z0-9_]*).*" "\\1" n "${d}")
    list(APPEND names "${n}")
  endforeach()
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

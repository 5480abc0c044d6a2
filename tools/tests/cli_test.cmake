# One case of the dadoz tool's tests; see CMakeLists.txt beside this file.
cmake_minimum_required(VERSION 3.25)

set(failures 0)
# Fails the case with `message` unless the condition `cond` (the text of an
# if() condition, such as "rc EQUAL 0") holds.
macro(expect cond message)
  cmake_language(EVAL CODE "if(${cond})\nset(ok TRUE)\nelse()\nset(ok FALSE)\nendif()")
  if(NOT ok)
    message(SEND_ERROR "${CASE}: ${message}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# Fails the case unless the last command's standard output is `want`.
function(expect_out want message)
  if(NOT "${out}" STREQUAL "${want}")
    message(SEND_ERROR "${CASE}: ${message}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

# Fails the case with `message` unless `text` holds `part`.
function(expect_has text part message)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${CASE}: ${message}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

# Fails the case with `message` unless the text files `a` and `b` are the
# same (line by line where `eol` says so, below).
function(expect_same_text a b message)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${eol} ${a} ${b} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(SEND_ERROR "${CASE}: ${message}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

# Runs the tool with ARGN; sets rc, out and err.
function(dadoz)
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGN}
                  RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(rc "${r}" PARENT_SCOPE)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()

# Runs the tool and fails the case unless it exits with `code`.
function(dadoz_expect code)
  dadoz(${ARGN})
  if(NOT rc EQUAL ${code})
    message(SEND_ERROR "${CASE}: dadoz ${ARGN}: exit ${rc}, expected ${code}\n${out}${err}")
  endif()
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Writes `broken`, a copy of the sample `sample` with `from` replaced by `to`,
# and fails the case unless check stops on it and says `says`.
function(expect_check_stops sample from to broken says)
  file(READ ${WORK}/${sample} text)
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${WORK}/${broken} "${text}")
  dadoz_expect(3 check ${WORK}/${broken})
  expect_has("${out}" "${says}" "check of ${broken} did not say \"${says}\":\n${out}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# Imports the JSON form of `sample` (exported to WORK/SAMPLE.json) with every
# `from` replaced by `to` over the copy of the sample in WORK, and fails the
# case unless the import exits with `code` and leaves the copy's bytes as they
# were (and, given a fifth argument, says that on standard error).
function(expect_import_refused sample from to code)
  file(READ ${WORK}/${sample}.json text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${CASE}: the JSON of ${sample} holds no ${from}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${WORK}/refused.json "${text}")
  dadoz(import ${WORK}/refused.json ${WORK}/${sample})
  if(NOT rc EQUAL ${code})
    message(SEND_ERROR "${CASE}: ${sample} with ${to}: import exit ${rc}, expected ${code}\n${err}")
    math(EXPR failures "${failures} + 1")
  endif()
  if(ARGC GREATER 4)
    string(FIND "${err}" "${ARGV4}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${CASE}: ${sample} with ${to}: the refusal does not say ${ARGV4}: ${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLES}/${sample} ${WORK}/${sample}
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(SEND_ERROR "${CASE}: ${sample} with ${to}: a refused import changed the target")
    math(EXPR failures "${failures} + 1")
    file(COPY_FILE ${SAMPLES}/${sample} ${WORK}/${sample})
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# Windows builds (run under an emulator) write text files with CR LF line
# ends; there the files are compared line by line.
set(eol)
if(EMULATOR)
  set(eol --ignore-eol)
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(samples suite.prd suite.map releases.ini overlays.ini VEZIDIZ/HOME.RGS)
file(MAKE_DIRECTORY ${WORK}/VEZIDIZ ${WORK}/again/VEZIDIZ)
foreach(s IN LISTS samples)
  file(COPY_FILE ${SAMPLES}/${s} ${WORK}/${s})
endforeach()

if(CASE STREQUAL "roundtrip")
  # Export then import of every sample gives the sample's bytes again, and
  # the JSON of the result is the same JSON.
  foreach(s IN LISTS samples)
    dadoz_expect(0 export ${WORK}/${s} --json -o ${WORK}/${s}.json)
    dadoz_expect(0 import ${WORK}/${s}.json ${WORK}/again/${s})
    expect_same_text(${SAMPLES}/${s} ${WORK}/again/${s}
                     "${s}: export and import do not give the same file")
    dadoz_expect(0 export ${WORK}/again/${s} --json -o ${WORK}/again/${s}.json)
    file(READ ${WORK}/${s}.json a)
    file(READ ${WORK}/again/${s}.json b)
    expect("a STREQUAL b" "${s}: the JSON of the imported file differs")
  endforeach()
  # A registry path of 99 characters, the longest there is, imports too: the
  # file staged beside it has a path no longer than its own.
  string(LENGTH "${WORK}/" at)
  math(EXPR pad "99 - ${at} - 17")
  if(pad GREATER 0)
    string(REPEAT "x" ${pad} dir)
    file(MAKE_DIRECTORY ${WORK}/${dir}/VEZIDIZ)
    dadoz_expect(0 import ${WORK}/VEZIDIZ/HOME.RGS.json ${WORK}/${dir}/VEZIDIZ/HOME.RGS)
    expect_same_text(${SAMPLES}/VEZIDIZ/HOME.RGS ${WORK}/${dir}/VEZIDIZ/HOME.RGS
                     "a registry at a 99-character path did not import")
  endif()
  # Import replaces an existing file and leaves no temporary beside it.
  dadoz_expect(0 import ${WORK}/suite.prd.json ${WORK}/suite.map)
  dadoz_expect(0 check --kind products ${WORK}/suite.map)
  file(GLOB left ${WORK}/.~*)
  expect("NOT left" "temporary files left: ${left}")
  # As the library's saves: import and export -o keep the permission bits of
  # the file they replace, and write through a symbolic link to the file it
  # names (made when it is not there yet), leaving the link a link.
  if(NOT WIN32 AND NOT EMULATOR)
    file(MAKE_DIRECTORY ${WORK}/real)
    file(WRITE ${WORK}/real/linked.prd "")
    file(CREATE_LINK real/linked.prd ${WORK}/link.prd SYMBOLIC)
    file(CREATE_LINK real/out.json ${WORK}/link.json SYMBOLIC)
    # A registry is loaded by its place, which the file a link names need
    # not be in.
    file(MAKE_DIRECTORY ${WORK}/linked/VEZIDIZ)
    file(WRITE ${WORK}/real/HOME.RGS "")
    file(CREATE_LINK ../../real/HOME.RGS ${WORK}/linked/VEZIDIZ/HOME.RGS SYMBOLIC)
    file(COPY_FILE ${SAMPLES}/suite.prd ${WORK}/private.prd)
    file(WRITE ${WORK}/private.json "")
    file(CHMOD ${WORK}/private.prd ${WORK}/private.json PERMISSIONS OWNER_READ OWNER_WRITE)
    foreach(args "import;${WORK}/suite.prd.json;${WORK}/private.prd"
            "import;${WORK}/suite.prd.json;${WORK}/link.prd"
            "import;${WORK}/VEZIDIZ/HOME.RGS.json;${WORK}/linked/VEZIDIZ/HOME.RGS"
            "export;${WORK}/suite.prd;--json;-o;${WORK}/private.json"
            "export;${WORK}/suite.prd;--json;-o;${WORK}/link.json")
      dadoz_expect(0 ${args})
    endforeach()
    foreach(f private.prd private.json)
      execute_process(COMMAND find ${WORK}/${f} -perm 600 OUTPUT_VARIABLE found)
      expect("NOT found STREQUAL \"\"" "${f} lost its permission bits")
    endforeach()
    expect("IS_SYMLINK ${WORK}/link.prd AND IS_SYMLINK ${WORK}/link.json AND IS_SYMLINK ${WORK}/linked/VEZIDIZ/HOME.RGS"
           "a symbolic link was replaced by a file")
    expect_same_text(${SAMPLES}/suite.prd ${WORK}/real/linked.prd
                     "an import through a link did not write the file it names")
    expect_same_text(${SAMPLES}/VEZIDIZ/HOME.RGS ${WORK}/real/HOME.RGS
                     "a registry import through a link did not write the file it names")
    file(GLOB left ${WORK}/real/.~* ${WORK}/linked/VEZIDIZ/.~*)
    expect("NOT left" "an import through a link left ${left}")
    expect_same_text(${WORK}/suite.prd.json ${WORK}/real/out.json
                     "an export -o through a link did not write the file it names")
  endif()
  # JSON that does not fit is refused and the target stays as it was.
  file(WRITE ${WORK}/bad.json "{\"kind\": \"products\", \"products\": [{\"name\": \"x\"}]}")
  dadoz_expect(4 import ${WORK}/bad.json ${WORK}/suite.prd)
  file(WRITE ${WORK}/bad.json "{\"kind\": \"products\", \"products\": [")
  dadoz_expect(4 import ${WORK}/bad.json ${WORK}/suite.prd)
  expect_same_text(${SAMPLES}/suite.prd ${WORK}/suite.prd "a refused import changed the target")
  # A file the library emptied comes back as the library wrote it, of every
  # kind. (The map is one whose group names are no wider than the title's
  # first column: the title is as wide as the groups the map had.)
  file(MAKE_DIRECTORY ${WORK}/e/VEZIDIZ ${WORK}/e2/VEZIDIZ)
  foreach(s IN LISTS samples)
    file(COPY_FILE ${SAMPLES}/${s} ${WORK}/e/${s})
  endforeach()
  dadoz_expect(0 insert ${WORK}/e/new.map G s --source a)
  foreach(row "suite.prd|suite|editor|editor_help|viewer|converters|setupinstver" "new.map|G s 1"
          "VEZIDIZ/HOME.RGS|suite|editor|editor_help|viewer" "releases.ini|HS21|HS21LITE"
          "overlays.ini|Writing|Pictures")
    string(REPLACE "|" ";" row "${row}")
    list(POP_FRONT row s)
    foreach(item IN LISTS row)
      separate_arguments(item UNIX_COMMAND "${item}")
      dadoz_expect(0 delete ${WORK}/e/${s} ${item})
    endforeach()
    dadoz_expect(0 export ${WORK}/e/${s} --json -o ${WORK}/e/${s}.json)
    dadoz_expect(0 import ${WORK}/e/${s}.json ${WORK}/e2/${s})
    expect_same_text(${WORK}/e/${s} ${WORK}/e2/${s}
                     "emptied ${s}: export and import do not give the same file")
  endforeach()
  # Texts the library normalises as it reads them (a product's location, a
  # component's source and destination) go out as the file holds them, so
  # that a file holding them otherwise comes back the same.
  file(MAKE_DIRECTORY ${WORK}/raw/2)
  file(COPY_FILE ${SAMPLES}/suite.prd ${WORK}/raw/suite.prd)
  file(COPY_FILE ${SAMPLES}/suite.map ${WORK}/raw/suite.map)
  dadoz_expect(0 set ${WORK}/raw/suite.prd suite location c:/low/case)
  dadoz_expect(0 set ${WORK}/raw/suite.map BASE dll 1 source base/low.dll)
  dadoz_expect(0 set ${WORK}/raw/suite.map BASE dll 2 destination %home%/low.dll)
  foreach(s suite.prd suite.map)
    dadoz_expect(0 export ${WORK}/raw/${s} --json -o ${WORK}/raw/${s}.json)
    dadoz_expect(0 import ${WORK}/raw/${s}.json ${WORK}/raw/2/${s})
    expect_same_text(${WORK}/raw/${s} ${WORK}/raw/2/${s}
                     "${s} with texts not normalised: export and import do not give the same file")
  endforeach()
  # A string of the record files holds line feeds and lone carriage returns
  # as they stand: an import writes them and the export gives them back.
  file(MAKE_DIRECTORY ${WORK}/lines/VEZIDIZ)
  foreach(row "suite.prd|Harbor Suite" "suite.map|Harbor Suite" "VEZIDIZ/HOME.RGS|The whole suite")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 s)
    list(GET row 1 text)
    file(READ ${WORK}/${s}.json j)
    string(REPLACE "\"${text}\"" "\"\\nHarbor\\n\\rSuite\\r\"" j "${j}")
    file(WRITE ${WORK}/lines.json "${j}")
    dadoz_expect(0 import ${WORK}/lines.json ${WORK}/lines/${s})
    dadoz_expect(0 export ${WORK}/lines/${s} --json -o ${WORK}/lines/${s}.json)
    file(READ ${WORK}/lines/${s}.json j2)
    expect("j STREQUAL j2" "${s}: line ends in a string do not survive import and export")
  endforeach()
  # Texts survive as bytes: a byte above 0x7F goes out as \u00XX and back.
  file(READ ${WORK}/suite.prd.json j)
  string(REPLACE "Harbor Suite" "Harbor \\u00e9 Suite" j "${j}")
  file(WRITE ${WORK}/latin.json "${j}")
  dadoz_expect(0 import ${WORK}/latin.json ${WORK}/latin.prd)
  dadoz_expect(0 export ${WORK}/latin.prd --json -o ${WORK}/latin2.json)
  file(READ ${WORK}/latin2.json j2)
  expect_has("${j2}" "Harbor \\u00e9 Suite" "a byte above 0x7F did not survive")
endif()

if(CASE STREQUAL "refusals")
  # JSON the files cannot hold is refused (exit 4), whichever kind it is for,
  # and the target keeps its bytes.
  foreach(s IN LISTS samples)
    dadoz_expect(0 export ${WORK}/${s} --json -o ${WORK}/${s}.json)
  endforeach()
  # A zero byte would end the text where it stands.
  expect_import_refused(suite.prd "\"label\": \"Harbor Suite\"" "\"label\": \"a\\u0000b\"" 4)
  expect_import_refused(suite.prd "\"name\": \"viewer\"" "\"name\": \"vi\\u0000ewer\"" 4)
  expect_import_refused(suite.map "\"item\": \"Harbor Suite\"" "\"item\": \"a\\u0000b\"" 4)
  expect_import_refused(VEZIDIZ/HOME.RGS "\"The whole suite\"" "\"a\\u0000b\"" 4)
  expect_import_refused(releases.ini "\"Harbor Suite 2.1, full\"" "\"a\\u0000b\"" 4)
  expect_import_refused(overlays.ini "\"Everything for writing\"" "\"a\\u0000b\"" 4)
  expect_import_refused(overlays.ini "\"editor_help\"" "\"editor\\u0000help\"" 4)
  # A name given twice (in any letter case): the interface would reach only
  # one of the two, and export would refuse the file.
  expect_import_refused(suite.prd "\"name\": \"viewer\"" "\"name\": \"Editor\"" 4)
  expect_import_refused(suite.map "\"name\": \"VIEWER\"" "\"name\": \"base\"" 4)
  expect_import_refused(VEZIDIZ/HOME.RGS "\"name\": \"viewer\"" "\"name\": \"EDITOR\"" 4)
  expect_import_refused(releases.ini "\"name\": \"HS21LITE\"" "\"name\": \"hs21\"" 4)
  # Names and texts the library would refuse only as it loads or saves the
  # file: refused as the JSON's, and said of the JSON.
  expect_import_refused(suite.map "\"name\": \"BASE\"" "\"name\": \"if\"" 4 "refused.json: group")
  expect_import_refused(suite.map "\"name\": \"BASE\"" "\"name\": \"a b\"" 4 "refused.json: group")
  # A product's or registry entry's name or parent that is not a name: a
  # comment in it would read back as another value, or drop the rest of the
  # record.
  foreach(row "suite.prd|\"name\": \"converters\"" "suite.prd|\"parent\": \"root\""
          "VEZIDIZ/HOME.RGS|\"name\": \"viewer\"" "VEZIDIZ/HOME.RGS|\"parent\": \"root\"")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 s)
    list(GET row 1 from)
    string(REGEX REPLACE "\"$" " /**/\"" to "${from}")
    expect_import_refused(${s} "${from}" "${to}" 4 "is not a name")
  endforeach()
  string(REPEAT "x" 3000 long)
  expect_import_refused(suite.map "\"Harbor Suite\"" "\"${long}\"" 4 "refused.json: component")
  foreach(to "\"description\": \"a\\nb\"" "\"description\": \" a\"" "\"name\": \"A,B\""
          "\"name\": \" W\"" "\"name\": \"Overlays\"" "\"products\": [\"p1,p2\"]"
          "\"products\": [\"\"]")
    string(REGEX REPLACE ":.*" "" member "${to}")
    file(READ ${WORK}/overlays.ini.json text)
    string(REGEX MATCH "${member}: [^\n]*[^,\n]" from "${text}")
    expect_import_refused(overlays.ini "${from}" "${to}" 4 "refused.json: ")
  endforeach()
  expect_import_refused(VEZIDIZ/HOME.RGS "\"03/14/97 10:04:56 AM\"" "\"garbage\"" 4
                        "entry 2 (editor) does not read back: a date")
  # A reference to no entry: the library drops it as it reads the file.
  expect_import_refused(VEZIDIZ/HOME.RGS "[\"editor\", \"suite\"]" "[\"editor\", \"nosuch\"]" 4
                        "nosuch")
  # A "kind" the tool has not: the JSON's fault, not the command line's.
  expect_import_refused(suite.prd "\"kind\": \"products\"" "\"kind\": \"widgets\"" 4
                        "refused.json: ")
  # A member given twice, at the top and in an item.
  expect_import_refused(suite.prd "\"kind\": \"products\"," "\"kind\": \"products\", \"kind\": \"map\"," 4)
  expect_import_refused(VEZIDIZ/HOME.RGS "\"open\": true," "\"open\": true, \"open\": false," 4)
  # Reading drops a carriage return before a line feed, in a string too.
  expect_import_refused(suite.prd "\"Harbor Suite\"" "\"Harbor\\r\\nSuite\"" 4)
  expect_import_refused(suite.map "\"Harbor Suite\"" "\"Harbor\\r\\nSuite\"" 4)
  expect_import_refused(VEZIDIZ/HOME.RGS "\"The whole suite\"" "\"a\\r\\nb\"" 4)
  # Release-list values the reader would take back changed: without the
  # blanks around them, cut at a comma; packages it would drop or make up.
  expect_import_refused(releases.ini "\"version\": \"2.1\"" "\"version\": \" 2.1\"" 4)
  expect_import_refused(releases.ini "\"name\": \"HS21\"" "\"name\": \" HS21\"" 4)
  expect_import_refused(releases.ini "\"os\": \"nt\"" "\"os\": \"nt \"" 4)
  expect_import_refused(releases.ini "[\"BASE\", \"EDITOR\", \"VIEWER\"]" "[\"BASE,EDITOR\"]" 4)
  expect_import_refused(releases.ini "\"section\": \"EDITOR\"" "\"section\": \"BASE\"" 4)
  expect_import_refused(releases.ini "[\"BASE\", \"EDITOR\", \"VIEWER\"]" "[\"BASE\", \"EDITOR\"]" 4)
  expect_import_refused(releases.ini "[\"BASE\", \"EDITOR\"]" "[\"BASE\", \"EDITOR\", \"EXTRA\"]" 4)
endif()

if(CASE STREQUAL "check")
  foreach(s IN LISTS samples)
    dadoz_expect(0 check ${WORK}/${s})
    expect_has("${out}" "whole file read" "${s}: check did not say the whole file was read")
  endforeach()
  # A product whose visible flag is not a flag, on line 4 of the file.
  file(STRINGS ${WORK}/suite.prd lines)
  list(GET lines 3 line4)
  string(REPLACE " 85 true " " 85 maybe" broken "${line4}")
  file(READ ${WORK}/suite.prd text)
  string(REPLACE "${line4}" "${broken}" text "${text}")
  file(WRITE ${WORK}/broken.prd "${text}")
  dadoz_expect(3 check ${WORK}/broken.prd)
  expect_has("${out}" "broken.prd:4: reading stops at product 3"
             "check did not find line 4 of the broken product file:\n${out}")
  expect_has("${out}" "the name maybe found" "check did not name the token:\n${out}")
  # A record that spans lines: the token's own line is reported.
  string(REPLACE "\"Editor Help\"" "\"Editor Help\"\n" text "${text}")
  file(WRITE ${WORK}/broken2.prd "${text}")
  dadoz_expect(3 check ${WORK}/broken2.prd)
  expect_has("${out}" "broken2.prd:5: reading stops at product 3 (starting on line 4)"
             "check did not follow a record over two lines:\n${out}")
  # A map whose component on line 9 has a name where the source string is due.
  expect_check_stops(suite.map "\"EDIT\\EDITHLP.CNT\"" "EDITHLP" broken.map
                     "broken.map:10: reading stops at component 7")
  # A map read with the short layout does not fit at its first icon.
  dadoz_expect(3 check --platform 6 ${WORK}/suite.map)
  # Code 0 is the running system's code, for check and export as for the
  # library: they read the map as show does.
  dadoz(show --platform 0 ${WORK}/suite.map)
  set(want 3)
  if(rc EQUAL 0)
    set(want 0)
  endif()
  dadoz_expect(${want} check --platform 0 ${WORK}/suite.map)
  dadoz_expect(${want} export --platform 0 ${WORK}/suite.map --json)
  # The library refuses to save over a partly read product file.
  dadoz_expect(1 set ${WORK}/broken.prd editor version 9)
  expect_has("${err}" "code 1041" "saving a partly read file was not refused:\n${err}")
  # A registry entry whose reference list misses a comma, on line 4.
  expect_check_stops(VEZIDIZ/HOME.RGS "[editor,suite]" "[editor suite]" VEZIDIZ/BROKEN.RGS
                     "BROKEN.RGS:4: reading stops at entry 3")
  # An entry whose date the library cannot read: the scanner takes any
  # string there, the library stops at it; in a registry's place or out of
  # one, where the library does not load it.
  foreach(broken VEZIDIZ/BADDATE.RGS baddate.rgs)
    get_filename_component(name ${broken} NAME)
    expect_check_stops(VEZIDIZ/HOME.RGS "\"03/14/97 10:04:56 AM\"" "\"garbage\"" ${broken}
                       "${name}:3: reading stops at entry 2 (starting on line 3): a date")
  endforeach()
  # Nor is such a file exported: the entries the library drops have no values.
  dadoz_expect(3 export ${WORK}/VEZIDIZ/BADDATE.RGS --json)
  expect_out("" "export of a registry not wholly read printed ${out}")
  # A release list whose package has no section.
  expect_check_stops(releases.ini "Packages=BASE,EDITOR,VIEWER" "Packages=BASE,EDITOR,VIEWER,EXTRA"
                     broken.ini "package EXTRA of release HS21 has no section")
endif()

if(CASE STREQUAL "edit")
  set(p ${WORK}/suite.prd)
  dadoz_expect(0 get ${p} editor version)
  expect_out("2.1.3\n" "get version gave ${out}")
  dadoz_expect(0 set ${p} editor version 2.2)
  dadoz_expect(0 get ${p} EDITOR v)
  expect_out("2.2\n" "set did not stick: ${out}")
  dadoz_expect(0 insert ${p} spell --number 7 --size 40 --filename SPELL.DLL --version 1.0
               --label Speller --location c:/apps/spell --parent editor)
  dadoz_expect(0 get ${p} spell location)
  expect_out("C:\\APPS\\SPELL\n" "insert did not normalise the location: ${out}")
  dadoz_expect(0 get ${p} spell parent)
  expect_out("editor\n" "insert --parent gave ${out}")
  dadoz_expect(0 show ${p})
  expect_has("${out}" "      spell" "the tree does not show spell under editor:\n${out}")
  # Products whose parents lead back to themselves are in the tree as well.
  foreach(row "editor|editor_help|editor_help" "viewer|viewer|converters")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 child)
    list(GET row 1 parent)
    list(GET row 2 under)
    file(COPY_FILE ${p} ${WORK}/loop.prd)
    dadoz_expect(0 set ${WORK}/loop.prd ${child} parent ${parent})
    dadoz_expect(0 show ${WORK}/loop.prd)
    string(REGEX REPLACE ".*\nTree:\n" "" tree "${out}")
    foreach(n ${child} ${under})
      expect("\"\n${tree}\" MATCHES \"\n *${n}[ \n]\""
             "with ${child} under ${parent}, the tree leaves out ${n}:\n${tree}")
    endforeach()
  endforeach()
  dadoz_expect(0 delete ${p} viewer)
  dadoz_expect(1 get ${p} viewer version)
  dadoz_expect(0 check ${p})

  set(m ${WORK}/suite.map)
  dadoz_expect(0 insert ${m} EDITOR help --source EDIT/EDITHLP.IDX
               --destination %HOME%/SUITE/EDITHLP.IDX --size 12 --start-disk 2)
  expect_out("help 3\n" "map insert gave ${out}")
  dadoz_expect(0 get ${m} EDITOR help 3 source)
  expect_out("EDIT\\EDITHLP.IDX\n" "map get gave ${out}")
  dadoz_expect(0 set ${m} BASE dll 2 compress false)
  dadoz_expect(0 get ${m} BASE dll 2 compress)
  expect_out("FALSE\n" "map set gave ${out}")
  dadoz_expect(0 delete ${m} VIEWER log 1)
  dadoz_expect(1 get ${m} VIEWER log 1 size)
  dadoz_expect(0 check ${m})

  set(r ${WORK}/releases.ini)
  dadoz_expect(0 set ${r} HS21LITE version 2.1.1)
  dadoz_expect(0 get ${r} hs21lite version)
  expect_out("2.1.1\n" "release set gave ${out}")
  dadoz_expect(0 set ${r} --package VIEWER medium CD)
  dadoz_expect(0 get ${r} --package viewer medium)
  expect_out("CD\n" "package set gave ${out}")
  dadoz_expect(0 insert ${r} HS22 --version 2.2 --packages BASE,VIEWER)
  dadoz_expect(0 get ${r} HS22 packages)
  expect_out("Base\nViewer\n" "release insert gave ${out}")
  dadoz_expect(0 delete ${r} HS21)
  dadoz_expect(0 show ${r})
  string(FIND "${out}" "HS21 " at)
  expect("at EQUAL -1" "the deleted release is still shown:\n${out}")

  set(o ${WORK}/overlays.ini)
  dadoz_expect(0 set ${o} writing products suite,editor)
  dadoz_expect(0 get ${o} Writing products)
  expect_out("suite\neditor\n" "overlay set gave ${out}")
  dadoz_expect(0 insert ${o} Everything --description "All of it" --products suite)
  dadoz_expect(0 get ${o} everything description)
  expect_out("All of it\n" "overlay insert gave ${out}")
  dadoz_expect(0 delete ${o} Pictures)
  dadoz_expect(1 get ${o} Pictures description)

  set(g ${WORK}/VEZIDIZ/HOME.RGS)
  dadoz_expect(0 get ${g} editor_help references)
  expect_out("editor\nsuite\n" "registry references gave ${out}")
  dadoz_expect(0 insert ${g} converters --number 5 --parent viewer --size 230
               --date "11/02/98 03:42:10 PM" --references viewer,suite)
  dadoz_expect(0 get ${g} converters references)
  expect_out("viewer\nsuite\n" "the references given at insert are not kept in order: ${out}")
  dadoz_expect(0 set ${g} viewer references converters)
  dadoz_expect(0 delete ${g} converters)
  dadoz_expect(0 get ${g} viewer references)
  expect_out("" "a deleted entry is still referred to: ${out}")
  dadoz_expect(0 set ${g} suite version 2.2)
  dadoz_expect(0 get ${g} SUITE version)
  expect_out("2.2\n" "registry set gave ${out}")
  dadoz_expect(0 check ${g})
  dadoz_expect(0 show ${g})
endif()

if(CASE STREQUAL "errors")
  # The library's text and code on standard error, nothing on standard output.
  dadoz_expect(1 get ${WORK}/suite.prd nosuch version)
  expect_out("" "a failure printed to standard output")
  expect_has("${err}" "(code 6)" "the library's code is not shown: ${err}")
  dadoz_expect(1 insert ${WORK}/suite.prd EDITOR --number 9)
  expect_has("${err}" "(code 1004)" "a duplicate insert gave: ${err}")
  dadoz_expect(1 get ${WORK}/suite.map NOGROUP exe 1 source)
  expect_has("${err}" "(code 126)" "a missing group gave: ${err}")
  dadoz_expect(1 set ${WORK}/suite.prd editor description "say \"hi\"")
  expect_has("${err}" "code 1040" "an unwritable value gave: ${err}")
  dadoz_expect(1 get ${WORK}/releases.ini NONE version)
  expect_has("${err}" "(code 1020)" "a missing release gave: ${err}")
  # A missing file is not made by looking at it; insert makes a new one.
  dadoz_expect(4 show ${WORK}/nosuch.prd)
  expect("NOT EXISTS ${WORK}/nosuch.prd" "show made the missing file")
  dadoz_expect(0 insert ${WORK}/new.prd first --number 1 --size 10)
  dadoz_expect(0 check ${WORK}/new.prd)
  # An insert that fails leaves no new file behind (the load made it empty):
  # a value the save refuses, a name the insert refuses, a map read with too
  # few system values.
  foreach(row "fail.prd|x|--number|1|--size|abc" "fail2.prd|a b|--number|1" "fail.map|G|s|--size|x"
          "fail2.map|G|s|--platform|21" "VEZIDIZ/FAIL.RGS|x|--number|1|--size|abc")
    string(REPLACE "|" ";" args "${row}")
    list(POP_FRONT args file)
    dadoz_expect(1 insert ${WORK}/${file} ${args})
    expect("NOT EXISTS ${WORK}/${file}" "a failed insert ${args} left a new ${file}")
  endforeach()
  # A release list or overlay file is not made by insert.
  foreach(k releases overlays)
    dadoz_expect(4 insert --kind ${k} ${WORK}/new.ini X)
    expect_has("${err}" "no file" "insert into a missing ${k} file gave: ${err}")
    expect("NOT EXISTS ${WORK}/new.ini" "insert made a ${k} file")
  endforeach()
  # Usage errors.
  dadoz_expect(2 frobnicate ${WORK}/suite.prd)
  dadoz_expect(2 get ${WORK}/suite.prd editor)
  dadoz_expect(2 get ${WORK}/suite.prd editor colour)
  # A set without its VALUE, or with one too many, of every kind: the usage,
  # and never a list emptied.
  foreach(row "suite.prd|editor|version" "suite.map|BASE|dll|1|size"
          "VEZIDIZ/HOME.RGS|editor|references" "releases.ini|HS21|packages"
          "overlays.ini|Writing|products" "overlays.ini|Writing|description"
          "VEZIDIZ/HOME.RGS|editor|version|1|2" "releases.ini|HS21|version|1|2"
          "releases.ini|--package|BASE|version|1|2" "overlays.ini|Writing|description|a|b")
    string(REPLACE "|" ";" args "${row}")
    list(POP_FRONT args file)
    dadoz_expect(2 set ${WORK}/${file} ${args})
    expect_has("${err}" "usage:" "set ${args} of ${file} gave: ${err}")
  endforeach()
  dadoz_expect(2 export ${WORK}/suite.prd)
  file(WRITE ${WORK}/unknown.txt "nothing here\n")
  dadoz_expect(2 show ${WORK}/unknown.txt)
  # A misspelled option is refused rather than left out of the edit, for
  # every kind; also an option of another command.
  foreach(row "suite.prd|newp|--number|9|--parnt|editor" "suite.map|BASE|dll|--sorce|x.dll"
          "VEZIDIZ/HOME.RGS|newp|--number|9|--verison|3.0" "releases.ini|HS22|--verison|2.2"
          "overlays.ini|New|--product|suite" "releases.ini|HS22|--package|BASE")
    string(REPLACE "|" ";" args "${row}")
    list(POP_FRONT args file)
    dadoz_expect(2 insert ${WORK}/${file} ${args})
    expect_has("${err}" "no option --" "insert into ${file} with ${args} gave: ${err}")
  endforeach()
  # A registry file holds neither an entry's visible flag nor its mode: a set
  # or an insert option that would be dropped as the file is written is
  # refused, not reported done.
  foreach(row "set|editor|visible|FALSE" "set|editor|vs|FALSE" "set|editor|mode|2" "set|editor|m|2"
          "insert|newe|--number|9|--visible|FALSE" "insert|newe|--number|9|--mode|2")
    string(REPLACE "|" ";" args "${row}")
    list(POP_FRONT args command)
    dadoz_expect(2 ${command} ${WORK}/VEZIDIZ/HOME.RGS ${args})
  endforeach()
  dadoz_expect(2 show --bogus 1 ${WORK}/suite.prd)
  # A platform code is a 32-bit number; a larger one is not taken for another.
  dadoz_expect(2 show --platform 4294968208 ${WORK}/suite.map)
  # -o and --json are export's: elsewhere they would be left unsaid.
  dadoz_expect(2 show ${WORK}/suite.prd -o ${WORK}/shown.txt)
  expect("NOT EXISTS ${WORK}/shown.txt AND out STREQUAL \"\"" "show -o gave ${out}")
  dadoz_expect(2 set ${WORK}/suite.prd editor version 9 --json)
  dadoz_expect(2 msg dump ${WORK}/suite.prd -o ${WORK}/shown.txt)
  dadoz_expect(2 msg show --per-block 2 2644)
  # A registry file is found by its place only.
  file(COPY_FILE ${WORK}/VEZIDIZ/HOME.RGS ${WORK}/home.rgs)
  dadoz_expect(2 show ${WORK}/home.rgs)
  dadoz_expect(0 check ${WORK}/home.rgs)
  dadoz_expect(1 insert ${WORK}/VEZIDIZ/HOME.RGS Editor --number 9)
  expect_has("${err}" "(code 1030)" "a duplicate registry insert gave: ${err}")
  # Nor does a release list or overlay file take a second item of a name
  # (the library would append one, and the options would change the first).
  foreach(row "releases.ini|hs21|--version|9" "releases.ini|HS21LITE"
          "overlays.ini|writing|--description|zz" "overlays.ini|Pictures")
    string(REPLACE "|" ";" args "${row}")
    list(POP_FRONT args file)
    dadoz_expect(1 insert ${WORK}/${file} ${args})
    expect_has("${err}" "already" "a second insert of ${args} into ${file} gave: ${err}")
  endforeach()
  # Two groups of one name: export refuses the file before reading either.
  file(READ ${WORK}/suite.map text)
  string(REGEX MATCH "\nBASE [^\n]*" first "${text}")
  string(REPLACE "${first}" "${first}${first}" text "${text}")
  file(WRITE ${WORK}/twice.map "${text}")
  dadoz_expect(4 export ${WORK}/twice.map --json)
  expect_has("${err}" "named twice" "a group named twice gave: ${err}")
  # Output that cannot be written: a full standard output gives exit 4, and
  # an -o OUT the disk takes only part of keeps its old bytes.
  if(EXISTS /dev/full AND NOT EMULATOR)
    foreach(args "export;${WORK}/suite.prd;--json" "show;${WORK}/suite.map")
      execute_process(COMMAND ${TOOL} ${args} OUTPUT_FILE /dev/full RESULT_VARIABLE r
                      ERROR_VARIABLE e)
      expect("r EQUAL 4" "${args} to a full standard output gave exit ${r}: ${e}")
    endforeach()
  endif()
  # A file whose reads fail (the tool's own memory, unmapped at its start)
  # is one the tool cannot read: never an empty file, nor a crash.
  if(EXISTS /proc/self/mem AND NOT EMULATOR)
    foreach(row "4|check;--kind;products" "1|export;--json;--kind;map" "1|show;--kind;products"
            "1|get;--kind;products;/proc/self/mem;x;version")
      string(REPLACE "|" ";" row "${row}")
      list(POP_FRONT row code)
      if(NOT row MATCHES "/proc/self/mem")
        list(APPEND row /proc/self/mem)
      endif()
      dadoz_expect(${code} ${row})
      expect_has("${err}" "/proc/self/mem" "${row} on a file whose reads fail gave: ${err}")
    endforeach()
  endif()
  find_program(SH sh)
  # A reader that goes away (a closed pipe) is output that cannot be written
  # too: exit 4, not an end by a signal. The output is far more than a pipe
  # holds, so the tool is still writing when the reader has gone.
  if(SH AND NOT EMULATOR AND NOT WIN32)
    file(STRINGS ${WORK}/suite.map lines REGEX "\"dll\"")
    list(GET lines 0 component)
    string(REPEAT "${component}\n" 5000 many)
    file(WRITE ${WORK}/many.map "BIG\n${many}")
    foreach(args "export;${WORK}/many.map;--json" "show;${WORK}/many.map")
      file(REMOVE ${WORK}/rc.txt)
      execute_process(COMMAND ${SH} -c "{ \"$0\" \"$@\"; echo $? >\"${WORK}/rc.txt\"; } | head -c 1 >/dev/null"
                              ${TOOL} ${args} ERROR_VARIABLE e)
      file(READ ${WORK}/rc.txt r)
      string(STRIP "${r}" r)
      expect("r EQUAL 4" "${args} to a closed pipe gave exit ${r}: ${e}")
    endforeach()
  endif()
  if(SH AND NOT EMULATOR AND NOT WIN32)
    file(WRITE ${WORK}/out.json "old\n")
    execute_process(COMMAND ${SH} -c "trap '' XFSZ; ulimit -f 1; exec \"$0\" export \"$1\" --json -o \"$2\""
                            ${TOOL} ${WORK}/suite.map ${WORK}/out.json
                    RESULT_VARIABLE r ERROR_VARIABLE e)
    expect("r EQUAL 4" "export -o past the file size limit gave exit ${r}: ${e}")
    file(READ ${WORK}/out.json old)
    expect("old STREQUAL \"old\n\"" "a failed export -o left OUT cut off")
    file(GLOB left ${WORK}/.~*)
    expect("NOT left" "a failed export -o left ${left}")
  endif()
  # Nothing was changed by the failures.
  foreach(s IN LISTS samples)
    expect_same_text(${SAMPLES}/${s} ${WORK}/${s} "${s} changed by a failing command")
  endforeach()
endif()

if(CASE STREQUAL "msg")
  dadoz_expect(0 msg compile ${MESSAGES} ${WORK}/eknUS.MSB)
  dadoz_expect(0 msg dump ${WORK}/eknUS.MSB)
  file(WRITE ${WORK}/dumped.msg "${out}")
  dadoz_expect(0 msg compile ${WORK}/dumped.msg ${WORK}/again.MSB)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/eknUS.MSB ${WORK}/again.MSB
                  RESULT_VARIABLE same)
  expect("same EQUAL 0" "compiling the dump does not give the same message file")
  dadoz_expect(0 msg show 2644 --dir ${WORK})
  expect("NOT out STREQUAL \"\"" "msg show printed nothing")
  dadoz_expect(1 msg show 9 --dir ${WORK})
  expect_has("${out}" "Message 9 not found"
             "a missing message did not give the fallback text: ${out}")
  file(WRITE ${WORK}/bad.msg "2644 text\nnot a message\n")
  dadoz_expect(4 msg compile ${WORK}/bad.msg ${WORK}/bad.MSB)
  dadoz_expect(2 msg show twelve)
endif()

if(CASE STREQUAL "help")
  dadoz_expect(0 --help)
  foreach(c show get set insert delete check export import msg)
    dadoz_expect(0 ${c} --help)
    expect("NOT out STREQUAL \"\"" "${c} --help printed nothing")
  endforeach()
  dadoz_expect(2)
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${CASE}: ${failures} failed expectations")
endif()

# Windows resources of the programs: a version resource (Explorer's Properties > Details), the
# application manifest and, for the programs a user starts from Explorer, the icon group. Elsewhere
# zelmor_windows_resources() does nothing.

set(ZELMOR_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})

if(WIN32)
  # The icon group, made from the artwork at build time: the small sizes rendered from the SVG
  # (drawn for them, not shrunk from 256 pixels), 48 and 256 from their PNGs. Those are stored
  # with 16 bits a channel, which Windows' icon loader does not promise to read, so each goes
  # through icotool's 32-bit bitmap once; the 256-pixel image stays PNG-compressed in the group,
  # as Windows expects at that size.
  find_program(ZELMOR_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(ZELMOR_ICOTOOL icotool REQUIRED)
  set(art ${PROJECT_SOURCE_DIR}/packaging)
  set(icon_dir ${PROJECT_BINARY_DIR}/packaging/icon)
  set(ZELMOR_WINDOWS_ICON ${icon_dir}/zelmoredit.ico)
  set(small_pngs)
  set(small_commands)
  foreach(size 16 24 32)
    list(APPEND small_pngs ${icon_dir}/zelmoredit-${size}.png)
    list(APPEND small_commands COMMAND ${ZELMOR_RSVG_CONVERT} --width ${size} --height ${size}
                               --output ${icon_dir}/zelmoredit-${size}.png ${art}/zelmoredit.svg)
  endforeach()
  add_custom_command(
    OUTPUT ${ZELMOR_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    ${small_commands}
    COMMAND ${ZELMOR_ICOTOOL} --create --output ${icon_dir}/zelmoredit-256.ico
            ${art}/zelmoredit-256.png
    COMMAND ${ZELMOR_ICOTOOL} --extract --index 1 --output ${icon_dir}/zelmoredit-256.png
            ${icon_dir}/zelmoredit-256.ico
    COMMAND ${ZELMOR_ICOTOOL} --create --output ${ZELMOR_WINDOWS_ICON}
            ${small_pngs} ${art}/zelmoredit-48.png --raw ${icon_dir}/zelmoredit-256.png
    DEPENDS ${art}/zelmoredit.svg ${art}/zelmoredit-48.png ${art}/zelmoredit-256.png
    COMMENT "Making the Windows icon group zelmoredit.ico"
    VERBATIM)
  add_custom_target(zelmor_windows_icon DEPENDS ${ZELMOR_WINDOWS_ICON})
endif()

# Gives TARGET, an executable, its Windows resources: the version resource with DESCRIPTION as
# the file description, the manifest, and with ICON the editor's icon group (named IDI_ICON1, the
# name Qt also loads for its windows' class icon). Call it after the target's OUTPUT_NAME and
# SUFFIX are set: the original file name in the resource is the file's real name.
function(zelmor_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 ARG "ICON" "DESCRIPTION" "")
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "zelmor_windows_resources(${target}): DESCRIPTION is missing")
  endif()

  get_target_property(base ${target} OUTPUT_NAME)
  if(NOT base)
    set(base ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(suffix STREQUAL "suffix-NOTFOUND")
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()

  # The four numbers Windows shows, from the project's version (missing parts are 0).
  set(numbers)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," ZELMOR_RC_VERSION_COMMAS)

  set(ZELMOR_RC_FILE_NAME "${base}${suffix}")
  set(ZELMOR_RC_INTERNAL_NAME "${target}")
  set(ZELMOR_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(ZELMOR_RC_COMMENTS "Licences: the LICENSES folder of the ZelmorEdit zip")
  set(ZELMOR_RC_MANIFEST "${ZELMOR_WINDOWS_DIR}/programs.manifest")
  set(depends ${ZELMOR_RC_MANIFEST})
  set(ZELMOR_RC_ICON "")
  if(ARG_ICON)
    set(ZELMOR_RC_ICON "IDI_ICON1 ICON \"${ZELMOR_WINDOWS_ICON}\"")
    list(APPEND depends ${ZELMOR_WINDOWS_ICON})
    add_dependencies(${target} zelmor_windows_icon)
  endif()

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${ZELMOR_WINDOWS_DIR}/program.rc.in ${rc} @ONLY)
  # windres reports no dependencies: the files the script names are listed here.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

# What each Windows program carries besides its code: the manifest (windows/program.manifest),
# the file properties Explorer shows (a VERSIONINFO of the project's version and copyright) and
# the program's icon, made at build time from its SVG, so that the repository holds no image
# that could drift from the drawing.

# rsvg-convert (librsvg2-bin) draws the SVG at each size and icotool (icoutils) packs the PNGs
# into one .ico. The sizes are those Windows picks from at 100 to 250 % scale: 16 to 48 for
# lists, menus and the title bar, 64 and 256 for Explorer's large views.
find_program(NETLISTERS_RSVG_CONVERT rsvg-convert)
find_program(NETLISTERS_ICOTOOL icotool)
if(NOT NETLISTERS_RSVG_CONVERT OR NOT NETLISTERS_ICOTOOL)
  message(FATAL_ERROR "The Windows build draws the programs' icons with rsvg-convert and icotool: "
    "run tools/install-deps librsvg2-bin icoutils")
endif()
set(NETLISTERS_ICON_SIZES 16 20 24 32 40 48 64 256)

# The copyright holder and year, as LICENSE states them.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE netlisters_windows_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" netlisters_windows_copyright
       "${netlisters_windows_license}")
if(NOT netlisters_windows_copyright)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line for the programs' file properties")
endif()
set(NETLISTERS_WINDOWS_COPYRIGHT "${netlisters_windows_copyright}")
set(NETLISTERS_WINDOWS_PUBLISHER "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[0-9]+ " "" NETLISTERS_WINDOWS_PUBLISHER "${NETLISTERS_WINDOWS_PUBLISHER}")

# netlisters_windows_icon(NAME SVG OUTPUT): the rule that makes OUTPUT, NAME's .ico, from SVG.
function(netlisters_windows_icon name svg output)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}-icon)
  set(pngs)
  set(depends)
  foreach(size ${NETLISTERS_ICON_SIZES})
    set(png ${folder}/${name}-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${NETLISTERS_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
              --output=${png} ${svg}
      DEPENDS ${svg}
      COMMENT "Drawing ${name}'s icon at ${size} px" VERBATIM)
    list(APPEND depends ${png})
    # Windows takes the 256 px image as a PNG inside the .ico (-r); the small ones stay bitmaps,
    # which every reader of icons knows.
    if(size EQUAL 256)
      list(APPEND pngs -r ${png})
    else()
      list(APPEND pngs ${png})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${output}
    COMMAND ${NETLISTERS_ICOTOOL} --create --output=${output} ${pngs}
    DEPENDS ${depends}
    COMMENT "Packing ${name}'s icon" VERBATIM)
endfunction()

# netlisters_windows_resources(NAME): the resources of the program target NAME, whose folder
# holds NAME.svg and NAME.desktop; the desktop entry's name and generic name make the file
# description, which Task Manager and the file's properties show.
function(netlisters_windows_resources name)
  set(svg ${CMAKE_CURRENT_SOURCE_DIR}/${name}.svg)
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/${name}.ico)
  netlisters_windows_icon(${name} ${svg} ${icon})
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.desktop entry_name REGEX "^Name=")
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.desktop entry_generic REGEX "^GenericName=")
  string(REPLACE "Name=" "" entry_name "${entry_name}")
  string(REPLACE "GenericName=" "" entry_generic "${entry_generic}")

  set(program ${name})
  set(manifest ${PROJECT_SOURCE_DIR}/windows/program.manifest)
  set(description "${entry_name} ${entry_generic}")
  set(version_comma ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(version ${PROJECT_VERSION})
  set(copyright "${NETLISTERS_WINDOWS_COPYRIGHT}")
  set(publisher "${NETLISTERS_WINDOWS_PUBLISHER}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/windows/program.rc.in ${rc} @ONLY)
  # The .ico among the sources ties its rule to the program; windres reads it and the manifest.
  target_sources(${name} PRIVATE ${rc} ${icon})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest} ${icon})
endfunction()

# The web build's program: tidemark.js and tidemark.wasm beside the page's files, and the
# console font, uncompressed, in its file system (the same font the desktop reads).
set(web_dir ${PROJECT_SOURCE_DIR}/host/web)
set(font_gz /usr/share/consolefonts/FullGreek-VGA16.psf.gz)
set(font ${CMAKE_CURRENT_BINARY_DIR}/FullGreek-VGA16.psf)
if(NOT EXISTS ${font_gz})
  message(FATAL_ERROR "${font_gz} is missing: scripts/setup.sh installs console-setup-linux")
endif()
add_custom_command(OUTPUT ${font}
  COMMAND ${TIDEMARK_GZIP} -dc ${font_gz} > ${font}
  DEPENDS ${font_gz} VERBATIM)
add_custom_target(tidemark_web_font DEPENDS ${font})
add_dependencies(tidemark tidemark_web_font)

set(page_files index.html tidemark.css tidemark-page.js tidemark-audio.js)
set(page_copies)
foreach(file IN LISTS page_files)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/page/${file} ${CMAKE_CURRENT_BINARY_DIR}/${file}
    DEPENDS ${web_dir}/page/${file} VERBATIM)
  list(APPEND page_copies ${CMAKE_CURRENT_BINARY_DIR}/${file})
endforeach()
add_custom_target(tidemark_web_page ALL DEPENDS ${page_copies})

target_link_options(tidemark PRIVATE
  # The page's host yields to the browser from inside the program's loop.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lnodefs.js -lidbfs.js
  -sENVIRONMENT=web,node -sEXPORTED_RUNTIME_METHODS=callMain
  --pre-js ${web_dir}/node_pre.js
  --embed-file ${font}@/tidemark/FullGreek-VGA16.psf)
set_property(TARGET tidemark APPEND PROPERTY LINK_DEPENDS ${web_dir}/node_pre.js ${font})

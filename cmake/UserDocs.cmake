# What the native build writes for users besides the programs, under the build folder as the
# release lays it out: the HTML guides and the Windows quick-start as pages that open with a
# double click (docs/), and modhost's man page and bash completion, written from the help of the
# modhost just built so that they say what it says (share/).
find_program(SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(USER_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
set(MAN_PAGE ${CMAKE_BINARY_DIR}/share/man/man1/modhost.1)
set(BASH_COMPLETION ${CMAKE_BINARY_DIR}/share/bash-completion/completions/modhost)

set(guide_pictures)
foreach(file IN LISTS RELEASE_FILES)
  if(file MATCHES "^docs/images/")
    list(APPEND guide_pictures ${PROJECT_SOURCE_DIR}/${file})
  endif()
endforeach()
set(html_pages)
foreach(page tapedeck bandstack quickstart-windows)
  add_custom_command(OUTPUT ${USER_DOCS_DIR}/${page}.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${USER_DOCS_DIR}
    COMMAND ${SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/guides/guide_html.py
            ${PROJECT_SOURCE_DIR}/docs/${page}.md ${USER_DOCS_DIR}/${page}.html
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.md ${PROJECT_SOURCE_DIR}/scripts/guides/guide_html.py ${guide_pictures}
    COMMENT "HTML page of docs/${page}.md")
  list(APPEND html_pages ${USER_DOCS_DIR}/${page}.html)
endforeach()

set(help_reader ${PROJECT_SOURCE_DIR}/scripts/help/help_text.py)
add_custom_command(OUTPUT ${MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
  COMMAND ${SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/help/man_page.py $<TARGET_FILE:modhost> ${PROJECT_VERSION} ${MAN_PAGE}
  DEPENDS modhost ${PROJECT_SOURCE_DIR}/scripts/help/man_page.py ${help_reader}
  COMMENT "modhost's man page from its help")
add_custom_command(OUTPUT ${BASH_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/bash-completion/completions
  COMMAND ${SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/help/bash_completion.py $<TARGET_FILE:modhost> ${BASH_COMPLETION}
  DEPENDS modhost ${PROJECT_SOURCE_DIR}/scripts/help/bash_completion.py ${help_reader}
  COMMENT "modhost's bash completion from its help")
add_custom_target(user_docs ALL DEPENDS ${html_pages} ${MAN_PAGE} ${BASH_COMPLETION})

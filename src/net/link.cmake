# The server link: framing, dispatch, login, command formats and the connection.
target_sources(vantor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Autoexec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LineFramer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoginFlow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerDispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerLink.cpp
)

# The server link: framing, dispatch, login, command formats and the connection.
target_sources(vantor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Autoexec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Commands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LineFramer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoginFlow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerDispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerLink.cpp
)

find_package(Qt6Keychain REQUIRED)
# vantor_ui is defined one directory up, where the link is resolved.
set_target_properties(qt6keychain PROPERTIES IMPORTED_GLOBAL TRUE)
target_sources(vantor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ConnectDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopKeyring.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NewUserDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtNetPrompts.cpp
)
target_link_libraries(vantor_ui PRIVATE qt6keychain)

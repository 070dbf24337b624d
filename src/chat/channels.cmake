# Channel state and events, user lists, input lines, queries and registration.
target_sources(vantor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ChannelMember.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChatInput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemberCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemberListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
)
target_sources(vantor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CChannelChild.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CChannelNameList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CChannelRegistration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelPropertiesDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChatInputLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChatWindowManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CQueryChild.cpp
)

# Start-up pieces: the first tick's logic in the core, the splash, the agreement and about
# dialogs, web links and message-box prompts in the user interface.
target_sources(vantor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FirstTick.cpp
)
target_sources(vantor_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AgreementDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtPrompts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SplashScreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebLink.cpp
)
# The splash picture is also looked for in the source tree, so a build run from anywhere finds it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SplashScreen.cpp TARGET_DIRECTORY vantor_ui PROPERTIES
    COMPILE_DEFINITIONS "VANTOR_SOURCE_RESOURCES=\"${PROJECT_SOURCE_DIR}/resources\"")
# Installed beside the program's folder, where SplashScreen::SearchFolders looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/vantor.v24 DESTINATION share/vantor)

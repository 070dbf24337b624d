# vantor_add_test(NAME SOURCES <files...> [LIBS <targets...>] [OFFSCREEN] [X11] [LABELS <labels...>])
# A QtTest program run by CTest. OFFSCREEN runs it on Qt's offscreen platform;
# X11 labels it as a test of the real X11 backend (it starts its own Xvfb).
function(vantor_add_test name)
  cmake_parse_arguments(T "OFFSCREEN;X11" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(env "")
  if(T_OFFSCREEN)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set(labels ${T_LABELS})
  if(T_X11)
    list(APPEND labels x11)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT 300)
endfunction()

# Adds every folder below the current one that holds a CMakeLists.txt, so that a new test,
# benchmark or tool folder needs no edit here.
function(vantor_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

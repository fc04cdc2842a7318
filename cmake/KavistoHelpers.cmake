include(${CMAKE_CURRENT_LIST_DIR}/FeatureGraph.cmake)

# Adds every direct subfolder of DIR that has its own CMakeLists.txt and was not added before,
# in name order.
function(kv_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  get_property(added DIRECTORY PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt
       AND NOT ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child} IN_LIST added)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# A platform plug-in: a shared library from src/ with public headers in include/.
function(kv_add_plugin name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/*.cpp src/*.h include/*.h)
  add_library(kv_plugin_${name} SHARED ${sources})
  target_include_directories(kv_plugin_${name} PUBLIC include)
  target_link_libraries(kv_plugin_${name} PUBLIC kv_engine PRIVATE ${ARG_LIBS})
  install(TARGETS kv_plugin_${name} LIBRARY DESTINATION ${KV_INSTALL_LIBDIR})
endfunction()

# An application feature: a static library of every source under the calling folder. DEPENDS
# names the features (kv_feature_<name>) it builds on; they must come earlier in the feature graph.
function(kv_add_feature name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  kv_record_feature(${name} ${ARG_DEPENDS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  add_library(kv_feature_${name} STATIC ${sources})
  target_include_directories(kv_feature_${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(kv_feature_${name} PUBLIC kv_app_core ${ARG_DEPENDS})
  target_precompile_headers(kv_feature_${name} REUSE_FROM kv_app_core)
  set_property(GLOBAL APPEND PROPERTY KV_APP_FEATURES kv_feature_${name})
endfunction()

# One GoogleTest program from every *_test.cpp in the calling folder, run by CTest. Its tests carry
# the folder's name as their label (`ctest -L channels`). Programs that name the same RESOURCE_LOCK
# never run their tests at the same time as each other.
function(kv_add_test_dir name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} kv_test_support GTest::gtest Qt6::Test)
  target_precompile_headers(${name}_tests REUSE_FROM kv_test_support)
  include(GoogleTest)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${name})
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()
